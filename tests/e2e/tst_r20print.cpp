// r20-host --print against a real CUPS server (scripts/cups.sh: a private
// cupsd with a cups-pdf queue): the job that reaches the queue reads as the
// PDF of the same run, page for page and copy for copy; a job that does not
// reach the queue (unknown queue, queue rejecting jobs, server stopped,
// silent or gone) is an error naming the server and what failed.
#include "tests/common/backends.h"
#include "tests/common/cupsserver.h"
#include "tests/common/demoplantfixture.h"
#include "tests/common/hostrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using r20test::run;

// A loopback TCP port that takes connections (the kernel's backlog) and
// never answers: what a client sees of a print server that hangs.
struct SilentListener
{
    // Stays -1 when socket() fails, and the destructor then has nothing to close.
    int fd = -1;
    // Host byte order. It stays 0 if a step of the constructor fails, so refused() tests port > 0
    // before it builds an address from it.
    int port = 0;
    SilentListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        // The port in the address is left at 0, which lets the kernel pick a free one;
        // getsockname() reads the choice back below.
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // The chain runs socket, bind, listen and getsockname in that order and stops at the first
        // failure, leaving port at 0 while the destructor still closes an opened fd. There is no
        // accept(): the kernel completes the connection in the backlog of 8, and whatever the
        // client sends stays unanswered.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), size) != 0 || ::listen(fd, 8) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~SilentListener()
    {
        if (fd >= 0)
            ::close(fd);
    }
    // A copy would close the same descriptor a second time, perhaps after the number was given to
    // another file.
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;
};
using r20test::Run;

// The text of each page, blanks collapsed: the job went through CUPS's
// filters and cups-pdf, which lay the same glyphs out with other spacing.
QStringList pages(const QString &pdf)
{
    const Run r = run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    // A failed conversion comes back as one entry holding the tool's error text, so the page-count
    // message in printed() can show it as the first page.
    if (r.exitCode != 0)
        return {QStringLiteral("pdftotext failed: ") + r.err};
    // pdftotext ends every page with a form feed, so "A\fB\f" splits into "A", "B" and an empty
    // piece, which is dropped. Only one piece goes, so a blank last page still counts as a page.
    QStringList out = r.out.split(QLatin1Char('\f'));
    if (!out.isEmpty() && out.last().trimmed().isEmpty())
        out.removeLast();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (QString &p : out)
        p = p.replace(blanks, QStringLiteral(" ")).trimmed();
    return out;
}

} // namespace

// One private CUPS server and one output folder serve all rows, so each row compares the queue's
// files with a list taken before its own run instead of expecting an empty folder. printed()
// follows a job from r20-host through the queue to the file that cups-pdf writes; refused() breaks
// the server or its address, checks the error, then repairs the server so that the next row finds
// it working.
class TstR20Print : public QObject
{
    Q_OBJECT

    r20test::DemoPlants plant;
    // Holds the server's files and the reference PDFs. Members are destroyed in reverse order, so
    // the folder outlives m_cups, which is declared after it.
    QTemporaryDir m_dir;
    r20test::CupsServer m_cups;

