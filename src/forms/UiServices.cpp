/*
 * Sends message boxes, beeps, clock readings and save dialogs to a replaceable handler, or to the
 * real Qt service when none is installed. One set of handlers serves the whole process. The error
 * boundary counts a failure first and then reports it through showError and message, so an
 * installed message handler receives error boxes too.
 */
#include "UiServices.h"

#include "SilentAbort.h"
#include "session/Connection.h"
#include "session/Errors.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScopedValueRollback>

namespace r20 {

namespace {

struct Services
{
    UiServices::MessageHandler message;
    UiServices::BeepHandler beep;
    UiServices::Clock clock;
    UiServices::SaveFileHandler saveFile;
};

Services &services()
{
    // Built on first call, so a handler can be installed even while other static objects are being
    // initialised.
    static Services s;
    return s;
}

quint64 g_failures = 0;

QMessageBox::StandardButton realMessageBox(const MessageRequest &r)
{
    QMessageBox box(r.icon, r.title, r.text, r.buttons, r.parent);
    // Messages carry plant data and driver texts: shown as they stand,
    // never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (!r.detail.isEmpty())
        box.setDetailedText(r.detail);
    if (r.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(r.defaultButton);
    const int answer = box.exec();
    return static_cast<QMessageBox::StandardButton>(answer);
}

} // namespace

QMessageBox::StandardButton UiServices::message(const MessageRequest &request)
{
    MessageRequest r = request;
    // Filled in before the handler is chosen, so an installed handler gets the same title as the
    // real box.
    if (r.title.isEmpty())
        r.title = kProgramName;
    if (services().message)
        return services().message(r);
    return realMessageBox(r);
}

QMessageBox::StandardButton UiServices::message(QWidget *parent, QMessageBox::Icon icon,
                                                const QString &title, const QString &text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton)
{
    MessageRequest r;
    r.parent = parent;
    r.icon = icon;
    r.title = title;
    r.text = text;
    r.buttons = buttons;
    r.defaultButton = defaultButton;
    return message(r);
}

void UiServices::beep()
{
    if (services().beep)
        services().beep();
    else
        QApplication::beep();
}

QDateTime UiServices::now()
{
    if (services().clock)
        return services().clock();
    return QDateTime::currentDateTime();
}

SaveFileAnswer UiServices::saveFileName(const SaveFileRequest &request)
{
    if (services().saveFile)
        return services().saveFile(request);
    SaveFileAnswer answer;
    // The dialog reads this as the preselected filter and writes the user's choice back into it.
    // With filters "A" and "B" and no selectedFilter it starts as "A"; with no filters either it
    // stays empty.
    answer.filter = request.selectedFilter.isEmpty() && !request.filters.isEmpty() ? request.filters.first()
                                                                                   : request.selectedFilter;
    answer.path = QFileDialog::getSaveFileName(request.parent, request.caption, request.path,
                                               request.filters.join(QStringLiteral(";;")), &answer.filter);
    return answer;
}

UiServices::SaveFileHandler UiServices::setSaveFileHandler(SaveFileHandler handler)
{
    return std::exchange(services().saveFile, std::move(handler));
}

UiServices::MessageHandler UiServices::setMessageHandler(MessageHandler handler)
{
    return std::exchange(services().message, std::move(handler));
}

UiServices::BeepHandler UiServices::setBeepHandler(BeepHandler handler)
{
    return std::exchange(services().beep, std::move(handler));
}

UiServices::Clock UiServices::setClock(Clock clock)
{
    return std::exchange(services().clock, std::move(clock));
}

void showError(const QString &text, QWidget *parent, const QString &detail)
{
    // The title stays empty here, so message() puts in kProgramName.
    MessageRequest r;
    r.parent = parent;
    r.icon = QMessageBox::Critical;
    r.text = text;
    r.detail = detail;
    UiServices::message(r);
}

bool runGuarded(const std::function<void()> &action, QWidget *parent)
{
    // Only the outermost handler starts a user action: handlers nested in
    // it (report events, the preview's buttons, exit handlers run by a
    // click) belong to the action that is running.
    static int depth = 0;
    // A click handler raises depth from 0 to 1 and begins an action; a handler it triggers sees 2
    // and does not. The old depth returns only when this function ends, so handlers run while the
    // error box below is open still count as nested.
    const QScopedValueRollback<int> nested(depth, depth + 1);
    if (depth == 1)
        Connection::beginAction();
    // SilentAbort is caught ahead of std::exception, so it stays silent even if it derives from
    // it.
    try {
        action();
        return true;
    } catch (const SilentAbort &) {
        ++g_failures;
    } catch (const std::exception &e) {
        // Counted before the box opens, so the failure registers even if showing it throws.
        ++g_failures;
        // Showing the box must not throw out of an event handler either.
        try {
            // A database failure: what to do in the box, the driver's words under its details.
            const auto *database = dynamic_cast<const DatabaseError *>(&e);
            // The cast gives null for other exceptions; those, and database errors without detail,
            // show what() alone.
            if (database && !database->detail().isEmpty())
                showError(database->summary(), parent, database->detail());
            else
                showError(QString::fromUtf8(e.what()), parent);
        } catch (...) {
        }
    } catch (...) {
        ++g_failures;
        try {
            showError(QStringLiteral("Erro desconhecido."), parent);
        } catch (...) {
        }
    }
    // A nested failure stops here: the outer action carries on and can still return true. Only the
    // counter, say 4 before and 5 after, tells it that something inside failed.
    return false;
}

quint64 uiFailureCount()
{
    return g_failures;
}

} // namespace r20
