// What the library settles about the process around its QApplication: the
// runtime folder Qt asks for, the locale of a process started without one,
// and Qt's own texts in the user's language.
#pragma once

namespace r20::runtime {

// Before the library makes its QApplication. Without XDG_RUNTIME_DIR (cron,
// su, a service) Qt warns on every start and then uses <tmp>/runtime-<user>:
// that folder is made (0700) and named here, so a batch run prints only its
// own lines. A folder that is not ours or not private is left for Qt to
// judge (and warn about).
void prepareRuntimeDir();

// After the QApplication exists. A process in the C/POSIX locale (cron, a
// bare service) formats the document in the plant's language, pt_BR, and
// says so once on stderr; a locale the process or the host chose stays.
// Qt's own dialogs (file, print, question boxes) are translated when the
// language the process or the host chose is Portuguese and Qt's
// translations are installed. The
// PostgreSQL driver's "Unable to free statement" warnings, which follow a
// lost server (the server freed them with the session), are kept off
// stderr: the error itself says what happened; every other message goes to
// the handler that was there before.
void applyProcessSettings();

// At LibExit: Qt's translations and the message filter are removed again (a
// host's own application outlives the library's start).
void releaseProcessSettings();

} // namespace r20::runtime
