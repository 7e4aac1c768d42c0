/*
 * Builds the toolbar and popup menu of a report form and funnels its preview and print clicks
 * through one guard. A click goes from the button to executaFilho, which validates the focused
 * field, raises m_botaoClicado and calls the virtual handler; popup items only click the matching
 * button, so they take the same path. Derived handlers can call Preview, which keeps the modal
 * window in the global CF_Preview7 while it is open. The printer and its dialog are created on
 * demand and shared by later calls.
 */
#include "TCF_Print_Form7.h"

#include "ExitHandler.h"
#include "FormLook.h"
#include "SilentAbort.h"
#include "TCF_Preview7.h"
#include "UiServices.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QToolButton>

#include <stdexcept>

TCF_Print_Form7::TCF_Print_Form7(QWidget *parent) : TCF_Global_Form7(parent)
{
    setObjectName(QStringLiteral("CF_Print_Form7"));
    // These flags replace the default set, so there is no minimise or maximise button, in keeping
    // with the fixed size.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Relatorio"));
    setFixedSize(481, 199);

    const QSize buttonSize(65, 26);
    B_Visualiza = r20::actionButton(ToolBar1, "B_Visualiza", QStringLiteral("&Visualiza"), QIcon(), buttonSize,
                                    QStringLiteral("Exibir o relatório em vídeo"));
    B_Imprime = r20::actionButton(ToolBar1, "B_Imprime", QStringLiteral("&Imprime"), QIcon(), buttonSize,
                                  QStringLiteral("Imprimir o relatório"));
    Template_Separator2 = r20::separatorButton(ToolBar1, "Template_Separator2", QSize(8, 26));
    B_Sair = r20::actionButton(ToolBar1, "B_Sair", QStringLiteral("&Sair"), QIcon(), buttonSize,
                               QStringLiteral("Fechar a janela"));
    addToolBarItem(B_Visualiza);
    addToolBarItem(B_Imprime);
    addToolBarItem(Template_Separator2);
    addToolBarItem(B_Sair);

    Print_PopupMenu = new QMenu(this);
    Print_PopupMenu->setObjectName(QStringLiteral("Print_PopupMenu"));
    auto item = [this](const char *name, const QString &caption, const QKeySequence &shortcut) {
        QAction *a = Print_PopupMenu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(shortcut);
        // Only while the menu itself is open: it is attached to nothing, so
        // its shortcuts must not act on the form.
        a->setShortcutContext(Qt::WidgetShortcut);
        return a;
    };
    Visualiza1 = item("Visualiza1", QStringLiteral("&Visualiza"), QKeySequence(Qt::CTRL | Qt::Key_I));
    Imprime1 = item("Imprime1", QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    N2 = Print_PopupMenu->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Sair1 = item("Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(Visualiza1, &QAction::triggered, this, [this] { Visualiza1Click(Visualiza1); });
    connect(Imprime1, &QAction::triggered, this, [this] { Imprime1Click(Imprime1); });
    connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(Sair1); });
    // Connected straight to the close handler: leaving does not go through executaFilho, so
    // m_botaoClicado never refuses it.
    connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(B_Sair); });

    // Must come after the buttons exist, since it connects their signals.
    FormCreate();
}

TCF_Print_Form7::~TCF_Print_Form7()
{
    // The dialog works on the printer, so it goes first. It is also a child of this form; deleting
    // it here detaches it, so QWidget's destructor does not delete it again. Either pointer may
    // still be null.
    delete m_printDialog;
    delete m_printer;
}

void TCF_Print_Form7::FormCreate()
{
    // The guard sits between the buttons and the derived form's actions.
    connect(B_Visualiza, &QToolButton::clicked, this, [this] { ExecutaVisualizaFilho(B_Visualiza); });
    connect(B_Imprime, &QToolButton::clicked, this, [this] { ExecutaImprimeFilho(B_Imprime); });
    m_botaoClicado = false;
}

void TCF_Print_Form7::ExecutaVisualizaFilho(QObject *Sender)
{
    // Calling through a pointer to a virtual member still dispatches dynamically, so the derived
    // form's override runs.
    executaFilho(Sender, &TCF_Print_Form7::B_VisualizaClick);
}

void TCF_Print_Form7::ExecutaImprimeFilho(QObject *Sender)
{
    executaFilho(Sender, &TCF_Print_Form7::B_ImprimeClick);
}

void TCF_Print_Form7::executaFilho(QObject *Sender, void (TCF_Print_Form7::*handler)(QObject *))
{
    r20::runGuarded(
        [&] {
            // The field being edited is validated before anything starts; its
            // exit handler already reported a failure.
            if (!r20::clearFocusAndValidate(this))
                throw r20::SilentAbort();
            // This throw comes before the scope guard exists, so a refused second click leaves the
            // flag set for the action still running.
            if (m_botaoClicado)
                throw r20::SilentAbort();
            m_botaoClicado = true;
            // Destroyed when the lambda unwinds, so the flag is already false by the time
            // runGuarded handles an exception from the handler.
            const auto reset = qScopeGuard([this] { m_botaoClicado = false; });
            (this->*handler)(Sender);
        },
        this);
}

void TCF_Print_Form7::B_VisualizaClick(QObject *) {}

void TCF_Print_Form7::B_ImprimeClick(QObject *) {}

void TCF_Print_Form7::B_SairClick(QObject *)
{
    close();
}

void TCF_Print_Form7::Visualiza1Click(QObject *)
{
    // Going through click() keeps the guard in play, and a disabled button ignores it.
    B_Visualiza->click();
}

void TCF_Print_Form7::Imprime1Click(QObject *)
{
    B_Imprime->click();
}

void TCF_Print_Form7::Sair1Click(QObject *)
{
    B_Sair->click();
}

void TCF_Print_Form7::ToolButton6Click(QObject *)
{
    close();
}

QPrinter *TCF_Print_Form7::printer()
{
    if (!m_printer)
        m_printer = new QPrinter(QPrinter::HighResolution);
    return m_printer;
}

QPrintDialog *TCF_Print_Form7::PrintDialog1()
{
    if (!m_printDialog) {
        // Calling printer() creates the printer if needed, so choices made in the dialog land on
        // the same object that printer() returns.
        m_printDialog = new QPrintDialog(printer(), this);
        m_printDialog->setObjectName(QStringLiteral("PrintDialog1"));
        m_printDialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return m_printDialog;
}

void TCF_Print_Form7::B_ConfiguraClick(QObject *)
{
    r20::runGuarded([&] { PrintDialog1()->exec(); }, this);
}

void TCF_Print_Form7::Preview(QObject *, r20::engine::Report *Report)
{
    // Checked before the window is created, so a null report leaves CF_Preview7 untouched.
    if (!Report)
        throw std::invalid_argument("Nenhum relatório foi informado para a visualização.");
    CF_Preview7 = new TCF_Preview7();
    // Released once the current event has been handled, also when Execute
    // fails.
    const auto release = qScopeGuard([] {
        // The pointer is cleared at once while the object lives on until the event loop deletes
        // it, so nobody can reach a closed window through CF_Preview7.
        CF_Preview7->deleteLater();
        CF_Preview7 = nullptr;
    });
    // Runs before Execute, which blocks until the window closes; an exception here also releases
    // the window.
    PreparaVisualizacao(*CF_Preview7);
    CF_Preview7->Execute(Report);
}

void TCF_Print_Form7::PreparaVisualizacao(TCF_Preview7 &) {}
