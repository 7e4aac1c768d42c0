// The search rule shared by both dialogs, without a database: the
// comparison for each operator, the condition line each backend runs, the
// pattern each backend binds, and the marker-line rewrite.
#include "lookup/SearchCondition.h"
#include "session/Errors.h"
#include "session/PostgresDialect.h"
#include "session/SqliteDialect.h"

#include <QTest>

using namespace r20;
using namespace r20::lookup;

// Checks how a search choice becomes SQL, using Qt Test's data tables and no database connection.
// One pair of slots covers the first step, which turns an operator item and a typed text into an
// SQL operator and value. A second pair covers the full condition, where column type, letter case
// and backend also shape the line and the bound value. The remaining slots check that bad input
// throws GeneralError and that a condition can be rewritten inside a statement held as a list of
// lines.
class TstSearchCondition : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the slot with the _data suffix first, then runs predicado() once for each row
    // added here.
    void predicado_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expectedOp");
        QTest::addColumn<QString>("expectedValue");
        // The item decides where the wildcards go: both sides here, only after the text for
        // Iniciado, only before it for Finalizado.
        QTest::newRow("Contendo") << "Contendo"
                                  << "boi"
                                  << "LIKE"
                                  << "%boi%";
        QTest::newRow("Iniciado") << "Iniciado"
                                  << "boi"
                                  << "LIKE"
                                  << "boi%";
        QTest::newRow("Finalizado") << "Finalizado"
                                    << "boi"
                                    << "LIKE"
                                    << "%boi";
        QTest::newRow("equal") << "="
                               << "boi"
                               << "="
                               << "boi";
        QTest::newRow("not equal") << "<>"
                                   << "boi"
                                   << "<>"
                                   << "boi";
        // The value stays text at this stage. Reading it as a number needs the column type, which
        // only buildCondition() receives.
        QTest::newRow("less or equal") << "<="
                                       << "10"
                                       << "<="
                                       << "10";
        // Blanks and control characters around the text go, inner ones stay.
        QTest::newRow("trimmed") << "="
                                 << " \t a b\r\n"
                                 << "="
                                 << "a b";
        // The user's wildcards keep their meaning; a quote is just a character.
        QTest::newRow("wildcards kept") << "Contendo"
                                        << "1_0%"
                                        << "LIKE"
                                        << "%1_0%%";
        QTest::newRow("quote") << "Iniciado"
                               << "O'B"
                               << "LIKE"
                               << "O'B%";
        // An empty text is accepted, not refused. The resulting %% matches every text, though not
        // NULL.
        QTest::newRow("empty Contendo") << "Contendo"
                                        << ""
                                        << "LIKE"
                                        << "%%";
    }
    // The call needs the lookup:: prefix: inside the class the plain name finds this slot, which
    // takes no arguments and hides the namespace function.
    void predicado()
    {
        QFETCH(QString, op);
        QFETCH(QString, value);
        const Predicate p = lookup::predicado(op, value);
        QTEST(p.op, "expectedOp");
        QTEST(p.value, "expectedValue");
    }

    void predicadoRejectsUnknownOperators_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("none chosen") << "";
        // Items compare exactly: a different case is not the item.
        QTest::newRow("lower case") << "contendo";
        // The operator becomes part of the SQL line and cannot be bound like the value, so the
        // whole string must match a known item. Starting with a valid "=" is not enough.
        QTest::newRow("sql") << "= 1 OR 1 =";
    }
    void predicadoRejectsUnknownOperators()
    {
        QFETCH(QString, op);
        // The value is an ordinary text, so the operator is the only possible reason for the
        // exception.
        QVERIFY_THROWS_EXCEPTION(GeneralError, lookup::predicado(op, QStringLiteral("x")));
    }

    void condition_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("column");
        // The two enums travel as int, which Qt Test columns take without a metatype declaration;
        // condition() casts them back.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("letterCase");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // A QVariant column lets one table expect a double for numeric comparisons and a string
        // for textual ones.
        QTest::addColumn<QVariant>("value");
        const int str = int(FieldType::String), i32 = int(FieldType::Int32);
        const int up = int(LetterCase::Upper), low = int(LetterCase::Lower),
                  exact = int(LetterCase::Exact);
        // Both sides are folded: the column by upper() in SQL, the text before binding. The
        // pattern is also put into GLOB's syntax, where % becomes * and _ becomes ?. In the
        // "sqlite glob escapes" row, the typed *, ? and [ become [*], [?] and [[], while ] stays
        // as it is; the final ** is the user's % followed by the one Contendo adds.
        QTest::newRow("sqlite upper contains")
            << "sqlite"
            << "Descrição" << str << up << "Contendo"
            << "ação"
            << "WHERE upper(CAST(T.\"Descrição\" AS TEXT)) GLOB :VALOR_PESQUISA"
            << QVariant(QStringLiteral("*AÇÃO*"));
        // In PostgreSQL, ESCAPE '' switches off the default backslash escape, so a typed backslash
        // matches itself.
        QTest::newRow("postgresql upper contains")
            << "postgresql"
            << "Descrição" << str << up << "Contendo"
            << "ação"
            << "WHERE upper(CAST(T.\"Descrição\" AS text)) LIKE :VALOR_PESQUISA ESCAPE ''"
            << QVariant(QStringLiteral("%AÇÃO%"));
        QTest::newRow("sqlite lower starts")
            << "sqlite"
            << "X" << str << low << "Iniciado"
            << "ÉA"
            << "WHERE lower(CAST(T.\"X\" AS TEXT)) GLOB :VALOR_PESQUISA" << QVariant(QStringLiteral("éa*"));
        // With Exact, neither the column nor the text is folded, so the line has no upper() or
        // lower().
        QTest::newRow("exact keeps the text")
            << "postgresql"
            << "X" << str << exact << "Finalizado"
            << "Boi"
            << "WHERE CAST(T.\"X\" AS text) LIKE :VALOR_PESQUISA ESCAPE ''" << QVariant(QStringLiteral("%Boi"));
        // A quote inside the alias is doubled inside the identifier.
        QTest::newRow("quoted alias")
            << "postgresql"
            << "Si\"gla" << str << exact << "="
            << "CN"
            << "WHERE CAST(T.\"Si\"\"gla\" AS text) = :VALOR_PESQUISA" << QVariant(QStringLiteral("CN"));
        // Numbers compare as numbers when the text reads as one ...
        QTest::newRow("number, pt_BR decimal")
            << "postgresql"
            << "Peso" << int(FieldType::Double) << up << ">"
            << "1,5"
            << "WHERE T.\"Peso\" > CAST(:VALOR_PESQUISA AS NUMERIC)" << QVariant(1.5);
        // The bound value is a double even for an Int32 column, and the Upper option leaves no
        // trace because numbers have no case.
        QTest::newRow("number, C decimal")
            << "sqlite"
            << "Código" << i32 << up << "<"
            << "10"
            << "WHERE T.\"Código\" < CAST(:VALOR_PESQUISA AS NUMERIC)" << QVariant(10.0);
        // ... and as text otherwise (no conversion error from the database).
        QTest::newRow("number column, text value")
            << "postgresql"
            << "Código" << i32 << up << "="
            << "abc"
            << "WHERE upper(CAST(T.\"Código\" AS text)) = :VALOR_PESQUISA" << QVariant(QStringLiteral("ABC"));
        // No column holds NaN or infinity: such texts are no numbers either.
        QTest::newRow("number column, NaN")
            << "postgresql"
            << "Código" << i32 << up << "="
            << "NaN"
            << "WHERE upper(CAST(T.\"Código\" AS text)) = :VALOR_PESQUISA" << QVariant(QStringLiteral("NAN"));
        // 1e400 exceeds the largest double, about 1.8e308, and so counts as infinity. The
        // comparison falls back to text, and folding turns the e into E.
        QTest::newRow("number column, infinity")
            << "sqlite"
            << "Código" << i32 << up << "<"
            << "1e400"
            << "WHERE upper(CAST(T.\"Código\" AS TEXT)) < :VALOR_PESQUISA" << QVariant(QStringLiteral("1E400"));
        // "1" reads as a number, but a pattern operator needs text on both sides, so the column is
        // cast. The pattern 1% then finds 1, 10 and 123.
        QTest::newRow("number column, pattern")
            << "postgresql"
            << "Código" << i32 << up << "Iniciado"
            << "1"
            << "WHERE upper(CAST(T.\"Código\" AS text)) LIKE :VALOR_PESQUISA ESCAPE ''"
            << QVariant(QStringLiteral("1%"));
        // GLOB's own wildcards typed by the user are literal; % and _ are not.
        QTest::newRow("sqlite glob escapes")
            << "sqlite"
            << "X" << str << exact << "Contendo"
            << "a*b?c[d]_%"
            << "WHERE CAST(T.\"X\" AS TEXT) GLOB :VALOR_PESQUISA"
            << QVariant(QStringLiteral("*a[*]b[?]c[[]d]?**"));
    }
    void condition()
    {
        // The "1,5" row gives 1.5 only where the comma is the decimal sign, so the locale is fixed
        // instead of taken from the machine. The setting is process-wide and stays in force after
        // this slot.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QFETCH(QString, backend);
        QFETCH(QString, column);
        QFETCH(int, type);
        QFETCH(int, letterCase);
        QFETCH(QString, op);
        QFETCH(QString, text);
        // Any backend name other than "sqlite" selects PostgreSQL, so a new row must spell it
        // exactly.
        const auto dialect =
            Dialect::forBackend(backend == QLatin1String("sqlite") ? Backend::Sqlite : Backend::Postgresql);
        const SearchCondition c = buildCondition(*dialect, column, FieldType(type),
                                                 LetterCase(letterCase), op, text);
        // The line is compared character by character, so a change in spacing or keyword case in
        // the builder also fails here.
        QTEST(c.line, "line");
        QTEST(c.value, "value");
    }

    // The column name is empty while the other arguments are valid, so the missing column alone
    // must cause the exception.
    void noColumnIsAnError()
    {
        SqliteDialect dialect;
        QVERIFY_THROWS_EXCEPTION(GeneralError,
                                 buildCondition(dialect, QString(), FieldType::String,
                                                LetterCase::Upper, QStringLiteral("="),
                                                QStringLiteral("x")));
    }

    void replaceConditionKeepsOneLine()
    {
        // The two markers start out adjacent, meaning no condition is set yet.
        QStringList lines = {QStringLiteral("SELECT * FROM ("), QStringLiteral("select 1 x"),
                             QStringLiteral(") T"), WhereMarker, OrderByMarker,
                             QStringLiteral("ORDER BY \"x\"")};
        // The first call inserts its line between the markers, taking the list from six lines to
        // seven. The second must replace that line, not add another, so the list stays at seven
        // and "WHERE a" is gone.
        replaceCondition(lines, QStringLiteral("WHERE a"));
        replaceCondition(lines, QStringLiteral("WHERE b"));
        QCOMPARE(lines, (QStringList{QStringLiteral("SELECT * FROM ("), QStringLiteral("select 1 x"),
                                     QStringLiteral(") T"), WhereMarker, QStringLiteral("WHERE b"),
                                     OrderByMarker, QStringLiteral("ORDER BY \"x\"")}));
        // replaceCondition() edits the list in place, hence a named variable. Without markers it
        // has no position to write to and must throw instead of leaving the statement silently
        // unfiltered.
        QStringList noMarkers = {QStringLiteral("select 1")};
        QVERIFY_THROWS_EXCEPTION(GeneralError, replaceCondition(noMarkers, QStringLiteral("WHERE a")));
    }
};

// This main creates a QCoreApplication, so the test runs without a display. The .moc include below
// is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstSearchCondition)
#include "tst_searchcondition.moc"
