// Command line of r20-host.
#pragma once

#include <optional>
#include <string>

namespace r20host {

enum ExitCode {
    ExitOk = 0,
    ExitLibraryError = 1, // an export raised an error
    ExitUsage = 2,
    ExitLoadError = 3, // the library could not be loaded or lacks an export
};

struct Options {
    bool help = false;
    std::string library;                  // empty: libr20.so next to the executable
    std::string server;                   // SERVER NAME
    std::string user;                     // USER NAME
    std::string company;                  // DEFAULT COMPANY (text, as the host passes it)
    std::optional<double> setCompany;     // SetEmpresa after connecting
    bool report = true;                   // call Ex_F_RRastreabilidadeSinteseDesossaV6
    bool modal = true;                    // its modal flag
    std::string locale;                   // e.g. pt_BR: numbers and dates as there
    // Batch mode: write the R20 document to this PDF instead of opening the
    // report, with the filters below (NAME=VALUE lines for R20_GeraPdf).
    std::string pdf;
    std::string filters;
};

bool parseOptions(int argc, char **argv, Options &out, std::string &error);
std::string usageText();

// The connection text as the library reads it: UTF-8 arguments converted
// to Windows-1252 (characters it lacks become '?'), CR LF between lines.
std::string connectionText(const Options &options, const std::string &passwordUtf8);
std::string utf8ToCp1252(const std::string &utf8);

} // namespace r20host
