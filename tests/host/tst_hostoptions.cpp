// r20-host's command line: options mean the same in any order, and every
// option a host could get wrong is refused with a usage error, never run
// with another meaning.
#include "app/HostOptions.h"
#include "app/LauncherConfig.h"
#include "common/ReportOutput.h"
#include "session/Cp1252.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>

namespace {

struct Parsed
{
    bool ok = false;
    r20host::Options options;
    std::string error;
};

Parsed parse(const QList<QByteArray> &args)
{
    QList<QByteArray> all{"r20-host"};
    all += args;
    std::vector<char *> argv;
    for (QByteArray &a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Parsed p;
    p.ok = r20host::parseOptions(int(all.size()), argv.data(), p.options, p.error);
    return p;
}

const QList<QByteArray> kBatch{"--server", "/tmp/p.db", "--user", "u", "--pdf", "/tmp/r.pdf"};

QString sourceText(const char *path)
{
    QFile f(qEnvironmentVariable("R20_SOURCE_DIR") + QLatin1Char('/') + QLatin1String(path));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

class TstHostOptions : public QObject
{
    Q_OBJECT
private slots:
    // The desktop launcher's defaults from r20.conf's "[launcher]" section:
    // what the command line gave wins; a password never comes from the file;
    // a file that is not a small regular file is not read (a FIFO would
    // hang the start).
    void launcherConfig_data()
    {
        QTest::addColumn<QByteArray>("content"); // "fifo": a named pipe instead of a file
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected"); // server, user, company
        const QByteArray conf = "[database]\nrole_password=x\nserver=/nao.db\n\n[launcher]\n"
                                "server = /srv/planta.db\nuser=ana\ncompany=\"2\"\n";
        QTest::newRow("all from the file") << conf << QStringList{} << QStringList{"/srv/planta.db", "ana", "2"};
        QTest::newRow("the command line wins")
            << conf << QStringList{"--user", "bia", "--company", "3"} << QStringList{"/srv/planta.db", "bia", "3"};
        QTest::newRow("a password in the server text")
            << QByteArray("[launcher]\nserver=postgresql://ana:segredo@srv/planta\nuser=ana\n") << QStringList{}
            << QStringList{"", "ana", ""};
        QTest::newRow("too large") << conf + QByteArray(70 * 1024, '#') << QStringList{} << QStringList{"", "", ""};
        QTest::newRow("a FIFO") << QByteArray("fifo") << QStringList{} << QStringList{"", "", ""};
        QTest::newRow("no file") << QByteArray() << QStringList{} << QStringList{"", "", ""};
    }
    void launcherConfig()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("r20.conf"));
        if (content == "fifo") {
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        std::vector<std::string> storage{"r20-host"};
        for (const QString &a : args)
            storage.push_back(a.toStdString());
        std::vector<char *> argv;
        for (std::string &a : storage)
            argv.push_back(a.data());
        r20host::Options o;
        std::string error;
        QVERIFY2(r20host::parseOptions(int(argv.size()), argv.data(), o, error), error.c_str());
        r20host::fillFromLauncherConfig(o, QFile::encodeName(path).toStdString());
        QCOMPARE((QStringList{QString::fromStdString(o.server), QString::fromStdString(o.user),
                              QString::fromStdString(o.company)}),
                 expected);
    }

    void accepted_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<QString>("filters");
        QTest::newRow("no filter") << kBatch << "";
        QTest::newRow("the largest line") << kBatch + QList<QByteArray>{"--line", "2147483647"}
                                          << "LINHA=2147483647\n";
        QTest::newRow("first and last day the form holds")
            << kBatch + QList<QByteArray>{"--from", "14/09/1752", "--to", "31/12/9999"}
            << "DATA_INICIO=14/09/1752\nDATA_FIM=31/12/9999\nFILTRAR_DATA_PRODUCAO=1\n";
        QTest::newRow("leap day") << kBatch + QList<QByteArray>{"--to", "29/02/2024"}
                                  << "DATA_FIM=29/02/2024\nFILTRAR_DATA_PRODUCAO=1\n";
        QTest::newRow("all dates alone") << kBatch + QList<QByteArray>{"--all-dates"}
                                         << "FILTRAR_DATA_PRODUCAO=0\n";
        // As the form with its box unchecked: the filter off, the dates kept
        // (they bound the orders without outputs), in either order.
        QTest::newRow("all dates with the dates")
            << kBatch + QList<QByteArray>{"--all-dates", "--from", "01/12/2026", "--to", "15/12/2026"}
            << "DATA_INICIO=01/12/2026\nDATA_FIM=15/12/2026\nFILTRAR_DATA_PRODUCAO=0\n";
        QTest::newRow("all dates after one date") << kBatch + QList<QByteArray>{"--to", "01/12/2026", "--all-dates"}
                                                  << "DATA_FIM=01/12/2026\nFILTRAR_DATA_PRODUCAO=0\n";
        QTest::newRow("one day") << kBatch + QList<QByteArray>{"--from", "15/12/2026", "--to", "15/12/2026"}
                                 << "DATA_INICIO=15/12/2026\nDATA_FIM=15/12/2026\nFILTRAR_DATA_PRODUCAO=1\n";
        QTest::newRow("orders with blanks") << kBatch + QList<QByteArray>{"--orders", "1001, 1002,"}
                                            << "ORDENS=1001, 1002,\n";
        QTest::newRow("product zero is every product") << kBatch + QList<QByteArray>{"--product", "0"}
                                                       << "PRODUTO=0\n";
        // The archival flag and the spreadsheet travel as filter lines.
        QTest::newRow("PDF/A") << kBatch + QList<QByteArray>{"--pdfa"} << "PDFA=1\n";
        QTest::newRow("spreadsheet with the PDF, filters before it")
            << kBatch + QList<QByteArray>{"--xlsx", "/tmp/r.xlsx", "--group-entries"}
            << "AGRUPAR=1\nXLSX=/tmp/r.xlsx\n";
        QTest::newRow("spreadsheet alone")
            << QList<QByteArray>{"--server", "/tmp/p.db", "--xlsx", "/tmp/r.xlsx", "--line", "2"}
            << "LINHA=2\nXLSX=/tmp/r.xlsx\n";
        // A signature travels as filter lines too.
        QTest::newRow("signed by the supervisor")
            << kBatch + QList<QByteArray>{"--as", "supervisor", "--sign", "/tmp/m.p12"}
            << "ASSINAR=/tmp/m.p12\nASSINAR_COMO=supervisor\n";
        QTest::newRow("a token's certificate")
            << kBatch + QList<QByteArray>{"--sign", "nss:Cartão:João", "--as", "inspetor", "--nss-dir", "/tmp/nss"}
            << "ASSINAR=nss:Cartão:João\nASSINAR_COMO=inspetor\nNSS_DIR=/tmp/nss\n";
        // Only a ':' in the user-info is a password; a SQLite path may hold '@'.
        QTest::newRow("user in the URL") << QList<QByteArray>{"--server", "postgresql://ana@h/valto", "--no-report"}
                                         << "";
        QTest::newRow("SQLite path with ':' and '@'")
            << QList<QByteArray>{"--server", "/tmp/a:b@c.db", "--no-report"} << "";
        QTest::newRow("Windows-1252 letters") << QList<QByteArray>{"--user", "José €", "--no-report"} << "";
    }
    void accepted()
    {
        QFETCH(QList<QByteArray>, args);
        QFETCH(QString, filters);
        const Parsed p = parse(args);
        QVERIFY2(p.ok, p.error.c_str());
        QCOMPARE(QString::fromStdString(p.options.filters), filters);
    }

    // --print alone is a batch run (no display needed, filters allowed);
    // with --pdf the same run writes the file and prints.
    void print_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QString>("pdf");
        const QList<QByteArray> base{"--server", "/tmp/p.db", "--user", "u", "--line", "2"};
        QTest::newRow("queue alone") << base + QList<QByteArray>{"--print", "Escritorio"} << "Escritorio" << 1 << "";
        QTest::newRow("copies before the queue")
            << base + QList<QByteArray>{"--copies", "999", "--print", "PDF"} << "PDF" << 999 << "";
        QTest::newRow("with --pdf") << kBatch + QList<QByteArray>{"--print", "PDF", "--copies", "2"} << "PDF" << 2
                                    << "/tmp/r.pdf";
    }
    void print()
    {
        QFETCH(QList<QByteArray>, args);
        QFETCH(QString, queue);
        QFETCH(int, copies);
        QFETCH(QString, pdf);
        const Parsed p = parse(args);
        QVERIFY2(p.ok, p.error.c_str());
        QVERIFY(p.options.batch());
        QCOMPARE(QString::fromStdString(p.options.print), queue);
        QCOMPARE(p.options.copies, copies);
        QCOMPARE(QString::fromStdString(p.options.pdf), pdf);
    }

