#include "TCF_Preview7.h"

#include "BottomLineFrame.h"
#include "PageSearch.h"
#include "PageThumbnails.h"
#include "PageViewer.h"
#include "SignDialog.h"
#include "SignProgram.h"
#include "SigningError.h"
#include "TNumEdit.h"
#include "UiServices.h"

#include "engine/DisplayList.h"
#include "engine/PdfExport.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <stdexcept>

TCF_Preview7 *CF_Preview7 = nullptr;

namespace {

constexpr int kToolBarHeight = 55;
constexpr int kStatusHeight = 15;
const QColor kNavy(0, 0, 128);

QFont plantFont(int pointSize, bool bold = false)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

enum class Glyph {
    First,
    Prior,
    Next,
    Last,
    Print,
    Exit,
    Thumbnails,
    Pdf,
    Sheet
};

// Button images drawn in code: the module ships no image files.
QIcon glyph(Glyph kind, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const QColor ink(0, 0, 96);
    auto triangle = [&](double x0, double x1) { // tip at x1
        QPainterPath path;
        path.moveTo(x0, s * 0.2);
        path.lineTo(x1, s * 0.5);
        path.lineTo(x0, s * 0.8);
        path.closeSubpath();
        p.fillPath(path, ink);
    };
    switch (kind) {
    case Glyph::First:
        p.fillRect(QRectF(s * 0.2, s * 0.2, s * 0.1, s * 0.6), ink);
        triangle(s * 0.75, s * 0.32);
        break;
    case Glyph::Prior:
        triangle(s * 0.7, s * 0.3);
        break;
    case Glyph::Next:
        triangle(s * 0.3, s * 0.7);
        break;
    case Glyph::Last:
        triangle(s * 0.25, s * 0.68);
        p.fillRect(QRectF(s * 0.7, s * 0.2, s * 0.1, s * 0.6), ink);
        break;
    case Glyph::Print:
        p.setPen(QPen(ink, 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.28, s * 0.1, s * 0.44, s * 0.3)); // paper in
        p.setBrush(QColor(160, 160, 160));
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.38, s * 0.8, s * 0.34), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.28, s * 0.6, s * 0.44, s * 0.3)); // paper out
        break;
    case Glyph::Exit: {
        p.setPen(QPen(ink, 1.5));
        p.setBrush(QColor(150, 90, 40));
        p.drawRect(QRectF(s * 0.15, s * 0.1, s * 0.4, s * 0.8)); // door
        p.setPen(QPen(QColor(0, 128, 0), 2.5));
        p.drawLine(QPointF(s * 0.45, s * 0.5), QPointF(s * 0.9, s * 0.5));
        QPainterPath head;
        head.moveTo(s * 0.92, s * 0.5);
        head.lineTo(s * 0.72, s * 0.35);
        head.lineTo(s * 0.72, s * 0.65);
        head.closeSubpath();
        p.fillPath(head, QColor(0, 128, 0));
        break;
    }
    case Glyph::Thumbnails:
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        for (int i = 0; i < 3; ++i)
            p.drawRect(QRectF(s * 0.12, s * (0.06 + i * 0.31), s * 0.24, s * 0.26));
        p.drawRect(QRectF(s * 0.45, s * 0.06, s * 0.45, s * 0.88));
        break;
    case Glyph::Pdf:
    case Glyph::Sheet: {
        p.setPen(QPen(ink, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.2, s * 0.05, s * 0.6, s * 0.9)); // the sheet of paper
        const QColor band = kind == Glyph::Pdf ? QColor(190, 20, 20) : QColor(20, 120, 50);
        p.fillRect(QRectF(s * 0.1, s * 0.55, s * 0.8, s * 0.3), band);
        if (kind == Glyph::Sheet) {
            p.setPen(QPen(QColor(20, 120, 50), 1));
            for (int i = 1; i < 4; ++i)
                p.drawLine(QPointF(s * 0.2, s * (0.05 + i * 0.12)), QPointF(s * 0.8, s * (0.05 + i * 0.12)));
            p.drawLine(QPointF(s * 0.45, s * 0.05), QPointF(s * 0.45, s * 0.5));
        } else {
            p.setPen(QPen(ink, 1));
            for (int i = 1; i < 4; ++i)
                p.drawLine(QPointF(s * 0.3, s * (0.05 + i * 0.11)), QPointF(s * 0.7, s * (0.05 + i * 0.11)));
        }
        break;
    }
    }
    return QIcon(pm);
}

// Flat speed button: never takes the focus, so a click does not run the
// page box's exit handler.
QToolButton *speedButton(QWidget *parent, const char *name, const QString &hint, const QIcon &icon, QSize size)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(icon);
    b->setFixedSize(size);
    return b;
}

QToolButton *actionButton(QWidget *parent, const char *name, const QString &caption, const QString &hint,
                          const QIcon &icon)
{
    QToolButton *b = speedButton(parent, name, hint, icon, QSize(65, 50));
    b->setText(caption);
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFont(plantFont(8, true));
    QPalette pal = b->palette();
    pal.setColor(QPalette::ButtonText, kNavy);
    b->setPalette(pal);
    return b;
}

