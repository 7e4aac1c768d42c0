// TCF_Preview7: the module's print-preview window.
//
// A maximised modal window around the page viewer ppViewer1: a toolbar with
// "&Sair", "&Imprime", the paging group (first/previous/next/last and the
// page box NumEdit1), the zoom list and the thumbnails toggle; the status
// line L_Status; the window's pop-up menu PopupMenu1 whose shortcuts (Ctrl+P,
// Ctrl+G, Ctrl+Z, Esc) act anywhere in the window.
//
// Use:  TCF_Preview7 w;  w.Execute(&report);   // modal; returns on close
// The report is generated once per showing, the first time the page box
// gets the focus (which it does when the window shows): page 1 shows as soon
// as it is laid out and the rest follow between events, the status line
// counting them; paging to a page still to come and printing wait for it. A
// failed generation is shown in a message box and the next focus of the page
// box tries again. Closing the window ends the generation.
#pragma once

#include <QDialog>

namespace r20::engine {
class Report;
}

class PageThumbnails;
class PageViewer;
class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;
class TNumEdit;

class TCF_Preview7 : public QDialog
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

    PageViewer *ppViewer1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *L_Status = nullptr;
    QFrame *ToolBar1 = nullptr;
    QToolButton *B_Imprime = nullptr;
    QToolButton *ToolButton7 = nullptr;
    QToolButton *B_Sair = nullptr;
    QFrame *Panel4 = nullptr;
    QFrame *Panel2 = nullptr;
    QToolButton *SpeedButton3 = nullptr;
    QToolButton *SpeedButton4 = nullptr;
    QToolButton *SpeedButton5 = nullptr;
    QToolButton *SpeedButton6 = nullptr;
    TNumEdit *NumEdit1 = nullptr;
    QLabel *Label2 = nullptr;
    QFrame *Panel3 = nullptr;
    QLabel *Label3 = nullptr;
    QComboBox *ZoomComboBox = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *Imprime1 = nullptr;
    QAction *N1 = nullptr;
    QAction *Irparapgina1 = nullptr;
    QAction *Zoom1 = nullptr;
    QAction *Miniaturas1 = nullptr;
    QAction *N3 = nullptr;
    QAction *Sair1 = nullptr;
    // Side panel of page thumbnails, shown by default, and its toggle.
    PageThumbnails *Thumbnails = nullptr;
    QToolButton *B_Miniaturas = nullptr;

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

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolBar();
    void buildMenu();
    void closeIfPending();

    bool m_executed = false;
    bool m_closePending = false;
};

// The preview window that TCF_Print_Form7::Preview has open; null otherwise.
extern TCF_Preview7 *CF_Preview7;