    // Each permutation of the same options gives the same options: the
    // --all-dates placed before --from once undid the dates silently.
    void orderDoesNotMatter()
    {
        QList<QList<QByteArray>> groups{{"--server", "/tmp/p.db"},
                                        {"--pdf", "/tmp/r.pdf"},
                                        {"--from", "01/12/2026"},
                                        {"--to", "15/12/2026"},
                                        {"--slaughter-from", "20/11/2026"},
                                        {"--piece-types", "T,D"},
                                        {"--set-company", "2"}};
        std::vector<int> order(size_t(groups.size()));
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        QList<QByteArray> first;
        for (int i : order)
            first += groups[i];
        const Parsed reference = parse(first);
        QVERIFY2(reference.ok, reference.error.c_str());
        QVERIFY(reference.options.filters.find("FILTRAR_DATA_PRODUCAO=1") != std::string::npos);
        int permutations = 0;
        while (std::next_permutation(order.begin(), order.end())) {
            QList<QByteArray> args;
            for (int i : order)
                args += groups[i];
            const Parsed p = parse(args);
            QVERIFY2(p.ok, p.error.c_str());
            QCOMPARE(p.options.filters, reference.options.filters);
            QCOMPARE(p.options.pdf, reference.options.pdf);
            QCOMPARE(p.options.server, reference.options.server);
            QCOMPARE(p.options.setCompany, reference.options.setCompany);
            ++permutations;
        }
        QCOMPARE(permutations, 5039);
    }

