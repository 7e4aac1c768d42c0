// Asks who signs the saved R20 document: the role, the certificate (a
// PKCS#12 file, or nss:NICKNAME for a token's) and its passphrase or PIN.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QToolButton;

class SignDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SignDialog(const QString &pdfPath, QWidget *parent = nullptr);
    ~SignDialog() override;

    QComboBox *cbPapel = nullptr;
    QLineEdit *edtCertificado = nullptr;
    QToolButton *B_Certificado = nullptr;
    QLineEdit *edtSenha = nullptr;
    QDialogButtonBox *Botoes = nullptr;

    // "supervisor" or "inspetor".
    QString role() const;
    QString certificate() const;
    // The passphrase typed; the field is cleared when the dialog goes.
    QByteArray secret() const;

private:
    void chooseCertificate();
    void updateOk();
};
