// TCF_Preview7: the module's print-preview window.
//
// A maximised modal window around the page viewer ppViewer1: a toolbar with
// "&Sair", "&Imprime", the paging group (first/previous/next/last and the
// page box NumEdit1), the zoom list and the thumbnails toggle; the status
// line L_Status with the page count L_Paginas; the window's pop-up menu
// PopupMenu1 whose shortcuts (Ctrl+P, Ctrl+G, Ctrl+Z, Esc) act anywhere in the
// window, except that Esc in the find bar closes the bar only.
//
// Use:  TCF_Preview7 w;  w.Execute(&report);   // modal; returns on close
// The report is generated once per showing, the first time the page box
// gets the focus (which it does when the window shows): page 1 shows as soon
// as it is laid out and the rest follow between events, the status line
// counting them; paging to a page still to come and printing wait for it. A
// report whose filters matched no record says so in the status line. A
// failed generation is shown in a message box and the next focus of the page
// box tries again. Closing the window ends the generation; "Cancelar" in the
// status line ends it too and keeps the pages made so far (Esc stays the
// window's close key).
//
// Ctrl+F opens the find bar: the matches in the pages' texts are highlighted
// on the page and in the thumbnails, Enter/F3 go to the next, Shift+Enter/
// Shift+F3 to the previous, the status line counts them.
//
// "&PDF" saves the shown document and "&XLSX" (and the button of any other
// output of the report's rows, ReportOutput.h) exports the report's rows
// (PreviewExporter; hidden without the caller's writer); "&Assinar" signs
// the PDF last saved (PreviewSigning). The toolbar (PreviewToolBar) and the
// find bar (PreviewFindBar) lay their controls out; this window wires them.
#pragma once

#include "PreviewExporter.h"
#include "PreviewFindBar.h"
#include "PreviewToolBar.h"

#include <QDialog>

#include <memory>

namespace r20::engine {
class Report;
} // namespace r20::engine

class PageThumbnails;
class PageViewer;
class PreviewFindBar;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

class TCF_Preview7 : public QDialog, public PreviewToolBarControls, public PreviewFindBarControls
{
    Q_OBJECT

public:
    explicit TCF_Preview7(QWidget *parent = nullptr);
    ~TCF_Preview7() override;

    // Attaches `Report` (not owned; it must outlive the window's use) and
    // shows the window modally; returns when it is closed. Throws on a null
    // report or when the window is already showing.
    void Execute(r20::engine::Report *Report);

    // Makes the next showing maximised on the window's screen (Execute
    // does it before its modal loop).
    void placeMaximized();

    // Every way of closing ends here: refused while printing; while
    // generating, the generation is cancelled and the window closes after it.
    void done(int result) override;

    // True once the report has been generated during the current showing.
    bool Executed() const { return m_executed; }

    void setExports(const PreviewExports &exports);
    const PreviewExports &exports() const { return m_exporter->exports(); }
    // What the button and menu item of an output of route Rows do: the
    // rows' file asked for and written by the caller's writer (none: nothing
    // happens); a beep while the report is busy.
    void exportRows(r20::ReportOutputKind kind);
    // See PreviewExporter::defaultFileName.
    QString defaultFileName(const QString &suffix) const { return m_exporter->defaultFileName(suffix); }

    // The toolbar's controls and the find bar's are members too, by their
    // names (PreviewToolBarControls, PreviewFindBarControls).
    PageViewer *ppViewer1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *L_Status = nullptr;
    // "Página X de N" at the status line's right; "N…" while pages are made.
    QLabel *L_Paginas = nullptr;
    QFrame *ToolBar1 = nullptr; // a PreviewToolBar
    QMenu *PopupMenu1 = nullptr;
    QAction *Imprime1 = nullptr;
    QAction *N1 = nullptr;
    QAction *Irparapgina1 = nullptr;
    QAction *Zoom1 = nullptr;
    QAction *Miniaturas1 = nullptr;
    QAction *N3 = nullptr;
    QAction *Sair1 = nullptr;
    // Side panel of page thumbnails, shown by default (toggled by B_Miniaturas).
    PageThumbnails *Thumbnails = nullptr;
    // Ends a generation that runs; shown in the status line meanwhile.
    QToolButton *B_Cancelar = nullptr;
    QAction *SalvaPdf1 = nullptr;
    QAction *ExportaXlsx1 = nullptr;
    // The menu item of each output of route Rows by kind: ExportaXlsx1, and
    // any other right after it in the table's order.
    QMap<r20::ReportOutputKind, QAction *> rowsItems;
    QAction *Assina1 = nullptr;
    // Find: the bar under the toolbar.
    QFrame *FindBar = nullptr; // a PreviewFindBar
    QAction *Localizar1 = nullptr;
    QAction *LocalizarProxima1 = nullptr;
    QAction *LocalizarAnterior1 = nullptr;

public slots:
    void FormShow(QObject *Sender);
    void NumEdit1Enter(QObject *Sender);
    void NumEdit1Exit(QObject *Sender);
    // `Key` is a Qt::Key; it is left as it is (the box gets the key too).
    void NumEdit1KeyDown(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift);
    void ppViewer1PageChange(QObject *Sender);
    void ppViewer1StatusChange(QObject *Sender);
    void SpeedButton3Click(QObject *Sender);
    void SpeedButton4Click(QObject *Sender);
    void SpeedButton5Click(QObject *Sender);
    void SpeedButton6Click(QObject *Sender);
    void B_ImprimeClick(QObject *Sender);
    void B_SairClick(QObject *Sender);
    void ZoomComboBoxChange(QObject *Sender);
    void Imprime1Click(QObject *Sender);
    void Irparapgina1Click(QObject *Sender);
    void Zoom1Click(QObject *Sender);
    void Sair1Click(QObject *Sender);
    // Print and close, bound to no control.
    void SpeedButton1Click(QObject *Sender);
    void SpeedButton2Click(QObject *Sender);
    void setThumbnailsVisible(bool visible);
    void B_CancelarClick(QObject *Sender);
    void B_SalvaPdfClick(QObject *Sender);
    void B_ExportaXlsxClick(QObject *Sender);
    void B_AssinaClick(QObject *Sender);
    void Localizar1Click(QObject *Sender);
    void LocalizarProxima1Click(QObject *Sender);
    void LocalizarAnterior1Click(QObject *Sender);
    void FechaLocalizar(QObject *Sender);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildStatusLine();
    void connectToolBar();
    void buildMenu();
    void connectFindBar(PreviewFindBar *findBar);
    void connectViewer();
    void closeIfPending();
    void updateStatusLine();
    void updatePageCount();
    void stepFind(bool forward);

    std::unique_ptr<PreviewExporter> m_exporter;
    QString m_note;     // last word of a cancel or a save, until the next status
    QString m_savedPdf; // the PDF last saved from this window, to sign

    bool m_executed = false;
    bool m_closePending = false;
};

// The preview window that TCF_Print_Form7::Preview has open; null otherwise.
extern TCF_Preview7 *CF_Preview7;