    void refused_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");
        QTest::addColumn<QString>("errorHas");
        const QString contradict = QStringLiteral("contradict each other");
        const QString range = QStringLiteral("from 0 to 2147483647");
        const QString noPassword = QStringLiteral("never taken from the command line: set R20_PASSWORD");
        auto batch = [](const QList<QByteArray> &more) { return kBatch + more; };

        // Contradictions, in both orders.
        QTest::newRow("--pdf with --no-report") << batch({"--no-report"}) << contradict;
        QTest::newRow("--pdf with --modeless") << batch({"--modeless"}) << contradict;
        QTest::newRow("--no-report with --modeless")
            << QList<QByteArray>{"--modeless", "--no-report"} << contradict;
        QTest::newRow("an option twice") << batch({"--line", "1", "--line", "2"}) << "--line is given twice";
        QTest::newRow("a flag twice") << batch({"--all-dates", "--all-dates"}) << "given twice";
        QTest::newRow("--from after --to") << batch({"--from", "16/12/2026", "--to", "15/12/2026"})
                                           << "--from 16/12/2026 is after --to 15/12/2026";
        QTest::newRow("slaughter from after to")
            << batch({"--slaughter-to", "01/01/2026", "--slaughter-from", "02/01/2026"}) << "is after";
        QTest::newRow("filters need --pdf") << QList<QByteArray>{"--line", "1"} << "need --pdf, --xlsx or --print";
        QTest::newRow("--pdfa without --pdf") << QList<QByteArray>{"--xlsx", "/tmp/r.xlsx", "--pdfa"}
                                              << "--pdfa needs --pdf";
        QTest::newRow("empty --xlsx") << QList<QByteArray>{"--xlsx", ""} << "--xlsx needs a file name";
        QTest::newRow("--xlsx with --no-report") << QList<QByteArray>{"--xlsx", "/tmp/r.xlsx", "--no-report"}
                                                 << contradict;
        QTest::newRow("--xlsx over the PDF") << batch({"--xlsx", "/tmp/r.pdf"}) << "name the same file";
        // Its name is a filter line: a line break would start another filter.
        QTest::newRow("LF in --xlsx") << batch({"--xlsx", "/tmp/r.xlsx\nFORCAR=1"}) << "control character";
        QTest::newRow("--xlsx ending in a blank") << batch({"--xlsx", "/tmp/r.xlsx "}) << "blank";
        QTest::newRow("LF in --sign") << batch({"--sign", "/tmp/m.p12\nFORCAR=1", "--as", "supervisor"})
                                      << "control character";
        QTest::newRow("--as without --sign") << batch({"--as", "supervisor"}) << "--sign and --as go together";
        QTest::newRow("--sign without a PDF")
            << QList<QByteArray>{"--xlsx", "/tmp/r.xlsx", "--sign", "/tmp/m.p12", "--as", "inspetor"} << "--sign needs --pdf";
        QTest::newRow("--nss-dir with a file") << batch({"--sign", "/tmp/m.p12", "--as", "inspetor", "--nss-dir", "/tmp/n"})
                                               << "--nss-dir goes with --sign nss:";

