/*
 * Connects the signing dialog and the external signing program to the window's message boxes: one
 * function collects the answers and signs, the other checks a signed file and reports.
 */
#include "PreviewSigning.h"

#include "SignDialog.h"
#include "UiServices.h"
#include "signing/SignProgram.h"
#include "signing/SigningError.h"

#include <QScopeGuard>

namespace r20::preview {

bool signPdf(QWidget *window, const QString &pdf, const QString &location)
{
    SignDialog dialog(pdf, window);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QByteArray secret = dialog.secret();
    // Set up before the try block, so this copy of the secret is overwritten on success, on
    // refusal and when another exception leaves the function.
    const auto wipe = qScopeGuard([&secret] { secret.fill('\0'); });
    try {
        signing::signWithProgram(pdf, {dialog.certificate(), dialog.role(), location, QString()}, secret);
    } catch (const signing::SigningError &e) {
        // Only a SigningError becomes a box; other exceptions go on to the caller.
        UiServices::message(window, QMessageBox::Warning, QString(),
                            QStringLiteral("O PDF não foi assinado: %1").arg(e.message()));
        return false;
    }
    return true;
}

void showSignatureCheck(QWidget *window, const QString &pdf)
{
    const signing::ProgramCheck check = signing::checkWithProgram(pdf);
    MessageRequest box;
    box.parent = window;
    box.icon = check.allIntact ? QMessageBox::Information : QMessageBox::Warning;
    box.title = kProgramName;
    box.text = check.allIntact
                   ? QStringLiteral("O arquivo salvo está assinado, e todas as suas assinaturas conferem.")
                   : QStringLiteral("O arquivo foi assinado, mas a verificação das assinaturas falhou.");
    box.detail = check.report;
    UiServices::message(box);
}

} // namespace r20::preview