QFrame *panel(QWidget *parent, const char *name, QFrame::Shadow bevel)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QLatin1String(name));
    if (bevel == QFrame::Plain) {
        f->setFrameShape(QFrame::NoFrame);
    } else {
        f->setFrameShape(QFrame::Panel);
        f->setFrameShadow(bevel);
    }
    return f;
}

QLabel *navyLabel(QWidget *parent, const char *name, const QString &caption)
{
    auto *l = new QLabel(caption, parent);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QLatin1String(name));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, kNavy);
    l->setPalette(pal);
    return l;
}

} // namespace

TCF_Preview7::TCF_Preview7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CF_Preview7"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setFont(plantFont(8));
    resize(941, 658);

    ppViewer1 = new PageViewer(this);
    Thumbnails = new PageThumbnails(ppViewer1, this);

    Panel1 = panel(this, "Panel1", QFrame::Plain);
    Panel1->setFixedHeight(kStatusHeight);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setTextFormat(Qt::PlainText);
    L_Status->setFont(plantFont(8, true));
    QPalette statusPal = L_Status->palette();
    statusPal.setColor(QPalette::WindowText, Qt::black);
    L_Status->setPalette(statusPal);
    // In the status line, where the pages are counted while they are made.
    B_Cancelar = new QToolButton(Panel1);
    B_Cancelar->setObjectName(QStringLiteral("B_Cancelar"));
    B_Cancelar->setText(QStringLiteral("Cancelar geração"));
    B_Cancelar->setToolTip(QStringLiteral("Parar a geração; as páginas já geradas continuam visíveis"));
    B_Cancelar->setFocusPolicy(Qt::NoFocus);
    B_Cancelar->setFont(plantFont(8, true));
    B_Cancelar->setFixedHeight(kStatusHeight);
    B_Cancelar->setVisible(false);
    L_Paginas = new QLabel(Panel1);
    L_Paginas->setObjectName(QStringLiteral("L_Paginas"));
    L_Paginas->setTextFormat(Qt::PlainText);
    L_Paginas->setFont(plantFont(8, true));
    L_Paginas->setPalette(statusPal);
    auto *statusLayout = new QHBoxLayout(Panel1);
    statusLayout->setContentsMargins(2, 0, 8, 0);
    statusLayout->setSpacing(12);
    statusLayout->addWidget(L_Status, 1);
    statusLayout->addWidget(B_Cancelar);
    statusLayout->addWidget(L_Paginas);

    buildToolBar();
    buildMenu();
    buildFindBar();

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(Thumbnails);
    middle->addWidget(ppViewer1, 1);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(ToolBar1);
    main->addWidget(FindBar);
    main->addLayout(middle, 1);
    main->addWidget(Panel1);

    // The page box is the only control besides the zoom list that takes the
    // focus, and it comes first: its first focus starts the generation.
    setTabOrder(NumEdit1, ZoomComboBox);
    setTabOrder(ZoomComboBox, edtLocalizar);

    connect(ppViewer1, &PageViewer::pageChanged, this, [this] {
        ppViewer1PageChange(ppViewer1);
        updatePageCount();
    });
    connect(ppViewer1, &PageViewer::statusChanged, this, [this] { ppViewer1StatusChange(ppViewer1); });
    // A later page failed (the viewer has shown the error): as after a
    // failure of the first, the next focus of the page box generates again.
    connect(ppViewer1, &PageViewer::generationFailed, this, [this] {
        m_executed = false;
        updateStatusLine();
        closeIfPending();
    });
    connect(ppViewer1, &PageViewer::generated, this, [this] {
        updateStatusLine();
        closeIfPending();
    });
    connect(ppViewer1, &PageViewer::findChanged, this, [this] { updateStatusLine(); });
    connect(ppViewer1, &PageViewer::pageCountChanged, this, [this] { updateStatusLine(); });
    connect(ppViewer1, &PageViewer::statusChanged, this, [this] { updatePageCount(); });
    connect(ppViewer1, &PageViewer::pageCountChanged, this, [this] { updatePageCount(); });
    connect(ppViewer1, &PageViewer::generated, this, [this] { updatePageCount(); });
    connect(ppViewer1, &PageViewer::generationFailed, this, [this] { updatePageCount(); });
    setExports({});
}

