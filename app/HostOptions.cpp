#include "HostOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace r20host {

std::string usageText()
{
    return "Usage: r20-host [options]\n"
           "Loads libr20.so and runs: DBSyncXE, [SetEmpresa], "
           "[Ex_F_RRastreabilidadeSinteseDesossaV6], LibExit, unload.\n"
           "\n"
           "  --server SERVER     SERVER NAME: a SQLite plant file, or\n"
           "                      postgresql://[host][:port]/db[?host=/socket/dir&port=N]\n"
           "  --user NAME         USER NAME of the database session\n"
           "  --company N         DEFAULT COMPANY made current when the session opens\n"
           "  --set-company N     call SetEmpresa(N) after connecting\n"
           "  --no-report         do not open the report\n"
           "  --modeless          open the report without waiting (modal flag false)\n"
           "  --library PATH      the library to load (default: libr20.so next to r20-host)\n"
           "  --locale NAME       the locale the library works in (e.g. pt_BR), whatever the\n"
           "                      machine's; decimal separator of \"DEFAULT COMPANY\" included\n"
           "  --help              this text\n"
           "\n"
           "Batch mode (no dialog): write the R20 document to a PDF file.\n"
           "  --pdf PATH          the PDF to write (instead of opening the report)\n"
           "  --line N            production line (default 0: all lines)\n"
           "  --from DATE         production dates, dd/mm/yyyy (default: the server's today)\n"
           "  --to DATE\n"
           "  --all-dates         no production-date filter\n"
           "  --slaughter-from DATE  slaughter dates, dd/mm/yyyy; either one turns the\n"
           "  --slaughter-to DATE    slaughter-date filter on (default off, yesterday)\n"
           "  --orders 1,2        production orders (default: all of the line and period)\n"
           "  --destinations MI,UE  destination codes (default: all)\n"
           "  --product N         product code (default 0: all products)\n"
           "  --piece-types T,P,D piece types among T (hind), P (tip), D (fore); default all\n"
           "  --group-entries     entries totalled by piece type and enablement\n"
           "  --no-signatures     no signature lines in the footer\n"
           "  --force             replace an existing file that is not a PDF (the plant's\n"
           "                      database file is never replaced)\n"
           "\n"
           "The password is read from the environment variable R20_PASSWORD, or else\n"
           "asked on the terminal without echo; it is never taken from the command line.\n"
           "Exit codes: 0 done, 1 the library raised an error (message on stderr),\n"
           "2 bad command line, 3 the library could not be loaded.\n";
}

namespace {

bool parseNumber(const std::string &text, double &out)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return errno == 0 && end && *end == '\0';
}

} // namespace

