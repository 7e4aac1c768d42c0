/*
 * Builds the toolbar at fixed pixel positions, without layouts, and hands each control out through
 * the caller's struct. The constructor makes the outer buttons and Panel4, then three build steps
 * fill Panel4 from left to right: paging, zoom, document buttons. Panel4 must exist before those
 * steps because they parent their controls to it. Output buttons take their name, texts and icon
 * from the report output table, and the last step appends one for each further rows output found
 * there.
 */
#include "PreviewToolBar.h"

#include "FormLook.h"
#include "TNumEdit.h"
#include "common/ReportOutput.h"

#include <QComboBox>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kToolBarHeight = 55;
const QSize kActionSize(65, 50);
const QSize kIconSize(24, 24);

// A paging button: never taking the focus, a click runs no exit handler of
// the page box.
QToolButton *speedButton(QWidget *parent, const char *name, const QString &hint, const QString &image)
{
    QToolButton *b = r20::flatButton(parent, name, hint);
    b->setIcon(r20::formIcon(image));
    b->setFixedSize(25, 25);
    return b;
}

QToolButton *toolBarButton(QWidget *parent, const char *name, const QString &caption, const QString &hint,
                           const QIcon &icon)
{
    QToolButton *b = r20::actionButton(parent, name, caption, icon, kActionSize, hint);
    b->setIconSize(kIconSize);
    return b;
}

// An output's button as its table entry names, words and draws it.
QToolButton *outputButton(QWidget *parent, r20::ReportOutputKind kind)
{
    // The table holds UTF-8 char pointers, hence the conversions; the name must not be null here,
    // which buildDocumentButtons() checks for the outputs it appends.
    const r20::ReportOutput::PreviewButton &b = r20::reportOutput(kind).button;
    return toolBarButton(parent, b.name, QString::fromUtf8(b.caption), QString::fromUtf8(b.toolTip),
                         r20::formIcon(QString::fromUtf8(b.icon)));
}

QFrame *panel(QWidget *parent, const char *name, QFrame::Shadow bevel)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    // Plain stands for no frame at all; the other shadows get a panel frame drawn with that bevel.
    if (bevel == QFrame::Plain) {
        f->setFrameShape(QFrame::NoFrame);
    } else {
        f->setFrameShape(QFrame::Panel);
        f->setFrameShadow(bevel);
    }
    return f;
}

// A sunken group of controls, its title in navy at its top left.
QFrame *titledGroup(QWidget *parent, const char *name, const QRect &geometry, const char *titleName,
                    const QString &title, QLabel *&titleLabel)
{
    QFrame *group = panel(parent, name, QFrame::Sunken);
    group->setGeometry(geometry);
    // The label is handed back through the reference parameter so that the caller can store it in
    // the controls struct. Its position is relative to the group.
    titleLabel = r20::navyLabel(group, titleName, title);
    titleLabel->move(8, 3);
    return group;
}

} // namespace

PreviewToolBar::PreviewToolBar(QWidget *parent, PreviewToolBarControls &controls)
    : BottomLineFrame(parent), m_controls(controls)
{
    // The struct is held by reference and filled in place, so it must outlive this constructor and
    // the build steps it calls.
    PreviewToolBarControls &c = m_controls;
    setObjectName(QStringLiteral("ToolBar1"));
    setFixedHeight(kToolBarHeight);

    c.B_Sair = toolBarButton(this, "B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                             r20::formIcon(QStringLiteral("exit")));
    c.B_Imprime = outputButton(this, r20::ReportOutputKind::Print);
    c.ToolButton7 = r20::separatorButton(this, "ToolButton7", QSize(8, 50));
    c.Panel4 = panel(this, "Panel4", QFrame::Plain);
    c.Panel4->setFixedSize(610, 50);
    // Each x is the sum of the widths before it: 65 for the first button, 65 + 65 = 130 for the
    // separator, 130 + 8 = 138 for the panel. Changing kActionSize or the separator means moving
    // these too.
    c.B_Sair->move(0, 2);
    c.B_Imprime->move(65, 2);
    c.ToolButton7->move(130, 2);
    c.Panel4->move(138, 2);

    buildPaging();
    buildZoom();
    buildDocumentButtons();
}

void PreviewToolBar::buildPaging()
{
    PreviewToolBarControls &c = m_controls;
    c.Panel2 = titledGroup(c.Panel4, "Panel2", QRect(0, 0, 155, 49), "Label2", QStringLiteral("Paginação"), c.Label2);
    c.SpeedButton3 = speedButton(c.Panel2, "SpeedButton3", QStringLiteral("Primeira página"), QStringLiteral("first"));
    c.SpeedButton4 = speedButton(c.Panel2, "SpeedButton4", QStringLiteral("Página anterior"), QStringLiteral("prior"));
    c.NumEdit1 = new TNumEdit(c.Panel2);
    c.NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    c.NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    c.NumEdit1->setAlignment(TNumEdit::taCenter);
    c.NumEdit1->setDecimals(0);
    c.NumEdit1->setShowSeparator(true);
    // Set while nothing can be connected to the new box yet, so no paging request results.
    c.NumEdit1->setValue(1);
    c.NumEdit1->setFont(r20::formFont(10, true));
    c.NumEdit1->setGeometry(61, 19, 34, 24);
    c.NumEdit1->setFocusPolicy(Qt::StrongFocus);
    c.SpeedButton5 = speedButton(c.Panel2, "SpeedButton5", QStringLiteral("Próxima página"), QStringLiteral("next"));
    c.SpeedButton6 = speedButton(c.Panel2, "SpeedButton6", QStringLiteral("Última página"), QStringLiteral("last"));
    // The 25-pixel buttons stand in pairs around the page box, which covers x 61 to 95: 9 and 34
    // on its left, 97 and 122 on its right. The last one ends at 147, inside the group's 155.
    c.SpeedButton3->move(9, 19);
    c.SpeedButton4->move(34, 19);
    c.SpeedButton5->move(97, 19);
    c.SpeedButton6->move(122, 19);
}

void PreviewToolBar::buildZoom()
{
    PreviewToolBarControls &c = m_controls;
    // Starts at 155, where the paging group ends, and runs to 155 + 138 = 293; the thumbnails
    // button follows at 297.
    c.Panel3 = titledGroup(c.Panel4, "Panel3", QRect(155, 0, 138, 49), "Label3", QStringLiteral("Zoom"), c.Label3);
    c.ZoomComboBox = new QComboBox(c.Panel3);
    c.ZoomComboBox->setObjectName(QStringLiteral("ZoomComboBox"));
    c.ZoomComboBox->setToolTip(QStringLiteral("Zoom"));
    c.ZoomComboBox->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                              QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                              QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                              QStringLiteral("150%")});
    c.ZoomComboBox->setGeometry(7, 20, 124, 22);
    c.ZoomComboBox->setFocusPolicy(Qt::StrongFocus);
}