void TCF_Preview7::buildFindBar()
{
    FindBar = panel(this, "FindBar", QFrame::Plain);
    FindBar->setFixedHeight(28);
    auto *label = navyLabel(FindBar, "Label4", QStringLiteral("Localizar:"));
    edtLocalizar = new QLineEdit(FindBar);
    edtLocalizar->setObjectName(QStringLiteral("edtLocalizar"));
    edtLocalizar->setPlaceholderText(QStringLiteral("Código de rastreabilidade, O.P. ou outro texto"));
    edtLocalizar->setToolTip(QStringLiteral("Enter: próxima; Shift+Enter: anterior"));
    edtLocalizar->setFixedWidth(280);
    edtLocalizar->setClearButtonEnabled(true);
    auto textButton = [this](const char *name, const QString &caption, const QString &hint) {
        auto *b = new QToolButton(FindBar);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    B_LocalizarAnterior = textButton("B_LocalizarAnterior", QStringLiteral("Anterior"),
                                     QStringLiteral("Ocorrência anterior (Shift+F3)"));
    B_LocalizarProxima = textButton("B_LocalizarProxima", QStringLiteral("Próxima"),
                                    QStringLiteral("Próxima ocorrência (F3)"));
    B_FechaLocalizar = textButton("B_FechaLocalizar", QStringLiteral("✕"), QStringLiteral("Fechar a busca"));
    auto *layout = new QHBoxLayout(FindBar);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(label);
    layout->addWidget(edtLocalizar);
    layout->addWidget(B_LocalizarAnterior);
    layout->addWidget(B_LocalizarProxima);
    layout->addStretch(1);
    layout->addWidget(B_FechaLocalizar);
    FindBar->setVisible(false);

    connect(edtLocalizar, &QLineEdit::textChanged, this,
            [this](const QString &text) { r20::runGuarded([&] { ppViewer1->setFindText(text); }, this); });
    connect(B_LocalizarAnterior, &QToolButton::clicked, this,
            [this] { r20::runGuarded([&] { LocalizarAnterior1Click(B_LocalizarAnterior); }, this); });
    connect(B_LocalizarProxima, &QToolButton::clicked, this,
            [this] { r20::runGuarded([&] { LocalizarProxima1Click(B_LocalizarProxima); }, this); });
    connect(B_FechaLocalizar, &QToolButton::clicked, this,
            [this] { r20::runGuarded([&] { FechaLocalizar(B_FechaLocalizar); }, this); });
    edtLocalizar->installEventFilter(this);
}

void TCF_Preview7::closeIfPending()
{
    if (!m_closePending || ppViewer1->isBusy())
        return;
    m_closePending = false;
    QMetaObject::invokeMethod(
        this, [this] { close(); }, Qt::QueuedConnection);
}

TCF_Preview7::~TCF_Preview7()
{
    if (CF_Preview7 == this)
        CF_Preview7 = nullptr;
}

void TCF_Preview7::buildToolBar()
{
    ToolBar1 = new BottomLineFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(kToolBarHeight);

    B_Sair = actionButton(ToolBar1, "B_Sair", QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                          glyph(Glyph::Exit, 24));
    B_Imprime = actionButton(ToolBar1, "B_Imprime", QStringLiteral("&Imprime"),
                             QStringLiteral("Imprimir o relatório"), glyph(Glyph::Print, 24));
    ToolButton7 = new QToolButton(ToolBar1);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolButton7->setAutoRaise(true);
    ToolButton7->setEnabled(false);
    ToolButton7->setFocusPolicy(Qt::NoFocus);
    ToolButton7->setFixedSize(8, 50);
    Panel4 = panel(ToolBar1, "Panel4", QFrame::Plain);
    Panel4->setFixedSize(610, 50);
    B_Sair->move(0, 2);
    B_Imprime->move(65, 2);
    ToolButton7->move(130, 2);
    Panel4->move(138, 2);

    Panel2 = panel(Panel4, "Panel2", QFrame::Sunken);
    Panel2->setGeometry(0, 0, 155, 49);
    Label2 = navyLabel(Panel2, "Label2", QStringLiteral("Paginação"));
    Label2->move(8, 3);
    SpeedButton3 = speedButton(Panel2, "SpeedButton3", QStringLiteral("Primeira página"), glyph(Glyph::First, 16),
                               QSize(25, 25));
    SpeedButton4 = speedButton(Panel2, "SpeedButton4", QStringLiteral("Página anterior"), glyph(Glyph::Prior, 16),
                               QSize(25, 25));
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setAlignment(TNumEdit::taCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    NumEdit1->setFont(plantFont(10, true));
    NumEdit1->setGeometry(61, 19, 34, 24);
    NumEdit1->setFocusPolicy(Qt::StrongFocus);
    SpeedButton5 = speedButton(Panel2, "SpeedButton5", QStringLiteral("Próxima página"), glyph(Glyph::Next, 16),
                               QSize(25, 25));
    SpeedButton6 = speedButton(Panel2, "SpeedButton6", QStringLiteral("Última página"), glyph(Glyph::Last, 16),
                               QSize(25, 25));
    SpeedButton3->move(9, 19);
    SpeedButton4->move(34, 19);
    SpeedButton5->move(97, 19);
    SpeedButton6->move(122, 19);

    Panel3 = panel(Panel4, "Panel3", QFrame::Sunken);
    Panel3->setGeometry(155, 0, 138, 49);
    Label3 = navyLabel(Panel3, "Label3", QStringLiteral("Zoom"));
    Label3->move(8, 3);
    ZoomComboBox = new QComboBox(Panel3);
    ZoomComboBox->setObjectName(QStringLiteral("ZoomComboBox"));
    ZoomComboBox->setToolTip(QStringLiteral("Zoom"));
    ZoomComboBox->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                            QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                            QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                            QStringLiteral("150%")});
    ZoomComboBox->setGeometry(7, 20, 124, 22);
    ZoomComboBox->setFocusPolicy(Qt::StrongFocus);

    // After the zoom group; its mnemonic (Alt+M) is free among the window's keys.
    B_Miniaturas = actionButton(Panel4, "B_Miniaturas", QStringLiteral("&Miniaturas"),
                                QStringLiteral("Mostrar ou ocultar as miniaturas das páginas"),
                                glyph(Glyph::Thumbnails, 24));
    B_Miniaturas->setCheckable(true);
    B_Miniaturas->setChecked(true);
    B_Miniaturas->setFixedSize(72, 50);
    B_Miniaturas->move(297, 0);
    // Mnemonics Alt+P and Alt+X, free among the window's keys.
    B_SalvaPdf = actionButton(Panel4, "B_SalvaPdf", QStringLiteral("&PDF"),
                              QStringLiteral("Salvar o relatório como PDF"), glyph(Glyph::Pdf, 24));
    B_SalvaPdf->move(373, 0);
    B_ExportaXlsx = actionButton(Panel4, "B_ExportaXlsx", QStringLiteral("&XLSX"),
                                 QStringLiteral("Exportar as linhas do relatório para uma planilha"),
                                 glyph(Glyph::Sheet, 24));
    B_ExportaXlsx->move(440, 0);
    // Alt+A, free among the window's keys; usable once a PDF is saved.
    B_Assina = actionButton(Panel4, "B_Assina", QStringLiteral("&Assinar"),
                            QStringLiteral("Assinar digitalmente o PDF salvo"),
                            style()->standardIcon(QStyle::SP_DialogApplyButton));
    B_Assina->move(507, 0);
    B_Assina->setEnabled(false);

    auto guarded = [this](auto handler, QObject *sender) {
        return [this, handler, sender] { r20::runGuarded([&] { (this->*handler)(sender); }, this); };
    };
    connect(B_Sair, &QToolButton::clicked, this, guarded(&TCF_Preview7::B_SairClick, B_Sair));
    connect(B_Imprime, &QToolButton::clicked, this, guarded(&TCF_Preview7::B_ImprimeClick, B_Imprime));
    connect(SpeedButton3, &QToolButton::clicked, this, guarded(&TCF_Preview7::SpeedButton3Click, SpeedButton3));
    connect(SpeedButton4, &QToolButton::clicked, this, guarded(&TCF_Preview7::SpeedButton4Click, SpeedButton4));
    connect(SpeedButton5, &QToolButton::clicked, this, guarded(&TCF_Preview7::SpeedButton5Click, SpeedButton5));
    connect(SpeedButton6, &QToolButton::clicked, this, guarded(&TCF_Preview7::SpeedButton6Click, SpeedButton6));
    // A user's choice only: FormShow selects an item without running it.
    connect(ZoomComboBox, &QComboBox::activated, this,
            guarded(&TCF_Preview7::ZoomComboBoxChange, ZoomComboBox));
    connect(B_Miniaturas, &QToolButton::toggled, this, &TCF_Preview7::setThumbnailsVisible);
    connect(B_Cancelar, &QToolButton::clicked, this, guarded(&TCF_Preview7::B_CancelarClick, B_Cancelar));
    connect(B_SalvaPdf, &QToolButton::clicked, this, guarded(&TCF_Preview7::B_SalvaPdfClick, B_SalvaPdf));
    connect(B_ExportaXlsx, &QToolButton::clicked, this,
            guarded(&TCF_Preview7::B_ExportaXlsxClick, B_ExportaXlsx));
    connect(B_Assina, &QToolButton::clicked, this, guarded(&TCF_Preview7::B_AssinaClick, B_Assina));

    NumEdit1->setOnEnter([this](QObject *s) { NumEdit1Enter(s); });
    NumEdit1->setOnExit([this](QObject *s) { NumEdit1Exit(s); });
    NumEdit1->setOnKeyDown([this](QObject *s, int &key, Qt::KeyboardModifiers m) { NumEdit1KeyDown(s, key, m); });

    // The window's menu shortcuts win over the edits' own keys (Ctrl+Z is
    // undo in an edit): a key the menu names does the same in any control.
    NumEdit1->installEventFilter(this);
    ZoomComboBox->installEventFilter(this);
}

