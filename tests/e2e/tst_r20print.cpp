// r20-host --print against a real CUPS server (scripts/cups.sh: a private
// cupsd with a cups-pdf queue): the job that reaches the queue reads as the
// PDF of the same run, page for page and copy for copy; an unknown queue and
// a stopped server are refused with a message that names the queue.
#include "backends.h"
#include "demoplantfixture.h"
#include "hostrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using r20test::run;
using r20test::Run;

// The text of each page, blanks collapsed: the job went through CUPS's
// filters and cups-pdf, which lay the same glyphs out with other spacing.
QStringList pages(const QString &pdf)
{
    const Run r = run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    if (r.exitCode != 0)
        return {QStringLiteral("pdftotext failed: ") + r.err};
    QStringList out = r.out.split(QLatin1Char('\f'));
    if (!out.isEmpty() && out.last().trimmed().isEmpty())
        out.removeLast();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (QString &p : out)
        p = p.replace(blanks, QStringLiteral(" ")).trimmed();
    return out;
}

} // namespace

class TstR20Print : public QObject
{
    Q_OBJECT

    r20test::DemoPlants plant;
    QTemporaryDir m_dir;
    QString m_cupsState, m_socket, m_queue, m_outDir;

    static QString cupsScript() { return qEnvironmentVariable("R20_SOURCE_DIR") + QStringLiteral("/scripts/cups.sh"); }

    QProcessEnvironment hostEnv(const r20test::DemoPlantFixture &p, const QString &cupsServer) const
    {
        QProcessEnvironment env = r20test::hostEnvironment(p.password());
        env.insert(QStringLiteral("CUPS_SERVER"), cupsServer);
        return env;
    }
    // Two days: a few pages, so that the job's trip through the filters stays short.
    QStringList hostArgs(const r20test::DemoPlantFixture &p) const
    {
        return r20test::connectionArgs(p) + QStringList{"--locale", "pt_BR", "--from", "14/12/2026", "--to", "15/12/2026"};
    }
    QStringList jobs() const { return QDir(m_outDir).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time); }

private slots:
    void initTestCase()
    {
        R20_REQUIRE_HOST("pdftotext", "pdfinfo");
        QVERIFY(m_dir.isValid());
        // CUPS's filters run as lp and read the job from the server's spool here.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFileDevice::ExeOther
                                                        | QFileDevice::ReadOther));
        m_cupsState = m_dir.filePath(QStringLiteral("cups"));
        const Run started = run(QStringLiteral("bash"), {cupsScript(), QStringLiteral("start"), m_cupsState});
        if (started.exitCode != 0) {
            const QString why = QStringLiteral("no CUPS server could be started: ") + started.err.trimmed();
            // CI installs and runs everything: there a missing server is a fault.
            if (r20test::inCi())
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        const QStringList parts = started.out.trimmed().split(QLatin1Char(' '));
        QCOMPARE(parts.size(), 3);
        m_socket = parts[0];
        m_queue = parts[1];
        m_outDir = parts[2];
    }
    void cleanupTestCase()
    {
        plant.clear();
        if (!m_cupsState.isEmpty())
            run(QStringLiteral("bash"), {cupsScript(), QStringLiteral("stop"), m_cupsState});
    }

    void printed_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("extra");
        QTest::newRow("sqlite: one copy") << "sqlite" << 1 << QStringList{};
        QTest::newRow("sqlite: three copies, grouped entries") << "sqlite" << 3 << QStringList{"--group-entries"};
        QTest::newRow("postgresql: two copies") << "postgresql" << 2 << QStringList{};
    }
    void printed()
    {
        QFETCH(QString, backend);
        QFETCH(int, copies);
        QFETCH(QStringList, extra);
        R20_REQUIRE_BACKEND(backend);
        r20test::DemoPlantFixture &p = plant(backend);
        QVERIFY2(p.ok(), qPrintable(p.error()));
        const QStringList before = jobs();
        const QString pdf = m_dir.filePath(QStringLiteral("run-%1.pdf").arg(copies));
        const Run r = run(r20test::hostProgram(),
                          hostArgs(p) + extra
                              + QStringList{"--pdf", pdf, "--print", m_queue, "--copies", QString::number(copies)},
                          hostEnv(p, m_socket));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList document = pages(pdf);
        QVERIFY(!document.isEmpty());
        QVERIFY2(r.out.contains(QStringLiteral("%1 page(s) sent to the print queue %2")
                                    .arg(document.size() * copies)
                                    .arg(m_queue)),
                 qPrintable(r.out));

        // cups-pdf writes the job when the filters are through.
        QString job;
        QElapsedTimer t;
        t.start();
        while (job.isEmpty() && t.elapsed() < 60000) {
            for (const QString &f : jobs())
                if (!before.contains(f))
                    job = QDir(m_outDir).filePath(f);
            if (job.isEmpty())
                QTest::qWait(200);
        }
        QVERIFY2(!job.isEmpty(), "no job reached the PDF queue within a minute");
        // Written in one go by cups-pdf's converter: wait until it is whole.
        QStringList printed;
        while (t.elapsed() < 60000) {
            printed = pages(job);
            if (printed.size() >= document.size() * copies)
                break;
            QTest::qWait(200);
        }
        QVERIFY2(printed.size() == document.size() * copies,
                 qPrintable(QStringLiteral("%1 page(s) printed, %2 expected; first: %3")
                                .arg(printed.size())
                                .arg(document.size() * copies)
                                .arg(printed.value(0).left(200))));
        for (int c = 0; c < copies; ++c)
            for (int n = 0; n < document.size(); ++n)
                QCOMPARE(printed[c * document.size() + n], document[n]);
        QFile::remove(job);
    }

    void refused_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("errorHas");
        QTest::newRow("unknown queue") << true << "no-such-queue"
                                       << "Fila de impressão desconhecida: 'no-such-queue'";
        QTest::newRow("stopped server") << false << "{queue}"
                                        << "O servidor de impressão (CUPS) em {dir}/stopped.sock não responde";
    }
    void refused()
    {
        QFETCH(bool, serverUp);
        QFETCH(QString, queue);
        QFETCH(QString, errorHas);
        queue.replace(QStringLiteral("{queue}"), m_queue);
        errorHas.replace(QStringLiteral("{dir}"), m_dir.path());
        r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
        QVERIFY2(p.ok(), qPrintable(p.error()));
        const QStringList before = jobs();
        // A socket nobody listens on is what a client sees of a stopped server.
        const QString server = serverUp ? m_socket : m_dir.filePath(QStringLiteral("stopped.sock"));
        const Run r = run(r20test::hostProgram(), hostArgs(p) + QStringList{"--print", queue}, hostEnv(p, server));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(errorHas), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("R20_Imprime failed")), qPrintable(r.err));
        QVERIFY(!r.out.contains(QStringLiteral("sent to the print queue")));
        QTest::qWait(500);
        QCOMPARE(jobs(), before);
    }
};

QTEST_GUILESS_MAIN(TstR20Print)
#include "tst_r20print.moc"