    // cupsServer becomes CUPS_SERVER, which the CUPS client library reads: a socket path or
    // host:port. It is set for the child process alone, so the test's own environment does not
    // change between rows.
    QProcessEnvironment hostEnv(const r20test::DemoPlantFixture &p, const QString &cupsServer) const
    {
        QProcessEnvironment env = r20test::hostEnvironment(p.password());
        env.insert(QStringLiteral("CUPS_SERVER"), cupsServer);
        return env;
    }
    // Two days: a few pages, so that the job's trip through the filters stays short.
    QStringList hostArgs(const r20test::DemoPlantFixture &p) const
    {
        // The locale is why refused() can look for Portuguese messages, and the dates are written
        // day first to match it.
        return r20test::connectionArgs(p) + QStringList{"--locale", "pt_BR", "--from", "14/12/2026", "--to", "15/12/2026"};
    }
    // Sorted by time, so refused(), which compares two whole lists, depends on the order as well
    // as the names; printed() looks up names alone.
    QStringList jobs() const { return m_cups.jobs(QDir::Time); }

private slots:
    void initTestCase()
    {
        R20_REQUIRE_HOST("pdftotext", "pdfinfo");
        QVERIFY(m_dir.isValid());
        QString why;
        const auto started = m_cups.start(m_dir.path(), why);
        // A server that ought to work but fails to start is a test failure, while a machine that
        // cannot run one skips the suite. Merging the two cases would hide a broken setup behind a
        // skip.
        QVERIFY2(started != r20test::CupsServer::Start::Fault, qPrintable(why));
        if (started == r20test::CupsServer::Start::Unavailable)
            QSKIP(qPrintable(why));
    }
    void cleanupTestCase()
    {
        plant.clear();
        m_cups.stop();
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
        // Taken before the host starts, so whatever name appears later belongs to this run, even
        // if an earlier row left its file behind.
        const QStringList before = jobs();
        // The name depends on the copy count alone. The rows use 1, 3 and 2, so no two share a
        // reference file; a new row with a repeated count would write over an existing one.
        const QString pdf = m_dir.filePath(QStringLiteral("run-%1.pdf").arg(copies));
        // The same run writes the PDF and prints it, so both come from the same data and can be
        // compared page by page.
        const Run r = run(r20test::hostProgram(),
                          hostArgs(p) + extra
                              + QStringList{"--pdf", pdf, "--print", m_cups.queue, "--copies", QString::number(copies)},
                          hostEnv(p, m_cups.socket));
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QStringList document = pages(pdf);
        QVERIFY(!document.isEmpty());
        // The host reports sheets over all copies: a document of 4 pages printed 3 times must be
        // announced as 12.
        QVERIFY2(r.out.contains(QStringLiteral("%1 page(s) sent to the print queue %2")
                                    .arg(document.size() * copies)
                                    .arg(m_cups.queue)),
                 qPrintable(r.out));

        // cups-pdf writes the job when the filters are through.
        QString job;
        // One timer covers both waits below, so the arrival of the file and its completion share a
        // single minute.
        QElapsedTimer t;
        t.start();
        while (job.isEmpty() && t.elapsed() < 60000) {
            // The loop does not stop at the first new name; if several appeared, the last one in
            // the listing would be taken.
            for (const QString &f : jobs())
                if (!before.contains(f))
                    job = QDir(m_cups.outDir).filePath(f);
            if (job.isEmpty())
                QTest::qWait(200);
        }
        QVERIFY2(!job.isEmpty(), "no job reached the PDF queue within a minute");
        // Written in one go by cups-pdf's converter: wait until it is whole.
        QStringList printed;
        // A half-written PDF gives an error entry or too few pages, so the file is read again
        // until the count is reached. The test is >= so that surplus pages also end the wait, and
        // the exact comparison below then reports them.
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
        // Copies must arrive collated, the whole document before its next copy. With 4 pages, page
        // index 2 of copy index 1 is expected at 1 * 4 + 2 = 6.
        for (int c = 0; c < copies; ++c)
            for (int n = 0; n < document.size(); ++n)
                QCOMPARE(printed[c * document.size() + n], document[n]);
        // Reached when all comparisons passed; after a failure the printed file stays in the
        // folder for inspection.
        QFile::remove(job);
    }