void TCF_Preview7::buildMenu()
{
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char *name, const QString &caption, const QKeySequence &shortcut,
                       void (TCF_Preview7::*handler)(QObject *)) {
        QAction *a = PopupMenu1->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(shortcut);
        addAction(a); // shortcuts act anywhere in the window
        if (handler)
            connect(a, &QAction::triggered, this, [this, a, handler] {
                r20::runGuarded([&] { (this->*handler)(a); }, this);
            });
        return a;
    };
    auto separator = [this](const char *name) {
        QAction *a = PopupMenu1->addSeparator();
        a->setObjectName(QLatin1String(name));
        return a;
    };
    Imprime1 = item("Imprime1", QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P),
                    &TCF_Preview7::Imprime1Click);
    N1 = separator("N1");
    Irparapgina1 = item("Irparapgina1", QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G),
                        &TCF_Preview7::Irparapgina1Click);
    Zoom1 = item("Zoom1", QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z), &TCF_Preview7::Zoom1Click);
    Miniaturas1 = item("Miniaturas1", QStringLiteral("Miniaturas"), QKeySequence(), nullptr);
    Miniaturas1->setCheckable(true);
    Miniaturas1->setChecked(true);
    connect(Miniaturas1, &QAction::toggled, this, &TCF_Preview7::setThumbnailsVisible);
    Localizar1 = item("Localizar1", QStringLiteral("Localizar ..."), QKeySequence(Qt::CTRL | Qt::Key_F),
                      &TCF_Preview7::Localizar1Click);
    LocalizarProxima1 = item("LocalizarProxima1", QStringLiteral("Localizar próxima"), QKeySequence(Qt::Key_F3),
                             &TCF_Preview7::LocalizarProxima1Click);
    LocalizarAnterior1 = item("LocalizarAnterior1", QStringLiteral("Localizar anterior"),
                              QKeySequence(Qt::SHIFT | Qt::Key_F3), &TCF_Preview7::LocalizarAnterior1Click);
    SalvaPdf1 = item("SalvaPdf1", QStringLiteral("Salvar como PDF ..."), QKeySequence(Qt::CTRL | Qt::Key_S),
                     &TCF_Preview7::B_SalvaPdfClick);
    ExportaXlsx1 = item("ExportaXlsx1", QStringLiteral("Exportar para XLSX ..."), QKeySequence(),
                        &TCF_Preview7::B_ExportaXlsxClick);
    Assina1 = item("Assina1", QStringLiteral("Assinar o PDF salvo ..."), QKeySequence(),
                   &TCF_Preview7::B_AssinaClick);
    Assina1->setEnabled(false);
    N3 = separator("N3");
    Sair1 = item("Sair1", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape), &TCF_Preview7::Sair1Click);
}

