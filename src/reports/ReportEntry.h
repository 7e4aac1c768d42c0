// The two ways into the R20 report: the host's report entry (the dialog,
// modal or modeless) and the batch PDF mode (no dialog).
#pragma once

#include <QString>

#include <QDateTime>

namespace r20::reports {

// Whether the local clock is within three hours of the server's, both
// bounds included (the report entry's check in modal mode).
bool clocksAgree(const QDateTime &server, const QDateTime &local);

// Creates a report form, owned by the library until unload, and names it in
// F_RRastreabilidadeSinteseDesossaV6. Reads the server clock and the local
// clock (UiServices::now). Modeless: shows the form and returns. Modal:
// shows it and waits when the clocks differ by three hours at most (both
// bounds included), otherwise warns "Data/hora do servidor é muito
// diferente do computador local."; then destroys the form. A failing server
// clock raises the database's error; the form then stays, unshown.
void Ex_F_RRastreabilidadeSinteseDesossaV6(bool modal);

// Writes the R20 document to `pdfPath` through the form's own action, with
// the form's defaults changed by `filterText`: one NAME=VALUE per line, the
// names and values of the table at R20_GeraPdfFn in src/host/r20_exports.h.
// `pdfPath` may be empty when a line names a file of the report's rows
// (XLSX=path, the spreadsheet): then no PDF.
// Dates not given are the form's defaults (server date; yesterday for the
// slaughter range). An unknown name, a malformed value, an unknown line,
// an unknown or negative product raises GeneralError with a message naming
// it; nothing is written then. The PDF replaces the file at `pdfPath` whole,
// and only when it is a PDF (or empty) unless FORCAR=1; never the plant's
// database file. A write that fails raises EngineError with the system's
// reason and leaves the previous file as it was. Returns the number of pages
// (0 without a PDF).
int geraPdf(const QString &filterText, const QString &pdfPath);

// The same document sent to the print queue `fila` (1 to 999 `copias`,
// collated) through the form's print action, without the print dialog.
// Filters as for geraPdf; an unknown queue, a job the server refuses, or a
// print server that cannot be reached or does not answer in time (the print
// timeout setting) raise an error naming the queue and the server.
// Returns the number of pages sent, copies included.
int imprime(const QString &filterText, const QString &fila, int copias);

// The records (rows of the report's main data set) the last geraPdf or
// imprime of the process matched: 0 when the filters matched none (the
// document is then a page without data), -1 before any, or when the last
// one failed.
int lastRecordCount();

} // namespace r20::reports
