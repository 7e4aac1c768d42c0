#include "TCF_Preview7.h"

#include "FormLook.h"
#include "PageThumbnails.h"
#include "PageViewer.h"
#include "PreviewFindBar.h"
#include "PreviewSigning.h"
#include "PreviewToolBar.h"
#include "TNumEdit.h"
#include "UiServices.h"
#include "common/ReportOutput.h"

#include "engine/DisplayList.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <stdexcept>

TCF_Preview7 *CF_Preview7 = nullptr;

namespace {

constexpr int kStatusHeight = 15;

} // namespace

TCF_Preview7::TCF_Preview7(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CF_Preview7"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setFont(r20::formFont());
    resize(941, 658);

    ppViewer1 = new PageViewer(this);
    Thumbnails = new PageThumbnails(ppViewer1, this);
    m_exporter = std::make_unique<PreviewExporter>(ppViewer1, this);
    buildStatusLine();
    ToolBar1 = new PreviewToolBar(this, *this);
    connectToolBar();
    buildMenu();
    auto *findBar = new PreviewFindBar(this, *this);
    FindBar = findBar;
    connectFindBar(findBar);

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
    connectViewer();
    setExports({});
}

void TCF_Preview7::buildStatusLine()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setFixedHeight(kStatusHeight);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setTextFormat(Qt::PlainText);
    L_Status->setFont(r20::formFont(8, true));
    r20::setTextColor(L_Status, QPalette::WindowText, Qt::black);
    // In the status line, where the pages are counted while they are made.
    B_Cancelar = new QToolButton(Panel1);
    B_Cancelar->setObjectName(QStringLiteral("B_Cancelar"));
    B_Cancelar->setText(QStringLiteral("Cancelar geração"));
    B_Cancelar->setToolTip(QStringLiteral("Parar a geração; as páginas já geradas continuam visíveis"));
    B_Cancelar->setFocusPolicy(Qt::NoFocus);
    B_Cancelar->setFont(r20::formFont(8, true));
    B_Cancelar->setFixedHeight(kStatusHeight);
    B_Cancelar->setVisible(false);
    L_Paginas = new QLabel(Panel1);
    L_Paginas->setObjectName(QStringLiteral("L_Paginas"));
    L_Paginas->setTextFormat(Qt::PlainText);
    L_Paginas->setFont(r20::formFont(8, true));
    r20::setTextColor(L_Paginas, QPalette::WindowText, Qt::black);
    auto *statusLayout = new QHBoxLayout(Panel1);
    statusLayout->setContentsMargins(2, 0, 8, 0);
    statusLayout->setSpacing(12);
    statusLayout->addWidget(L_Status, 1);
    statusLayout->addWidget(B_Cancelar);
    statusLayout->addWidget(L_Paginas);
}

void TCF_Preview7::connectViewer()
{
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
}

