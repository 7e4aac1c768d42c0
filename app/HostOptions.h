// Command line of r20-host.
#pragma once

#include "common/ReportOutput.h"

#include <map>
#include <optional>
#include <string>

namespace r20host {

enum ExitCode {
    ExitOk = 0,
    ExitLibraryError = 1, // an export raised an error
    ExitUsage = 2,
    ExitLoadError = 3, // the library could not be loaded or lacks an export
    ExitNoRecords = 4, // --fail-if-empty and the filters matched no record
};

struct Options
{
    bool help = false;
    bool version = false;             // print the version and stop
    std::string library;              // empty: libr20.so next to the executable
    std::string server;               // SERVER NAME
    std::string user;                 // USER NAME
    std::string company;              // DEFAULT COMPANY (text, as the host passes it)
    std::optional<double> setCompany; // SetEmpresa after connecting
    bool report = true;               // call Ex_F_RRastreabilidadeSinteseDesossaV6
    bool modal = true;                // its modal flag
    std::string locale;               // e.g. pt_BR: numbers and dates as there
    // Batch mode: write the R20 document to this PDF instead of opening the
    // report, with the filters below (NAME=VALUE lines for R20_GeraPdf).
    std::string pdf;
    bool pdfA = false;        // the PDF as PDF/A-1b (PDFA=1)
    std::string signedAs;     // the role the PDF is signed as (--as), or empty
    bool failIfEmpty = false; // exit ExitNoRecords when the filters match no record
    // The files of the report's rows (the outputs of route Rows, as --xlsx
    // for XLSX=...) by output, each alone or with the PDF; never an empty path.
    std::map<r20::ReportOutputKind, std::string> rowsFiles;
    std::string filters;
    // Unattended print (alone or with --pdf): the print queue and copies.
    std::string print;
    int copies = 1;

    bool batch() const { return files() || !print.empty(); }
    bool files() const { return !pdf.empty() || !rowsFiles.empty(); }
};

// Reads the whole command line before it decides anything, so that the
// options mean the same in any order. An option given twice, two options
// that contradict each other, a number out of its range, a date the form
// cannot hold, a control character in a text, or bytes that are not UTF-8
// are refused with `error` (an ExitUsage for the caller).
bool parseOptions(int argc, char **argv, Options &out, std::string &error);
std::string usageText();

// The connection text as the library reads it: UTF-8 arguments converted
// to Windows-1252 (characters it lacks become '?'), CR LF between lines.
std::string connectionText(const Options &options, const std::string &passwordUtf8);
std::string utf8ToCp1252(const std::string &utf8);
// True when every character of `utf8` has a Windows-1252 byte.
bool fitsCp1252(const std::string &utf8);
// Overwrites a secret in a way the compiler keeps, then empties it.
void wipe(std::string &secret);

// `text` made safe to print on a terminal: control characters and bytes
// that are not UTF-8 are shown as escapes (\n, \x1b, \u0085), never sent
// raw. `keepNewlines` leaves line breaks of a multi-line message alone.
std::string printable(const std::string &text, bool keepNewlines = false);

// True when a server text carries a password in any form the library
// redacts from its messages (r20::carriesPassword): a URL's user-info,
// even with fewer slashes ("postgresql:/ana:pw@/db"), a "password" query
// item, or the key=value form's "password" keyword.
bool serverTextHasPassword(const std::string &server);

// No display to show a dialog on: neither DISPLAY nor WAYLAND_DISPLAY set,
// or a Qt platform that draws nowhere (offscreen, minimal). The arguments
// are the environment's values (null when unset).
bool withoutDisplay(const char *qpaPlatform, const char *display, const char *waylandDisplay);

} // namespace r20host