        QTest::newRow("empty --pdf") << QList<QByteArray>{"--pdf", ""} << "--pdf needs a file name";
        QTest::newRow("missing value") << QList<QByteArray>{"--server"} << "needs a value";

        // Unattended print.
        const QList<QByteArray> print{"--server", "/tmp/p.db", "--print", "pdf"};
        QTest::newRow("empty --print") << QList<QByteArray>{"--print", ""} << "--print needs a print queue name";
        QTest::newRow("--copies without --print") << batch({"--copies", "2"}) << "--copies needs --print";
        QTest::newRow("no copies") << print + QList<QByteArray>{"--copies", "0"} << "from 1 to 999, not '0'";
        QTest::newRow("a thousand copies") << print + QList<QByteArray>{"--copies", "1000"} << "from 1 to 999";
        QTest::newRow("copies past 32 bits") << print + QList<QByteArray>{"--copies", "4294967298"}
                                             << "from 1 to 999";
        QTest::newRow("negative copies") << print + QList<QByteArray>{"--copies", "-2"} << "from 1 to 999";
        QTest::newRow("--print with --no-report") << print + QList<QByteArray>{"--no-report"} << contradict;
        QTest::newRow("--print with --modeless") << print + QList<QByteArray>{"--modeless"} << contradict;
        QTest::newRow("control character in the queue") << QList<QByteArray>{"--print", "pdf\n-x"}
                                                        << "holds a control character";

        // Numbers are never cut to fit: 4294967297 is 1 in 32 bits.
        QTest::newRow("line past 32 bits") << batch({"--line", "4294967297"}) << range;
        QTest::newRow("line past int") << batch({"--line", "2147483648"}) << range;
        QTest::newRow("line of 30 digits") << batch({"--line", "999999999999999999999999999999"}) << range;
        QTest::newRow("negative line") << batch({"--line", "-1"}) << range;
        QTest::newRow("line with a blank") << batch({"--line", " 1"}) << range;
        QTest::newRow("fractional product") << batch({"--product", "1.5"}) << range;
        QTest::newRow("negative product") << batch({"--product", "-5"}) << range;
        QTest::newRow("product in hex") << batch({"--product", "0x10"}) << range;
        QTest::newRow("company past 32 bits") << QList<QByteArray>{"--company", "4294967297", "--no-report"} << range;
        QTest::newRow("set-company in exponent form") << QList<QByteArray>{"--set-company", "1e3", "--no-report"}
                                                      << range;
        QTest::newRow("set-company not a number") << QList<QByteArray>{"--set-company", "nan", "--no-report"}
                                                  << range;
        QTest::newRow("order past 32 bits") << batch({"--orders", "1001,4294967297"}) << "'4294967297'";

        // Dates the form's date editors cannot hold, and no dates at all.
        QTest::newRow("before the first day") << batch({"--from", "13/09/1752"}) << "outside the dates";
        QTest::newRow("year one") << batch({"--to", "01/01/0001"}) << "outside the dates";
        QTest::newRow("five-digit year") << batch({"--to", "01/01/10000"}) << "dd/mm/yyyy";
        QTest::newRow("31 February") << batch({"--from", "31/02/2026"}) << "dd/mm/yyyy";
        QTest::newRow("29 February 2100") << batch({"--from", "29/02/2100"}) << "dd/mm/yyyy";
        QTest::newRow("ISO date") << batch({"--slaughter-from", "2026-12-01"}) << "dd/mm/yyyy";

