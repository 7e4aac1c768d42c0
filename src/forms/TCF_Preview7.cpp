#include "TCF_Preview7.h"

#include "BottomLineFrame.h"
#include "PageThumbnails.h"
#include "PageViewer.h"
#include "TNumEdit.h"
#include "UiServices.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QScrollBar>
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

enum class Glyph { First, Prior, Next, Last, Print, Exit, Thumbnails };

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
        p.drawRect(QRectF(s * 0.28, s * 0.1, s * 0.44, s * 0.3));   // paper in
        p.setBrush(QColor(160, 160, 160));
        p.drawRoundedRect(QRectF(s * 0.1, s * 0.38, s * 0.8, s * 0.34), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(s * 0.28, s * 0.6, s * 0.44, s * 0.3));    // paper out
        break;
    case Glyph::Exit: {
        p.setPen(QPen(ink, 1.5));
        p.setBrush(QColor(150, 90, 40));
        p.drawRect(QRectF(s * 0.15, s * 0.1, s * 0.4, s * 0.8));      // door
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
    auto *statusLayout = new QHBoxLayout(Panel1);
    statusLayout->setContentsMargins(2, 0, 2, 0);
    statusLayout->addWidget(L_Status);

    buildToolBar();
    buildMenu();

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(Thumbnails);
    middle->addWidget(ppViewer1, 1);
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(ToolBar1);
    main->addLayout(middle, 1);
    main->addWidget(Panel1);

    // The page box is the only control besides the zoom list that takes the
    // focus, and it comes first: its first focus starts the generation.
    setTabOrder(NumEdit1, ZoomComboBox);

    connect(ppViewer1, &PageViewer::pageChanged, this, [this] { ppViewer1PageChange(ppViewer1); });
    connect(ppViewer1, &PageViewer::statusChanged, this, [this] { ppViewer1StatusChange(ppViewer1); });
    // A later page failed (the viewer has shown the error): as after a
    // failure of the first, the next focus of the page box generates again.
    connect(ppViewer1, &PageViewer::generationFailed, this, [this] {
        m_executed = false;
        closeIfPending();
    });
    connect(ppViewer1, &PageViewer::generated, this, [this] { closeIfPending(); });
}

void TCF_Preview7::closeIfPending()
{
    if (!m_closePending || ppViewer1->isBusy())
        return;
    m_closePending = false;
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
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
    Panel4->setFixedSize(543, 50);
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

    NumEdit1->setOnEnter([this](QObject *s) { NumEdit1Enter(s); });
    NumEdit1->setOnExit([this](QObject *s) { NumEdit1Exit(s); });
    NumEdit1->setOnKeyDown([this](QObject *s, int &key, Qt::KeyboardModifiers m) { NumEdit1KeyDown(s, key, m); });

    // The window's menu shortcuts win over the edits' own keys (Ctrl+Z is
    // undo in an edit), as the menu's would in the plant's system.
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
    struct ClosePending
    {
        TCF_Preview7 *w;
        ~ClosePending() { w->closeIfPending(); }
    } closePending{this};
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
    const int page = typed < 1 ? 1 : typed > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : int(typed);
    ppViewer1->gotoPage(page);
    if (NumEdit1->Value() != ppViewer1->absolutePageNo())
        NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TCF_Preview7::NumEdit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)
{
    QScrollBar *v = ppViewer1->verticalScrollBar();
    QScrollBar *h = ppViewer1->horizontalScrollBar();
    // The bottom of the page: range minus what one screen shows.
    const int bottom = v->maximum();
    const Qt::KeyboardModifiers held =
        Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool ctrlAlone = held == Qt::ControlModifier;
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit(Sender);
        break;
    case Qt::Key_PageUp:
        if (v->value() != 0) {
            v->setValue(v->value() - 10 * v->singleStep());
        } else {
            // Only a page actually left for the previous one lands at its
            // bottom (on the first page the key does nothing).
            const int before = ppViewer1->absolutePageNo();
            ppViewer1->priorPage();
            if (ppViewer1->absolutePageNo() != before)
                v->setValue(v->maximum());
        }
        break;
    case Qt::Key_PageDown:
        if (v->value() == bottom) {
            const int before = ppViewer1->absolutePageNo();
            ppViewer1->nextPage();
            if (ppViewer1->absolutePageNo() != before)
                v->setValue(0);
        } else {
            v->setValue(v->value() + 10 * v->singleStep());
        }
        break;
    case Qt::Key_End:
        if (ctrlAlone)
            ppViewer1->lastPage();
        else
            v->setValue(v->maximum());
        break;
    case Qt::Key_Home:
        if (ctrlAlone)
            ppViewer1->firstPage();
        else
            v->setValue(0);
        break;
    case Qt::Key_Left:
        h->setValue(h->value() - h->singleStep());
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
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
    L_Status->setText(ppViewer1->status());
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
    ppViewer1->print();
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
