// Start-up and tear-down of the library, and the work behind each export.
//
// Start-up runs at the first export the host calls (DBSyncXE in the fixed
// call order), and again at the first one after LibExit, not inside dlopen: the host's own start-up may still be
// running while the loader runs our constructors, and a QApplication must be
// created by the thread that will run its event loop, which is the thread
// that calls the exports. Only the plain data of the field mapping lists is
// built at load.
#pragma once

#include <QString>

namespace r20::runtime {

enum class State {
    Loaded,
    Started,
    ShutDown
};
State state();

// The thread rule: the library is served on the process's main thread, or
// on the thread of the host's own Qt application when the host has one:
// the thread Qt lets own the application object for the life of the
// process. Every export calls this first; it throws GeneralError on any
// other thread, and changes nothing then.
void checkCallingThread();

// Builds the mapping lists (library load) / releases them (unload).
void moduleInitialisation();
void moduleFinalisation();

// Start-up, in order: the process's QApplication (reused when the host has
// one; created otherwise, on the offscreen platform when there is neither a
// display nor a chosen platform), the deferred start-up routines,
// Global_Library, the two search dialogs, the short date format
// "dd/mm/yyyy". Runs once per life: the first export after LibExit starts
// the library afresh (a host that unloads and loads it again finds it
// resident). A host whose Qt application object is no QApplication gets a
// GeneralError instead (nothing is started then).
void ensureStarted();

void dbSyncXE(const char *connectionText);
// The same with the connection text in UTF-8 (the C-safe set's session).
void openSessionUtf8(const char *connectionText);
void setEmpresa(double codigoEmpresa);
void openReport(bool modal);
// The batch PDF mode (R20_GeraPdf): filters as NAME=VALUE lines (UTF-8, see
// r20::reports::geraPdf), the PDF's path in UTF-8. Returns the page count.
int writeReportPdf(const char *filterText, const char *pdfPath);
// The unattended print (R20_Imprime): the same filters, the print queue's
// name in UTF-8, the number of copies. Returns the pages sent.
int printReport(const char *filterText, const char *queue, int copies);

// Frees the search dialogs, then Global_Library, then runs the deferred
// shut-down routines; finally, standing in for the unload, deletes the
// objects adopted through r20::owned (LibraryOwned.h) and ends the
// QApplication when the library made it. A second call does nothing. The
// session's password is overwritten before the session goes.
void libExit();

} // namespace r20::runtime
