/*
 * Shows a document's pages as a column of small images, kept in step with a page viewer. Signals
 * from the viewer reach the list model, which either resets for another document or appends rows
 * to the one it holds. An image is rendered when the view asks for a row's decoration, kept by row
 * number, and handed out as a copy on which the find's matches are drawn. Clicks go to the viewer,
 * whose page change comes back to move the highlight.
 */
#include "PageThumbnails.h"

#include "PageSearch.h"
#include "PageViewer.h"

#include "engine/DisplayList.h"
#include "engine/PagePainter.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QPainter>

#include <memory>

namespace {
constexpr int kKeptThumbnails = 200;
}

// One row per page of the viewer's document; the image of a row is made the
// first time the view asks for it.
class PageThumbnails::Model : public QAbstractListModel
{
public:
    Model(const PageViewer *viewer, QObject *parent) : QAbstractListModel(parent), m_viewer(viewer) {}

    // The find's matches are drawn over the images: every row may change.
    void matchesChanged()
    {
        if (m_rows > 0)
            emit dataChanged(index(0), index(m_rows - 1), {Qt::DecorationRole});
    }

    void setDocument(std::shared_ptr<const r20::engine::Document> document)
    {
        // Images are keyed by row alone, so they must be dropped together with the document, or
        // the new one would show the old pages.
        beginResetModel();
        m_document = std::move(document);
        m_rows = m_document ? m_document->pageCount() : 0;
        m_images.clear();
        m_painted = 0;
        m_cache = std::make_unique<r20::engine::PaintCache>();
        endResetModel();
    }

    // The document grows while it is generated: rows follow its pages.
    void follow(std::shared_ptr<const r20::engine::Document> document)
    {
        // Compares identity, not content: a document that has merely grown is the same object and
        // keeps its images.
        if (document != m_document) {
            setDocument(std::move(document));
            m_rows = m_document ? m_document->pageCount() : 0;
            return;
        }
        const int count = m_document ? m_document->pageCount() : 0;
        if (count > m_rows) {
            // The last row is inclusive: growing from 3 to 5 pages inserts rows 3 to 4.
            beginInsertRows(QModelIndex(), m_rows, count - 1);
            m_rows = count;
            endInsertRows();
        }
    }

    const r20::engine::Document *document() const { return m_document.get(); }

    int painted() const { return m_painted; }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : m_rows;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // This check lets withMatches() and image() use m_document without testing it.
        if (!index.isValid() || !m_document || index.row() >= m_rows)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return QString::number(index.row() + 1);
        case Qt::ToolTipRole:
            return QStringLiteral("Página %1").arg(index.row() + 1);
        case Qt::DecorationRole:
            return withMatches(index.row(), image(index.row()));
        case Qt::SizeHintRole:
            return QSize(ThumbnailWidth + 16, thumbnailHeight() + 24);
        default:
            return {};
        }
    }

    int thumbnailHeight() const
    {
        // Without a document the shape is 210 x 297 mm, giving int(100 * 297 / 210) = 141 pixels.
        const QSizeF mm = m_document ? m_document->pageSizeMm : QSizeF(210, 297);
        return mm.width() > 0 ? int(ThumbnailWidth * mm.height() / mm.width()) : ThumbnailWidth;
    }

