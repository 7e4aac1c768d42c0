#include "PageViewer.h"

#include "PageSearch.h"

#include "UiServices.h"
#include "engine/DisplayList.h"
#include "engine/Report.h"
#include "engine/ScreenDevice.h"
#include "engine/ui/PrintJob.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <deque>
#include <limits>

namespace {

// Scroll bar line increment in pixels; Page Up/Down in the preview move ten.
constexpr int kLineIncrement = 24;
// Raster pages kept at the current zoom: those in view and a few visited,
// within a memory budget (at a low zoom many small pages are in view).
constexpr qint64 kCachedImageBytes = 96 << 20;
// The scale handed to the device is zoom x this resolution.
constexpr double kRenderDpi = 96.0;
// Generation time between two turns of the event loop: short enough that
// paging and zoom answer at once, long enough to cost nothing in throughput.
constexpr int kSliceMs = 25;
constexpr int kAllPages = std::numeric_limits<int>::max();

} // namespace

struct PageViewer::Private
{
    r20::engine::ScreenDevice device;
    int current = -1;           // 0-based page shown
    bool settingScroll = false; // the viewer moves the scroll bar itself
    PageSearch search;
    int currentMatch = -1;
    ZoomSetting zoomSetting = zsPageWidth;
    int zoomPercentage = 100;
    bool generating = false; // from the first page shown until the last is made
    bool stepping = false;   // inside the device's generation right now
    bool printing = false;
    QTimer continuation; // the next slice of the generation
    int generations = 0;
    QString status;
    double scale = 0; // pixels per mm in effect

    // Pages painted at `imageScale`; a zoom change empties it.
    std::deque<std::pair<int, QImage>> images;
    double imageScale = 0;

    QPrinter *printer = nullptr; // the caller's
    std::unique_ptr<QPrinter> ownPrinter;
};

PageViewer::PageViewer(QWidget *parent) : QAbstractScrollArea(parent), d(std::make_unique<Private>())
{
    setObjectName(QStringLiteral("ppViewer1"));
    setFrameShape(QFrame::NoFrame); // no bevel
    // The user pages and scrolls from the page box; the viewer never keeps
    // the keyboard.
    setFocusPolicy(Qt::NoFocus);
    viewport()->setFocusPolicy(Qt::NoFocus);
    verticalScrollBar()->setSingleStep(kLineIncrement);
    horizontalScrollBar()->setSingleStep(kLineIncrement);
    d->device.onStatusChange = [this](const QString &text) { setStatus(text); };
    d->continuation.setSingleShot(true);
    d->continuation.setInterval(0);
    connect(&d->continuation, &QTimer::timeout, this, [this] { generateSlice(); });
}

PageViewer::~PageViewer() = default;

void PageViewer::setReport(r20::engine::Report *report)
{
    if (isBusy()) {
        qWarning("PageViewer: report not changed while a generation or print runs");
        return;
    }
    d->continuation.stop();
    d->generating = false;
    d->device.setReport(report);
    d->search.setText(d->search.text());
    d->currentMatch = -1;
    d->images.clear();
    d->current = -1;
    relayout();
    viewport()->update();
}

r20::engine::Report *PageViewer::report() const { return d->device.report(); }

bool PageViewer::generate()
{
    if (!report() || isBusy() || d->generating)
        return false;
    ++d->generations;
    bool complete = false;
    {
        d->stepping = true;
        const auto reset = qScopeGuard([this] { d->stepping = false; });
        // An error here leaves the old pages shown and reaches the caller.
        d->device.begin();
        d->generating = true;
        try {
            complete = d->device.generateMore(1);
        } catch (...) {
            d->generating = false;
            throw;
        }
    }
    showNewDocument();
    if (complete)
        endGeneration();
    else
        d->continuation.start();
    return true;
}

void PageViewer::showNewDocument()
{
    d->images.clear();
    d->current = -1;
    // A new document: its matches are found afresh.
    d->search.setText(d->search.text());
    d->currentMatch = -1;
    if (pageCount() > 0)
        showPage(0);
    else
        relayout();
    viewport()->update();
    pagesAdded();
}

void PageViewer::generateSlice()
{
    if (!d->generating || d->stepping)
        return;
    generateUntil(0);
}

bool PageViewer::waitForPages(int pages)
{
    if (!d->generating || pages <= pageCount())
        return true;
    if (d->stepping)
        return false; // asked from inside the generation: take what exists
    return generateUntil(pages);
}