void TCF_Preview7::connectFindBar(PreviewFindBar *findBar)
{
    connect(edtLocalizar, &QLineEdit::textChanged, this,
            [this](const QString &text) { r20::runGuarded([&] { ppViewer1->setFindText(text); }, this); });
    connect(B_LocalizarAnterior, &QToolButton::clicked, this,
            [this] { r20::runGuarded([&] { LocalizarAnterior1Click(B_LocalizarAnterior); }, this); });
    connect(B_LocalizarProxima, &QToolButton::clicked, this,
            [this] { r20::runGuarded([&] { LocalizarProxima1Click(B_LocalizarProxima); }, this); });
    connect(B_FechaLocalizar, &QToolButton::clicked, this,
            [this] { r20::runGuarded([&] { FechaLocalizar(B_FechaLocalizar); }, this); });
    connect(findBar, &PreviewFindBar::closeRequested, this,
            [this] { r20::runGuarded([&] { FechaLocalizar(edtLocalizar); }, this); });
    connect(findBar, &PreviewFindBar::stepRequested, this, [this](bool forward) {
        r20::runGuarded([&] { forward ? LocalizarProxima1Click(edtLocalizar) : LocalizarAnterior1Click(edtLocalizar); },
                        this);
    });
    // The menu's keys act in the find field too (see eventFilter).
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

void TCF_Preview7::connectToolBar()
{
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
    for (auto it = rowsButtons.cbegin(); it != rowsButtons.cend(); ++it)
        if (it.value() != B_ExportaXlsx)
            connect(it.value(), &QToolButton::clicked, this,
                    [this, kind = it.key()] { r20::runGuarded([&] { exportRows(kind); }, this); });
    connect(B_Assina, &QToolButton::clicked, this, guarded(&TCF_Preview7::B_AssinaClick, B_Assina));

    NumEdit1->setOnEnter([this](QObject *s) { NumEdit1Enter(s); });
    NumEdit1->setOnExit([this](QObject *s) { NumEdit1Exit(s); });
    NumEdit1->setOnKeyDown([this](QObject *s, int &key, Qt::KeyboardModifiers m) { NumEdit1KeyDown(s, key, m); });

    // The menu's keys act in the edits too (see eventFilter).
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
    // An output's item as its table entry names and words it.
    auto outputItem = [&item](r20::ReportOutputKind kind, void (TCF_Preview7::*handler)(QObject *)) {
        const r20::ReportOutput::PreviewButton &b = r20::reportOutput(kind).button;
        return item(b.menuItem, QString::fromUtf8(b.menuText),
                    QKeySequence(QString::fromLatin1(b.menuShortcut), QKeySequence::PortableText), handler);
    };
    auto separator = [this](const char *name) {
        QAction *a = PopupMenu1->addSeparator();
        a->setObjectName(QLatin1String(name));
        return a;
    };
    Imprime1 = outputItem(r20::ReportOutputKind::Print, &TCF_Preview7::Imprime1Click);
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
    SalvaPdf1 = outputItem(r20::ReportOutputKind::Pdf, &TCF_Preview7::B_SalvaPdfClick);
    ExportaXlsx1 = outputItem(r20::ReportOutputKind::Xlsx, &TCF_Preview7::B_ExportaXlsxClick);
    rowsItems.insert(r20::ReportOutputKind::Xlsx, ExportaXlsx1);
    for (const r20::ReportOutput &o : r20::kReportOutputs) {
        if (o.route != r20::ReportOutput::Route::Rows || !o.button.menuItem || rowsItems.contains(o.kind))
            continue;
        QAction *a = outputItem(o.kind, nullptr);
        connect(a, &QAction::triggered, this,
                [this, kind = o.kind] { r20::runGuarded([&] { exportRows(kind); }, this); });
        rowsItems.insert(o.kind, a);
    }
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
    m_exporter->setExports(exports);
    // The rows' outputs are offered only with the caller's writer.
    for (auto it = rowsButtons.cbegin(); it != rowsButtons.cend(); ++it)
        it.value()->setVisible(bool(exports.exportRows.value(it.key())));
    for (auto it = rowsItems.cbegin(); it != rowsItems.cend(); ++it) {
        const bool exporter = bool(exports.exportRows.value(it.key()));
        it.value()->setVisible(exporter);
        it.value()->setEnabled(exporter);
    }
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

void TCF_Preview7::B_SalvaPdfClick(QObject *)
{
    if (ppViewer1->isBusy()) {
        r20::UiServices::beep();
        return;
    }
    const QString path = m_exporter->savePdf();
    if (path.isEmpty())
        return;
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
    if (!r20::preview::signPdf(this, m_savedPdf, exports().signingLocation))
        return;
    m_note = QStringLiteral("Assinado: %1").arg(QDir::toNativeSeparators(m_savedPdf));
    updateStatusLine();
    r20::preview::showSignatureCheck(this, m_savedPdf);
}

// B_ExportaXlsx, ExportaXlsx1 and this handler keep the names the window's
// design gives them: tests and callers find them by these names.
void TCF_Preview7::B_ExportaXlsxClick(QObject *) { exportRows(r20::ReportOutputKind::Xlsx); }

void TCF_Preview7::exportRows(r20::ReportOutputKind kind)
{
    if (!exports().exportRows.value(kind))
        return;
    if (ppViewer1->isBusy()) {
        r20::UiServices::beep();
        return;
    }
    const QString path = m_exporter->exportRows(kind);
    if (path.isEmpty())
        return;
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
    // The window's menu shortcuts win over the edits' own keys (Ctrl+Z is
    // undo in an edit): a key the menu names does the same in any control,
    // except Esc in the find field, which the find bar keeps.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == edtLocalizar && key->key() == Qt::Key_Escape)
            return QDialog::eventFilter(watched, event);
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