    // Every way a job can fail to reach the queue ends the run with exit 1
    // and a message naming the server (its socket, or host:port with the
    // port) and what failed; nothing is printed and nothing claims so. A
    // silent server ends the wait after the print timeout (set short here).
    void refused_data()
    {
        QTest::addColumn<QString>("server");  // CUPS_SERVER; {socket}: the test's server
        QTest::addColumn<QString>("queue");   // {queue}: the test's queue
        QTest::addColumn<QString>("fault");   // what is done to the server meanwhile
        QTest::addColumn<QString>("timeout"); // R20_PRINT_TIMEOUT ("file:N": print/timeout in r20.conf)
        QTest::addColumn<QStringList>("errorHas");
        // The message also lists the queues that do exist, so {queue} is expanded inside the
        // expected text too.
        QTest::newRow("unknown queue")
            << "{socket}"
            << "no-such-queue"
            << ""
            << ""
            << QStringList{"Fila de impressão desconhecida: 'no-such-queue' (filas do servidor {socket}: {queue})"};
        // The last fragment is the reason that the test gives to cupsreject, which shows that the
        // server's own state text reaches the user.
        QTest::newRow("queue rejecting jobs")
            << "{socket}"
            << "{queue}"
            << "reject"
            << ""
            << QStringList{"A fila de impressão '{queue}' do servidor (CUPS) em {socket} recusou o trabalho",
                           "(server-error-not-accepting-jobs)", "estado da fila: sem papel na bandeja 2"};
        // A frozen cupsd keeps its socket, and the kernel still takes connections for it, so the
        // client can get past connecting and must give up while waiting. The limit of 2 reappears
        // in the message as "2 s".
        QTest::newRow("stopped server (SIGSTOP)")
            << "{socket}"
            << "{queue}"
            << "stop"
            << "2"
            << QStringList{"O servidor de impressão (CUPS) em {socket} não responde: nenhuma resposta em 2 s "
                           "(R20_PRINT_TIMEOUT)"};
        // The same fault with the limit taken from the configuration file: "file:1" must be
        // reported as "1 s".
        QTest::newRow("stopped server, timeout from r20.conf")
            << "{socket}"
            << "{queue}"
            << "stop"
            << "file:1"
            << QStringList{"O servidor de impressão (CUPS) em {socket} não responde: nenhuma resposta em 1 s"};
        QTest::newRow("silent TCP server")
            << "127.0.0.1:{silent}"
            << "{queue}"
            << ""
            << "1"
            << QStringList{"O servidor de impressão (CUPS) em 127.0.0.1:{silent} não responde: nenhuma resposta "
                           "em 1 s"};
        // No server creates this path, so the missing socket itself must be named as the cause.
        QTest::newRow("no server on the socket")
            << "{dir}/stopped.sock"
            << "{queue}"
            << ""
            << ""
            << QStringList{"O servidor de impressão (CUPS) em {dir}/stopped.sock não responde: o socket não existe"};
        // Nothing is expected to listen on port 1. The message must keep ":1", since the host name
        // alone would not tell which server was tried.
        QTest::newRow("connection refused, port kept")
            << "localhost:1"
            << "{queue}"
            << ""
            << ""
            << QStringList{"O servidor de impressão (CUPS) em localhost:1 não responde: conexão recusada",
                           "Nada foi enviado à fila"};
        // The text after the colon is left open, because the cause differs between machines with
        // and without IPv6.
        QTest::newRow("IPv6 loopback, port kept")
            << "[::1]:1"
            << "{queue}"
            << ""
            << ""
            << QStringList{"O servidor de impressão (CUPS) em [::1]:1 não responde: "};
        QTest::newRow("timeout of 0 refused")
            << "{socket}"
            << "{queue}"
            << ""
            << "0"
            << QStringList{"Configuração inválida: R20_PRINT_TIMEOUT (print/timeout)"};
    }
    void refused()
    {
        QFETCH(QString, server);
        QFETCH(QString, queue);
        QFETCH(QString, fault);
        QFETCH(QString, timeout);
        QFETCH(QStringList, errorHas);
        // Made for every row, though one row alone connects to it, because expand() needs its port
        // whenever it runs.
        const SilentListener silent;
        QVERIFY(silent.port > 0);
        const auto expand = [&](QString text) {
            return text.replace(QStringLiteral("{socket}"), m_cups.socket)
                .replace(QStringLiteral("{queue}"), m_cups.queue)
                .replace(QStringLiteral("{dir}"), m_dir.path())
                .replace(QStringLiteral("{silent}"), QString::number(silent.port));
        };
        r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
        QVERIFY2(p.ok(), qPrintable(p.error()));
        QProcessEnvironment env = hostEnv(p, expand(server));
        QTemporaryDir config;
        // A fresh folder for each row keeps the user's own r20.conf from setting a timeout here.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        if (timeout.startsWith(QLatin1String("file:"))) {
            QDir(config.path()).mkpath(QStringLiteral("r20"));
            QFile conf(config.filePath(QStringLiteral("r20/r20.conf")));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            // mid(5) drops "file:", so "file:1" writes timeout=1. The QFile closes at the end of
            // this block, which puts the text on disk before the host starts.
            conf.write("[print]\ntimeout=" + timeout.mid(5).toLatin1() + "\n");
        } else if (!timeout.isEmpty()) {
            env.insert(QStringLiteral("R20_PRINT_TIMEOUT"), timeout);
        }

