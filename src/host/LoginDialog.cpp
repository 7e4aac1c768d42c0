/*
 * Builds a modal-style login form from the values passed in and hands back what the user typed.
 * The constructor fills the edits, ties the confirm button to the server and user texts, and picks
 * the starting focus. The caller reads fields() after acceptance, while the dialog still exists,
 * because the values live only in the edits.
 */
#include "LoginDialog.h"

#include "forms/ProgramIcon.h"
#include "forms/UiServices.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace r20 {

LoginDialog::LoginDialog(const LoginFields &fields, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setWindowTitle(kProgramName);
    setWindowIcon(programIcon());
    auto edit = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(320);
        return e;
    };
    edtServidor = edit("edtServidor", fields.server);
    edtServidor->setPlaceholderText(QStringLiteral("arquivo da planta ou postgresql://servidor/banco"));
    edtUsuario = edit("edtUsuario", fields.user);
    edtEmpresa = edit("edtEmpresa", fields.company);
    // Limits typing only: prefilled text is not checked, and an empty company does not disable the
    // confirm button, so fields() can return it empty.
    edtEmpresa->setValidator(new QIntValidator(0, 2147483647, edtEmpresa));
    // Starts empty even if fields.password holds a value.
    edtSenha = edit("edtSenha", QString());
    edtSenha->setEchoMode(QLineEdit::Password);
    Botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Botoes->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Entrar"));
    Botoes->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Servidor:"), edtServidor);
    form->addRow(QStringLiteral("&Usuário:"), edtUsuario);
    form->addRow(QStringLiteral("&Empresa:"), edtEmpresa);
    form->addRow(QStringLiteral("S&enha:"), edtSenha);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Botoes);

    // Trimmed as in fields(), so a server of only spaces counts as missing.
    const auto update = [this] {
        Botoes->button(QDialogButtonBox::Ok)
            ->setEnabled(!edtServidor->text().trimmed().isEmpty() && !edtUsuario->text().trimmed().isEmpty());
    };
    connect(edtServidor, &QLineEdit::textChanged, this, update);
    connect(edtUsuario, &QLineEdit::textChanged, this, update);
    // textChanged has not fired for the prefilled texts, so the button's first state is set here.
    update();
    connect(Botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Server and user filled but company empty puts the focus on company; the empty password ends
    // the search at the latest.
    for (QLineEdit *e : {edtServidor, edtUsuario, edtEmpresa, edtSenha})
        if (e->text().isEmpty()) {
            e->setFocus();
            break;
        }
}

LoginDialog::~LoginDialog()
{
    // The typed password goes with the dialog.
    edtSenha->setText(QString(edtSenha->text().size(), QLatin1Char(' ')));
}

LoginFields LoginDialog::fields() const
{
    // The password stays untrimmed, since spaces may belong to it.
    return {edtServidor->text().trimmed(), edtUsuario->text().trimmed(), edtEmpresa->text().trimmed(),
            edtSenha->text()};
}

} // namespace r20
