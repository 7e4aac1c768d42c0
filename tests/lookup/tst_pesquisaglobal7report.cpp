// The multi-selection search dialog on a real demo plant, once per
// backend, driven from inside its modal loop.
#include "LookupSession.h"

#include "forms/UiRecorder.h"
#include "lookup/DataSetTableModel.h"
#include "lookup/SelectionCellDelegate.h"
#include "lookup/TF_PesquisaGlobal7Report.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace r20;
using namespace r20::lookup;
using r20test::whenShown;

namespace {

// The destination search of the report: SEL, the value, its description
// and the active flag. Six active and two inactive destinations of type 'D'.
const QString kDestinations = QStringLiteral(
    "select 0 as SEL, d.sigla as \"Destino\", d.descricao as \"Descrição\", d.ativo\n"
    "  from VALTO_PEC.destino_abate d\n"
    " where d.tipo_destino = 'D'\n"
    " order by d.sigla");
const QStringList kActive = {"CL", "CN", "HAL", "LIS", "MI", "UE"};
const QStringList kAll = {"CL", "CN", "HAL", "HK", "LIS", "MI", "RU", "UE"};

using Dialog = TF_PesquisaGlobal7Report;

// The "Destino" column of the grid's rows, in order.
QStringList shownValues(Dialog &d)
{
    QStringList out;
    for (int r = 0; r < d.model()->rowCount(); ++r)
        out << d.model()->index(r, Dialog::FirstDataColumn).data().toString();
    return out;
}

void tick(Dialog &d, int row, bool on = true)
{
    QVERIFY(d.model()->setData(d.model()->index(row, Dialog::grdColunSelecionado),
                               on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole));
}

QList<int> tickedRows(Dialog &d)
{
    QList<int> out;
    for (int r = 0; r < d.model()->rowCount(); ++r)
        if (d.model()->index(r, Dialog::grdColunSelecionado).data(Qt::CheckStateRole).toInt()
            == Qt::Checked)
            out << r;
    return out;
}

bool isReset(const TParametrosPesquisa &p)
{
    return p.Sql.isEmpty() && p.ResultField == QVariant(1) && p.DefaultField == QVariant(2)
           && p.DefaultOperator == QVariant(3) && p.nomeCampoAtivo.isEmpty()
           && p.Style == pgWordSearch && !p.utilizaMultiplasSelecao;
}

} // namespace

class TstPesquisaGlobal7Report : public QObject
{
    Q_OBJECT

    std::unique_ptr<Dialog> dialog;
    std::unique_ptr<QAbstractItemModelTester> tester;
    // No real message box may block a test; tests that look at the boxes
    // install their own recorder on top of this one.
    std::unique_ptr<UiRecorder> quietBoxes;