void PreviewToolBar::buildDocumentButtons()
{
    PreviewToolBarControls &c = m_controls;
    // After the zoom group; its mnemonic (Alt+M) is free among the window's keys.
    c.B_Miniaturas = toolBarButton(c.Panel4, "B_Miniaturas", QStringLiteral("&Miniaturas"),
                                   QStringLiteral("Mostrar ou ocultar as miniaturas das páginas"),
                                   r20::formIcon(QStringLiteral("thumbnails")));
    c.B_Miniaturas->setCheckable(true);
    // Checked before any handler can be connected, so the initial state raises no toggle in the
    // window.
    c.B_Miniaturas->setChecked(true);
    // Wider than kActionSize: the button ends at 297 + 72 = 369, and the next one starts at 373.
    c.B_Miniaturas->setFixedSize(72, 50);
    c.B_Miniaturas->move(297, 0);
    // Mnemonics Alt+P and Alt+X, free among the window's keys.
    c.B_SalvaPdf = outputButton(c.Panel4, r20::ReportOutputKind::Pdf);
    c.B_SalvaPdf->move(373, 0);
    c.B_ExportaXlsx = outputButton(c.Panel4, r20::ReportOutputKind::Xlsx);
    c.B_ExportaXlsx->move(440, 0);
    // Alt+A, free among the window's keys; usable once a PDF is saved.
    c.B_Assina = toolBarButton(c.Panel4, "B_Assina", QStringLiteral("&Assinar"),
                               QStringLiteral("Assinar digitalmente o PDF salvo"),
                               style()->standardIcon(QStyle::SP_DialogApplyButton));
    c.B_Assina->move(507, 0);
    // Nothing in this class enables it again; that is left to the code holding the controls.
    c.B_Assina->setEnabled(false);
    // The design places the buttons above; another output of the report's
    // rows takes the next place after them, the group widened to hold it.
    c.rowsButtons.insert(r20::ReportOutputKind::Xlsx, c.B_ExportaXlsx);
    // With the signing button at 507 the first free place is 507 + 65 + 2 = 574.
    int left = c.B_Assina->x() + kActionSize.width() + 2;
    for (const r20::ReportOutput &o : r20::kReportOutputs) {
        // Skips outputs of other routes, those without a button name, and kinds already placed.
        // The XLSX button was entered in the map above for this test, otherwise it would be made
        // twice.
        if (o.route != r20::ReportOutput::Route::Rows || !o.button.name || c.rowsButtons.contains(o.kind))
            continue;
        QToolButton *b = outputButton(c.Panel4, o.kind);
        b->move(left, 0);
        left += kActionSize.width() + 2;
        // A first extra button moves left from 574 to 641, which widens the panel from 610 to 641;
        // a second one widens it to 708. With no extra button the panel keeps its 610.
        c.Panel4->setFixedWidth(std::max(c.Panel4->width(), left));
        c.rowsButtons.insert(o.kind, b);
    }
}
