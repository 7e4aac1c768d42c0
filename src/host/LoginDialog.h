// LoginDialog: what a host started from the desktop menu asks before the
// session opens (r20-host with no terminal to ask the password on).
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

namespace r20 {

// The connection text's values as the dialog shows and returns them.
struct LoginFields
{
    QString server;
    QString user;
    QString company;
    QString password;
};

class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    // The fields come filled in with `fields` (from r20.conf); the first
    // empty one has the focus, the password always (it is never kept).
    // "Entrar" is enabled once the server and the user are there.
    explicit LoginDialog(const LoginFields &fields, QWidget *parent = nullptr);
    ~LoginDialog() override;
    LoginFields fields() const;

    QLineEdit *edtServidor = nullptr;
    QLineEdit *edtUsuario = nullptr;
    QLineEdit *edtEmpresa = nullptr;
    QLineEdit *edtSenha = nullptr;
    QDialogButtonBox *Botoes = nullptr;
};

} // namespace r20
