// Twenty r20-host batch runs at once against one PostgreSQL plant, each with
// its own orders, destinations and piece types: every run's PDF reads the
// same (pdftotext) as the same run made alone. The runs share the staging
// table, so one session seeing another's lists shows up as a different
// document. Every wait has a deadline: a hang fails the test, never blocks it.
#include "tests/common/backends.h"
#include "tests/common/demoplantfixture.h"
#include "tests/common/hostrun.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

const QDate kToday(2026, 12, 15);
constexpr int kRuns = 20;
// For the whole concurrent batch, and for each run alone.
constexpr int kBatchDeadlineMs = 300000;
constexpr int kRunDeadlineMs = 120000;

QString host() { return qEnvironmentVariable("R20_BINARY_DIR") + QStringLiteral("/bin/r20-host"); }

std::unique_ptr<QProcess> startHost(const r20test::DemoPlantFixture &plant, const QStringList &filters,
                                    const QString &pdf)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(r20test::hostEnvironment(plant.password()));
    p->start(host(), QStringList{"--server", plant.serverName(), "--user", plant.user(), "--company", "1",
                                 "--locale", "pt_BR", "--pdf", pdf, "--from", "15/11/2026", "--to",
                                 "15/12/2026"}
                         + filters);
    return p;
}

// Waits for p until the deadline; the run's failure text, empty when it
// wrote its PDF.
QString finish(QProcess &p, const QDeadlineTimer &deadline)
{
    if (!p.waitForFinished(int(qMax<qint64>(0, deadline.remainingTime())))) {
        p.kill();
        p.waitForFinished(5000);
        return QStringLiteral("timed out");
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("exit %1: %2").arg(p.exitCode()).arg(QString::fromUtf8(p.readAllStandardError()));
    return QString();
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    // The issue date is the day of the run, which may change between two runs.
    static const QRegularExpression emissao(QStringLiteral("(Emissão:\\s*)\\d\\d/\\d\\d/\\d{4}"));
    return QString::fromUtf8(p.readAllStandardOutput()).replace(emissao, QStringLiteral("\\1dd/mm/aaaa"));
}

} // namespace

class TstConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void twentyRunsAtOnce()
    {
        if (qEnvironmentVariableIsEmpty("R20_BINARY_DIR"))
            QSKIP("R20_BINARY_DIR not set: run through CTest");
        R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "poppler-utils is needed (scripts/install-deps.sh)");
        r20test::DemoPlantFixture plant(QStringLiteral("postgresql"), r20db::DemoOptions{1, 20, kToday});
        QVERIFY2(plant.ok(), qPrintable(plant.error()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());

        // Orders that have outputs in the month.
        QStringList orders;
        QSqlQuery q(plant.adminDb());
        QVERIFY(q.exec(QStringLiteral("SELECT DISTINCT l.id_tabela_pcp FROM valto_pcp.lote_entrada l "
                                      "WHERE l.id_tabela_pcp IS NOT NULL ORDER BY 1")));
        while (q.next())
            orders << q.value(0).toString();
        QVERIFY2(orders.size() >= 4, qPrintable(orders.join(',')));

        // Different lists per run: staged under the same keys by every session.
        const QStringList destinations{"", "MI", "UE,CN", "LIS,HAL", "MI,UE,CN,CL"};
        const QStringList pieceTypes{"", "T", "P,D", "T,D"};
        std::vector<QStringList> filters;
        for (int i = 0; i < kRuns; ++i) {
            QStringList f;
            if (i % 5 != 0)
                f << "--orders" << QStringList{orders.at(i % orders.size()), orders.at((3 * i + 1) % orders.size())}.join(',');
            if (!destinations.at(i % destinations.size()).isEmpty())
                f << "--destinations" << destinations.at(i % destinations.size());
            if (!pieceTypes.at((i / 2) % pieceTypes.size()).isEmpty())
                f << "--piece-types" << pieceTypes.at((i / 2) % pieceTypes.size());
            if (i % 7 == 3)
                f << "--group-entries";
            filters.push_back(f);
        }

        // Each run alone.
        QStringList alone;
        for (int i = 0; i < kRuns; ++i) {
            const QString pdf = dir.filePath(QStringLiteral("alone-%1.pdf").arg(i));
            auto p = startHost(plant, filters[i], pdf);
            const QString error = finish(*p, QDeadlineTimer(kRunDeadlineMs));
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("run %1 alone: %2").arg(i).arg(error)));
            alone << pdfText(pdf);
            QVERIFY2(alone.last().contains(QLatin1String("R20")), qPrintable(pdf));
        }
        // The lists matter: the runs do not all print the same document.
        QVERIFY(QSet<QString>(alone.cbegin(), alone.cend()).size() > kRuns / 2);

        // All at once.
        std::vector<std::unique_ptr<QProcess>> running;
        for (int i = 0; i < kRuns; ++i)
            running.push_back(startHost(plant, filters[i], dir.filePath(QStringLiteral("together-%1.pdf").arg(i))));
        const QDeadlineTimer deadline(kBatchDeadlineMs);
        QStringList failures;
        for (int i = 0; i < kRuns; ++i) {
            const QString error = finish(*running[i], deadline);
            if (!error.isEmpty())
                failures << QStringLiteral("run %1: %2").arg(i).arg(error);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        for (int i = 0; i < kRuns; ++i) {
            const QString together = pdfText(dir.filePath(QStringLiteral("together-%1.pdf").arg(i)));
            QVERIFY2(together == alone.at(i),
                     qPrintable(QStringLiteral("run %1 (%2) differs from the same run alone")
                                    .arg(i)
                                    .arg(filters[i].join(' '))));
        }
    }
};

QTEST_GUILESS_MAIN(TstConcurrency)
#include "tst_concurrency.moc"
