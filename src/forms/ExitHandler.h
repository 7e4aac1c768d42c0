// Exit handlers: code that runs when the user leaves a control.
//
// A control's exit handler runs when the focus moves from it to another
// control of the same window (Tab, Enter, a click, code) or when the focus is
// taken away from it (clearFocus, as the print guard does). It does NOT run
// when the window loses activation, a modal dialog or message box opens, or a
// pop-up opens: then the control is still the window's current control and
// will be again when the window comes back, and re-running a field's check
// there would show its error box for nothing.
//
// Handlers run inside the UI error boundary (runGuarded): an exception is
// shown and recorded in uiFailureCount(), never propagated, because Qt cannot
// unwind an exception out of a focus event.
#pragma once

#include <functional>

class QFocusEvent;
class QObject;
class QWidget;

namespace r20 {

// Receives the control being left.
using ExitHandler = std::function<void(QObject *sender)>;

// Binds (or with an empty function, unbinds) the exit handler of `control`.
// For a TNumEdit this is its OnExit, which its range check may suppress.
void setExitHandler(QWidget *control, ExitHandler handler);

// Whether `event`, a focus-out of `control`, leaves it for another control of
// its window or for no control, as opposed to a change of active window or a
// pop-up. Call it from a FocusOut handler: QApplication::focusWidget() is then
// already the control that gets the focus.
bool isControlExit(const QWidget *control, const QFocusEvent *event);

// Runs the exit processing of `control` now, as leaving it would: a TNumEdit's
// range check and OnExit, another control's exit handler. Returns false when
// it failed (already reported by the boundary). Used when the focus is taken
// from a control whose window is not active, so no focus event would come.
bool runExitHandler(QWidget *control);

// Takes the focus away from the current control of `window`, running its exit
// processing. Returns false when that failed: the caller ends its action.
bool clearFocusAndValidate(QWidget *window);

} // namespace r20