        QFile pidFile(m_cups.state + QStringLiteral("/cupsd.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const QString pid = QString::fromLatin1(pidFile.readAll().trimmed());
        bool mended = false;
        // Called directly once the host has been checked and again by the scope guard; the
        // exchange makes the second call do nothing.
        const auto mend = [&] {
            if (std::exchange(mended, true))
                return;
            if (fault == QLatin1String("reject"))
                run(QStringLiteral("cupsaccept"), {QStringLiteral("-h"), m_cups.socket, m_cups.queue}, env);
            if (fault == QLatin1String("stop"))
                run(QStringLiteral("kill"), {QStringLiteral("-CONT"), pid}, env);
        };
        // A failing QVERIFY or QCOMPARE returns from the function at once. The guard then still
        // resumes or reopens the server, without which the later rows would fail too.
        const auto mendAlways = qScopeGuard(mend);
        if (fault == QLatin1String("reject")) {
            const Run r = run(QStringLiteral("cupsreject"),
                              {QStringLiteral("-h"), m_cups.socket, QStringLiteral("-r"),
                               QStringLiteral("sem papel na bandeja 2"), m_cups.queue},
                              env);
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        } else if (fault == QLatin1String("stop")) {
            QVERIFY(!pid.isEmpty());
            QCOMPARE(run(QStringLiteral("kill"), {QStringLiteral("-STOP"), pid}, env).exitCode, 0);
        }

        const QStringList before = jobs();
        QElapsedTimer t;
        t.start();
        const Run r = run(r20test::hostProgram(), hostArgs(p) + QStringList{"--print", expand(queue)}, env);
        // The elapsed time is logged and not checked, so a slow machine does not fail the row.
        qInfo("%s: reported after %lld ms", QTest::currentDataTag(), t.elapsed());
        QCOMPARE(r.exitCode, 1);
        for (const QString &has : errorHas)
            QVERIFY2(r.err.contains(expand(has)), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("R20_Imprime failed")), qPrintable(r.err));
        QVERIFY(!r.out.contains(QStringLiteral("sent to the print queue")));

        // Nothing queued, nothing printed, once the server is itself again.
        mend();
        // lpstat needs a server that answers, hence the repair first. It also catches a late job:
        // a request left waiting in the frozen server's socket is handled once the process
        // continues.
        const Run queued = run(QStringLiteral("lpstat"), {QStringLiteral("-h"), m_cups.socket, QStringLiteral("-o")}, env);
        QCOMPARE(queued.exitCode, 0);
        QCOMPARE(queued.out.trimmed(), QString());
        // A job that slipped through would take a moment to become a file, so the folder is
        // compared after a short pause.
        QTest::qWait(500);
        QCOMPARE(jobs(), before);
    }
};

QTEST_GUILESS_MAIN(TstR20Print)
#include "tst_r20print.moc"
