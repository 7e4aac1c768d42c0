// PageViewer: the preview window's page viewer (object name "ppViewer1").
//
// Shows one generated page at a time inside a scroll area: the page image at
// the current zoom, surrounded by DeadSpace pixels of the button-shadow
// colour. The viewer generates the attached report once into the engine's
// page cache (ScreenDevice) and paints the shown page lazily, as a raster
// image kept per zoom.
//
// Paging requests outside the generated pages go to the nearest page that
// exists. Generation runs on the GUI thread and turns the event loop between
// pages with user input held back (keys and clicks wait until it ends); a
// second generate() or print() asked for meanwhile is refused.
#pragma once

#include <QAbstractScrollArea>

#include <memory>

class QPrinter;

namespace r20::engine {
class Document;
class Report;
} // namespace r20::engine

class PageViewer : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum ZoomSetting { zsPageWidth, zsWholePage, zsPercentage };
    Q_ENUM(ZoomSetting)

    // Pixels of background around the page.
    static constexpr int DeadSpace = 30;

    explicit PageViewer(QWidget *parent = nullptr);
    ~PageViewer() override;

    // Drops the pages of a previous report; not owned.
    void setReport(r20::engine::Report *report);
    r20::engine::Report *report() const;

    // Generates the attached report into the page cache and shows page 1.
    // Returns false when refused (no report, or a generation or print is
    // already running) or when cancelled (the pages made so far stay
    // viewable). An error of the report propagates; the pages of the
    // previous generation, if any, stay shown.
    bool generate();
    void cancelGeneration();
    bool isGenerating() const;
    // Generating or printing: another action must wait.
    bool isBusy() const;
    // Number of generations started (refused requests do not count).
    int generationCount() const;
    std::shared_ptr<const r20::engine::Document> document() const;

    int pageCount() const;
    // The page shown, 1-based; 0 before anything was generated.
    int absolutePageNo() const;
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    // Clamped to 1..pageCount(); nothing happens while no page exists.
    void gotoPage(int absolutePageNo);

    // "Gerando página N..." while generating, empty otherwise.
    QString status() const;

    ZoomSetting zoomSetting() const;
    void setZoomSetting(ZoomSetting setting);
    // Percent of actual size; setting it switches to zsPercentage. Kept
    // within 1..1000.
    int zoomPercentage() const;
    void setZoomPercentage(int percent);
    // The scale in effect for the shown page: device-independent pixels
    // per millimetre (whole-page and page-width depend on the viewer's size).
    double pixelsPerMm() const;
    // Where the page is painted, in viewport coordinates.
    QRect pageRect() const;
    // Client height of the scroll area (what one screen shows).
    int visibleHeight() const;

    // Prints the attached report: the print dialog, then the pages, with a
    // cancel dialog while they are sent. A complete page cache is printed as
    // shown; otherwise the report is generated for the printer. Returns false
    // when refused or cancelled; printer errors propagate.
    bool print();
    // Printer used by print(); null means one owned by the viewer, kept
    // between jobs. Not owned.
    void setPrinter(QPrinter *printer);
    QPrinter *printer();

signals:
    void pageChanged();
    void statusChanged();
    // Emitted after a generation that produced pages (complete or cancelled).
    void generated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void setStatus(const QString &text);
    void showPage(int index); // at its top
    void relayout();
    double scaleFor(const QSize &viewport) const;
    QSize contentSize(double pxPerMm) const;

    struct Private;
    std::unique_ptr<Private> d;
};
