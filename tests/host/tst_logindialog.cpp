// The dialog a host started from the desktop menu asks the connection in.
#include "forms/UiServices.h"
#include "host/LoginDialog.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Runs one scenario per data row against a dialog that is built but never shown. Each run first
// checks the state the constructor leaves, then overwrites the fields and reads the result back
// through fields(). The second half therefore starts from a different state in each row but must
// end the same.
class TstLoginDialog : public QObject
{
    Q_OBJECT

private slots:
    // r20.conf's values come filled in; the first empty field has the focus,
    // the password always starts empty; "Entrar" needs a server and a user.
    void asksForWhatIsMissing_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("canEnter");
        QTest::newRow("all but the password") << "/srv/planta.db"
                                              << "ana"
                                              << "edtEmpresa" << true;
        // User and company are both empty here, so the expected focus also fixes their order: user
        // before company.
        QTest::newRow("no user") << "/srv/planta.db"
                                 << ""
                                 << "edtUsuario" << false;
        QTest::newRow("nothing") << ""
                                 << ""
                                 << "edtServidor" << false;
    }
    void asksForWhatIsMissing()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, focus);
        QFETCH(bool, canEnter);
        // A non-empty password goes in on purpose, so the empty edtSenha below shows that it was
        // dropped.
        r20::LoginDialog d({server, user, QString(), QStringLiteral("a password never shown")});
        QCOMPARE(d.windowTitle(), r20::kProgramName);
        QVERIFY(!d.windowIcon().isNull());
        QCOMPARE(d.edtServidor->text(), server);
        QCOMPARE(d.edtUsuario->text(), user);
        QCOMPARE(d.edtSenha->text(), QString());
        QCOMPARE(d.edtSenha->echoMode(), QLineEdit::Password);
        // focusWidget() remembers the child that last asked for focus, even in a hidden window;
        // with none, the empty name fails the comparison instead of crashing.
        QCOMPARE(d.focusWidget() ? d.focusWidget()->objectName() : QString(), focus);
        QPushButton *enter = d.Botoes->button(QDialogButtonBox::Ok);
        QCOMPARE(enter->isEnabled(), canEnter);
        // The outer spaces must be gone from fields().server below.
        d.edtServidor->setText(QStringLiteral("  postgresql://srv/planta "));
        d.edtUsuario->setText(QStringLiteral("bia"));
        d.edtEmpresa->setText(QStringLiteral("2"));
        // In the rows that began with the button disabled, this proves that editing re-enables it.
        QVERIFY(enter->isEnabled());
        QTest::keyClicks(d.edtSenha, QStringLiteral("s3nh@"));
        const r20::LoginFields f = d.fields();
        QCOMPARE(f.server, QStringLiteral("postgresql://srv/planta"));
        QCOMPARE(f.user, QStringLiteral("bia"));
        QCOMPARE(f.company, QStringLiteral("2"));
        QCOMPARE(f.password, QStringLiteral("s3nh@"));
    }
};

QTEST_MAIN(TstLoginDialog)
#include "tst_logindialog.moc"
