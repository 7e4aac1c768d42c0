/*
 * Asks for what a signature needs: the role, the certificate and its password or PIN. The dialog
 * neither opens the certificate nor signs; the caller runs it and, once it is accepted, reads
 * role(), certificate() and secret() while the dialog still exists. The certificate field drives
 * the OK button through updateOk(), whether it is typed in or filled by the file chooser.
 */
#include "SignDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

SignDialog::SignDialog(const QString &pdfPath, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SignDialog"));
    setWindowTitle(QStringLiteral("Assinar o R20"));
    auto *file = new QLabel(QStringLiteral("Documento: %1").arg(QDir::toNativeSeparators(pdfPath)), this);
    file->setWordWrap(true);

    cbPapel = new QComboBox(this);
    cbPapel->setObjectName(QStringLiteral("cbPapel"));
    // The second argument is the item's data, which role() returns; the visible caption can change
    // without altering the value passed to signing.
    cbPapel->addItem(QStringLiteral("Supervisor da Rastreabilidade"), QStringLiteral("supervisor"));
    cbPapel->addItem(QStringLiteral("Inspetor da Rastreabilidade"), QStringLiteral("inspetor"));

    edtCertificado = new QLineEdit(this);
    edtCertificado->setObjectName(QStringLiteral("edtCertificado"));
    edtCertificado->setPlaceholderText(QStringLiteral("arquivo .p12/.pfx, ou nss:APELIDO de um token"));
    edtCertificado->setMinimumWidth(320);
    B_Certificado = new QToolButton(this);
    B_Certificado->setObjectName(QStringLiteral("B_Certificado"));
    B_Certificado->setText(QStringLiteral("..."));
    B_Certificado->setToolTip(QStringLiteral("Escolher o arquivo do certificado"));
    auto *certRow = new QHBoxLayout;
    certRow->addWidget(edtCertificado);
    certRow->addWidget(B_Certificado);

    edtSenha = new QLineEdit(this);
    edtSenha->setObjectName(QStringLiteral("edtSenha"));
    edtSenha->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Assinar como:"), cbPapel);
    form->addRow(QStringLiteral("Certificado:"), certRow);
    form->addRow(QStringLiteral("Senha ou PIN:"), edtSenha);

    Botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Botoes->setObjectName(QStringLiteral("Botoes"));
    Botoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Assinar"));
    Botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(file);
    layout->addLayout(form);
    layout->addWidget(Botoes);

    connect(Botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(B_Certificado, &QToolButton::clicked, this, &SignDialog::chooseCertificate);
    connect(edtCertificado, &QLineEdit::textChanged, this, &SignDialog::updateOk);
    // textChanged does not fire for the field's initial empty text, so this first call is what
    // disables OK at the start.
    updateOk();
}

SignDialog::~SignDialog()
{
    // The passphrase does not outlive the dialog in its field.
    edtSenha->setText(QString(edtSenha->text().size(), QLatin1Char(' ')));
    edtSenha->clear();
}

QString SignDialog::role() const
{
    return cbPapel->currentData().toString();
}

QString SignDialog::certificate() const
{
    // Trimmed here so that the OK test, the chooser's start folder and the caller work with the
    // same value.
    return edtCertificado->text().trimmed();
}

QByteArray SignDialog::secret() const
{
    // Makes a separate UTF-8 copy that clearing the field does not reach; the caller has to wipe
    // it, as signPdf() does.
    return edtSenha->text().toUtf8();
}

void SignDialog::chooseCertificate()
{
    // A token nickname has no folder, so it starts at home just as an empty field does. A file
    // path reopens its own folder: "/certs/a.p12" starts in "/certs".
    const QString start = certificate().isEmpty() || certificate().startsWith(QLatin1String("nss:"))
                              ? QDir::homePath()
                              : QFileInfo(certificate()).absolutePath();
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Certificado"), start,
                                     QStringLiteral("Certificados PKCS#12 (*.p12 *.pfx);;Todos os arquivos (*)"));
    // A cancelled chooser returns an empty path and leaves what was typed. Otherwise setText()
    // triggers updateOk() through textChanged.
    if (!path.isEmpty())
        edtCertificado->setText(path);
}

void SignDialog::updateOk()
{
    // A certificate of spaces alone counts as empty. The password is not required, so OK can be
    // pressed with that field blank.
    Botoes->button(QDialogButtonBox::Ok)->setEnabled(!certificate().isEmpty());
}
