// The single-selection search dialog on a real demo plant, once per
// backend, driven from inside its modal loop.
#include "LookupSession.h"

#include "forms/UiRecorder.h"
#include "lookup/DataSetTableModel.h"
#include "lookup/SearchDialogs.h"
#include "lookup/TF_PesquisaGlobal7.h"
#include "lookup/TF_PesquisaGlobal7Report.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace r20;
using namespace r20::lookup;
using r20test::whenShown;

namespace {

// Destinations of the demo plant: ids 1-8 of type 'D', two of them inactive.
const QString kDestinations = QStringLiteral(
    "select d.id_destino_abate as \"Código\", d.sigla as \"Sigla\", d.descricao as \"Descrição\"\n"
    "  from VALTO_PEC.destino_abate d\n"
    " where d.tipo_destino = 'D'");
// Base for the expected row counts. Tests that insert rows of type 'D' add their own number on
// top, so hostileInput expects 8 + 6 = 14 when everything matches.
const int kDestinationCount = 8;

int conditionLines(const QStringList &lines)
{
    int n = 0;
    for (const QString &l : lines)
        n += l.startsWith(QLatin1String("WHERE")) ? 1 : 0;
    return n;
}

// Reads the rows in the order the model gives them, so the result also shows the sort order. The
// column counts from 0 here while Open's field numbers count from 1: "Sigla" is column 1 here and
// field 2 there.
QStringList columnValues(TF_PesquisaGlobal7 &d, int column)
{
    QStringList out;
    for (int r = 0; r < d.model()->rowCount(); ++r)
        out << d.model()->index(r, column).data().toString();
    return out;
}

// Sets the search controls and runs the search as the button does.
void searchFor(TF_PesquisaGlobal7 &d, const QString &column, const QString &op,
               QRadioButton *letterCase, const QString &text)
{
    // findText gives -1 for an unknown name and setCurrentIndex(-1) then clears the choice, so a
    // misspelt column shows up as a search without a column, not as a failure on this line.
    d.ComboBox1->setCurrentIndex(d.ComboBox1->findText(column));
    d.ComboBox2->setCurrentIndex(d.ComboBox2->findText(op));
    // The pointer is used unchecked. letterCase() gets it from findChild, which gives null if no
    // radio button has that object name.
    letterCase->setChecked(true);
    // The text goes in before the click because the button is disabled while the text is empty,
    // and click() does nothing on a disabled button.
    d.Word_Search->setText(text);
    d.B_Localiza->click();
}

} // namespace

// Open blocks in the dialog's modal loop, so a test first hands whenShown a lambda that plays the
// user, then calls Open. The lambda has to end the dialog, by a button, a key or a search that
// finds a single row, or Open does not return. Check macros inside the lambda only return from the
// lambda, so many results are copied to locals and compared after Open.
class TstPesquisaGlobal7 : public QObject
{
    Q_OBJECT

