// A host whose Qt application object is a QCoreApplication: the library
// cannot make widgets there and says so instead of letting Qt abort.
#include "host/LibraryRuntime.h"
#include "session/Errors.h"
#include "session/Global_Library.h"

#include <QCoreApplication>
#include <QTest>

class TstRuntimeCoreApp : public QObject
{
    Q_OBJECT
private slots:
    void refusesWithoutWidgets()
    {
        try {
            r20::runtime::dbSyncXE("SERVER NAME=x.db");
            QFAIL("a QCoreApplication host must be refused");
        } catch (const r20::GeneralError &e) {
            QVERIFY2(e.message().contains(QLatin1String("QApplication")), qPrintable(e.message()));
        }
        QCOMPARE(r20::runtime::state(), r20::runtime::State::Loaded);
        QVERIFY(!Global_Library);
        r20::runtime::libExit(); // still harmless
    }
};

QTEST_GUILESS_MAIN(TstRuntimeCoreApp)
#include "tst_runtime_coreapp.moc"