        // Control characters would add lines (keys) to the connection text.
        QTest::newRow("CR LF in --user") << QList<QByteArray>{"--user", "ana\r\nPASSWORD=x", "--no-report"}
                                         << "--user: 'ana\\r\\nPASSWORD=x' holds a control character";
        QTest::newRow("LF in --server") << QList<QByteArray>{"--server", "/tmp/p.db\nUSER NAME=x", "--no-report"}
                                        << "holds a control character";
        QTest::newRow("tab in --company") << QList<QByteArray>{"--company", "1\t", "--no-report"}
                                          << "holds a control character";
        QTest::newRow("escape in --destinations") << batch({"--destinations", "MI\x1b[2J"})
                                                  << "'MI\\x1b[2J' holds a control character";
        QTest::newRow("C1 control in --user") << QList<QByteArray>{"--user", "a\xc2\x85"
                                                                             "b",
                                                                   "--no-report"}
                                              << "'a\\u0085b'";
        QTest::newRow("letter without Windows-1252 form")
            << QList<QByteArray>{"--user", "\xc5\x82ukasz", "--no-report"} << "Windows-1252";

        // Passwords stay off the command line, the URL included.
        QTest::newRow("--password") << QList<QByteArray>{"--password", "x"} << noPassword;
        QTest::newRow("--password=") << QList<QByteArray>{"--password=x"} << noPassword;
        QTest::newRow("password in the user-info")
            << QList<QByteArray>{"--server", "postgresql://ana:s3cr@h/valto", "--no-report"} << noPassword;
        QTest::newRow("empty password in the user-info")
            << QList<QByteArray>{"--server", "postgres://ana:@h/valto", "--no-report"} << noPassword;
        QTest::newRow("password query item")
            << QList<QByteArray>{"--server", "postgresql:///valto?host=/tmp&password=s3cr", "--no-report"} << noPassword;
        QTest::newRow("password item in capitals")
            << QList<QByteArray>{"--server", "PostgreSQL://h/valto?PassWord=s3cr", "--no-report"} << noPassword;
        QTest::newRow("percent-encoded item name")
            << QList<QByteArray>{"--server", "postgresql://h/valto?port=5432&pass%77ord=s3cr", "--no-report"}
            << noPassword;

        // Forms the library does not read as an address still carry it,
        // and blanks around the text do not hide it.
        QTest::newRow("leading blank")
            << QList<QByteArray>{"--server", " postgresql://ana:s3cr@h/valto", "--no-report"} << noPassword;
        QTest::newRow("one slash after the scheme")
            << QList<QByteArray>{"--server", "postgresql:/alice:pw@/plant", "--no-report"} << noPassword;
        QTest::newRow("no slash after the scheme")
            << QList<QByteArray>{"--server", "postgresql:alice:pw@h/plant", "--no-report"} << noPassword;
        QTest::newRow("key=value form")
            << QList<QByteArray>{"--server", "host=/tmp password=pw dbname=plant", "--no-report"} << noPassword;
        QTest::newRow("password in a URL that breaks other rules too")
            << QList<QByteArray>{"--server", "postgresql://ana:s3cr@h/valto\r\n\xff\xc5\x82", "--no-report"}
            << noPassword;

