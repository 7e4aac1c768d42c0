#include "PageThumbnails.h"

#include "PageViewer.h"

#include "engine/DisplayList.h"
#include "engine/PagePainter.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>

#include <memory>

namespace {
constexpr int kKeptThumbnails = 200;
}

// One row per page of the viewer's document; the image of a row is made the
// first time the view asks for it.
class PageThumbnails::Model : public QAbstractListModel
{
public:
    explicit Model(QObject *parent) : QAbstractListModel(parent) {}

    void setDocument(std::shared_ptr<const r20::engine::Document> document)
    {
        beginResetModel();
        m_document = std::move(document);
        m_images.clear();
        m_painted = 0;
        m_cache = std::make_unique<r20::engine::PaintCache>();
        endResetModel();
    }

    int painted() const { return m_painted; }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() || !m_document ? 0 : m_document->pageCount();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || !m_document || index.row() >= m_document->pageCount())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return QString::number(index.row() + 1);
        case Qt::ToolTipRole:
            return QStringLiteral("Página %1").arg(index.row() + 1);
        case Qt::DecorationRole:
            return image(index.row());
        case Qt::SizeHintRole:
            return QSize(ThumbnailWidth + 16, thumbnailHeight() + 24);
        default:
            return {};
        }
    }

    int thumbnailHeight() const
    {
        const QSizeF mm = m_document ? m_document->pageSizeMm : QSizeF(210, 297);
        return mm.width() > 0 ? int(ThumbnailWidth * mm.height() / mm.width()) : ThumbnailWidth;
    }

private:
    QImage image(int row) const
    {
        if (const QImage *kept = m_images.object(row))
            return *kept;
        const QSizeF mm = m_document->pageSizeMm;
        const double zoom = ThumbnailWidth / (mm.width() / 25.4 * 96.0);
        // Its own text-layout cache: the viewer's is kept for its own zoom.
        QImage img = r20::engine::renderPageImage(m_document->page(row), mm, zoom, 96.0, m_cache.get());
        m_images.insert(row, new QImage(img));
        ++m_painted;
        return img;
    }

    std::shared_ptr<const r20::engine::Document> m_document;
    // A long report scrolled end to end keeps only the latest thumbnails
    // (about 56 kB each).
    mutable QCache<int, QImage> m_images{kKeptThumbnails};
    mutable int m_painted = 0;
    mutable std::unique_ptr<r20::engine::PaintCache> m_cache = std::make_unique<r20::engine::PaintCache>();
};

PageThumbnails::PageThumbnails(PageViewer *viewer, QWidget *parent)
    : QListView(parent), m_model(new Model(this)), m_viewer(viewer)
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

    connect(viewer, &PageViewer::generated, this, [this] {
        m_model->setDocument(m_viewer->document());
        setIconSize(QSize(ThumbnailWidth, m_model->thumbnailHeight()));
        followPage();
    });
    connect(viewer, &PageViewer::pageChanged, this, &PageThumbnails::followPage);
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
    const QModelIndex index = m_model->index(m_viewer->absolutePageNo() - 1, 0);
    if (!index.isValid()) {
        clearSelection();
        return;
    }
    setCurrentIndex(index);
    scrollTo(index);
}
