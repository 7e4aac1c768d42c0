// Injectable user-interface services and the UI error boundary.
//
// Every message box, beep and "now" of the forms goes through UiServices, so
// tests can see and answer them (see UiRecorder). Without a handler installed,
// the real QMessageBox / QApplication::beep / the local clock are used.
#pragma once

#include <QDateTime>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace r20 {

// One message box as the code asked for it.
struct MessageRequest
{
    QWidget *parent = nullptr; // may be null; not owned
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    QString detail; // shown under the box's "details" (a driver's own words); may be empty
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// A "save as" file dialog as the code asked for it, and its answer.
struct SaveFileRequest
{
    QWidget *parent = nullptr; // may be null; not owned
    QString caption;
    QString path;        // folder and proposed file name
    QStringList filters; // "PDF (*.pdf)"...; the first is chosen unless selectedFilter says
    QString selectedFilter;
};

struct SaveFileAnswer
{
    QString path;   // empty: the user cancelled
    QString filter; // the filter chosen
};

// The title of the boxes that name no title of their own.
inline const QString kProgramName = QStringLiteral("R20 - Rastreabilidade");

class UiServices
{
public:
    // Returns the button that closed the box (the handler's answer).
    using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;
    using BeepHandler = std::function<void()>;
    using Clock = std::function<QDateTime()>;
    using SaveFileHandler = std::function<SaveFileAnswer(const SaveFileRequest &)>;

    static QMessageBox::StandardButton message(const MessageRequest &request);
    // Convenience: a box with the given buttons; an empty title means the
    // program's name (kProgramName), never the library's file name.
    static QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon,
                                               const QString &title, const QString &text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton =
                                                   QMessageBox::NoButton);
    static void beep();
    // Local date and time of the user's machine.
    static QDateTime now();
    // Asks for a file to write (the dialog confirms replacing a file).
    static SaveFileAnswer saveFileName(const SaveFileRequest &request);

    // Each setter returns the handler it replaces; an empty function restores
    // the real service.
    static MessageHandler setMessageHandler(MessageHandler handler);
    static BeepHandler setBeepHandler(BeepHandler handler);
    static Clock setClock(Clock clock);
    static SaveFileHandler setSaveFileHandler(SaveFileHandler handler);
};

// The UI error boundary: call it at the edge of every click, key, focus, menu
// or report-event handler. Runs `action`; a std::exception escaping it is
// shown with its what() in an error box (one OK button) and ends the action;
// SilentAbort ends it without a message. Returns true when `action` finished
// normally. Nothing escapes, so it is safe inside Qt event handlers. The
// outermost call starts a new action for the session connection (a lost
// server is reconnected at the action's first statement).
bool runGuarded(const std::function<void()> &action, QWidget *parent = nullptr);

// Number of actions that failed inside runGuarded (shown or silent) since
// start-up. Code that triggers handlers indirectly (clearing the focus runs
// exit handlers) compares it before and after to learn that one failed.
quint64 uiFailureCount();

// Shows `error` exactly as the boundary does (error icon, OK button).
void showError(const QString &text, QWidget *parent = nullptr, const QString &detail = QString());

} // namespace r20