bool PageViewer::generateUntil(int pages)
{
    const int before = pageCount();
    bool complete = false;
    const bool ok = r20::runGuarded(
        [&] {
            d->stepping = true;
            const auto reset = qScopeGuard([this] { d->stepping = false; });
            QElapsedTimer slice;
            slice.start();
            for (;;) {
                complete = d->device.generateMore(1);
                if (complete)
                    break;
                if (pages == 0) {
                    if (slice.elapsed() >= kSliceMs)
                        break;
                } else if (pageCount() >= pages) {
                    break;
                } else if (slice.elapsed() >= kSliceMs) {
                    // A wait for a far page: the status line shows the
                    // count growing; keys and clicks wait for the page.
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    slice.restart();
                }
            }
        },
        window());
    if (!ok) {
        // The device shows the previous generation's pages again (none on
        // a first showing); the error has been shown.
        d->continuation.stop();
        d->generating = false;
        showNewDocument();
        emit generationFailed();
        return false;
    }
    if (pageCount() != before)
        pagesAdded();
    if (complete)
        endGeneration();
    else if (d->generating)
        d->continuation.start(); // a slice that came due meanwhile found us busy
    return true;
}

void PageViewer::endGeneration()
{
    d->continuation.stop();
    d->generating = false;
    emit generated();
}

void PageViewer::pagesAdded()
{
    relayout(); // the document is longer: so is the scroll range
    viewport()->update();
    emit pageCountChanged();
    if (d->search.text().isEmpty())
        return;
    const auto doc = d->device.document();
    if (!doc)
        return;
    const bool none = d->search.matches().empty();
    if (d->search.update(*doc) == 0 && !none)
        return;
    if (d->currentMatch < 0 && !d->search.matches().empty()) {
        // The first match arrived with these pages: it is what was asked for.
        const int first = d->search.firstAtOrAfter(qMax(0, d->current));
        showMatch(first >= 0 ? first : 0);
    }
    emit findChanged();
}

bool PageViewer::completeGeneration() { return waitForPages(kAllPages); }

void PageViewer::cancelGeneration()
{
    d->device.cancel();
    // Between slices the generation ends now; inside one, at its next page.
    if (d->generating && !d->stepping)
        generateUntil(kAllPages);
}

bool PageViewer::isGenerating() const { return d->generating; }
bool PageViewer::isBusy() const { return d->stepping || d->printing; }
int PageViewer::generationCount() const { return d->generations; }

std::shared_ptr<const r20::engine::Document> PageViewer::document() const { return d->device.document(); }

int PageViewer::pageCount() const { return d->device.pageCount(); }
int PageViewer::absolutePageNo() const { return d->current + 1; }

void PageViewer::firstPage() { gotoPage(1); }
void PageViewer::priorPage() { gotoPage(absolutePageNo() - 1); }
void PageViewer::nextPage() { gotoPage(absolutePageNo() + 1); }

void PageViewer::lastPage()
{
    waitForPages(kAllPages);
    gotoPage(pageCount());
}

void PageViewer::gotoPage(int absolutePageNo)
{
    waitForPages(absolutePageNo);
    if (pageCount() == 0)
        return;
    const int index = qBound(1, absolutePageNo, pageCount()) - 1;
    if (index != d->current)
        showPage(index);
}

void PageViewer::showPage(int index)
{
    d->current = index;
    relayout();
    setScroll(pageTop(index));
    viewport()->update();
    emit pageChanged();
}

void PageViewer::setScroll(int value)
{
    d->settingScroll = true;
    verticalScrollBar()->setValue(value);
    d->settingScroll = false;
}

int PageViewer::pageStride() const
{
    return int(d->device.pageSizeMm().height() * d->scale) + DeadSpace;
}

int PageViewer::pageTop(int index) const { return qMax(0, index) * pageStride(); }

int PageViewer::pageTopPosition() const
{
    return qMin(pageTop(d->current), verticalScrollBar()->maximum());
}

int PageViewer::pageBottomPosition() const
{
    const int own = int(d->device.pageSizeMm().height() * d->scale) + 2 * DeadSpace - viewport()->height();
    return qMin(pageTop(d->current) + qMax(0, own), verticalScrollBar()->maximum());
}

// The page shown follows the scroll bar: the one taking most of the view
// (the upper one of two that take the same).
void PageViewer::followScroll()
{
    if (d->settingScroll || pageCount() == 0)
        return;
    const QRect view = viewport()->rect();
    const int stride = pageStride();
    const int first = qBound(0, (verticalScrollBar()->value() - DeadSpace) / qMax(1, stride), pageCount() - 1);
    int best = first;
    int bestArea = -1;
    for (int i = first; i < pageCount(); ++i) {
        const QRect r = pageRectOf(i + 1);
        if (r.top() > view.bottom())
            break;
        const QRect seen = r.intersected(view);
        const int area = seen.isEmpty() ? 0 : seen.height();
        if (area > bestArea) {
            best = i;
            bestArea = area;
        }
    }
    if (best != d->current) {
        d->current = best;
        emit pageChanged();
    }
}

QString PageViewer::status() const { return d->status; }

