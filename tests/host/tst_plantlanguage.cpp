// The process around the library's start-up: the locale of a process that
// has none (cron's C locale), Qt's own dialogs in the user's language, and
// the driver's warnings after a lost server.
#include "host/ProcessEnvironment.h"

#include "forms/UiServices.h"
#include "session/Errors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The texts of the buttons that answer the dialog, without their mnemonics.
QStringList buttonTexts(const QWidget &dialog)
{
    QStringList texts;
    for (const QDialogButtonBox *box : dialog.findChildren<QDialogButtonBox *>())
        for (QAbstractButton *b : box->buttons()) {
            const QDialogButtonBox::ButtonRole role = box->buttonRole(b);
            if (!b->isHidden()
                && (role == QDialogButtonBox::AcceptRole || role == QDialogButtonBox::RejectRole
                    || role == QDialogButtonBox::YesRole || role == QDialogButtonBox::NoRole))
                texts << b->text().remove(QLatin1Char('&'));
        }
    texts.sort();
    return texts;
}

std::unique_ptr<QWidget> dialog(const QString &kind, QPrinter &printer)
{
    if (kind == QLatin1String("file")) {
        auto d = std::make_unique<QFileDialog>();
        // The dialog the preview's save opens on a desktop without a portal.
        d->setOption(QFileDialog::DontUseNativeDialog);
        d->setAcceptMode(QFileDialog::AcceptSave);
        return d;
    }
    if (kind == QLatin1String("print"))
        return std::make_unique<QPrintDialog>(&printer);
    return std::make_unique<QMessageBox>(QMessageBox::Question, QString(), QStringLiteral("Substituir?"),
                                         QMessageBox::Yes | QMessageBox::No);
}

} // namespace

class TstPlantLanguage : public QObject
{
    Q_OBJECT

private slots:
    void processWithoutALocaleUsesThePlantLanguage_data()
    {
        QTest::addColumn<QLocale>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("C (cron)") << QLocale::c() << "pt_BR";
        // Chosen by the process or the host (--locale): kept.
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "en_US";
        QTest::newRow("pt_BR") << QLocale(QLocale::Portuguese, QLocale::Brazil) << "pt_BR";
    }
    void processWithoutALocaleUsesThePlantLanguage()
    {
        QFETCH(QLocale, before);
        QFETCH(QString, after);
        QLocale::setDefault(before);
        r20::runtime::applyProcessSettings();
        QCOMPARE(QLocale().name(), after);
        // Weights as the plant reads them.
        if (after == QLatin1String("pt_BR"))
            QCOMPARE(QLocale().toString(39989.5, 'f', 3), QStringLiteral("39.989,500"));
        r20::runtime::releaseProcessSettings();
    }

    // After a lost server the PostgreSQL driver warns for each statement it
    // could not free; the error already said what happened. Every other
    // message reaches the handler the host had.
    void freeStatementWarningsAfterALostServerAreKeptOff()
    {
        static QStringList seen;
        seen.clear();
        const QtMessageHandler hosts = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { seen << message; });
        r20::runtime::applyProcessSettings();
        qWarning("Unable to free statement: server closed the connection unexpectedly");
        qWarning("QPSQLDriver::open: something the host wants to see");
        r20::runtime::releaseProcessSettings();
        qWarning("Unable to free statement: after the library's exit");
        qInstallMessageHandler(hosts);
        QCOMPARE(seen, (QStringList{QStringLiteral("QPSQLDriver::open: something the host wants to see"),
                                    QStringLiteral("Unable to free statement: after the library's exit")}));
    }

    void qtDialogsSpeakThePlantLanguage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("portuguese");
        QTest::addColumn<QStringList>("english");
        QTest::newRow("file dialog") << "file" << QStringList{"Cancelar", "Salvar"} << QStringList{"Cancel", "Save"};
        QTest::newRow("print dialog") << "print" << QStringList{"Cancelar", "Imprimir"}
                                      << QStringList{"Cancel", "Print"};
        QTest::newRow("question box") << "question" << QStringList{"Não", "Sim"} << QStringList{"No", "Yes"};
    }
    void qtDialogsSpeakThePlantLanguage()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, portuguese);
        QFETCH(QStringList, english);
        QPrinter printer;
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        r20::runtime::applyProcessSettings();
        QCOMPARE(buttonTexts(*dialog(kind, printer)), portuguese);
        // Released at LibExit: a host's own application gets its texts back.
        r20::runtime::releaseProcessSettings();
        QCOMPARE(buttonTexts(*dialog(kind, printer)), english);
        // Another language: Qt's own texts.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        r20::runtime::applyProcessSettings();
        QCOMPARE(buttonTexts(*dialog(kind, printer)), english);
        r20::runtime::releaseProcessSettings();
    }

    // Not a check: pictures for people, taken under a real X server when
    // R20_SCREENSHOT_DIR names a folder.
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("R20_SCREENSHOT_DIR");
        if (dir.isEmpty())
            QSKIP("R20_SCREENSHOT_DIR not set");
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        r20::runtime::applyProcessSettings();
        const auto grabWhenShown = [&](const QString &name) {
            QTimer::singleShot(800, [name, dir] {
                if (QWidget *w = QApplication::activeModalWidget()) {
                    w->grab().save(dir + QLatin1Char('/') + name);
                    static_cast<QDialog *>(w)->reject();
                }
            });
        };
        grabWhenShown(QStringLiteral("qt-save-dialog-portuguese.png"));
        QFileDialog::getSaveFileName(nullptr, QStringLiteral("Salvar como PDF"),
                                     QDir::home().filePath(QStringLiteral("R20_2026-03-01_2026-03-31.pdf")),
                                     QStringLiteral("PDF (*.pdf)"), nullptr, QFileDialog::DontUseNativeDialog);
        grabWhenShown(QStringLiteral("database-error-box.png"));
        r20::runGuarded([] {
            throw r20::DatabaseError(
                QStringLiteral("Não foi possível conectar a postgresql://servidor-planta/planta: connection to "
                               "server at \"servidor-planta\" (10.0.0.5), port 5432 failed: Connection refused\n"
                               "\tIs the server running on that host and accepting TCP/IP connections? ()"),
                QString(), QStringLiteral("postgresql://servidor-planta/planta"));
        });
        r20::runtime::releaseProcessSettings();
    }
};

QTEST_MAIN(TstPlantLanguage)
#include "tst_plantlanguage.moc"
