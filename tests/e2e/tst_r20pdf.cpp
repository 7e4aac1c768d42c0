// r20-host --pdf on a fresh demo plant per backend, read back with
// pdftotext and pdffonts: the document's header, an order, its totals and
// the destination totals, the filters' effects, the embedded font, and the
// clear failures of bad filters.
#include "backends.h"
#include "demoplantfixture.h"

#include <QMap>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

namespace {

const QDate kToday(2026, 12, 15);

struct Run
{
    int exitCode = -1;
    QString out, err;
};

Run run(const QString &program, const QStringList &args, const QString &password = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R20_PASSWORD"), password);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(300000)) {
        p.kill();
        r.err = QStringLiteral("timed out: ") + program;
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

class TstR20Pdf : public QObject
{
    Q_OBJECT

    std::map<QString, std::unique_ptr<r20test::DemoPlantFixture>> m_plants;
    QTemporaryDir m_dir;

    r20test::DemoPlantFixture &plant(const QString &backend)
    {
        auto &p = m_plants[backend];
        if (!p)
            p = std::make_unique<r20test::DemoPlantFixture>(backend, r20db::DemoOptions{1, 20, kToday});
        return *p;
    }
    static QString host() { return qEnvironmentVariable("R20_BINARY_DIR") + QStringLiteral("/bin/r20-host"); }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("R20_BINARY_DIR"))
            QSKIP("R20_BINARY_DIR not set: run through CTest");
        for (const char *tool : {"pdftotext", "pdffonts"})
            QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
                     "poppler-utils is needed (scripts/install-deps.sh)");
        QVERIFY(m_dir.isValid());
    }
    void cleanupTestCase() { m_plants.clear(); }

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
                << tudo + QStringList{"--slaughter-from", "01/11/2026", "--slaughter-to", "14/12/2026",
                                      "--piece-types", "T"}
                // pdftotext lays the blanks out afresh: the caption's exact
                // text is the form test's business.
                << QStringList{"Data Produção: 15/11/2026 A 15/12/2026", "Data Abate: 01/11/2026 A 14/12/2026",
                               "Tipo Peça: Traseiro /"}
                << QStringList{"Ponta de Agulha /"};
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
        const Run r = run(host(), QStringList{"--server", p.serverName(), "--user", p.user(), "--company", "1",
                                              "--locale", "pt_BR", "--pdf", pdf} + args,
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

    // One plant, one document: the same demo plant on SQLite and PostgreSQL
    // prints the same text, line by line, over a month at scale 10 (rows
    // that tie on the order, date, priority, enablement, destination and
    // product included).
    void sameDocumentOnBothBackends()
    {
        R20_REQUIRE_BACKEND(QStringLiteral("postgresql"));
        QMap<QString, QStringList> textos;
        for (const char *be : {"sqlite", "postgresql"}) {
            const QString backend = QString::fromLatin1(be);
            r20test::DemoPlantFixture p(backend, r20db::DemoOptions{10, 20, kToday});
            QVERIFY2(p.ok(), qPrintable(p.error()));
            const QString pdf = m_dir.filePath(QStringLiteral("mesmo_%1.pdf").arg(backend));
            const Run r = run(host(), {"--server", p.serverName(), "--user", p.user(), "--company", "1",
                                       "--locale", "pt_BR", "--pdf", pdf, "--from", "16/11/2026", "--to",
                                       "15/12/2026"},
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
                                                  .arg(i + 1).arg(a[i], b[i])));
        QCOMPARE(a.size(), b.size());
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
        QTest::newRow("--all-dates with --from") << "sqlite" << QStringList{"--all-dates", "--from", "01/12/2026"}
                                                 << 2 << "contradict each other";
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
        const Run r = run(host(), QStringList{"--server", p.serverName(), "--user", p.user(), "--company", "1",
                                              "--pdf", pdf} + args,
                          p.password());
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(stderrHas), qPrintable(r.err));
        QVERIFY(!QFile::exists(pdf));
    }
};

QTEST_GUILESS_MAIN(TstR20Pdf)
#include "tst_r20pdf.moc"
