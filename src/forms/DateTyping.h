// Typing a date after clicking into its field.
#pragma once

class QDateTimeEdit;

namespace r20 {

// A click that brings the focus into `edit` selects its first section (the
// day), as Tab does, so that "01/01/2020" typed after the click sets the
// whole date. Without it the click leaves the cursor inside a section and
// the typed digits are refused there. A click into a field that already has
// the focus places the cursor as usual. A separator typed right after a
// digit that filled its section (and so moved on to the next) is taken as
// already typed, so "01/01/2020" fills day, month and year.
void typeFromTheStartAfterAClick(QDateTimeEdit *edit);

} // namespace r20