        // Bytes that are not UTF-8 would name another file.
        QTest::newRow("--pdf not UTF-8") << QList<QByteArray>{"--pdf", "/tmp/r\xff.pdf"}
                                         << "'/tmp/r\\xff.pdf' is not UTF-8 text";
        QTest::newRow("unknown option shown escaped") << QList<QByteArray>{"--x\x1b]0;t\x07"}
                                                      << "unknown option '--x\\x1b]0;t\\x07'";
    }
    void refused()
    {
        QFETCH(QList<QByteArray>, args);
        QFETCH(QString, errorHas);
        const Parsed p = parse(args);
        QVERIFY(!p.ok);
        const QString error = QString::fromStdString(p.error);
        QVERIFY2(error.contains(errorHas), p.error.c_str());
        // The message goes to a terminal: no control character reaches it raw.
        for (const char c : p.error)
            QVERIFY2(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F, p.error.c_str());
        QVERIFY2(!error.contains(QLatin1String("s3cr")), "the password must never be shown");
    }

    void printable_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("keepNewlines");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("plain") << QByteArray("Produto não localizado") << false
                               << QByteArray("Produto não localizado");
        QTest::newRow("terminal escape") << QByteArray("a\x1b[2Jb") << false << QByteArray("a\\x1b[2Jb");
        QTest::newRow("line breaks") << QByteArray("a\r\nb") << false << QByteArray("a\\r\\nb");
        QTest::newRow("line breaks of a message") << QByteArray("a\nb\rc") << true << QByteArray("a\nb\\rc");
        QTest::newRow("backslash") << QByteArray("a\\x1b") << false << QByteArray("a\\\\x1b");
        QTest::newRow("C1 control") << QByteArray("a\xc2\x9b"
                                                  "2J")
                                    << false << QByteArray("a\\u009b2J");
        QTest::newRow("broken UTF-8") << QByteArray("r\xff\xc3.pdf") << false << QByteArray("r\\xff\\xc3.pdf");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false << QByteArray("\\xc0\\xaf");
        QTest::newRow("DEL") << QByteArray("a\x7f") << false << QByteArray("a\\x7f");
    }
    void printable()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, keepNewlines);
        QFETCH(QByteArray, shown);
        QCOMPARE(QByteArray::fromStdString(r20host::printable(text.toStdString(), keepNewlines)), shown);
    }

    void withoutDisplay_data()
    {
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<bool>("none");
        // A null QByteArray stands for an unset variable.
        const QByteArray unset;
        QTest::newRow("nothing set") << unset << unset << unset << true;
        QTest::newRow("empty DISPLAY") << unset << QByteArray("") << unset << true;
        QTest::newRow("X11") << unset << QByteArray(":0") << unset << false;
        QTest::newRow("Wayland") << unset << unset << QByteArray("wayland-0") << false;
        QTest::newRow("offscreen with a DISPLAY") << QByteArray("offscreen") << QByteArray(":0") << unset << true;
        QTest::newRow("minimal") << QByteArray("minimal") << QByteArray(":0") << unset << true;
        QTest::newRow("offscreen with options") << QByteArray("offscreen:fontengine=freetype") << QByteArray(":0")
                                                << unset << true;
        QTest::newRow("xcb without DISPLAY") << QByteArray("xcb") << unset << QByteArray("wayland-0") << true;
        QTest::newRow("wayland without its socket") << QByteArray("wayland") << QByteArray(":0") << unset << true;
        QTest::newRow("a frame buffer") << QByteArray("linuxfb") << unset << unset << false;
    }
    void withoutDisplay()
    {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(bool, none);
        auto c = [](const QByteArray &b) { return b.isNull() ? nullptr : b.constData(); };
        QCOMPARE(r20host::withoutDisplay(c(platform), c(display), c(wayland)), none);
    }

    // The connection text is all Windows-1252: a character it lacks becomes
    // '?', and a password is wiped from the buffer that held it.
    void connectionTextAndWipe()
    {
        r20host::Options o;
        o.server = "/tmp/Usina São João.db";
        o.user = "ana";
        o.company = "2";
        std::string password = "s€nha";
        const std::string text = r20host::connectionText(o, password);
        QCOMPARE(QByteArray::fromStdString(text),
                 QByteArray("SERVER NAME=/tmp/Usina S\xe3o Jo\xe3o.db\r\nUSER NAME=ana\r\nPASSWORD=s\x80nha\r\n"
                            "DEFAULT COMPANY=2\r\n"));
        const char *buffer = password.data();
        const size_t size = password.size();
        r20host::wipe(password);
        QVERIFY(password.empty());
        QVERIFY(std::all_of(buffer, buffer + size, [](char c) { return c == 0; }));
    }

    // Every output of the table (ReportOutput.h) is documented where hosts
    // and staff look: its option in --help, in r20-host's manual page (an
    // entry of its own) and in the README, its batch filter line in the
    // exports header's filter table and in the README. An entry added
    // without its documentation fails here.
    void everyOutputDocumented_data()
    {
        QTest::addColumn<int>("kind");
        for (const r20::ReportOutput &o : r20::kReportOutputs)
            QTest::newRow(o.name) << int(o.kind);
    }

    void everyOutputDocumented()
    {
        QFETCH(int, kind);
        const r20::ReportOutput &o = r20::reportOutput(r20::ReportOutputKind(kind));
        const QString option = QStringLiteral("--") + QLatin1String(o.host.name);
        const QString value = o.host.value ? QLatin1String(o.host.value) : QString();

        // --help: a line of its own, "  --name VALUE  text".
        const QString help = QString::fromStdString(r20host::usageText());
        const QString helpHead = QStringLiteral("\n  ") + option + (value.isEmpty() ? QString() : QLatin1Char(' ') + value);
        QVERIFY2(help.contains(helpHead + QLatin1Char(' ')), qPrintable(option));

        // The manual page: ".TP" then ".B \-\-name" or ".BI \-\-name " VALUE"".
        const QString man = sourceText("docs/man/r20-host.1");
        QVERIFY(!man.isEmpty());
        QString manOption = option;
        manOption.replace(QLatin1Char('-'), QLatin1String("\\-"));
        const QString manEntry = value.isEmpty()
                                     ? QStringLiteral(".TP\n.B %1\n").arg(manOption)
                                     : QStringLiteral(".TP\n.BI %1 \" %2\"\n").arg(manOption, value);
        QVERIFY2(man.contains(manEntry), qPrintable(manEntry));

        const QString readme = sourceText("README.md");
        QVERIFY(!readme.isEmpty());
        QVERIFY2(readme.contains(QLatin1Char('`') + option), qPrintable(option));

        if (!o.filterKey)
            return; // asked for by the export's own argument
        const QString key = QLatin1String(o.filterKey);
        // The header's filter table: a line "   KEY=..." between @verbatim and @endverbatim.
        const QString header = sourceText("src/host/r20_exports.h");
        const qsizetype from = header.indexOf(QLatin1String("@verbatim"));
        const qsizetype to = header.indexOf(QLatin1String("@endverbatim"), from);
        QVERIFY(from >= 0 && to > from);
        const QRegularExpression filterLine(QStringLiteral("\n\\s+%1=").arg(QRegularExpression::escape(key)));
        QVERIFY2(filterLine.match(header.mid(from, to - from)).hasMatch(), qPrintable(key));
        QVERIFY2(readme.contains(QLatin1Char('`') + key + QLatin1Char('=')), qPrintable(key));
        // r20-host asks for it with its table key: the option gives the line.
        QList<QByteArray> args = kBatch;
        args << option.toUtf8();
        if (!value.isEmpty())
            args << "/tmp/r20-outputs-test";
        const Parsed p = parse(args);
        QVERIFY2(p.ok, p.error.c_str());
        const QString filters = QLatin1Char('\n') + QString::fromStdString(p.options.filters);
        QVERIFY2(filters.contains(QLatin1Char('\n') + key + QLatin1Char('=')), qPrintable(filters));
    }

    // Every character the library reads from a connection text byte is
    // written back by the host as that very byte; the five bytes the code
    // page leaves undefined (read as C1 controls) are no character a host
    // may send.
    void windows1252AgreesWithTheLibrary()
    {
        for (int b = 1; b < 256; ++b) {
            const QString read = r20::fromCp1252(QByteArray(1, char(b)));
            QCOMPARE(read.size(), 1);
            const std::string utf8 = read.toUtf8().toStdString();
            const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
            QCOMPARE(r20host::fitsCp1252(utf8), !undefined);
            if (!undefined)
                QCOMPARE(QByteArray::fromStdString(r20host::utf8ToCp1252(utf8)), QByteArray(1, char(b)));
            // What the library writes for it is the byte again.
            QCOMPARE(r20::toCp1252(read), QByteArray(1, char(b)));
        }
    }
};

QTEST_GUILESS_MAIN(TstHostOptions)
#include "tst_hostoptions.moc"