bool parseOptions(int argc, char **argv, Options &out, std::string &error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto needValue = [&](std::string &target) {
            if (i + 1 >= argc) {
                error = "option " + arg + " needs a value";
                return false;
            }
            target = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            out.help = true;
        } else if (arg == "--library") {
            if (!needValue(out.library))
                return false;
        } else if (arg == "--server") {
            if (!needValue(out.server))
                return false;
        } else if (arg == "--user") {
            if (!needValue(out.user))
                return false;
        } else if (arg == "--company") {
            if (!needValue(out.company))
                return false;
        } else if (arg == "--set-company") {
            std::string v;
            double d = 0;
            if (!needValue(v))
                return false;
            if (!parseNumber(v, d)) {
                error = "--set-company needs a number, not '" + v + "'";
                return false;
            }
            out.setCompany = d;
        } else if (arg == "--locale") {
            if (!needValue(out.locale))
                return false;
        } else if (arg == "--no-report") {
            out.report = false;
        } else if (arg == "--modeless") {
            out.modal = false;
        } else if (arg == "--pdf") {
            if (!needValue(out.pdf))
                return false;
        } else if (arg == "--line" || arg == "--from" || arg == "--to" || arg == "--slaughter-from"
                   || arg == "--slaughter-to" || arg == "--orders" || arg == "--destinations"
                   || arg == "--product" || arg == "--piece-types") {
            std::string v;
            if (!needValue(v))
                return false;
            if (v.find_first_of("\r\n") != std::string::npos) {
                error = "option " + arg + " takes one line";
                return false;
            }
            if (arg == "--line")
                out.filters += "LINHA=" + v + "\n";
            else if (arg == "--from")
                out.filters += "DATA_INICIO=" + v + "\nFILTRAR_DATA_PRODUCAO=1\n";
            else if (arg == "--to")
                out.filters += "DATA_FIM=" + v + "\nFILTRAR_DATA_PRODUCAO=1\n";
            else if (arg == "--slaughter-from")
                out.filters += "DATA_ABATE_INICIO=" + v + "\nFILTRAR_DATA_ABATE=1\n";
            else if (arg == "--slaughter-to")
                out.filters += "DATA_ABATE_FIM=" + v + "\nFILTRAR_DATA_ABATE=1\n";
            else if (arg == "--orders")
                out.filters += "ORDENS=" + v + "\n";
            else if (arg == "--destinations")
                out.filters += "DESTINOS=" + v + "\n";
            else if (arg == "--product")
                out.filters += "PRODUTO=" + v + "\n";
            else {
                bool t = false, p = false, d = false;
                size_t start = 0;
                while (start <= v.size()) {
                    const size_t comma = v.find(',', start);
                    const std::string item =
                        v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                    if (item == "T")
                        t = true;
                    else if (item == "P")
                        p = true;
                    else if (item == "D")
                        d = true;
                    else if (!item.empty()) {
                        error = "--piece-types takes T, P and D, not '" + item + "'";
                        return false;
                    }
                    if (comma == std::string::npos)
                        break;
                    start = comma + 1;
                }
                out.filters += std::string("TRASEIRO=") + (t ? "1" : "0") + "\nPONTA_AGULHA="
                               + (p ? "1" : "0") + "\nDIANTEIRO=" + (d ? "1" : "0") + "\n";
            }
        } else if (arg == "--all-dates") {
            out.filters += "FILTRAR_DATA_PRODUCAO=0\n";
        } else if (arg == "--group-entries") {
            out.filters += "AGRUPAR=1\n";
        } else if (arg == "--no-signatures") {
            out.filters += "ASSINATURAS=0\n";
        } else if (arg == "--force") {
            out.filters += "FORCAR=1\n";
        } else if (arg == "--password") {
            error = "the password is never taken from the command line: set R20_PASSWORD";
            return false;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    if (!out.filters.empty() && out.pdf.empty()) {
        error = "the filter options need --pdf";
        return false;
    }
    return true;
}

std::string utf8ToCp1252(const std::string &utf8)
{
    // Code points 0x80-0x9F of Windows-1252 that are not Latin-1.
    static const struct {
        unsigned cp;
        unsigned char byte;
    } high[] = {{0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85},
                {0x2020, 0x86}, {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A},
                {0x2039, 0x8B}, {0x0152, 0x8C}, {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92},
                {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95}, {0x2013, 0x96}, {0x2014, 0x97},
                {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B}, {0x0153, 0x9C},
                {0x017E, 0x9E}, {0x0178, 0x9F}};
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = 0;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < utf8.size()) {
            cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < utf8.size()) {
            cp = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu) << 6)
                 | (static_cast<unsigned char>(utf8[i + 2]) & 0x3Fu);
            len = 3;
        } else {
            cp = 0xFFFD; // four-byte or broken sequence: no Windows-1252 byte
            len = (c >> 3) == 0x1E ? 4 : 1;
        }
        i += len;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        char mapped = '?';
        for (const auto &h : high)
            if (h.cp == cp)
                mapped = static_cast<char>(h.byte);
        out.push_back(mapped);
    }
    return out;
}

std::string connectionText(const Options &options, const std::string &passwordUtf8)
{
    std::string text = "SERVER NAME=" + options.server + "\r\nUSER NAME=" + options.user
                       + "\r\nPASSWORD=" + passwordUtf8 + "\r\n";
    if (!options.company.empty())
        text += "DEFAULT COMPANY=" + options.company + "\r\n";
    return utf8ToCp1252(text);
}

} // namespace r20host