void PageViewer::setStatus(const QString &text)
{
    if (text == d->status)
        return;
    d->status = text;
    emit statusChanged();
}

PageViewer::ZoomSetting PageViewer::zoomSetting() const { return d->zoomSetting; }

void PageViewer::setZoomSetting(ZoomSetting setting)
{
    d->zoomSetting = setting;
    // The same place of the same page stays in view at the new scale.
    const int stride = pageStride();
    const double within = d->current >= 0 ? double(verticalScrollBar()->value() - pageTop(d->current)) / stride : 0;
    relayout();
    if (d->current >= 0)
        setScroll(pageTop(d->current) + int(within * pageStride()));
    viewport()->update();
}

int PageViewer::zoomPercentage() const { return d->zoomPercentage; }

void PageViewer::setZoomPercentage(int percent)
{
    d->zoomPercentage = qBound(1, percent, 1000);
    setZoomSetting(zsPercentage);
}

double PageViewer::pixelsPerMm() const { return d->scale; }

// The scale depends on the viewer's outer size only (not on which scroll
// bars happen to show), so laying out converges in one pass.
double PageViewer::scaleFor(const QSize &area) const
{
    const QSizeF mm = d->device.pageSizeMm();
    if (mm.isEmpty())
        return 1.0;
    const double actual = logicalDpiX() / 25.4;
    const double dead = 2.0 * DeadSpace;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    double s = actual;
    switch (d->zoomSetting) {
    case zsPercentage:
        s = actual * d->zoomPercentage / 100.0;
        break;
    case zsWholePage:
        s = qMin((area.width() - dead) / mm.width(), (area.height() - dead) / mm.height());
        break;
    case zsPageWidth:
        s = (area.width() - dead) / mm.width();
        if (mm.height() * s + dead > area.height()) // a vertical bar will show
            s = (area.width() - bar - dead) / mm.width();
        break;
    }
    return qMax(s, 0.01);
}

// The pages one under the other, DeadSpace around each (one blank page's
// room before anything exists).
QSize PageViewer::contentSize(double pxPerMm) const
{
    const QSizeF mm = d->device.pageSizeMm();
    const int pages = qMax(1, pageCount());
    return QSize(int(mm.width() * pxPerMm) + 2 * DeadSpace,
                 DeadSpace + pages * (int(mm.height() * pxPerMm) + DeadSpace));
}

void PageViewer::relayout()
{
    d->scale = scaleFor(size());
    if (d->scale != d->imageScale) {
        d->images.clear();
        d->imageScale = d->scale;
    }
    const QSize content = contentSize(d->scale);
    const QSize view = viewport()->size();
    QScrollBar *v = verticalScrollBar();
    QScrollBar *h = horizontalScrollBar();
    v->setRange(0, qMax(0, content.height() - view.height()));
    v->setPageStep(view.height());
    h->setRange(0, qMax(0, content.width() - view.width()));
    h->setPageStep(view.width());
}

QRect PageViewer::pageRect() const { return pageRectOf(qMax(0, d->current) + 1); }

QRect PageViewer::pageRectOf(int absolutePageNo) const
{
    const QSize content = contentSize(d->scale);
    const QSize view = viewport()->size();
    const QSizeF mm = d->device.pageSizeMm();
    // Centred when the pages are smaller than the view, scrolled otherwise.
    const int x = content.width() < view.width() ? (view.width() - content.width()) / 2
                                                 : -horizontalScrollBar()->value();
    const int y = content.height() < view.height() ? (view.height() - content.height()) / 2
                                                   : -verticalScrollBar()->value();
    return QRect(x + DeadSpace, y + DeadSpace + (absolutePageNo - 1) * pageStride(), int(mm.width() * d->scale),
                 int(mm.height() * d->scale));
}

void PageViewer::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().color(QPalette::Dark)); // button shadow
    if (d->current < 0 || pageCount() == 0)
        return;
    const QRect view = viewport()->rect();
    const int first = qBound(0, (verticalScrollBar()->value() - DeadSpace) / qMax(1, pageStride()), pageCount() - 1);
    int inView = 0;
    for (int index = first; index < pageCount(); ++index) {
        const QRect target = pageRectOf(index + 1);
        if (target.top() > view.bottom())
            break;
        if (!target.intersects(view))
            continue;
        ++inView;
        QImage image;
        for (const auto &[page, img] : d->images)
            if (page == index)
                image = img;
        if (image.isNull()) {
            // Painted now, at the zoom in effect, and kept while it lasts.
            const double dpr = devicePixelRatioF();
            image = d->device.renderPage(index, d->scale * 25.4 / kRenderDpi * dpr, kRenderDpi);
            image.setDevicePixelRatio(dpr);
            d->images.emplace_back(index, image);
        }
        p.fillRect(target, palette().color(QPalette::Base)); // page colour
        p.drawImage(target.topLeft(), image);
        p.setPen(palette().color(QPalette::Shadow));
        p.drawRect(target.adjusted(-1, -1, 0, 0));
        paintMatches(p, index, target);
    }
    // Oldest first out, but never a page in view.
    qint64 bytes = 0;
    for (const auto &kept : d->images)
        bytes += kept.second.sizeInBytes();
    while (d->images.size() > size_t(inView) && bytes > kCachedImageBytes) {
        bytes -= d->images.front().second.sizeInBytes();
        d->images.pop_front();
    }
}