    void prepare(const QString &sql, bool multi = true)
    {
        dialog->parametrosPesquisa.Sql = sql;
        dialog->parametrosPesquisa.utilizaMultiplasSelecao = multi;
    }

private slots:
    void init()
    {
        quietBoxes = std::make_unique<UiRecorder>();
        dialog = std::make_unique<Dialog>();
        tester = std::make_unique<QAbstractItemModelTester>(
            dialog->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    void cleanup()
    {
        tester.reset();
        dialog.reset();
        quietBoxes.reset();
    }

    // Given the destinations, when the dialog shows, it lists the active
    // ones with the defaults preselected and the panels for ticking and
    // for the active filter; confirming with nothing ticked gives an empty
    // list, not a null one.
    void showsAndConfirmsNothingTicked_data() { r20test::addBackendRows(); }
    void showsAndConfirmsNothingTicked()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        UiRecorder ui;
        QStringList shown, offered;
        QString column, op;
        bool panels = false, checkColumn = false, activeHidden = false;
        QString statementTail;
        whenShown(dialog.get(), [&] {
            shown = shownValues(*dialog);
            for (int i = 0; i < dialog->ComboBox1->count(); ++i)
                offered << dialog->ComboBox1->itemText(i);
            column = dialog->ComboBox1->currentText();
            op = dialog->ComboBox2->currentText();
            panels = dialog->pnlAtivo->isVisible() && dialog->pnlMultiplasSelecao->isVisible();
            checkColumn = !dialog->cxGrid1DBTableView1->isColumnHidden(Dialog::grdColunSelecionado);
            activeHidden = dialog->cxGrid1DBTableView1->isColumnHidden(3)
                           && dialog->cxGrid1DBTableView1->isColumnHidden(Dialog::grdAtivo);
            statementTail = dialog->statementLines().last();
            dialog->B_OK->click();
        });
        prepare(kDestinations);
        const std::unique_ptr<QStringList> result = dialog->Open();
        QVERIFY(result);
        QCOMPARE(*result, QStringList());
        QCOMPARE(shown, kActive);
        QCOMPARE(offered, (QStringList{"Destino", "Descrição"}));
        QCOMPARE(column, QStringLiteral("Descrição")); // the second searchable column
        QCOMPARE(op, QStringLiteral("Contendo"));
        QVERIFY(panels);
        QVERIFY(checkColumn);
        QVERIFY(activeHidden);
        QVERIFY2(statementTail.contains(QLatin1String("= 1")), qPrintable(statementTail));
        QVERIFY(isReset(dialog->parametrosPesquisa));
        QVERIFY2(ui.texts().isEmpty(), qPrintable(ui.texts().join('\n')));
    }

    // Ticks, select all, clear all, invert; a double click adds its row to
    // the ticked ones and confirms.
    void ticking_data() { r20test::addBackendRows(); }
    void ticking()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        QList<int> afterAll, afterClear, afterInvert;
        whenShown(dialog.get(), [&] {
            dialog->b_SelecionarTodos->click();
            afterAll = tickedRows(*dialog);
            dialog->b_DesmarcarTodos->click();
            afterClear = tickedRows(*dialog);
            tick(*dialog, 1);
            tick(*dialog, 3);
            dialog->b_InverterSelecao->click();
            afterInvert = tickedRows(*dialog);
            dialog->b_InverterSelecao->click();
            // The cursor stays where it was.
            QCOMPARE(dialog->cxGrid1DBTableView1->currentIndex().row(), 0);
            const QModelIndex row4 = dialog->model()->index(4, Dialog::FirstDataColumn);
            dialog->cxGrid1DBTableView1->setCurrentIndex(row4);
            emit dialog->cxGrid1DBTableView1->doubleClicked(row4);
        });
        prepare(kDestinations);
        const std::unique_ptr<QStringList> result = dialog->Open();
        QCOMPARE(afterAll, (QList<int>{0, 1, 2, 3, 4, 5}));
        QCOMPARE(afterClear, QList<int>{});
        QCOMPARE(afterInvert, (QList<int>{0, 2, 4, 5}));
        QVERIFY(result);
        QCOMPARE(*result, (QStringList{kActive.at(1), kActive.at(3), kActive.at(4)}));
    }

