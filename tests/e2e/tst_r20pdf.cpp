// r20-host --pdf on a fresh demo plant per backend, read back with
// pdftotext and pdffonts: the document's header, an order, its totals and
// the destination totals, the filters' effects, the embedded font, and the
// clear failures of bad filters.
#include "tests/common/backends.h"
#include "tests/common/demoplantfixture.h"
#include "tests/common/filebytes.h"
#include "tests/common/hostrun.h"

#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace {

using r20test::connectionArgs;
using r20test::hostEnvironment;
using r20test::hostProgram;
using r20test::run;
using r20test::Run;

using r20test::pdfPages;
using r20test::readBytes;
using r20test::writeBytes;

QStringList folderEntries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

const QByteArray kOldPdf("%PDF-1.4\n% the previous report, which a failed run must leave alone\n%%EOF\n");

} // namespace

class TstR20Pdf : public QObject
{
    Q_OBJECT

    r20test::DemoPlants plant;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        R20_REQUIRE_HOST("pdftotext", "pdffonts");
        QVERIFY(m_dir.isValid());
    }
    void cleanupTestCase() { plant.clear(); }

    void pdf_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("has");
        QTest::addColumn<QStringList>("hasNot");
        const QStringList tudo{"--from", "15/11/2026", "--to", "15/12/2026"};
        for (const char *be : {"sqlite", "postgresql"}) {
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(be), QLatin1String(name))))
                       << QString::fromLatin1(be);
            };
            row("every order of the month")
                << tudo
                << QStringList{"R20", "Rastreabilidade - Síntese de Produção (Desossa)",
                               "Linha de Produção: <Todas>", "Data Produção: 15/11/2026 A 15/12/2026",
                               "Ordem Produção: <Todas>", "Destino: <Todos>", "Produto: <Todos>",
                               "O.P.", "TOTAL DO DESTINO:", "TOTAL", "MERCADO INTERNO",
                               "Inspetor da Rastreabilidade", "Usuario: {user}"}
                << QStringList{};
            // Entries totalled by piece type and enablement, maturation shown.
            row("grouped entries") << tudo + QStringList{"--group-entries"}
                                   << QStringList{"TRASEIRO MATURADO", "TOTAL DO DESTINO:"} << QStringList{};
            row("no signatures, one destination")
                << tudo + QStringList{"--no-signatures", "--destinations", "MI"}
                << QStringList{"Destino: MI", "TOTAL DO DESTINO:"}
                << QStringList{"Inspetor da Rastreabilidade", "Supervisor da Rastreabilidade"};
            row("slaughter range and hind quarters")
                << tudo + QStringList{"--slaughter-from", "01/11/2026", "--slaughter-to", "14/12/2026", "--piece-types", "T"}
                // pdftotext lays the blanks out afresh: the caption's exact
                // text is the form test's business.
                << QStringList{"Data Produção: 15/11/2026 A 15/12/2026", "Data Abate: 01/11/2026 A 14/12/2026",
                               "Tipo Peça: Traseiro /"}
                << QStringList{"Ponta de Agulha /"};
            // The form's box unchecked: outputs of every date, the month
            // bounding only the orders without outputs; no date caption.
            row("every production date, the month's dates kept")
                << tudo + QStringList{"--all-dates"} << QStringList{"Linha de Produção: <Todas>", "TOTAL DO DESTINO:"}
                << QStringList{"Data Produção:"};
        }
    }
    void pdf()
    {
        QFETCH(QString, backend);
        QFETCH(QStringList, args);
        QFETCH(QStringList, has);
        QFETCH(QStringList, hasNot);
        R20_REQUIRE_BACKEND(backend);
        r20test::DemoPlantFixture &p = plant(backend);
        QVERIFY2(p.ok(), qPrintable(p.error()));
        const QString pdf = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()).replace(':', '_').replace(' ', '_'));
        const Run r = run(hostProgram(), connectionArgs(p) + QStringList{"--locale", "pt_BR", "--pdf", pdf} + args,
                          p.password());
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QStringLiteral("written to")), qPrintable(r.out));

        const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QCOMPARE(text.exitCode, 0);
        for (QString s : has) {
            s.replace(QStringLiteral("{user}"), p.user());
            QVERIFY2(text.out.contains(s), qPrintable(QStringLiteral("missing: ") + s));
        }
        for (const QString &s : hasNot)
            QVERIFY2(!text.out.contains(s), qPrintable(QStringLiteral("present: ") + s));

        // An order with outputs in the month prints, with its number.
        QSqlQuery q(p.adminDb());
        QVERIFY(q.exec(QStringLiteral("SELECT MIN(ID_TABELA_PCP) FROM %1 WHERE ID_TABELA_PCP IS NOT NULL")
                           .arg(p.isSqlite() ? QStringLiteral("LOTE_ENTRADA") : QStringLiteral("valto_pcp.lote_entrada")))
                && q.next());
        QVERIFY2(text.out.contains(q.value(0).toString()), qPrintable(q.value(0).toString()));
        // pt_BR figures: comma decimals in the weights.
        QVERIFY(text.out.contains(QRegularExpression(QStringLiteral("\\d,\\d{3}\\b"))));

        const Run fonts = run(QStringLiteral("pdffonts"), {pdf});
        QCOMPARE(fonts.exitCode, 0);
        bool embedded = false;
        for (const QString &line : fonts.out.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("LiberationSans")) && line.contains(QLatin1String(" yes ")))
                embedded = true;
        QVERIFY2(embedded, qPrintable(fonts.out));
    }

    // A morning job as cron runs it: C locale, no XDG_RUNTIME_DIR, no
    // terminal. The document still uses pt_BR figures (the plant's language,
    // said once on stderr, where nothing else but our own lines goes); an
    // explicit --locale wins. A filter that matches nothing says so, and
    // --fail-if-empty turns that into exit 4 with the file written.
    void morningBatch_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outHas");
        QTest::addColumn<QString>("errIs");
        QTest::addColumn<QString>("weight"); // a pattern the weights match
        const QString notice = QStringLiteral("R20: o processo não tem idioma (locale C/POSIX): números e datas em "
                                              "pt_BR (escolha outro com --locale ou LANG)\n");
        const QStringList month{"--from", "15/11/2026", "--to", "15/12/2026"};
        const QStringList none{"--from", "01/01/2001", "--to", "02/01/2001"};
        const QString noRecord = QStringLiteral("R20: Nenhum registro encontrado para os filtros informados.");
        for (const char *be : {"sqlite", "postgresql"}) {
            const QString b = QString::fromLatin1(be);
            QTest::newRow(qPrintable(b + QStringLiteral(": C locale"))) << b << month << 0 << "written to" << notice
                                                                        << "\\d,\\d{3}(?![\\d.])";
            QTest::newRow(qPrintable(b + QStringLiteral(": --locale en_US")))
                << b << month + QStringList{"--locale", "en_US"} << 0 << "written to" << QString()
                << "\\d\\.\\d{3}(?![\\d,])";
            QTest::newRow(qPrintable(b + QStringLiteral(": nothing matched")))
                << b << none + QStringList{"--locale", "pt_BR"} << 0 << noRecord << QString() << QString();
            QTest::newRow(qPrintable(b + QStringLiteral(": nothing matched, --fail-if-empty")))
                << b << none + QStringList{"--locale", "pt_BR", "--fail-if-empty"} << 4 << noRecord << QString()
                << QString();
            QTest::newRow(qPrintable(b + QStringLiteral(": records, --fail-if-empty")))
                << b << month + QStringList{"--locale", "pt_BR", "--fail-if-empty"} << 0 << "written to" << QString()
                << "\\d,\\d{3}(?![\\d.])";
        }
    }
    void morningBatch()
    {
        QFETCH(QString, backend);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, outHas);
        QFETCH(QString, errIs);
        QFETCH(QString, weight);
        R20_REQUIRE_BACKEND(backend);
        r20test::DemoPlantFixture &p = plant(backend);
        QVERIFY2(p.ok(), qPrintable(p.error()));
        const QString pdf = m_dir.filePath(QStringLiteral("morning.pdf"));
        QFile::remove(pdf);
        QProcessEnvironment env = hostEnvironment(p.password());
        for (const char *name : {"LC_ALL", "LC_NUMERIC", "LC_MESSAGES", "LANG", "LANGUAGE", "XDG_RUNTIME_DIR"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        const Run r = run(hostProgram(), connectionArgs(p) + QStringList{"--pdf", pdf} + args, env);
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out + r.err));
        QVERIFY2(r.out.contains(outHas), qPrintable(r.out));
        QCOMPARE(r.err, errIs);
        QVERIFY(pdfPages(pdf) > 0); // the document is kept as the report makes it
        if (!weight.isEmpty()) {
            const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            QVERIFY(text.out.contains(QRegularExpression(weight)));
        }
    }

    // One plant, one document: the same demo plant on SQLite and PostgreSQL
    // prints the same text, line by line, over a month at scale 10 (rows
    // that tie on the order, date, priority, enablement, destination and
    // product included); and that text is the one this plant and these
    // filters have printed since the digest below was taken, so that a
    // change made for speed (statements, chunks, the order of the work)
    // cannot alter the document unnoticed. A change meant to alter the
    // document takes a new digest with it (the failure message gives it).
    void sameDocumentOnBothBackends()
    {
        R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
        QMap<QString, QStringList> textos;
        for (const char *be : {"sqlite", "postgresql"}) {
            const QString backend = QString::fromLatin1(be);
            r20test::DemoPlantFixture p(backend, r20db::DemoOptions{10, 20, r20test::kHostToday});
            QVERIFY2(p.ok(), qPrintable(p.error()));
            const QString pdf = m_dir.filePath(QStringLiteral("mesmo_%1.pdf").arg(backend));
            const Run r = run(hostProgram(), connectionArgs(p) + QStringList{"--locale", "pt_BR", "--pdf", pdf, "--from", "16/11/2026", "--to", "15/12/2026"},
                              p.password());
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            const Run text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            QCOMPARE(text.exitCode, 0);
            // The login user differs by backend; it is printed in the footer,
            // and its length moves the blanks pdftotext lays out around it.
            QStringList linhas;
            for (const QString &linha : QString(text.out).replace(p.user(), QStringLiteral("{user}")).split(QLatin1Char('\n')))
                linhas << linha.simplified();
            textos[backend] = linhas;
        }
        const QStringList &a = textos[QStringLiteral("sqlite")];
        const QStringList &b = textos[QStringLiteral("postgresql")];
        QVERIFY(a.size() > 10000);
        for (int i = 0; i < qMin(a.size(), b.size()); ++i)
            QVERIFY2(a[i] == b[i], qPrintable(QStringLiteral("line %1\nSQLite:     %2\nPostgreSQL: %3")
                                                  .arg(i + 1)
                                                  .arg(a[i], b[i])));
        QCOMPARE(a.size(), b.size());

        // The issue date is the server's clock: masked, as the user is.
        QStringList semData = a;
        static const QRegularExpression emissao(QStringLiteral("Emissão: \\d\\d/\\d\\d/\\d{4}"));
        semData.replaceInStrings(emissao, QStringLiteral("Emissão: {data}"));
        const QByteArray digest =
            QCryptographicHash::hash(semData.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256).toHex();
        QVERIFY2(digest == "e31191a27ecdf39226366101b077e683fccf4db1d290ff8e6df74c6e056954d4",
                 qPrintable(QStringLiteral("the document's text changed: its digest is now %1 (%2 lines)")
                                .arg(QString::fromLatin1(digest))
                                .arg(semData.size())));
    }

    void badFilters_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHas");
        for (const char *be : {"sqlite", "postgresql"}) {
            const QString b = QString::fromLatin1(be);
            QTest::newRow(qPrintable(b + ": unknown product"))
                << b << QStringList{"--product", "987654"} << 1 << "Produto não localizado";
            QTest::newRow(qPrintable(b + ": unknown line"))
                << b << QStringList{"--line", "999"} << 1 << "Linha de produção 999";
        }
        QTest::newRow("filters without --pdf") << "sqlite" << QStringList{"--line", "1", "--nopdf"} << 2
                                               << "unknown option";
        QTest::newRow("bad piece type") << "sqlite" << QStringList{"--piece-types", "X"} << 2 << "--piece-types";
        // The host refuses what the form cannot hold before it loads the library.
        QTest::newRow("impossible date") << "sqlite" << QStringList{"--from", "31/02/2026"} << 2
                                         << "takes a date dd/mm/yyyy, not '31/02/2026'";
        QTest::newRow("date before the form's first day")
            << "sqlite" << QStringList{"--from", "01/01/1700", "--to", "15/12/2026"} << 2 << "outside the dates";
        QTest::newRow("negative product") << "sqlite" << QStringList{"--product", "-5"} << 2
                                          << "--product takes a whole number";
        QTest::newRow("order with letters") << "sqlite" << QStringList{"--orders", "1001,x2"} << 2 << "'x2'";
        QTest::newRow("line past 32 bits") << "sqlite" << QStringList{"--line", "4294967297"} << 2
                                           << "from 0 to 2147483647";
    }
    void badFilters()
    {
        QFETCH(QString, backend);
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHas);
        R20_REQUIRE_BACKEND(backend);
        r20test::DemoPlantFixture &p = plant(backend);
        QVERIFY2(p.ok(), qPrintable(p.error()));
        const QString pdf = m_dir.filePath(QStringLiteral("bad.pdf"));
        QFile::remove(pdf);
        const Run r = run(hostProgram(), connectionArgs(p) + QStringList{"--pdf", pdf} + args,
                          p.password());
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(stderrHas), qPrintable(r.err));
        QVERIFY(!QFile::exists(pdf));
    }

    // Where the PDF may go: what is at the path before the run, and what
    // r20-host makes of it. A refused or failed run says why, exits 1 and
    // leaves the previous file as it was, with nothing beside it.
    void outputPath_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("an older PDF") << "pdf" << false << 0 << "";
        QTest::newRow("a text file") << "text" << false << 1 << "não é um PDF";
        QTest::newRow("a text file, --force") << "text" << true << 0 << "";
        QTest::newRow("the plant file") << "plant" << false << 1 << "que não pode ser substituído";
        QTest::newRow("the plant file, --force") << "plant" << true << 1 << "que não pode ser substituído";
        QTest::newRow("a link to the plant file") << "plant link" << true << 1 << "que não pode ser substituído";
        // SQLite makes and removes these beside the plant: a PDF there would
        // be taken for the plant's journal at the next open.
        for (const char *side : {"-journal", "-wal", "-shm"}) {
            QTest::addRow("the plant's %s, not there now", side) << QStringLiteral("plant%1").arg(QLatin1String(side))
                                                                 << true << 1 << "que não pode ser substituído";
            QTest::addRow("a link to the plant's %s", side) << QStringLiteral("plant%1 link").arg(QLatin1String(side))
                                                            << true << 1 << "que não pode ser substituído";
        }
        QTest::newRow("a device that is full") << "/dev/full" << false << 1 << "/dev/full\": No space left on device";
        QTest::newRow("a folder that takes no file") << "/proc/r20-e2e.pdf" << false << 1 << "Não foi possível gravar";
        QTest::newRow("a missing folder") << "missing folder" << false << 1 << "não existe";
    }
    void outputPath()
    {
        QFETCH(QString, before);
        QFETCH(bool, force);
        QFETCH(int, exitCode);
        QFETCH(QString, stderrHas);
        r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
        QVERIFY2(p.ok(), qPrintable(p.error()));
        QTemporaryDir dir;
        QString pdf = dir.filePath(QStringLiteral("r20.pdf"));
        QByteArray previous;
        if (before == QLatin1String("pdf"))
            previous = kOldPdf;
        else if (before == QLatin1String("text"))
            previous = "lista de compras\n";
        if (!previous.isEmpty())
            QVERIFY(writeBytes(pdf, previous));
        else if (before == QLatin1String("plant"))
            pdf = p.serverName();
        else if (before == QLatin1String("plant link"))
            QVERIFY(QFile::link(p.serverName(), pdf));
        else if (before.startsWith(QLatin1String("plant-")) && before.endsWith(QLatin1String(" link")))
            QVERIFY(QFile::link(p.serverName() + before.mid(5).chopped(5), pdf));
        else if (before.startsWith(QLatin1String("plant-")))
            pdf = p.serverName() + before.mid(5);
        else if (before == QLatin1String("missing folder"))
            pdf = dir.filePath(QStringLiteral("nowhere/r20.pdf"));
        else if (before.startsWith(QLatin1Char('/')))
            pdf = before;
        const QByteArray plantBefore = readBytes(p.serverName());

        QStringList args = connectionArgs(p) + QStringList{"--pdf", pdf, "--from", "15/11/2026", "--to", "15/12/2026"};
        if (force)
            args << QStringLiteral("--force");
        const Run r = run(hostProgram(), args, p.password());
        QVERIFY2(r.exitCode == exitCode, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(stderrHas), qPrintable(r.err));
        QCOMPARE(readBytes(p.serverName()), plantBefore);
        if (exitCode == 0) {
            QVERIFY2(pdfPages(pdf) > 0, qPrintable(pdf));
        } else {
            QVERIFY2(!r.out.contains(QStringLiteral("written")), qPrintable(r.out));
            if (!previous.isEmpty())
                QCOMPARE(readBytes(pdf), previous);
        }
        QVERIFY(!QFileInfo::exists(QStringLiteral("/proc/r20-e2e.pdf")));
        for (const char *side : {"-journal", "-wal", "-shm"})
            QVERIFY(!QFileInfo::exists(p.serverName() + QLatin1String(side)));
        const QStringList left = folderEntries(dir.path());
        QVERIFY2(left.isEmpty() || left == QStringList{QStringLiteral("r20.pdf")}, qPrintable(left.join(' ')));
    }

    // A display that is named but does not answer (an X server gone, a
    // Wayland socket that is no more): a batch run needs none and writes
    // its PDF; the dialog is refused with a message (exit 2), never an
    // abort.
    void deadDisplay_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<bool>("dialog");
        for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
            QTest::addRow("%s, batch", variable) << QString::fromLatin1(variable) << false;
            QTest::addRow("%s, dialog", variable) << QString::fromLatin1(variable) << true;
        }
    }
    void deadDisplay()
    {
        QFETCH(QString, variable);
        QFETCH(bool, dialog);
        // An X display number nobody serves here.
        const QString x = QStringLiteral(":87");
        if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X87")))
            QSKIP("display :87 is in use on this machine");
        r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
        QVERIFY2(p.ok(), qPrintable(p.error()));
        QTemporaryDir dir;
        QProcessEnvironment env = hostEnvironment(p.password());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
        env.insert(variable, variable == QLatin1String("DISPLAY") ? x : QStringLiteral("wayland-gone"));
        const QString pdf = dir.filePath(QStringLiteral("r20.pdf"));
        const QStringList args = connectionArgs(p)
                                 + (dialog ? QStringList{} : QStringList{"--pdf", pdf, "--from", "15/11/2026", "--to", "15/12/2026"});
        const Run r = run(hostProgram(), args, env);
        if (dialog) {
            QVERIFY2(r.exitCode == 2, qPrintable(r.out + r.err));
            QVERIFY2(r.err.contains(QStringLiteral("does not answer")), qPrintable(r.err));
        } else {
            QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
            QVERIFY(pdfPages(pdf) > 0);
        }
    }

    // --pdf /dev/stdout into a pipe: the output is the PDF and nothing else
    // (the success line goes to stderr).
    void pdfToStandardOutput()
    {
        r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
        QVERIFY2(p.ok(), qPrintable(p.error()));
        QProcess proc;
        proc.setProcessEnvironment(hostEnvironment(p.password()));
        proc.start(hostProgram(), connectionArgs(p) + QStringList{"--pdf", "/dev/stdout", "--from", "15/11/2026", "--to", "15/12/2026"});
        QVERIFY(proc.waitForFinished(300000));
        const QByteArray out = proc.readAllStandardOutput();
        const QString err = QString::fromUtf8(proc.readAllStandardError());
        QVERIFY2(proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0, qPrintable(err));
        QVERIFY(out.startsWith("%PDF-"));
        QVERIFY2(out.trimmed().endsWith("%%EOF"), out.right(120).constData());
        QVERIFY2(err.contains(QStringLiteral("page(s) written to /dev/stdout")), qPrintable(err));
        QTemporaryDir dir;
        QVERIFY(writeBytes(dir.filePath(QStringLiteral("copy.pdf")), out));
        QVERIFY(pdfPages(dir.filePath(QStringLiteral("copy.pdf"))) > 0);
    }

    // A file system that fills up while an output is written: the run
    // fails with the system's reason and the previous file is still there,
    // whole, whatever room was left. A small tmpfs in a mount namespace of
    // its own; skipped where the system allows no such namespace.
    void fullFileSystemKeepsThePreviousFile_data()
    {
        QTest::addColumn<QStringList>("output"); // the options; FILE: the path
        QTest::addColumn<int>("roomKiB");
        const QStringList pdf{"--pdf", "FILE"}, pdfa{"--pdf", "FILE", "--pdfa"}, xlsx{"--xlsx", "FILE"};
        QTest::newRow("PDF, 16 KiB free") << pdf << 16;
        QTest::newRow("PDF, 160 KiB free") << pdf << 160;
        QTest::newRow("PDF/A, 16 KiB free") << pdfa << 16;
        QTest::newRow("PDF/A, 160 KiB free") << pdfa << 160;
        QTest::newRow("workbook, 4 KiB free") << xlsx << 4;
        QTest::newRow("workbook, 16 KiB free") << xlsx << 16;
    }
    void fullFileSystemKeepsThePreviousFile()
    {
        QFETCH(QStringList, output);
        QFETCH(int, roomKiB);
        if (run(QStringLiteral("unshare"), {"-rm", "true"}).exitCode != 0)
            QSKIP("no mount namespace can be made here (unshare -rm)");
        r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
        QVERIFY2(p.ok(), qPrintable(p.error()));
        const QStringList period{"--from", "15/11/2026", "--to", "15/12/2026"};
        QTemporaryDir mnt, keep;
        // The previous file: one of the same kind, from an earlier run.
        const QString old = keep.filePath(QStringLiteral("old"));
        QStringList first = output;
        first.replaceInStrings(QStringLiteral("FILE"), old);
        const Run earlier = run(hostProgram(), connectionArgs(p) + first + period + QStringList{"--destinations", "MI"}, p.password());
        QVERIFY2(earlier.exitCode == 0, qPrintable(earlier.err));
        const QByteArray previous = readBytes(old);
        // Fills the tmpfs, then frees the room: enough for a start, not
        // for the whole file.
        const QString script = QStringLiteral(
            "mnt=$1; keep=$2; room=$3; shift 3\n"
            "mount -t tmpfs -o size=2m tmpfs \"$mnt\" || exit 77\n"
            "cp \"$keep/old\" \"$mnt/out\"\n"
            "cat /dev/zero > \"$mnt/filler\" 2>/dev/null\n"
            "truncate -s -\"$room\"K \"$mnt/filler\"\n"
            "\"$@\"; rc=$?\n"
            "cp \"$mnt/out\" \"$keep/after\"; ls -A \"$mnt\" > \"$keep/listing\"\n"
            "exit $rc\n");
        QStringList args = output;
        args.replaceInStrings(QStringLiteral("FILE"), mnt.filePath(QStringLiteral("out")));
        const Run r = run(QStringLiteral("unshare"),
                          QStringList{"-rm", "sh", "-c", script, "sh", mnt.path(), keep.path(), QString::number(roomKiB), hostProgram()}
                              + connectionArgs(p) + args + period,
                          p.password());
        if (r.exitCode == 77)
            QSKIP("no tmpfs can be mounted here");
        QVERIFY2(r.exitCode == 1, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(QStringLiteral("No space left on device")), qPrintable(r.err));
        QVERIFY2(!r.out.contains(QStringLiteral("written")), qPrintable(r.out));
        QCOMPARE(readBytes(keep.filePath(QStringLiteral("after"))), previous);
        QCOMPARE(QString::fromUtf8(readBytes(keep.filePath(QStringLiteral("listing")))).split('\n', Qt::SkipEmptyParts),
                 (QStringList{QStringLiteral("filler"), QStringLiteral("out")}));
    }

    // TERM, INT or HUP while a temporary file is there (the PDF beside its
    // target, the workbook's private folder, a demo plant being made): the
    // process ends by the signal and leaves no temporary file behind.
    void signalLeavesNoTemporaryFile_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<int>("signal");
        QTest::newRow("PDF, TERM") << "pdf" << int(SIGTERM);
        QTest::newRow("workbook, TERM") << "xlsx" << int(SIGTERM);
        QTest::newRow("workbook, INT") << "xlsx" << int(SIGINT);
        QTest::newRow("demo plant, TERM") << "plant" << int(SIGTERM);
        QTest::newRow("demo plant, HUP") << "plant" << int(SIGHUP);
    }
    void signalLeavesNoTemporaryFile()
    {
        QFETCH(QString, what);
        QFETCH(int, signal);
        r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
        QVERIFY2(p.ok(), qPrintable(p.error()));
        QTemporaryDir out, tmp, runtime;
        QProcessEnvironment env = hostEnvironment(p.password());
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        QString program = hostProgram();
        QStringList args;
        QString watched = out.path(); // where the temporary file shows up
        if (what == QLatin1String("plant")) {
            program = QFileInfo(hostProgram()).absolutePath() + QStringLiteral("/r20-plant");
            args = QStringList{"demo", "--sqlite", out.filePath(QStringLiteral("plant.db")), "--scale", "3"};
        } else {
            args = connectionArgs(p) + QStringList{"--from", "15/11/2026", "--to", "15/12/2026"};
            if (what == QLatin1String("pdf")) {
                args << "--pdf" << out.filePath(QStringLiteral("r20.pdf"));
            } else {
                args << "--xlsx" << out.filePath(QStringLiteral("r20.xlsx"));
                watched = tmp.path();
            }
        }
        QProcess proc;
        proc.setProcessEnvironment(env);
        proc.start(program, args);
        QVERIFY(proc.waitForStarted());
        const QDeadlineTimer deadline(300000);
        bool sent = false;
        while (proc.state() == QProcess::Running && !deadline.hasExpired()) {
            if (!QDir(watched).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty()) {
                ::kill(pid_t(proc.processId()), signal);
                sent = true;
                break;
            }
            proc.waitForFinished(1);
        }
        if (proc.state() != QProcess::NotRunning)
            QVERIFY(proc.waitForFinished(60000));
        if (!sent || proc.exitStatus() != QProcess::CrashExit)
            QSKIP("the run ended before the signal could reach it");
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        // The target itself may be there, whole, if the signal came after its rename.
        const QStringList left = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QVERIFY2(left.isEmpty() || (left.size() == 1 && !left[0].contains(QLatin1Char('-'))), qPrintable(left.join(u' ')));
    }

    // kill -TERM at any moment of a run: the PDF at the path is the
    // previous one or the whole new one, never a part, and no temporary
    // file is left. "on change" stops the run the moment the path changes
    // (a write in place is caught in the act); the others at a share of
    // the time a whole run takes.
    void interruptedRunKeepsThePreviousPdf_data()
    {
        QTest::addColumn<double>("share"); // 0: when the path changes
        QTest::newRow("on change") << 0.0;
        QTest::newRow("half-way") << 0.5;
        QTest::newRow("near the end") << 0.85;
        QTest::newRow("at the end") << 0.98;
    }
    void interruptedRunKeepsThePreviousPdf()
    {
        QFETCH(double, share);
        r20test::DemoPlantFixture &p = plant(QStringLiteral("sqlite"));
        QVERIFY2(p.ok(), qPrintable(p.error()));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r20.pdf"));
        const QStringList args = connectionArgs(p) + QStringList{"--pdf", pdf, "--from", "15/11/2026", "--to", "15/12/2026"};
        // One whole run: its length and its page count.
        QElapsedTimer clock;
        clock.start();
        const Run whole = run(hostProgram(), args, p.password());
        const qint64 length = clock.elapsed();
        QVERIFY2(whole.exitCode == 0, qPrintable(whole.err));
        const int pages = pdfPages(pdf);
        QVERIFY(pages > 0);

        QVERIFY(writeBytes(pdf, kOldPdf));
        struct stat before
        {};
        QVERIFY(::stat(QFile::encodeName(pdf).constData(), &before) == 0);
        QProcess proc;
        proc.setProcessEnvironment(hostEnvironment(p.password()));
        proc.start(hostProgram(), args);
        QVERIFY(proc.waitForStarted());
        clock.restart();
        const QDeadlineTimer deadline(300000);
        bool killed = false;
        while (proc.state() == QProcess::Running && !deadline.hasExpired()) {
            bool now = false;
            if (share == 0) {
                struct stat st
                {};
                now = ::stat(QFile::encodeName(pdf).constData(), &st) != 0 || st.st_ino != before.st_ino
                      || st.st_size != before.st_size || st.st_mtim.tv_nsec != before.st_mtim.tv_nsec
                      || st.st_mtim.tv_sec != before.st_mtim.tv_sec;
            } else {
                now = clock.elapsed() >= qint64(share * double(length));
            }
            if (now) {
                ::kill(pid_t(proc.processId()), SIGTERM);
                killed = true;
                break;
            }
            proc.waitForFinished(1);
        }
        if (proc.state() != QProcess::NotRunning)
            QVERIFY(proc.waitForFinished(60000));
        qInfo("%s", killed && proc.exitStatus() == QProcess::CrashExit ? "stopped by SIGTERM" : "ran to its end");
        const QByteArray after = readBytes(pdf);
        if (after != kOldPdf)
            QCOMPARE(pdfPages(pdf), pages);
        QCOMPARE(folderEntries(dir.path()), QStringList{QStringLiteral("r20.pdf")});
    }
};

QTEST_GUILESS_MAIN(TstR20Pdf)
#include "tst_r20pdf.moc"