private:
    // The image comes by value: painting on it detaches it from the cached one, which stays
    // unmarked, so a changed find needs no new rendering.
    QImage withMatches(int row, QImage img) const
    {
        const PageSearch &search = m_viewer->search();
        const auto [from, to] = search.rangeOnPage(row);
        if (from == to)
            return img;
        // Logical pixels per millimetre: 100 pixels for 210 mm is about 0.48, so a match 3 mm high
        // would be 1.4 pixels and is raised to 3.
        const double scale = img.width() / img.devicePixelRatio() / m_document->pageSizeMm.width();
        QPainter p(&img);
        p.setPen(Qt::NoPen);
        for (int m = from; m < to; ++m) {
            const QRectF mm = search.matchBox(m_document->page(row), search.matches()[size_t(m)]);
            // A few pixels at least, or a match would not show at this size.
            QRectF px(mm.left() * scale, mm.top() * scale, qMax(4.0, mm.width() * scale), qMax(3.0, mm.height() * scale));
            p.setBrush(m == m_viewer->currentMatch() ? QColor(255, 120, 0, 200) : QColor(255, 210, 0, 180));
            p.drawRect(px);
        }
        return img;
    }

    QImage image(int row) const
    {
        if (const QImage *kept = m_images.object(row))
            return *kept;
        const QSizeF mm = m_document->pageSizeMm;
        // The zoom that makes the page ThumbnailWidth wide at 96 dpi: 210 mm is about 794 pixels,
        // so about 0.126.
        const double zoom = ThumbnailWidth / (mm.width() / 25.4 * 96.0);
        // Its own text-layout cache: the viewer's is kept for its own zoom.
        QImage img = r20::engine::renderPageImage(m_document->page(row), mm, zoom, 96.0, m_cache.get());
        // The cache owns this copy and may drop it at a later insertion; callers get their own.
        m_images.insert(row, new QImage(img));
        ++m_painted;
        return img;
    }

    const PageViewer *m_viewer;
    std::shared_ptr<const r20::engine::Document> m_document;
    // Rows announced to the view; the document may already have more pages until follow() runs.
    int m_rows = 0;
    // A long report scrolled end to end keeps only the latest thumbnails
    // (about 56 kB each).
    mutable QCache<int, QImage> m_images{kKeptThumbnails};
    mutable int m_painted = 0;
    mutable std::unique_ptr<r20::engine::PaintCache> m_cache = std::make_unique<r20::engine::PaintCache>();
};

PageThumbnails::PageThumbnails(PageViewer *viewer, QWidget *parent)
    : QListView(parent), m_model(new Model(viewer, this)), m_viewer(viewer)
{
    setObjectName(QStringLiteral("Thumbnails"));
    setFocusPolicy(Qt::NoFocus);
    setViewMode(QListView::IconMode);
    setFlow(QListView::TopToBottom);
    setWrapping(false);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true); // only the first item is measured: no page painted to size them
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setIconSize(QSize(ThumbnailWidth, m_model->thumbnailHeight()));
    setSpacing(4);
    setFixedWidth(ThumbnailWidth + 48);
    setModel(m_model);

    auto refill = [this] {
        // Must be read before follow(), which makes both documents the same.
        const bool fresh = m_viewer->document().get() != m_model->document();
        m_model->follow(m_viewer->document());
        if (fresh) {
            setIconSize(QSize(ThumbnailWidth, m_model->thumbnailHeight()));
            // The viewer emits pageChanged before pageCountChanged for a new document, and the
            // model reset clears the selection, so the page is highlighted again here.
            followPage();
        }
    };
    connect(viewer, &PageViewer::generated, this, refill);
    connect(viewer, &PageViewer::pageCountChanged, this, refill);
    connect(viewer, &PageViewer::pageChanged, this, &PageThumbnails::followPage);
    connect(viewer, &PageViewer::findChanged, this, [this] { m_model->matchesChanged(); });
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        m_viewer->gotoPage(index.row() + 1);
    });
}

PageThumbnails::~PageThumbnails() = default;

int PageThumbnails::paintedCount() const { return m_model->painted(); }

QRect PageThumbnails::thumbnailRect(int absolutePageNo) const
{
    return visualRect(m_model->index(absolutePageNo - 1, 0));
}

void PageThumbnails::followPage()
{
    // With no page shown the number is 0, so row -1 gives an invalid index and nothing stays
    // selected.
    const QModelIndex index = m_model->index(m_viewer->absolutePageNo() - 1, 0);
    if (!index.isValid()) {
        clearSelection();
        return;
    }
    setCurrentIndex(index);
    scrollTo(index);
}
