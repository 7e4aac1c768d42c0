// A small registry of start-up and shut-down routines for the user
// interface parts of the library (grid, date edits, styles): they register
// here, and the library runs the start-up routines once, before any form
// exists, and the shut-down routines at LibExit.
#pragma once

#include <functional>

namespace r20::deferred {

// Registers a start-up routine and its shut-down routine (either may be
// empty).
void add(std::function<void()> init, std::function<void()> final);

// Runs every registered start-up routine in registration order, then
// forgets them. Routines registered afterwards wait for the next call.
void runInits();

// Runs every registered shut-down routine in reverse order of
// registration, then forgets them; a second call finds nothing to run.
void runFinals();

// Counts of routines still waiting (for tests and diagnostics).
int pendingInits();
int pendingFinals();

} // namespace r20::deferred
