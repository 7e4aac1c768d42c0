// PageThumbnails: a column of small page images beside the preview's viewer.
//
// Follows a PageViewer: refilled when a generation shows its first page and
// grown as the pages follow, the viewer's page
// highlighted (and the find's matches on each thumbnail), a click shows
// that page. Thumbnails are painted only when
// they come into view and then kept. The panel never takes the keyboard
// focus (the preview's page box keeps it).
#pragma once

#include <QListView>

class PageViewer;

class PageThumbnails : public QListView
{
    Q_OBJECT

public:
    // Width of a thumbnail in pixels.
    static constexpr int ThumbnailWidth = 100;

    explicit PageThumbnails(PageViewer *viewer, QWidget *parent = nullptr);
    ~PageThumbnails() override;

    // How many thumbnails have been painted since the last generation
    // (a thumbnail dropped from the bounded cache and shown again counts again).
    int paintedCount() const;
    // Viewport rectangle of page `absolutePageNo`'s item (for a click).
    QRect thumbnailRect(int absolutePageNo) const;

private:
    void followPage();

    class Model;
    Model *m_model = nullptr;
    PageViewer *m_viewer = nullptr;
};