    std::unique_ptr<TF_PesquisaGlobal7> dialog;
    // Watches the dialog's model during the whole test and reports broken row, column or index
    // signalling as a test failure, also in tests that never look at the model themselves.
    std::unique_ptr<QAbstractItemModelTester> tester;
    // No real message box may block a test; tests that look at the boxes
    // install their own recorder on top of this one.
    std::unique_ptr<UiRecorder> quietBoxes;

private slots:
    // Qt Test calls this before each data row, not just once per function, so no search text,
    // column choice or order carries over from one row to the next. The recorder comes first so
    // that it is in place while the dialog is built and used.
    void init()
    {
        quietBoxes = std::make_unique<UiRecorder>();
        dialog = std::make_unique<TF_PesquisaGlobal7>();
        tester = std::make_unique<QAbstractItemModelTester>(
            dialog->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        // Reverse order of init(): the tester observes the dialog's model and goes first, and the
        // recorder stays until the dialog is gone.
        tester.reset();
        dialog.reset();
        quietBoxes.reset();
    }

    void statementLines_data()
    {
        QTest::addColumn<QString>("orderField");
        // Holds only what follows the two marker lines. The fixed part of the statement is the
        // same for both rows and is spelled out in the test.
        QTest::addColumn<QStringList>("tail");
        QTest::newRow("no order") << QString() << QStringList{};
        // The blanks go, the name is quoted.
        QTest::newRow("padded order") << "  Sigla " << QStringList{"ORDER BY T.\"Sigla\""};
    }
    // Pins the exact layout of the statement: the caller's select wrapped as T, then the two
    // marker lines, then the optional order. With "  Sigla " the list has 5 + 1 = 6 entries, the
    // last being ORDER BY T."Sigla".
    void statementLines()
    {
        QFETCH(QString, orderField);
        QFETCH(QStringList, tail);
        R20_LOOKUP_SESSION(session, QStringLiteral("sqlite"));
        // Both lists are filled while the dialog is up, because the data set is already closed
        // when Open returns.
        QStringList seen;
        QStringList firstColumn;
        whenShown(dialog.get(), [&] {
            seen = dialog->statementLines();
            firstColumn = columnValues(*dialog, 1);
            dialog->B_Cancela->click();
        });
        // The numbers are the returned column, the preselected search column and the preselected
        // operator, the columns counted from 1: 2 is "Sigla", 3 is "Descrição" and operator 3 is
        // "Contendo". The null result comes from the cancel click.
        const TaggedValue v = dialog->Open(kDestinations, 2, 3, 3, pgWordSearch, orderField);
        QVERIFY(v.isNull());
        QCOMPARE(seen, QStringList({"SELECT * FROM (", kDestinations, ") T",
                                    "/* Clausula WHERE */", "/* Clausula ORDER BY */"})
                           + tail);
        QCOMPARE(firstColumn.size(), kDestinationCount);
        // Without an order field the database may deliver the rows in any order, so only the
        // ordered case is compared with a sorted copy.
        if (!orderField.isEmpty()) {
            QStringList sorted = firstColumn;
            sorted.sort();
            QCOMPARE(firstColumn, sorted);
        }
        QVERIFY(!dialog->data().cds.active()); // closed again before Open returns
    }

    // Supplies the "backend" column that the test fetches, so the same steps run against each
    // backend listed there.
    void oneRowConfirmsAtOnce_data() { r20test::addBackendRows(); }
    // The lambda neither clicks OK nor closes anything: a button search that leaves exactly one
    // row confirms that row by itself, which is what lets Open return.
    void oneRowConfirmsAtOnce()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        UiRecorder ui;
        whenShown(dialog.get(), [&] {
            // Given the preselected column "Descrição" and "Contendo"
            QCOMPARE(dialog->ComboBox1->currentText(), QStringLiteral("Descrição"));
            QCOMPARE(dialog->ComboBox2->currentText(), QStringLiteral("Contendo"));
            dialog->Word_Search->setText(QStringLiteral("china"));
            dialog->B_Localiza->click();
        });
        const TaggedValue v = dialog->Open(kDestinations, 2, 3, 3, pgWordSearch, QString());
        // The search ran on "Descrição", but the value comes from field 2, "Sigla", of the row
        // found.
        QCOMPARE(v.toString(), QStringLiteral("CN"));
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('\n')));
    }

    // Several rows keep the dialog open on the first; searching again and
    // clicking titles rewrite only their own part of the statement.
    void searchesAndTitleClicks_data() { r20test::addBackendRows(); }
    void searchesAndTitleClicks()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        UiRecorder ui;
        // Set near the end of the lambda. A failed check in there leaves only the lambda, so this
        // flag tells the outer test that all the steps before it were reached.
        bool checked = false;
        whenShown(dialog.get(), [&] {
            // The tool bar's icons come with the first show.
            for (const QToolButton *b : {dialog->B_OK, dialog->B_Cancela, dialog->B_Localiza})
                QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
            searchFor(*dialog, QStringLiteral("Descrição"), QStringLiteral("Contendo"),
                      dialog->RadioMaiuscula, QStringLiteral("a"));
            QVERIFY(dialog->isVisible());
            const int many = dialog->model()->rowCount();
            // At least two rows are needed for the rest of the test, since a single one would have
            // confirmed and closed the dialog.
            QVERIFY(many >= 2);
            QCOMPARE(dialog->DBGrid1->currentIndex().row(), 0);

            searchFor(*dialog, QStringLiteral("Descrição"), QStringLiteral("Contendo"),
                      dialog->RadioMaiuscula, QStringLiteral("i"));
            // The second search has to replace the condition of the first. Were it appended, two
            // WHERE lines would be counted here.
            QCOMPARE(conditionLines(dialog->statementLines()), 1);

            // Title click on "Sigla": ordered by it, condition kept.
            const QStringList before = dialog->statementLines();
            // Calling the header's signal directly stands for a mouse click on the title. Section
            // 1 is "Sigla", counted from 0.
            dialog->DBGrid1->horizontalHeader()->sectionClicked(1);
            const QStringList after = dialog->statementLines();
            QCOMPARE(after.last(), QStringLiteral("ORDER BY T.\"Sigla\""));
            // Open was given no order field, so the statement had no order line before the click.
            // Dropping the last line of the new statement must therefore give back the old one,
            // condition included.
            QCOMPARE(after.mid(0, after.size() - 1), before + QStringList{});
            QStringList siglas = columnValues(*dialog, 1);
            QStringList sorted = siglas;
            sorted.sort();
            QCOMPARE(siglas, sorted);
            // One row or none would be sorted whatever the order, so the comparison above only
            // means something with two or more.
            QVERIFY(siglas.size() >= 2);

            // A second title click replaces the order, never adds one.
            dialog->DBGrid1->horizontalHeader()->sectionClicked(2);
            QCOMPARE(dialog->statementLines().filter(QStringLiteral("ORDER BY T.\"")).size(), 1);

            // A search after the title click keeps that order.
            searchFor(*dialog, QStringLiteral("Sigla"), QStringLiteral("<>"), dialog->RadioMaiuscula,
                      QStringLiteral("CN"));
            QCOMPARE(dialog->statementLines().last(), QStringLiteral("ORDER BY T.\"Descrição\""));
            QCOMPARE(conditionLines(dialog->statementLines()), 1);
            // "<>" with "CN" drops one of the eight destinations and leaves 7, enough to keep the
            // dialog open for the row choice below.
            QCOMPARE(dialog->model()->rowCount(), kDestinationCount - 1);
            const QStringList desc = columnValues(*dialog, 2);
            QStringList descSorted = desc;
            std::sort(descSorted.begin(), descSorted.end(),
                      [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
            // Only the first row is compared, so the way the backend's collation arranges the
            // remaining rows does not matter here.
            QCOMPARE(desc.first(), descSorted.first());
            checked = true;
            // Moves off the row that a search selects by default, so that OK has to return the
            // user's choice. The condition has already excluded "CN", which is why the result can
            // be checked against it.
            dialog->DBGrid1->setCurrentIndex(dialog->model()->index(1, 0));
            dialog->B_OK->click();
        });
        const TaggedValue v = dialog->Open(kDestinations, 2, 3, 3, pgWordSearch, QString());
        QVERIFY(checked);
        QVERIFY(!v.isNull()); // the second row of the last search
        QVERIFY(v.toString() != QStringLiteral("CN"));
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('\n')));
    }

    void emptyResult_data() { r20test::addBackendRows(); }
    // A search without rows must leave the dialog open, unlike one with a single row. OK then has
    // no row to take a value from, and Open returns null just as it does on cancel.
    void emptyResult()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        // Starts at -1, which no row count can be, so a lambda that never ran cannot pass for a
        // result.
        int emptyTextRows = -1;
        whenShown(dialog.get(), [&] {
            // An empty "Contendo" matches every row with a value.
            searchFor(*dialog, QStringLiteral("Descrição"), QStringLiteral("Contendo"),
                      dialog->RadioMaiuscula, QString());
            emptyTextRows = dialog->model()->rowCount();
            searchFor(*dialog, QStringLiteral("Descrição"), QStringLiteral("Contendo"),
                      dialog->RadioMaiuscula, QStringLiteral("nada assim"));
            QCOMPARE(dialog->model()->rowCount(), 0);
            QVERIFY(dialog->isVisible());
            dialog->B_OK->click(); // OK on an empty grid
        });
        QVERIFY(dialog->Open(kDestinations, 2, 3, 3, pgWordSearch, QString()).isNull());
        QCOMPARE(emptyTextRows, kDestinationCount);
    }

    // Letter case: the accented letters convert on both sides; "Idêntico"
    // is case-sensitive on every backend (SQLite's LIKE is not).
    void letterCase_data()
    {
        QTest::addColumn<QString>("backend");
        // Holds the object name of the radio button, not a pointer, because the data function runs
        // before init() has made a dialog. The test looks the button up by this name.
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        // Eight cases for each of two backends give 16 rows. The expected counts do not depend on
        // the backend, so a difference between the two shows up as a failing row.
        for (const char *b : {"sqlite", "postgresql"}) {
            const QString be = QLatin1String(b);
            // The typed "união" becomes "UNIÃO" and finds the one stored description in upper
            // case. The "exact, other case" row below sends the same text unconverted and expects
            // 0.
            QTest::newRow(qPrintable(be + " upper accented")) << be << "RadioMaiuscula"
                                                              << "união" << 1;
            QTest::newRow(qPrintable(be + " lower accented")) << be << "RadioMinuscula"
                                                              << "UNIÃO" << 1;
            QTest::newRow(qPrintable(be + " exact, other case")) << be << "RadioIdentico"
                                                                 << "união" << 0;
            QTest::newRow(qPrintable(be + " exact, ASCII other case")) << be << "RadioIdentico"
                                                                       << "china" << 0;
            QTest::newRow(qPrintable(be + " exact, same case")) << be << "RadioIdentico"
                                                                << "UNIÃO" << 1;
            // The stored "ação especial" is lower case: the column side must
            // convert the accented letters too (SQLite's own upper does not).
            QTest::newRow(qPrintable(be + " upper, lower-case data")) << be << "RadioMaiuscula"
                                                                      << "ação" << 1;
            QTest::newRow(qPrintable(be + " upper, upper-case text")) << be << "RadioMaiuscula"
                                                                      << "AÇÃO" << 1;
            // Counterpart of the two rows above: with no conversion on either side, "AÇÃO" must
            // not find the stored "ação especial".
            QTest::newRow(qPrintable(be + " exact, accented other case")) << be << "RadioIdentico"
                                                                          << "AÇÃO" << 0;
        }
    }
    // Adds one lower-case description to the stored ones, runs a single search and checks both the
    // row count and whether the dialog confirmed by itself.
    void letterCase()
    {
        QFETCH(QString, backend);
        QFETCH(QString, radio);
        QFETCH(QString, text);
        QFETCH(int, rows);
        R20_LOOKUP_SESSION(session, backend);
        // The row goes in before Open so that the dialog's statement sees it, and has type 'D' to
        // pass the statement's own filter. session.table supplies the table name for the backend
        // in use.
        session.exec(QStringLiteral("INSERT INTO %1 (id_destino_abate, sigla, descricao, tipo_destino, ativo) "
                                    "VALUES (50, 'AE', 'ação especial', 'D', 1)")
                         .arg(session.table(QStringLiteral("VALTO_PEC.DESTINO_ABATE"))));
        int found = -1;
        whenShown(dialog.get(), [&] {
            searchFor(*dialog, QStringLiteral("Descrição"), QStringLiteral("Contendo"),
                      dialog->findChild<QRadioButton *>(radio), text);
            found = dialog->model()->rowCount();
            // A single row has already confirmed the dialog. For any other count it is still open
            // and has to be cancelled, or Open would not return.
            if (found != 1)
                dialog->B_Cancela->click();
        });
        const TaggedValue v = dialog->Open(kDestinations, 2, 3, 3, pgWordSearch, QString());
        QCOMPARE(found, rows);
        // Ties the result to the count: a value comes back exactly when one row was found.
        QCOMPARE(v.isNull(), rows != 1);
    }

    // Text typed by the user is data, never statement text: quotes,
    // wildcards, comments, statement separators and backslashes.
    void hostileInput_data()
    {
        QTest::addColumn<QString>("backend");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        for (const char *b : {"sqlite", "postgresql"}) {
            const QString be = QLatin1String(b);
            // Starts a row and fills in its first column, the backend. The caller streams the
            // other four in the order of the addColumn calls: column, operator, text and row
            // count.
            auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(be + " " + name)) << be;
            };
            row("quote") << "Descrição"
                         << "Contendo"
                         << "O'BR" << 1;
            row("quote equal") << "Descrição"
                               << "="
                               << "O'BRIEN" << 1;
            // Pasted into the statement, this text would close the literal and add a condition
            // that is true for all rows. The expected 0 shows that it is compared as one plain
            // string.
            row("closing the literal") << "Descrição"
                                       << "="
                                       << "x' OR '1'='1" << 0;
            row("comment") << "Descrição"
                           << "Contendo"
                           << "X -- Y" << 1;
            row("separator") << "Descrição"
                             << "Contendo"
                             << "P;Q" << 1;
            // The expected 0 covers only the search. That no row was deleted is shown by the table
            // count at the end of the test.
            row("stacked statement") << "Descrição"
                                     << "Contendo"
                                     << "'; DELETE FROM VALTO_PEC.destino_abate; --" << 0;
            // '%' and '_' keep their pattern meaning: every row matches.
            row("percent") << "Descrição"
                           << "Contendo"
                           << "%" << kDestinationCount + 6;
            row("underscore") << "Descrição"
                              << "Iniciado"
                              << "_" << kDestinationCount + 6;
            // The typed '%' works as a wildcard here and also covers the real '%' in "100%PURO",
            // so the row is found either way.
            row("percent inside") << "Descrição"
                                  << "Iniciado"
                                  << "100%PURO" << 1;
            // Literal on both backends (GLOB's wildcards, PostgreSQL's escape).
            row("bracket") << "Descrição"
                           << "Contendo"
                           << "[A]" << 1;
            row("star") << "Descrição"
                        << "Contendo"
                        << "*" << 0;
            row("backslash") << "Descrição"
                             << "Finalizado"
                             << "\\" << 1;
            row("question mark") << "Descrição"
                                 << "Contendo"
                                 << "?" << 0;
            // A column whose alias holds a double quote (SQLite's Qt driver
            // drops quotes from result names, so only the server keeps it).
            if (be == QLatin1String("postgresql"))
                row("quoted alias") << "Si\"gla"
                                    << "="
                                    << "CN" << 1;
            // Numbers compare as numbers ("<" as text would find only "1").
            row("number less than") << "Código"
                                    << "<"
                                    << "10" << kDestinationCount;
            row("number not a number") << "Código"
                                       << "="
                                       << "abc" << 0;
            // Texts no integer column can hold: no database error, and the
            // same rows on both backends.
            row("NaN") << "Código"
                       << "="
                       << "NaN" << 0;
            row("infinity") << "Código"
                            << "="
                            << "inf" << 0;
            row("minus infinity") << "Código"
                                  << "="
                                  << "-inf" << 0;
            row("beyond double") << "Código"
                                 << "="
                                 << "1e400" << 0;
            row("beyond 64 bits, equal") << "Código"
                                         << "="
                                         << "9999999999999999999999" << 0;
            // The number is larger than any id, so all 8 + 6 = 14 rows match. The "greater" row
            // mirrors this at the negative end.
            row("beyond 64 bits, less") << "Código"
                                        << "<"
                                        << "9999999999999999999999" << kDestinationCount + 6;
            row("beyond 64 bits, greater") << "Código"
                                           << ">"
                                           << "-9999999999999999999999" << kDestinationCount + 6;
            // 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1, and "<>" would then drop the
            // destination with id 1 and give 13 rows instead of 14.
            row("beyond 32 bits") << "Código"
                                  << "<>"
                                  << "4294967297" << kDestinationCount + 6;
            // No id equals 2.5. Rounding or cutting the number to 2 or 3 would wrongly find one
            // row.
            row("fraction, equal") << "Código"
                                   << "="
                                   << "2.5" << 0;
            // Ids 1 and 2 lie below 2.5. Cutting the number to 2 would leave only id 1.
            row("fraction, less") << "Código"
                                  << "<"
                                  << "2.5" << 2;
        }
    }
    // Stores six descriptions full of special characters, runs one search per data row and then
    // checks three things: no message box appeared, the row count is right, and the table still
    // holds all its rows.
    void hostileInput()
    {
        QFETCH(QString, backend);
        QFETCH(QString, column);
        QFETCH(QString, op);
        QFETCH(QString, text);
        QFETCH(int, rows);
        R20_LOOKUP_SESSION(session, backend);
        const QString table = session.table(QStringLiteral("VALTO_PEC.DESTINO_ABATE"));
        // Well clear of the plant's ids 1-8, so "<" with "10" still finds just the original eight.
        int id = 100;
        // The values in the braces are evaluated from left to right, so id++ has already run when
        // the second one is built: the first row gets id 100 and sigla "Z101".
        for (const char *desc : {"O'BRIEN", "X -- Y", "P;Q", "100%PURO", "COLCHETE [A]", "BARRA \\"})
            session.exec(QStringLiteral("INSERT INTO %1 (id_destino_abate, sigla, descricao, tipo_destino, ativo) "
                                        "VALUES (?, ?, ?, 'D', 1)")
                             .arg(table),
                         {id++, QStringLiteral("Z%1").arg(id), QString::fromUtf8(desc)});
        // A double quote inside a quoted SQL name is written twice, so "Si""gla" names a column
        // Si"gla. The statement is the same for all data rows, though only the "quoted alias" row
        // searches that column.
        const QString sql = QStringLiteral(
            "select d.id_destino_abate as \"Código\", d.sigla as \"Si\"\"gla\", d.descricao as \"Descrição\" "
            "from VALTO_PEC.destino_abate d where d.tipo_destino = 'D'");
        UiRecorder ui;
        int found = -1;
        whenShown(dialog.get(), [&] {
            searchFor(*dialog, column, op, dialog->RadioMaiuscula, text);
            // An inactive data set has no result to count. It is recorded as -1, which matches
            // none of the expected counts.
            found = dialog->data().cds.active() ? dialog->model()->rowCount() : -1;
            if (found != 1)
                dialog->B_Cancela->click();
        });
        dialog->Open(sql, 1, 3, 3, pgWordSearch, QString());
        // A database error during the search would have been shown in a box, so an empty recorder
        // means that the statement was accepted, even for texts such as "NaN" or "1e400".
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('\n')));
        QCOMPARE(found, rows);
        // Nothing was changed in the plant.
        QCOMPARE(session.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(),
                 kDestinationCount + 1 + 6);
    }

    // ROWID: neither shown nor offered, yet it can be the returned column.
    void rowIdHiddenButReturned_data() { r20test::addBackendRows(); }
    void rowIdHiddenButReturned()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        // SQLite's own row id; elsewhere a key column under that name.
        const QString sql = session.isSqlite()
                                ? QStringLiteral("select d.rowid as ROWID, d.sigla as \"Sigla\", d.descricao as \"Descrição\" "
                                                 "from VALTO_PEC.destino_abate d where d.tipo_destino = 'D'")
                                : QStringLiteral("select d.id_destino_abate as \"ROWID\", d.sigla as \"Sigla\", d.descricao as \"Descrição\" "
                                                 "from VALTO_PEC.destino_abate d where d.tipo_destino = 'D'");
        QStringList offered;
        int preselected = 0;
        bool hidden = false;
        whenShown(dialog.get(), [&] {
            // The combo box leaves ROWID out, so its positions do not match the field numbers:
            // "Sigla" is item 0 but field 2 of the statement.
            for (int i = 0; i < dialog->ComboBox1->count(); ++i)
                offered << dialog->ComboBox1->itemText(i);
            preselected = dialog->ComboBox1->currentIndex();
            // Column 0 is hidden in the view but still exists in the model, which is how its value
            // can be returned.
            hidden = dialog->DBGrid1->isColumnHidden(0);
            dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findText(QStringLiteral("Sigla")));
            dialog->ComboBox2->setCurrentIndex(dialog->ComboBox2->findText(QStringLiteral("=")));
            // The lower-case "cl" equals the stored "CL" through the default letter case, and the
            // single row found confirms the dialog without an OK click.
            dialog->Word_Search->setText(QStringLiteral("cl"));
            dialog->B_Localiza->click();
        });
        // DefaultField 1 is the ROWID column: no preselection.
        const TaggedValue v = dialog->Open(sql, 1, 1, 3, pgWordSearch, QString());
        QCOMPARE(offered, (QStringList{"Sigla", "Descrição"}));
        QCOMPARE(preselected, -1);
        QVERIFY(hidden);
        QCOMPARE(v.toString().toInt(), 3); // CL is the third destination, inserted third
    }

    // Without the search panel the user browses and confirms; F3 does nothing.
    void singleStyle_data() { r20test::addBackendRows(); }
    void singleStyle()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        bool panelHidden = false, f3Ignored = false;
        whenShown(dialog.get(), [&] {
            // isVisible() is also false for a child of a hidden window, so this has to be read
            // while the dialog is showing.
            panelHidden = !dialog->Panel1->isVisible() && !dialog->B_Localiza->isVisible();
            QCOMPARE(dialog->focusWidget(), static_cast<QWidget *>(dialog->DBGrid1));
            const QStringList before = dialog->statementLines();
            QTest::keyClick(dialog->DBGrid1, Qt::Key_F3);
            // F3 must leave the statement untouched as well as the dialog open, as a search could
            // also run without closing it.
            f3Ignored = dialog->statementLines() == before && dialog->isVisible();
            // Row 2 is the third row. The order field "Código" passed to Open makes it the third
            // id, so the expected "CL" does not depend on the database's own order.
            dialog->DBGrid1->setCurrentIndex(dialog->model()->index(2, 1));
            QTest::keyClick(dialog->DBGrid1, Qt::Key_Return); // OK through the menu's Enter
        });
        const TaggedValue v = dialog->Open(kDestinations, 2, 3, 3, pgSingle, QStringLiteral("Código"));
        QVERIFY(panelHidden);
        QVERIFY(f3Ignored);
        QCOMPARE(dialog->Tag, 0);
        QCOMPARE(v.toString(), QStringLiteral("CL")); // third by code
    }

    // Keys: Enter in the search text searches and moves to the grid; F3
    // searches even with an empty text; Esc cancels.
    void keys_data() { r20test::addBackendRows(); }
    void keys()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        bool done = false;
        whenShown(dialog.get(), [&] {
            QCOMPARE(dialog->focusWidget(), static_cast<QWidget *>(dialog->Word_Search));
            QVERIFY(!dialog->B_Localiza->isEnabled());
            // The key searches although the button is disabled at this point. The empty text still
            // adds a condition line, but one that all eight rows meet.
            QTest::keyClick(dialog->Word_Search, Qt::Key_F3);
            QCOMPARE(conditionLines(dialog->statementLines()), 1);
            QCOMPARE(dialog->model()->rowCount(), kDestinationCount);
            QTest::keyClicks(dialog->Word_Search, QStringLiteral("ia"));
            QVERIFY(dialog->B_Localiza->isEnabled());
            QTest::keyClick(dialog->Word_Search, Qt::Key_Return);
            // The search value carries the wildcards of the backend's pattern syntax, '*' or '%'.
            // Removing both leaves the typed "ia" in upper case for either backend.
            QCOMPARE(dialog->searchValue().toString().remove(QLatin1Char('*')).remove(QLatin1Char('%')),
                     QStringLiteral("IA"));
            // Two or more rows keep the dialog open, which the focus check and the Esc key below
            // depend on.
            QVERIFY(dialog->model()->rowCount() >= 2);
            QCOMPARE(dialog->focusWidget(), static_cast<QWidget *>(dialog->DBGrid1));
            done = true;
            QTest::keyClick(dialog->DBGrid1, Qt::Key_Escape);
        });
        // Runs before the lambda, which waits for Open to show the dialog, so the keys are typed
        // into an empty field.
        dialog->Word_Search->clear();
        const TaggedValue v = dialog->Open(kDestinations, 2, 3, 3, pgWordSearch, QString());
        QVERIFY(done);
        QVERIFY(v.isNull());
    }

    // A failing search shows the database's error and leaves the dialog open
    // with an empty grid; a statement that cannot run reaches Open's caller.
    void errors()
    {
        // SQLite only, because the second part relies on the way its driver reports a quoted
        // alias.
        R20_LOOKUP_SESSION(session, QStringLiteral("sqlite"));
        UiRecorder ui;
        bool stillOpen = false;
        whenShown(dialog.get(), [&] {
            dialog->ComboBox1->setCurrentIndex(-1); // no column chosen
            QTest::keyClick(dialog->Word_Search, Qt::Key_F3);
            stillOpen = dialog->isVisible();
            dialog->B_Cancela->click();
        });
        QVERIFY(dialog->Open(kDestinations, 2, 3, 3, pgWordSearch, QString()).isNull());
        QVERIFY(stillOpen);
        // Exactly one box is expected: the failure is reported once, and cancelling afterwards
        // adds no other.
        QCOMPARE(ui.messages().size(), 1);
        QCOMPARE(ui.messages().first().icon, QMessageBox::Critical);

        // SQLite's driver reports the alias "Si""gla" as Sigla; a search on
        // that name must fail loudly, not read "Sigla" as a text and match
        // nothing.
        ui.clear();
        bool emptyGrid = false;
        whenShown(dialog.get(), [&] {
            searchFor(*dialog, QStringLiteral("Sigla"), QStringLiteral("="), dialog->RadioMaiuscula,
                      QStringLiteral("CN"));
            emptyGrid = dialog->model()->rowCount() == 0 && dialog->isVisible();
            dialog->B_Cancela->click();
        });
        dialog->Open(QStringLiteral("select d.sigla as \"Si\"\"gla\" from VALTO_PEC.destino_abate d"),
                     1, 1, 3, pgWordSearch, QString());
        QVERIFY(emptyGrid);
        QCOMPARE(ui.messages().size(), 1);
        // The message has to name the column as T.Sigla, without quotes, which ties the error to
        // the search condition and not to some other failure.
        QVERIFY2(ui.texts().first().contains(QLatin1String("T.Sigla")), qPrintable(ui.texts().first()));

        // This statement fails before there is anything to show, so no lambda is queued and the
        // exception passes straight through Open to its caller.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 dialog->Open(QStringLiteral("select * from tabela_inexistente"), 1,
                                              1, 3, pgWordSearch, QString()));
        QVERIFY(!dialog->isVisible());
    }

    // The library creates both dialogs hidden and frees them single first.
    void startUpAndExit()
    {
        QVERIFY(!F_PesquisaGlobal7 && !F_PesquisaGlobal7Report);
        QObject owner;
        createSearchDialogs(&owner);
        QVERIFY(F_PesquisaGlobal7 && F_PesquisaGlobal7Report);
        QVERIFY(!F_PesquisaGlobal7->isVisible() && !F_PesquisaGlobal7Report->isVisible());
        QStringList order;
        // The lambdas keep a reference to order and have no context object to disconnect them. The
        // dialogs must therefore be destroyed while the list exists, which the
        // destroySearchDialogs call below does.
        QObject::connect(F_PesquisaGlobal7, &QObject::destroyed, [&] { order << "single"; });
        QObject::connect(F_PesquisaGlobal7Report, &QObject::destroyed, [&] { order << "multi"; });
        destroySearchDialogs();
        QCOMPARE(order, (QStringList{"single", "multi"}));
        QVERIFY(!F_PesquisaGlobal7 && !F_PesquisaGlobal7Report);
        destroySearchDialogs(); // a second LibExit finds nothing to free

        // The owner frees dialogs that were never destroyed explicitly.
        {
            // Leaving this block destroys the owner and with it the two dialogs. The global
            // pointers must then read as null, or later code would use freed windows.
            QObject shortLived;
            createSearchDialogs(&shortLived);
        }
        QVERIFY(!F_PesquisaGlobal7 && !F_PesquisaGlobal7Report);
    }
};

// Supplies main() with the application object that widgets need and runs the private slots as
// tests. The .moc include after it is required because a class with Q_OBJECT is declared in this
// .cpp and not in a header.
QTEST_MAIN(TstPesquisaGlobal7)
#include "tst_pesquisaglobal7.moc"