    // Every way of not confirming returns null and resets the parameters.
    void notConfirmed_data()
    {
        r20test::addBackendRows();
    }
    void notConfirmed()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        const QList<std::function<void(Dialog &)>> ways = {
            [](Dialog &d) { d.B_Cancela->click(); },
            [](Dialog &d) { QTest::keyClick(d.cxGrid1DBTableView1, Qt::Key_Escape); },
            [](Dialog &d) { d.close(); },
        };
        for (const auto &way : ways) {
            whenShown(dialog.get(), [&] { way(*dialog); });
            prepare(kDestinations);
            dialog->parametrosPesquisa.DefaultField = 1;
            QVERIFY(!dialog->Open());
            QVERIFY(isReset(dialog->parametrosPesquisa));
            QVERIFY(!dialog->data().cds.active());
        }
    }

    // The check boxes re-run the search, drop the ticks and never confirm a
    // single row; confirming a one-row result returns it even unticked.
    void activeFilter_data() { r20test::addBackendRows(); }
    void activeFilter()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        UiRecorder ui;
        QStringList both, inactiveOnly, oneInactive;
        QStringList ticksAfterToggle;
        bool openAfterOneRow = false;
        QStringList messages;
        whenShown(dialog.get(), [&] {
            tick(*dialog, 0);
            dialog->chkInativos->click();
            both = shownValues(*dialog);
            QCOMPARE(tickedRows(*dialog), QList<int>{});
            dialog->chkAtivos->click();
            inactiveOnly = shownValues(*dialog);
            QVERIFY2(dialog->statementLines().last().contains(QLatin1String("= 0")),
                     qPrintable(dialog->statementLines().last()));

            // Both cleared: the message, and the grid keeps its rows.
            dialog->chkInativos->click();
            messages = ui.texts();
            QCOMPARE(shownValues(*dialog), inactiveOnly);

            // A text that leaves one inactive row: listed, not confirmed.
            dialog->Word_Search->setText(QStringLiteral("rússia"));
            dialog->chkInativos->click();
            oneInactive = shownValues(*dialog);
            QCoreApplication::processEvents();
            openAfterOneRow = dialog->isVisible();
            dialog->B_OK->click();
        });
        prepare(kDestinations);
        const std::unique_ptr<QStringList> result = dialog->Open();
        QStringList allSorted = both;
        QCOMPARE(both, kAll);
        QCOMPARE(inactiveOnly, (QStringList{"HK", "RU"}));
        QCOMPARE(messages, QStringList{QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !")});
        QCOMPARE(ui.messages().first().icon, QMessageBox::Information);
        QCOMPARE(oneInactive, QStringList{"RU"});
        QVERIFY(openAfterOneRow);
        QVERIFY(result);
        QCOMPARE(*result, QStringList{"RU"});
    }

    // The search text stays from the previous use, so the search run by
    // the show confirms a single row at once.
    void carriedSearchConfirmsOnShow_data() { r20test::addBackendRows(); }
    void carriedSearchConfirmsOnShow()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        whenShown(dialog.get(), [&] {
            dialog->Word_Search->setText(QStringLiteral("china"));
            dialog->B_Cancela->click();
        });
        prepare(kDestinations);
        QVERIFY(!dialog->Open());
        // No interaction this time: the show's search confirms "CN".
        whenShown(
            dialog.get(), [] {}, 10000);
        prepare(kDestinations);
        const std::unique_ptr<QStringList> result = dialog->Open();
        QVERIFY(result);
        QCOMPARE(*result, QStringList{"CN"});
        QCOMPARE(dialog->Word_Search->text(), QStringLiteral("china"));
    }

    // Cell colours: the current row white on dark blue, inactive rows red,
    // all black when the statement has no active flag.
    void colours_data() { r20test::addBackendRows(); }
    void colours()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        QList<QColor> withFlag;
        SelectionCellDelegate::Colours current{};
        whenShown(dialog.get(), [&] {
            dialog->chkInativos->setChecked(true);
            auto *delegate =
                qobject_cast<SelectionCellDelegate *>(dialog->cxGrid1DBTableView1->itemDelegate());
            QVERIFY(delegate);
            dialog->cxGrid1DBTableView1->setCurrentIndex(dialog->model()->index(0, 1));
            current = delegate->coloursFor(dialog->model()->index(0, 2));
            for (int r = 1; r < dialog->model()->rowCount(); ++r)
                withFlag << delegate->coloursFor(dialog->model()->index(r, 1)).text;
            dialog->B_Cancela->click();
        });
        prepare(kDestinations);
        dialog->Open();
        QCOMPARE(current.text, QColor(Qt::white));
        QCOMPARE(current.background, QColor(10, 36, 106));
        QList<QColor> expected;
        for (int r = 1; r < kAll.size(); ++r)
            expected << (kAll.at(r) == QLatin1String("HK") || kAll.at(r) == QLatin1String("RU")
                             ? QColor(Qt::red)
                             : QColor(Qt::black));
        QCOMPARE(withFlag, expected);

        // No ATIVO in the statement: no panel, every row black.
        QList<QColor> noFlag;
        bool panelHidden = false;
        whenShown(dialog.get(), [&] {
            panelHidden = !dialog->pnlAtivo->isVisible();
            auto *delegate =
                qobject_cast<SelectionCellDelegate *>(dialog->cxGrid1DBTableView1->itemDelegate());
            for (int r = 1; r < dialog->model()->rowCount(); ++r)
                noFlag << delegate->coloursFor(dialog->model()->index(r, 1)).text;
            dialog->B_Cancela->click();
        });
        prepare(QStringLiteral("select 0 as SEL, d.sigla as \"Destino\" from VALTO_PEC.destino_abate d "
                               "where d.tipo_destino = 'D' order by d.sigla"));
        dialog->parametrosPesquisa.DefaultField = 1;
        dialog->Open();
        QVERIFY(panelHidden);
        QCOMPARE(noFlag, QList<QColor>(kAll.size() - 1, QColor(Qt::black)));
    }

    // Column bindings and widths follow each statement.
    void columns_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("visibleDataColumns");
        QTest::addColumn<bool>("autoWidth");
        const QString from = QStringLiteral(" from VALTO_PEC.destino_abate d where d.tipo_destino = 'D'");
        // SEL counts towards the width rule: SEL + three columns sizes to content.
        QTest::newRow("SEL and three")
            << "select 0 as SEL, d.sigla as \"A\", d.descricao as \"B\", d.prioridade as \"C\"" + from
            << true << 3 << false;
        QTest::newRow("three, single value")
            << "select d.sigla as \"A\", d.descricao as \"B\", d.prioridade as \"C\"" + from << false
            << 3 << true;
        // Nine data columns all show; a tenth has no grid column.
        QTest::newRow("ten columns")
            << "select 0 as SEL, d.sigla as c1, d.descricao as c2, d.prioridade as c3, "
               "d.tipo_destino as c4, d.classificado_abate as c5, d.id_destino_abate as c6, "
               "d.sigla as c7, d.sigla as c8, d.sigla as c9, d.sigla as c10"
                   + from
            << true << 9 << false;
    }
    void columns()
    {
        QFETCH(QString, sql);
        QFETCH(bool, multi);
        QFETCH(int, visibleDataColumns);
        QFETCH(bool, autoWidth);
        R20_LOOKUP_SESSION(session, QStringLiteral("sqlite"));
        // A narrow statement first, so that the one under test must widen.
        whenShown(dialog.get(), [&] { dialog->B_Cancela->click(); });
        prepare(QStringLiteral("select 0 as SEL, 'x' as \"Único\""));
        dialog->parametrosPesquisa.DefaultField = 1;
        dialog->Word_Search->clear();
        dialog->Open();

        int visible = -1;
        bool checkShown = false;
        whenShown(dialog.get(), [&] {
            visible = 0;
            for (int c = Dialog::FirstDataColumn; c <= Dialog::LastDataColumn; ++c)
                visible += dialog->cxGrid1DBTableView1->isColumnHidden(c) ? 0 : 1;
            checkShown = !dialog->cxGrid1DBTableView1->isColumnHidden(Dialog::grdColunSelecionado);
            dialog->B_Cancela->click();
        });
        prepare(sql, multi);
        dialog->Open();
        QCOMPARE(visible, visibleDataColumns);
        QCOMPARE(checkShown, multi);
        QCOMPARE(dialog->autoColumnWidth(), autoWidth);
    }

    // With few columns the description takes the room: the code is as wide
    // as its contents and no description is cut.
    void descriptionTakesTheRoom()
    {
        R20_LOOKUP_SESSION(session, QStringLiteral("sqlite"));
        int code = -1, codeHint = -1, description = -1, descriptionHint = -1, viewport = -1;
        whenShown(dialog.get(), [&] {
            QTableView *t = dialog->cxGrid1DBTableView1;
            const QAbstractItemView *v = t;
            code = t->columnWidth(Dialog::FirstDataColumn);
            codeHint = v->sizeHintForColumn(Dialog::FirstDataColumn);
            description = t->columnWidth(Dialog::FirstDataColumn + 1);
            descriptionHint = v->sizeHintForColumn(Dialog::FirstDataColumn + 1);
            viewport = v->viewport()->width();
            dialog->B_Cancela->click();
        });
        dialog->Word_Search->clear();
        prepare(QStringLiteral("select p.codigo_produto as \"Código\", p.descricao as \"Descrição\" "
                               "from VALTO_VEN.produto p order by p.codigo_produto"),
                false);
        dialog->Open();
        QVERIFY(dialog->autoColumnWidth());
        QVERIFY2(code <= qMax(codeHint, dialog->cxGrid1DBTableView1->horizontalHeader()->sectionSizeHint(
                                            Dialog::FirstDataColumn)),
                 qPrintable(QStringLiteral("%1 > %2").arg(code).arg(codeHint)));
        QVERIFY2(description >= descriptionHint || code + description >= viewport,
                 qPrintable(QStringLiteral("%1 < %2").arg(description).arg(descriptionHint)));
        QVERIFY(description > code);
    }

    // The tool bar's strip, buttons' bar and bevel take the window's width,
    // the one it is made with and a larger one (a window manager that
    // maximises it): the bevel under the buttons runs to the right edge.
    void toolBarSpansTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("as made") << QSize(526, 380);
        QTest::newRow("grown") << QSize(760, 520);
    }
    void toolBarSpansTheWindow()
    {
        QFETCH(QSize, size);
        R20_LOOKUP_SESSION(session, QStringLiteral("sqlite"));
        QList<QRect> parts;
        QImage image;
        whenShown(dialog.get(), [&] {
            dialog->setFixedSize(size);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            parts = {dialog->Panel_TopToolBar->geometry(), dialog->ToolBar2->geometry(),
                     dialog->Bevel_Panel->geometry()};
            image = dialog->grab().toImage();
            dialog->B_Cancela->click();
        });
        prepare(kDestinations);
        dialog->Open();
        const int w = size.width();
        QCOMPARE(parts, (QList<QRect>{QRect(0, 0, w, 5), QRect(0, 5, w, 40), QRect(0, 46, w, 2)}));
        const qreal dpr = image.devicePixelRatio();
        const int y = int(46 * dpr);
        QCOMPARE(image.pixel(int((w - 2) * dpr), y), image.pixel(int(10 * dpr), y));
    }

    // The grid ends on a whole row: the row at its bottom is not cut by the
    // window's edge (single value, the grid down to the edge) nor by the
    // ticking strip; scrolled to the end, the last row shows whole.
    void gridShowsWholeRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("multi");
        QTest::newRow("product search, single value")
            << "select p.codigo_produto as \"Código\", p.descricao as \"Descrição\" "
               "from VALTO_VEN.produto p order by p.codigo_produto"
            << false;
        QTest::newRow("products, ticked")
            << "select 0 as SEL, p.codigo_produto as \"Código\", p.descricao as \"Descrição\" "
               "from VALTO_VEN.produto p order by p.codigo_produto"
            << true;
    }
    void gridShowsWholeRows()
    {
        QFETCH(QString, sql);
        QFETCH(bool, multi);
        R20_LOOKUP_SESSION(session, QStringLiteral("sqlite"));
        QString cut;
        int rowsShown = 0;
        whenShown(dialog.get(), [&] {
            QTableView *t = dialog->cxGrid1DBTableView1;
            const QRect inDialog(t->mapTo(dialog.get(), QPoint(0, 0)), t->size());
            if (!dialog->rect().contains(inDialog))
                cut = QStringLiteral("grid %1 outside the window").arg(QVariant(inDialog).toString());
            for (bool atEnd : {false, true}) {
                if (atEnd)
                    t->scrollToBottom();
                const int bottom = t->viewport()->height() - 1;
                const int row = t->rowAt(bottom);
                const QRect r = t->visualRect(dialog->model()->index(row, Dialog::FirstDataColumn));
                if (row < 0 || r.bottom() > bottom || r.top() < 0)
                    cut += QStringLiteral("%1: row %2 at %3..%4 in a viewport of %5; ")
                               .arg(atEnd ? "at the end" : "first view")
                               .arg(row)
                               .arg(r.top())
                               .arg(r.bottom())
                               .arg(bottom + 1);
                rowsShown = row + 1;
            }
            dialog->B_Cancela->click();
        });
        dialog->Word_Search->clear();
        prepare(sql, multi);
        dialog->Open();
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        QVERIFY(rowsShown > 12); // the list is longer than the grid
    }

    // Single-value mode returns the first column of the chosen row.
    void singleValue_data() { r20test::addBackendRows(); }
    void singleValue()
    {
        QFETCH(QString, backend);
        R20_LOOKUP_SESSION(session, backend);
        QString expected;
        whenShown(dialog.get(), [&] {
            QVERIFY(!dialog->pnlMultiplasSelecao->isVisible());
            QVERIFY(dialog->model()->rowCount() >= 3);
            dialog->cxGrid1DBTableView1->setCurrentIndex(dialog->model()->index(2, 2));
            expected = dialog->model()->index(2, 1).data().toString();
            QTest::keyClick(dialog->cxGrid1DBTableView1, Qt::Key_Return);
        });
        dialog->Word_Search->clear();
        prepare(QStringLiteral("select p.codigo_produto as \"Código\", p.descricao as \"Descrição\" "
                               "from VALTO_VEN.produto p order by p.codigo_produto"),
                false);
        const std::unique_ptr<QStringList> result = dialog->Open();
        QVERIFY(result);
        QCOMPARE(*result, QStringList{expected});
        QVERIFY(expected.toInt() > 0);
    }

    // Errors inside Open are swallowed: the parameters are reset and what
    // was collected comes back.
    void openErrors_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("resultField");
        QTest::addColumn<bool>("shows");
        QTest::addColumn<bool>("list");
        QTest::newRow("statement fails") << "select * from tabela_inexistente" << true << 0 << false << false;
        QTest::newRow("no SEL column") << "select d.sigla from VALTO_PEC.destino_abate d" << true << 0
                                       << false << false;
        // The list exists when the returned column turns out to be missing.
        QTest::newRow("returned column missing")
            << "select 0 as SEL, d.sigla from VALTO_PEC.destino_abate d where d.tipo_destino = 'D'"
            << true << 5 << true << true;
    }
    void openErrors()
    {
        QFETCH(QString, sql);
        QFETCH(bool, multi);
        QFETCH(int, resultField);
        QFETCH(bool, shows);
        QFETCH(bool, list);
        R20_LOOKUP_SESSION(session, QStringLiteral("sqlite"));
        UiRecorder ui;
        bool shown = false;
        whenShown(dialog.get(), [&] {
            shown = true;
            dialog->b_SelecionarTodos->click();
            dialog->B_OK->click();
        });
        prepare(sql, multi);
        dialog->parametrosPesquisa.DefaultField = 1;
        dialog->ResultField = resultField;
        dialog->Word_Search->clear();
        const std::unique_ptr<QStringList> result = dialog->Open();
        QCOMPARE(shown, shows);
        QCOMPARE(bool(result), list);
        if (result)
            QCOMPARE(*result, QStringList{});
        QVERIFY(isReset(dialog->parametrosPesquisa));
        QVERIFY(ui.texts().isEmpty());
        QVERIFY(!dialog->isVisible());
    }
};

QTEST_MAIN(TstPesquisaGlobal7Report)
#include "tst_pesquisaglobal7report.moc"
