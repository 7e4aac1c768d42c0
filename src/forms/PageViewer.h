// PageViewer: the preview window's page viewer (object name "ppViewer1").
//
// Shows the generated pages one under the other inside a scroll area, each
// page image at the current zoom with DeadSpace pixels of the button-shadow
// colour around it: the wheel and the scroll bar run through the whole
// document. The page shown (absolutePageNo) is the one taking most of the
// view, or the one paging went to. The viewer generates the attached report
// once into the engine's page cache (ScreenDevice) and paints the pages in
// view lazily, as raster images kept per zoom.
//
// Find: setFindText() searches the pages' text runs (PageSearch), pages
// still to come included as they arrive; the matches are highlighted and
// findNext()/findPrevious() bring one into view.
//
// Generation runs on the GUI thread a slice at a time: generate() makes the
// first page and shows it, the rest are made between events while the user
// reads, pages and zooms (the status line counts them). Paging to a page not
// made yet, the last page and print() wait for what they need (keys and
// clicks wait meanwhile). An error of a later slice is shown in a message
// box, ends the generation (generationFailed) and brings back the pages
// shown before it. Paging requests outside the report's pages go to the
// nearest page that exists.
#pragma once

#include <QAbstractScrollArea>

#include <memory>

class PageSearch;
class QPainter;
class QPrinter;

namespace r20::engine {
class Document;
class Report;
} // namespace r20::engine

class PageViewer : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum ZoomSetting {
        zsPageWidth,
        zsWholePage,
        zsPercentage
    };
    Q_ENUM(ZoomSetting)

    // Pixels of background around the page.
    static constexpr int DeadSpace = 30;

    explicit PageViewer(QWidget *parent = nullptr);
    ~PageViewer() override;

    // Drops the pages of a previous report; not owned.
    void setReport(r20::engine::Report *report);
    r20::engine::Report *report() const;

    // Starts generating the attached report and shows page 1 as soon as it
    // exists; the other pages follow between events. Returns false when
    // refused (no report, or a generation or print is already running). An
    // error before the first page propagates; the pages of the previous
    // generation, if any, stay shown.
    bool generate();
    // Ends the generation keeping the pages made so far.
    void cancelGeneration();
    // Waits for the pages still to come; false when the generation failed
    // (shown) or cannot go on from here.
    bool completeGeneration();
    // From generate() until the last page exists (or the end on cancel or error).
    bool isGenerating() const;
    // Inside a generation slice or printing: another action must wait.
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
    // Where the page shown is painted, in viewport coordinates.
    QRect pageRect() const;
    // Where page `absolutePageNo` is painted (it may lie outside the view).
    QRect pageRectOf(int absolutePageNo) const;
    // Vertical scroll positions that show the shown page from its top and
    // down to its bottom (the page's own range, as if it were alone).
    int pageTopPosition() const;
    int pageBottomPosition() const;

    // Find. An empty text ends the search. The matches are counted over the
    // pages made so far and grow with them; setting a text brings the first
    // match at or after the shown page into view.
    void setFindText(const QString &text);
    QString findText() const;
    int matchCount() const;
    // 0-based index of the match in view; -1 when none.
    int currentMatch() const;
    // Next or previous match, wrapping around; false when there is none.
    bool findNext();
    bool findPrevious();
    const PageSearch &search() const;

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
    // Pages were added while generating, or the document was replaced.
    void pageCountChanged();
    // A slice of the generation failed after the first page (the error has
    // been shown); the previous pages are back.
    void generationFailed();
    // The find text, its matches or the current match changed.
    void findChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void setStatus(const QString &text);
    void generateSlice();
    // Generates until `pages` exist (0: for one slice of time); false when
    // the generation failed (shown) or could not go on from here.
    bool generateUntil(int pages);
    bool waitForPages(int pages);
    void endGeneration();
    // The device's pages replaced what was shown: the first page, matches
    // found afresh.
    void showNewDocument();
    void showPage(int index); // at its top
    void showMatch(int match);
    void paintMatches(QPainter &painter, int index, const QRect &target);
    void pagesAdded();
    void followScroll();
    void setScroll(int value);
    int pageTop(int index) const;
    int pageStride() const;
    void relayout();
    double scaleFor(const QSize &viewport) const;
    QSize contentSize(double pxPerMm) const;

    struct Private;
    std::unique_ptr<Private> d;
};
