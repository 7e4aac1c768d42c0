/*
 * Turns focus changes into calls of a handler bound to each control. setExitHandler gives the
 * handler to a TNumEdit, which runs its own exit, or to an event filter parented to the control.
 * For filtered controls, a real focus-out and runExitHandler both end in run(), which calls the
 * handler through runGuarded. Focus events carry no result back, so clearFocusAndValidate compares
 * uiFailureCount() before and after to learn whether the exit succeeded.
 */
#include "ExitHandler.h"

#include "TNumEdit.h"
#include "UiServices.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

namespace r20 {

namespace {

// Lives as a child of the control it watches.
class ExitFilter : public QObject
{
public:
    // Starting from hasFocus() lets a handler bound while the user is already in the control run
    // on that first exit.
    ExitFilter(QWidget *control, ExitHandler handler)
        : QObject(control), m_control(control), m_handler(std::move(handler)),
          m_entered(control->hasFocus())
    {
        setObjectName(QStringLiteral("r20_exit_filter"));
        control->installEventFilter(this);
    }

    void setHandler(ExitHandler handler) { m_handler = std::move(handler); }

    bool run()
    {
        // Cleared before the handler runs, so a focus-out raised from inside it does not start it
        // a second time.
        m_entered = false;
        if (!m_handler)
            return true;
        QWidget *control = m_control;
        ExitHandler handler = m_handler; // the handler may rebind itself
        return runGuarded([&] { handler(control); }, control->window());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_control)
            return false;
        if (event->type() == QEvent::FocusIn) {
            m_entered = true;
        } else if (event->type() == QEvent::Hide) {
            m_entered = false; // shown again, the window starts a new visit
        } else if (event->type() == QEvent::FocusOut) {
            // A control that never got its FocusIn (focus bounced back to
            // another control during the change) has nothing to leave.
            if (m_entered && isControlExit(m_control, static_cast<QFocusEvent *>(event)))
                run();
        }
        return false;
    }

private:
    QWidget *m_control;
    ExitHandler m_handler;
    bool m_entered;
};

// Direct children only: a container must not pick up the filter of a control nested in it.
ExitFilter *filterOf(QWidget *control)
{
    return control->findChild<ExitFilter *>(QStringLiteral("r20_exit_filter"),
                                            Qt::FindDirectChildrenOnly);
}

} // namespace

void setExitHandler(QWidget *control, ExitHandler handler)
{
    if (!control)
        return;
    if (auto *num = qobject_cast<TNumEdit *>(control)) {
        num->setOnExit(std::move(handler));
        return;
    }
    // An existing filter is reused even for an empty handler, which run() then counts as success.
    if (ExitFilter *f = filterOf(control))
        f->setHandler(std::move(handler));
    else if (handler)
        new ExitFilter(control, std::move(handler));
}

bool isControlExit(const QWidget *control, const QFocusEvent *event)
{
    switch (event->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        return false;
    default:
        break;
    }
    const QWidget *now = QApplication::focusWidget();
    return now == nullptr || now->window() == control->window();
}

bool runExitHandler(QWidget *control)
{
    if (!control)
        return true;
    if (auto *num = qobject_cast<TNumEdit *>(control))
        return num->DoExit();
    if (ExitFilter *f = filterOf(control))
        return f->run();
    return true;
}

bool clearFocusAndValidate(QWidget *window)
{
    if (!window)
        return true;
    // The exit handler may delete the control, so it is held by a QPointer and tested again before
    // use.
    QPointer<QWidget> current = window->focusWidget();
    if (!current)
        return true;
    const quint64 before = uiFailureCount();
    if (current->hasFocus()) {
        // The focus-out event runs the exit processing.
        current->clearFocus();
    } else {
        // The window is not active: no focus event will come.
        runExitHandler(current);
        // After a failure the field stays the window's current one, so the user comes back to it.
        if (current && uiFailureCount() == before)
            current->clearFocus();
    }
    return uiFailureCount() == before;
}

} // namespace r20