void TCF_Preview7::Execute(r20::engine::Report *Report)
{
    if (!Report)
        throw std::invalid_argument("Nenhum relatório foi informado para a visualização.");
    if (isVisible())
        throw std::logic_error("A janela de visualização já está aberta.");
    ppViewer1->setReport(Report);
    placeMaximized();
    exec();
}

void TCF_Preview7::placeMaximized()
{
    // Without a window manager nothing maximises the window: it then takes
    // the screen's free area itself.
    if (QScreen *screen = this->screen())
        setGeometry(screen->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TCF_Preview7::showEvent(QShowEvent *event)
{
    if (!event->spontaneous())
        FormShow(this);
    QDialog::showEvent(event);
}

void TCF_Preview7::FormShow(QObject *)
{
    m_executed = false;
    m_closePending = false;
    m_note.clear();
    // Selecting the item does not run its handler (that runs on a user's
    // choice only); the viewer is put in the same mode so list and viewer
    // agree on a second showing too.
    ZoomComboBox->setCurrentIndex(0);
    ppViewer1->setZoomSetting(PageViewer::zsPageWidth);
}

void TCF_Preview7::NumEdit1Enter(QObject *)
{
    if (m_executed || ppViewer1->isBusy())
        return;
    // A close asked for while the first page is made happens once it has
    // stopped, whether it finished, was cancelled or failed.
    const auto closePending = qScopeGuard([this] { closeIfPending(); });
    // A failure propagates to the boundary with Executed still false: the
    // next focus of the page box tries again. The pages after the first
    // follow between events.
    if (ppViewer1->generate())
        m_executed = true;
}

void TCF_Preview7::NumEdit1Exit(QObject *)
{
    if (ppViewer1->pageCount() == 0)
        return;
    // Whatever was typed (0, a huge number, a pasted fraction) lands on a
    // page that exists; a page still to be made is waited for.
    const long double typed = std::trunc(NumEdit1->Value());
    const int page = typed < 1 ? 1 : typed > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                                             : int(typed);
    ppViewer1->gotoPage(page);
    if (NumEdit1->Value() != ppViewer1->absolutePageNo())
        NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TCF_Preview7::NumEdit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    QScrollBar *v = ppViewer1->verticalScrollBar();
    QScrollBar *h = ppViewer1->horizontalScrollBar();
    // The pages scroll as one, but the keys move within the page shown as if
    // it were alone (top, bottom = its range minus what one screen shows)
    // and cross to the next or previous page only at its edges.
    const int top = ppViewer1->pageTopPosition();
    const int bottom = ppViewer1->pageBottomPosition();
    const auto setPosition = [&](int position) { v->setValue(qBound(top, position, bottom)); };
    const int position = qBound(top, v->value(), bottom);
    const Qt::KeyboardModifiers held =
        Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrlAlone = held == Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_PageUp:
        if (v->value() != top) {
            setPosition(position - 10 * v->singleStep());
        } else {
            // Only a page actually left for the previous one lands at its
            // bottom (on the first page the key does nothing).
            const int before = ppViewer1->absolutePageNo();
            ppViewer1->priorPage();
            if (ppViewer1->absolutePageNo() != before)
                v->setValue(ppViewer1->pageBottomPosition());
        }
        break;
    case Qt::Key_PageDown:
        if (v->value() == bottom) {
            const int before = ppViewer1->absolutePageNo();
            ppViewer1->nextPage();
            if (ppViewer1->absolutePageNo() != before)
                v->setValue(ppViewer1->pageTopPosition());
        } else {
            setPosition(position + 10 * v->singleStep());
        }
        break;
    case Qt::Key_End:
        if (ctrlAlone)
            ppViewer1->lastPage();
        else
            setPosition(bottom);
        break;
    case Qt::Key_Home:
        if (ctrlAlone)
            ppViewer1->firstPage();
        else
            setPosition(top);
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        break;
    case Qt::Key_Up:
        setPosition(position - v->singleStep());
        break;
    case Qt::Key_Down:
        setPosition(position + v->singleStep());
        break;
    default:
        break;
    }
}

void TCF_Preview7::ppViewer1PageChange(QObject *)
{
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TCF_Preview7::ppViewer1StatusChange(QObject *)
{
    updateStatusLine();
}

// The viewer's status (or the last word of a cancel or a save), then the
// find's count.
void TCF_Preview7::updateStatusLine()
{
    QString text = ppViewer1->status();
    if (text.isEmpty())
        text = m_note;
    if (text.isEmpty() && !ppViewer1->isGenerating()) {
        // A blank page alone reads as a fault: say why it is blank.
        const auto doc = ppViewer1->document();
        if (doc && doc->noRecords)
            text = QStringLiteral("Nenhum registro encontrado para os filtros informados.");
    }
    if (FindBar->isVisible() && !ppViewer1->findText().isEmpty()) {
        const int count = ppViewer1->matchCount();
        QString found;
        if (count == 0)
            found = QStringLiteral("\"%1\": nenhuma ocorrência").arg(ppViewer1->findText());
        else
            found = QStringLiteral("\"%1\": ocorrência %2 de %3")
                        .arg(ppViewer1->findText())
                        .arg(ppViewer1->currentMatch() + 1)
                        .arg(count);
        if (ppViewer1->isGenerating())
            found += QStringLiteral(" (nas páginas já geradas)");
        text = text.isEmpty() ? found : text + QStringLiteral("   ") + found;
    }
    L_Status->setText(text);
    B_Cancelar->setVisible(ppViewer1->isGenerating());
}

void TCF_Preview7::updatePageCount()
{
    const int pages = ppViewer1->pageCount();
    if (pages == 0) {
        L_Paginas->clear();
        return;
    }
    // The count still grows while pages are made: "…" says it is not the last word.
    L_Paginas->setText(QStringLiteral("Página %1 de %2%3")
                           .arg(ppViewer1->absolutePageNo())
                           .arg(pages)
                           .arg(ppViewer1->isGenerating() ? QStringLiteral("…") : QString()));
}

void TCF_Preview7::SpeedButton3Click(QObject *) { ppViewer1->firstPage(); }
void TCF_Preview7::SpeedButton4Click(QObject *) { ppViewer1->priorPage(); }
void TCF_Preview7::SpeedButton5Click(QObject *) { ppViewer1->nextPage(); }
void TCF_Preview7::SpeedButton6Click(QObject *) { ppViewer1->lastPage(); }

void TCF_Preview7::B_ImprimeClick(QObject *)
{
    if (ppViewer1->isBusy()) {
        r20::UiServices::beep();
        return;
    }
    if (!ppViewer1->print())
        return;
    // Where the pages went, so the user knows which printer to walk to.
    const QPrinter &printer = *ppViewer1->printer();
    const auto doc = ppViewer1->document();
    const int total = doc && !doc->cancelled ? doc->pageCount() : 0;
    int pages = total;
    if (total > 0 && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        pages = qMax(0, qMin(printer.toPage() > 0 ? printer.toPage() : total, total) - printer.fromPage() + 1);
    const int copies = printer.copyCount();
    // Without pages shown the report ran for the printer alone: no count to give.
    QString what = pages == 0   ? QStringLiteral("Relatório")
                   : pages == 1 ? QStringLiteral("1 página")
                                : QStringLiteral("%1 páginas").arg(pages);
    if (copies > 1)
        what += QStringLiteral(" (%1 cópias)").arg(copies);
    const bool plural = pages > 1;
    if (!printer.outputFileName().isEmpty())
        m_note = QStringLiteral("%1 %2 no arquivo %3")
                     .arg(what, pages == 0 ? QStringLiteral("gravado") : plural ? QStringLiteral("gravadas")
                                                                                : QStringLiteral("gravada"),
                          QDir::toNativeSeparators(printer.outputFileName()));
    else
        m_note = QStringLiteral("%1 %2 para a impressora %3")
                     .arg(what,
                          pages == 0 ? QStringLiteral("enviado")
                          : plural   ? QStringLiteral("enviadas")
                                     : QStringLiteral("enviada"),
                          printer.printerName());
    updateStatusLine();
}

void TCF_Preview7::B_SairClick(QObject *) { close(); }

void TCF_Preview7::ZoomComboBoxChange(QObject *)
{
    const QString item = ZoomComboBox->currentText();
    if (item == u"Largura da Página") {
        ppViewer1->setZoomSetting(PageViewer::zsPageWidth);
    } else if (item == u"Página Inteira") {
        ppViewer1->setZoomSetting(PageViewer::zsWholePage);
    } else if (item == u"Tamanho Normal") {
        ppViewer1->setZoomPercentage(100);
    } else {
        bool ok = false;
        const int percent = QString(item).remove(QLatin1Char('%')).toInt(&ok);
        if (ok)
            ppViewer1->setZoomPercentage(percent);
    }
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

void TCF_Preview7::Imprime1Click(QObject *) { B_Imprime->click(); }

void TCF_Preview7::Irparapgina1Click(QObject *)
{
    const bool hadFocus = NumEdit1->hasFocus();
    NumEdit1->setFocus(Qt::OtherFocusReason);
    // Already in the box (say after a failed generation): no focus change
    // would come, so generate now as the focus would have.
    if (hadFocus && !m_executed)
        NumEdit1Enter(NumEdit1);
}

void TCF_Preview7::Zoom1Click(QObject *) { ZoomComboBox->setFocus(Qt::OtherFocusReason); }
void TCF_Preview7::Sair1Click(QObject *) { B_Sair->click(); }
void TCF_Preview7::SpeedButton1Click(QObject *) { ppViewer1->print(); }
void TCF_Preview7::SpeedButton2Click(QObject *) { close(); }

void TCF_Preview7::setThumbnailsVisible(bool visible)
{
    Thumbnails->setVisible(visible);
    B_Miniaturas->setChecked(visible);
    Miniaturas1->setChecked(visible);
}

void TCF_Preview7::setExports(const PreviewExports &exports)
{
    m_exports = exports;
    B_ExportaXlsx->setVisible(bool(m_exports.exportXlsx));
    ExportaXlsx1->setVisible(bool(m_exports.exportXlsx));
    ExportaXlsx1->setEnabled(bool(m_exports.exportXlsx));
}

QString TCF_Preview7::defaultFileName(const QString &suffix) const
{
    QString name = QStringLiteral("R20");
    if (m_exports.firstDate.isValid())
        name += u'_' + m_exports.firstDate.toString(Qt::ISODate);
    if (m_exports.lastDate.isValid())
        name += u'_' + m_exports.lastDate.toString(Qt::ISODate);
    return name + suffix;
}

void TCF_Preview7::B_CancelarClick(QObject *)
{
    if (!ppViewer1->isGenerating())
        return;
    ppViewer1->cancelGeneration();
    const int pages = ppViewer1->pageCount();
    m_note = QStringLiteral("Geração cancelada: %1 %2.")
                 .arg(pages)
                 .arg(pages == 1 ? QStringLiteral("página gerada") : QStringLiteral("páginas geradas"));
    updateStatusLine();
}

bool TCF_Preview7::documentComplete()
{
    if (!ppViewer1->completeGeneration())
        return false;
    const auto doc = ppViewer1->document();
    if (!doc || doc->pageCount() == 0) {
        r20::UiServices::message(this, QMessageBox::Warning, QString(),
                                 QStringLiteral("Não há páginas geradas para gravar."));
        return false;
    }
    if (doc->cancelled) {
        // A record kept for inspections must not be a silent excerpt.
        r20::UiServices::message(
            this, QMessageBox::Warning, QString(),
            QStringLiteral("A geração foi cancelada: o relatório tem só as %1 primeiras páginas e não é gravado. "
                           "Feche e visualize de novo para gerá-lo por inteiro.")
                .arg(doc->pageCount()));
        return false;
    }
    return true;
}

QString TCF_Preview7::askFileName(const QString &caption, const QStringList &filters, QString *filter)
{
    // A dialog asked for a folder that does not exist opens in the current
    // one instead: the Documents folder is made when the user has none.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        dir = QDir::homePath();
    const QString suffix = filters.first().section(QStringLiteral("(*"), 1).section(u')', 0, 0);
    r20::SaveFileRequest request;
    request.parent = this;
    request.caption = caption;
    request.path = QDir(dir).filePath(defaultFileName(suffix));
    request.filters = filters;
    request.selectedFilter = filters.first();
    const r20::SaveFileAnswer answer = r20::UiServices::saveFileName(request);
    *filter = answer.filter;
    QString path = answer.path;
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += suffix;
    return path;
}

void TCF_Preview7::B_SalvaPdfClick(QObject *)
{
    if (ppViewer1->isBusy()) {
        r20::UiServices::beep();
        return;
    }
    if (!documentComplete())
        return;
    QStringList filters{QStringLiteral("PDF (*.pdf)")};
    if (m_exports.savePdf)
        filters << QStringLiteral("PDF/A-1b, para arquivamento (*.pdf)");
    QString filter;
    const QString path = askFileName(QStringLiteral("Salvar como PDF"), filters, &filter);
    if (path.isEmpty())
        return;
    const auto doc = ppViewer1->document();
    if (m_exports.savePdf) {
        m_exports.savePdf(path, filter == filters.value(1), *doc);
    } else {
        r20::engine::PdfOptions options;
        options.title = QStringLiteral("R20");
        r20::engine::writePdf(*doc, path, options);
    }
    m_note = QStringLiteral("Gravado em %1").arg(QDir::toNativeSeparators(path));
    m_savedPdf = path;
    B_Assina->setEnabled(true);
    Assina1->setEnabled(true);
    updateStatusLine();
}

void TCF_Preview7::B_AssinaClick(QObject *)
{
    if (m_savedPdf.isEmpty()) {
        r20::UiServices::beep();
        return;
    }
    SignDialog dialog(m_savedPdf, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QByteArray secret = dialog.secret();
    const auto wipe = qScopeGuard([&secret] { secret.fill('\0'); });
    try {
        r20::signing::signWithProgram(m_savedPdf,
                                      {dialog.certificate(), dialog.role(), m_exports.signingLocation, QString()},
                                      secret);
    } catch (const r20::signing::SigningError &e) {
        r20::UiServices::message(this, QMessageBox::Warning, QString(),
                                 QStringLiteral("O PDF não foi assinado: %1").arg(e.message()));
        return;
    }
    const r20::signing::ProgramCheck check = r20::signing::checkWithProgram(m_savedPdf);
    m_note = QStringLiteral("Assinado: %1").arg(QDir::toNativeSeparators(m_savedPdf));
    updateStatusLine();
    r20::MessageRequest box;
    box.parent = this;
    box.icon = check.allIntact ? QMessageBox::Information : QMessageBox::Warning;
    box.title = r20::kProgramName;
    box.text = check.allIntact
                   ? QStringLiteral("O arquivo salvo está assinado, e todas as suas assinaturas conferem.")
                   : QStringLiteral("O arquivo foi assinado, mas a verificação das assinaturas falhou.");
    box.detail = check.report;
    r20::UiServices::message(box);
}

void TCF_Preview7::B_ExportaXlsxClick(QObject *)
{
    if (!m_exports.exportXlsx)
        return;
    if (ppViewer1->isBusy()) {
        r20::UiServices::beep();
        return;
    }
    // The report's band logic moves the rows while it runs.
    if (!ppViewer1->completeGeneration())
        return;
    QString filter;
    const QString path = askFileName(QStringLiteral("Exportar para XLSX"), {QStringLiteral("Planilha XLSX (*.xlsx)")},
                                     &filter);
    if (path.isEmpty())
        return;
    m_exports.exportXlsx(path);
    m_note = QStringLiteral("Exportado para %1").arg(QDir::toNativeSeparators(path));
    updateStatusLine();
}

void TCF_Preview7::Localizar1Click(QObject *)
{
    FindBar->setVisible(true);
    edtLocalizar->setFocus(Qt::ShortcutFocusReason);
    edtLocalizar->selectAll();
    updateStatusLine();
}

void TCF_Preview7::LocalizarProxima1Click(QObject *) { stepFind(true); }
void TCF_Preview7::LocalizarAnterior1Click(QObject *) { stepFind(false); }

// Without a text to find yet, the keys open the find bar instead.
void TCF_Preview7::stepFind(bool forward)
{
    if (!FindBar->isVisible() || ppViewer1->findText().isEmpty()) {
        Localizar1Click(Localizar1);
        return;
    }
    if (!(forward ? ppViewer1->findNext() : ppViewer1->findPrevious()))
        r20::UiServices::beep();
}

void TCF_Preview7::FechaLocalizar(QObject *)
{
    FindBar->setVisible(false);
    ppViewer1->setFindText(QString());
    NumEdit1->setFocus(Qt::OtherFocusReason);
    updateStatusLine();
}

void TCF_Preview7::done(int result)
{
    if (ppViewer1->isGenerating()) {
        ppViewer1->cancelGeneration();
        if (ppViewer1->isGenerating()) {
            // Inside a page: the window closes once the generation has returned.
            m_closePending = true;
            return;
        }
    }
    if (ppViewer1->isBusy())
        return; // the print job's own dialogs close first
    QDialog::done(result);
}

void TCF_Preview7::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event); // goes through done(); still visible = refused
}

void TCF_Preview7::contextMenuEvent(QContextMenuEvent *event)
{
    PopupMenu1->exec(event->globalPos());
}

bool TCF_Preview7::eventFilter(QObject *watched, QEvent *event)
{
    // Esc in the find field closes the find bar only, as in a browser; the
    // window's own Esc (close) is kept from taking it.
    if (watched == edtLocalizar && event->type() == QEvent::ShortcutOverride
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    if (watched == edtLocalizar && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        r20::runGuarded([&] { FechaLocalizar(edtLocalizar); }, this);
        return true;
    }
    if (watched == edtLocalizar && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const bool back = key->modifiers() & Qt::ShiftModifier;
            r20::runGuarded([&] { back ? LocalizarAnterior1Click(edtLocalizar) : LocalizarProxima1Click(edtLocalizar); },
                            this);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QKeySequence pressed(key->keyCombination());
        for (QAction *a : PopupMenu1->actions()) {
            if (!a->shortcut().isEmpty() && a->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