void PageViewer::paintMatches(QPainter &p, int index, const QRect &target)
{
    const auto [from, to] = d->search.rangeOnPage(index);
    if (from == to)
        return;
    const auto doc = d->device.document();
    if (!doc || index >= doc->pageCount())
        return;
    const r20::engine::Page &page = doc->page(index);
    p.save();
    p.setPen(Qt::NoPen);
    for (int m = from; m < to; ++m) {
        const QRectF mm = d->search.matchBox(page, d->search.matches()[size_t(m)]);
        const QRectF px(target.left() + mm.left() * d->scale, target.top() + mm.top() * d->scale,
                        mm.width() * d->scale, mm.height() * d->scale);
        // Translucent, so the text stays readable; the current one stronger.
        p.setBrush(m == d->currentMatch ? QColor(255, 140, 0, 130) : QColor(255, 230, 0, 110));
        p.drawRect(px.adjusted(-1, -1, 1, 1));
    }
    p.restore();
}

void PageViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    setZoomSetting(d->zoomSetting); // keeps the place in view
}

void PageViewer::scrollContentsBy(int, int)
{
    viewport()->update();
    followScroll();
}

void PageViewer::setFindText(const QString &text)
{
    d->search.setText(text);
    d->currentMatch = -1;
    if (const auto doc = d->device.document(); doc && !d->search.text().isEmpty())
        d->search.update(*doc);
    if (!d->search.matches().empty()) {
        const int first = d->search.firstAtOrAfter(qMax(0, d->current));
        showMatch(first >= 0 ? first : 0);
    }
    viewport()->update();
    emit findChanged();
}

QString PageViewer::findText() const { return d->search.text(); }
int PageViewer::matchCount() const { return int(d->search.matches().size()); }
int PageViewer::currentMatch() const { return d->currentMatch; }
const PageSearch &PageViewer::search() const { return d->search; }

bool PageViewer::findNext()
{
    const int count = matchCount();
    if (count == 0)
        return false;
    showMatch(d->currentMatch < 0 ? 0 : (d->currentMatch + 1) % count);
    emit findChanged();
    return true;
}

bool PageViewer::findPrevious()
{
    const int count = matchCount();
    if (count == 0)
        return false;
    showMatch(d->currentMatch <= 0 ? count - 1 : d->currentMatch - 1);
    emit findChanged();
    return true;
}

// The match's page becomes the page shown, scrolled so the match is in the
// upper part of the view.
void PageViewer::showMatch(int match)
{
    const auto doc = d->device.document();
    if (!doc || match < 0 || match >= matchCount())
        return;
    d->currentMatch = match;
    const PageMatch &m = d->search.matches()[size_t(match)];
    if (m.page != d->current)
        showPage(m.page);
    const QRectF mm = d->search.matchBox(doc->page(m.page), m);
    const int y = pageTop(m.page) + DeadSpace + int(mm.top() * d->scale) - viewport()->height() / 3;
    setScroll(qBound(pageTopPosition(), y, qMax(pageTopPosition(), pageBottomPosition())));
    const int x = DeadSpace + int(mm.left() * d->scale);
    QScrollBar *h = horizontalScrollBar();
    if (x < h->value() || x + mm.width() * d->scale > h->value() + viewport()->width())
        h->setValue(x - viewport()->width() / 3);
    viewport()->update();
}

void PageViewer::setPrinter(QPrinter *printer) { d->printer = printer; }

QPrinter *PageViewer::printer()
{
    if (d->printer)
        return d->printer;
    if (!d->ownPrinter)
        d->ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return d->ownPrinter.get();
}

bool PageViewer::print()
{
    if (!report() || isBusy())
        return false;
    // What prints is the whole report: wait for the pages still to come.
    if (!waitForPages(kAllPages))
        return false;
    d->printing = true;
    const auto reset = qScopeGuard([this] { d->printing = false; });
    r20::engine::PrintJob job(this);
    QPrinter &target = *printer();
    const auto doc = d->device.document();
    if (doc && !doc->cancelled && doc->pageCount() > 0) {
        // What the user sees is what prints: no second run of the report.
        r20::engine::PrintJob::preparePrinter(target, *doc);
        if (!job.execPrintDialog(target, doc->pageCount()))
            return false;
        return job.send(*doc, target);
    }
    return job.print(*report(), &target);
}
