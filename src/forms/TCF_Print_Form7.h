// TCF_Print_Form7: base of every report form.
//
// Adds "&Visualiza", "&Imprime" and "&Sair" to the toolbar and a guard that
// runs one preview or print action at a time. A derived form supplies its
// actions by overriding B_VisualizaClick / B_ImprimeClick (one override may
// serve both: `sender` is the button pressed). The buttons are connected once,
// here, to the guard; a derived form never connects their clicked() itself,
// which would bypass the guard.
//
// A guarded click first takes the focus from the current control, so its
// exit handler validates it; a failure there ends the click. A click while an
// action runs is refused silently. Errors of the action are shown by the UI
// error boundary, and the guard is reset first, so the next click works.
#pragma once

#include "TCF_Global_Form7.h"

namespace r20::engine {
class Report;
}

class QAction;
class QMenu;
class TCF_Preview7;
class QPrintDialog;
class QPrinter;

class TCF_Print_Form7 : public TCF_Global_Form7
{
    Q_OBJECT

public:
    explicit TCF_Print_Form7(QWidget *parent = nullptr);
    ~TCF_Print_Form7() override;

    QToolButton *B_Visualiza = nullptr;
    QToolButton *B_Imprime = nullptr;
    QToolButton *Template_Separator2 = nullptr;
    QToolButton *B_Sair = nullptr;
    // Not attached to the form or to any control: neither its items nor their
    // shortcuts are offered to the user.
    QMenu *Print_PopupMenu = nullptr;
    QAction *Visualiza1 = nullptr;
    QAction *Imprime1 = nullptr;
    QAction *N2 = nullptr;
    QAction *Sair1 = nullptr;

    // The printer dialog (page range on), created on first use.
    QPrintDialog *PrintDialog1();
    QPrinter *printer();

    // True while a preview or print action runs.
    bool BotaoClicado() const { return m_botaoClicado; }

    // Shows `Report` in a new preview window (kept in CF_Preview7 while it
    // is open), modally; the window is released when it closes. Throws on a
    // null report.
    void Preview(QObject *Sender, r20::engine::Report *Report);

public slots:
    void B_SairClick(QObject *Sender);
    void Visualiza1Click(QObject *Sender);
    void Imprime1Click(QObject *Sender);
    void Sair1Click(QObject *Sender);
    // Opens the printer dialog (no control of this form calls it).
    void B_ConfiguraClick(QObject *Sender);
    // Closes the form (no control of this form calls it).
    void ToolButton6Click(QObject *Sender);

protected:
    // Called by Preview with the new window before it shows: a derived form
    // gives it its exports and its period. The base gives nothing.
    virtual void PreparaVisualizacao(TCF_Preview7 &Preview);
    // The derived form's preview and print actions; the base does nothing.
    virtual void B_VisualizaClick(QObject *Sender);
    virtual void B_ImprimeClick(QObject *Sender);

private:
    void FormCreate();
    void ExecutaVisualizaFilho(QObject *Sender);
    void ExecutaImprimeFilho(QObject *Sender);
    void executaFilho(QObject *Sender, void (TCF_Print_Form7::*handler)(QObject *));

    bool m_botaoClicado = false;
    QPrinter *m_printer = nullptr;
    QPrintDialog *m_printDialog = nullptr;
};
