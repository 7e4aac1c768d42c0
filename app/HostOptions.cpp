#include "HostOptions.h"

#include "CompanyCode.h"
#include "Cp1252Table.h"
#include "PasswordRedaction.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>

#include <string.h>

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
           "  --library PATH      the library to load (default: libr20.so next to r20-host,\n"
           "                      else the installed libr20.so.0)\n"
           "  --locale NAME       the locale the library works in (e.g. pt_BR), whatever the\n"
           "                      machine's; decimal separator of \"DEFAULT COMPANY\" included\n"
           "  --help              this text\n"
           "  --version           the program's version\n"
           "\n"
           "Batch mode (no dialog): write the R20 document to a PDF file, its rows to a\n"
           "spreadsheet, or both.\n"
           "  --pdf PATH          the PDF to write (instead of opening the report)\n"
           "  --pdfa              write the PDF as PDF/A-1b (archival: fonts embedded, title,\n"
           "                      user, filters, company and the server's time as metadata)\n"
           "  --xlsx PATH         write the report's rows as a spreadsheet (sheets \"Saídas\"\n"
           "                      and \"Entradas\"), alone or with --pdf\n"
           "  --line N            production line (default 0: all lines)\n"
           "  --from DATE         production dates, dd/mm/yyyy (default: the server's today)\n"
           "  --to DATE\n"
           "  --all-dates         no production-date filter; --from/--to (default: today)\n"
           "                      then bound only the orders of the period with no outputs\n"
           "  --slaughter-from DATE  slaughter dates, dd/mm/yyyy; either one turns the\n"
           "  --slaughter-to DATE    slaughter-date filter on (default off, yesterday)\n"
           "  --orders 1,2        production orders (default: all of the line and period)\n"
           "  --destinations MI,UE  destination codes (default: all)\n"
           "  --product N         product code (default 0: all products)\n"
           "  --piece-types T,P,D piece types among T (hind), P (tip), D (fore); default all\n"
           "  --group-entries     entries totalled by piece type and enablement\n"
           "  --no-signatures     no signature lines in the footer\n"
           "  --force             replace an existing file that is not a PDF (for --xlsx: not\n"
           "                      a workbook); the plant's\n"
           "                      database file is never replaced)\n"
           "  --sign CERT         sign the PDF (through r20-sign) before it takes its path:\n"
           "                      CERT is a PKCS#12 file, or nss:NICKNAME for a token's\n"
           "                      certificate; the passphrase or PIN comes from\n"
           "                      R20_SIGN_PASSWORD, or else is asked on the terminal\n"
           "  --as ROLE           the signature line signed: supervisor or inspetor\n"
           "  --nss-dir DIR       the NSS database of an nss: certificate\n"
           "\n"
           "Unattended print (no dialog), alone or with --pdf, with the same filters:\n"
           "  --print QUEUE       send the R20 document to this print queue (CUPS)\n"
           "  --copies N          copies, 1 to 999, collated (default 1)\n"
           "\n"
           "When the filters match no record, the document is a page without data and a\n"
           "line says so (\"Nenhum registro encontrado para os filtros informados.\").\n"
           "  --fail-if-empty     then exit with status 4 instead of 0 (the files are\n"
           "                      written all the same)\n"
           "\n"
           "Options may come in any order, each once; --pdf, --xlsx and --print exclude\n"
           "--no-report and --modeless, --pdfa needs --pdf.\n"
           "Numbers are whole numbers from 0 to 2147483647; dates lie between 14/09/1752\n"
           "and 31/12/9999. Without --pdf, --xlsx, --print or --no-report the report needs\n"
           "a display (DISPLAY or WAYLAND_DISPLAY).\n"
           "\n"
           "The password is read from the environment variable R20_PASSWORD, or else\n"
           "asked on the terminal without echo; it is never taken from the command line,\n"
           "the --server URL included.\n"
           "Exit codes: 0 done, 1 the library raised an error (message on stderr),\n"
           "2 bad command line, 3 the library could not be loaded, 4 no record matched\n"
           "the filters (with --fail-if-empty).\n";
}

namespace {

constexpr long long kMaxCode = 2147483647; // codes are 32-bit integers in the library

const std::string kPasswordRefused =
    "the password is never taken from the command line: set R20_PASSWORD";

// Decodes one UTF-8 sequence at `i`: false for a broken, overlong or
// surrogate sequence.
bool decodeUtf8(const std::string &s, size_t i, unsigned &cp, size_t &len)
{
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        cp = c;
        len = 1;
        return true;
    }
    unsigned min = 0;
    if ((c >> 5) == 0x6) {
        cp = c & 0x1Fu;
        len = 2;
        min = 0x80;
    } else if ((c >> 4) == 0xE) {
        cp = c & 0x0Fu;
        len = 3;
        min = 0x800;
    } else if ((c >> 3) == 0x1E) {
        cp = c & 0x07u;
        len = 4;
        min = 0x10000;
    } else {
        return false;
    }
    if (i + len > s.size())
        return false;
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b >> 6) != 0x2)
            return false;
        cp = (cp << 6) | (b & 0x3Fu);
    }
    return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

bool isUtf8(const std::string &s)
{
    unsigned cp = 0;
    size_t len = 0;
    for (size_t i = 0; i < s.size(); i += len)
        if (!decodeUtf8(s, i, cp, len))
            return false;
    return true;
}

bool isControl(unsigned cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

bool hasControl(const std::string &s)
{
    unsigned cp = 0;
    size_t len = 0;
    for (size_t i = 0; i < s.size(); i += len)
        if (!decodeUtf8(s, i, cp, len) || isControl(cp))
            return true;
    return false;
}

// A whole number from 0 to max, digits only: no sign, blank or exponent,
// and nothing cut to fit a narrower type.
bool parseCode(const std::string &text, long long max, long long &out)
{
    if (text.empty() || text.size() > 19)
        return false;
    long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        if (n > max)
            return false;
    }
    out = n;
    return true;
}

// The range of the report form's date editors.
struct Ymd
{
    int y = 0, m = 0, d = 0;
    long long key() const { return (long long)y * 10000 + m * 100 + d; }
};
constexpr Ymd kFirstDate{1752, 9, 14};
constexpr Ymd kLastDate{9999, 12, 31};

bool parseDate(const std::string &text, Ymd &out)
{
    if (text.size() != 10 || text[2] != '/' || text[5] != '/')
        return false;
    auto digits = [&](size_t from, size_t n, int &v) {
        v = 0;
        for (size_t k = from; k < from + n; ++k) {
            if (text[k] < '0' || text[k] > '9')
                return false;
            v = v * 10 + (text[k] - '0');
        }
        return true;
    };
    Ymd r;
    if (!digits(0, 2, r.d) || !digits(3, 2, r.m) || !digits(6, 4, r.y))
        return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (r.m < 1 || r.m > 12 || r.d < 1)
        return false;
    const bool leap = (r.y % 4 == 0 && r.y % 100 != 0) || r.y % 400 == 0;
    if (r.d > days[r.m - 1] + (r.m == 2 && leap ? 1 : 0))
        return false;
    out = r;
    return true;
}

std::string quoted(const std::string &value) { return "'" + printable(value) + "'"; }

} // namespace

bool serverTextHasPassword(const std::string &server)
{
    // The library's own rule, which also redacts its messages: whatever it
    // would hide is a password, in any form and wherever it stands (blanks
    // around the text included, which the library trims).
    return r20::carriesPassword(server);
}

std::string printable(const std::string &text, bool keepNewlines)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    unsigned cp = 0;
    size_t len = 0;
    for (size_t i = 0; i < text.size(); i += len) {
        if (!decodeUtf8(text, i, cp, len)) {
            const auto b = static_cast<unsigned char>(text[i]);
            out += "\\x";
            out.push_back(hex[b >> 4]);
            out.push_back(hex[b & 0xF]);
            len = 1;
            continue;
        }
        if (cp == '\n' && keepNewlines) {
            out.push_back('\n');
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp == '\\' && !keepNewlines) {
            out += "\\\\";
        } else if (cp < 0x80 && isControl(cp)) {
            out += "\\x";
            out.push_back(hex[cp >> 4]);
            out.push_back(hex[cp & 0xF]);
        } else if (isControl(cp)) {
            out += "\\u00";
            out.push_back(hex[cp >> 4]);
            out.push_back(hex[cp & 0xF]);
        } else {
            out.append(text, i, len);
        }
    }
    return out;
}

bool withoutDisplay(const char *qpaPlatform, const char *display, const char *waylandDisplay)
{
    const bool x11 = display && *display;
    const bool wayland = waylandDisplay && *waylandDisplay;
    std::string platform = qpaPlatform ? qpaPlatform : "";
    platform = platform.substr(0, platform.find(':'));
    if (platform == "offscreen" || platform == "minimal")
        return true;
    if (platform == "xcb")
        return !x11;
    if (platform.rfind("wayland", 0) == 0)
        return !wayland;
    if (!platform.empty()) // a platform of its own: a frame buffer, VNC, ...
        return false;
    return !x11 && !wayland;
}

bool parseOptions(int argc, char **argv, Options &out, std::string &error)
{
    static const char *const valueOptions[] = {
        "--library", "--server", "--user", "--company", "--set-company", "--locale", "--pdf", "--xlsx",
        "--line", "--from", "--to", "--slaughter-from", "--slaughter-to", "--orders",
        "--destinations", "--product", "--piece-types", "--print", "--copies", "--sign", "--as", "--nss-dir"};
    static const char *const flagOptions[] = {"--help", "--version", "--no-report", "--modeless",
                                              "--all-dates", "--group-entries", "--no-signatures",
                                              "--force", "--pdfa", "--fail-if-empty"};
    // First the whole line, then its meaning: nothing depends on the order.
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h")
            arg = "--help";
        if (arg == "--password" || arg.rfind("--password=", 0) == 0) {
            error = kPasswordRefused;
            return false;
        }
        const bool takesValue = std::find_if(std::begin(valueOptions), std::end(valueOptions),
                                             [&](const char *o) { return arg == o; })
                                != std::end(valueOptions);
        const bool isFlag = std::find_if(std::begin(flagOptions), std::end(flagOptions),
                                         [&](const char *o) { return arg == o; })
                            != std::end(flagOptions);
        if (!takesValue && !isFlag) {
            error = "unknown option " + quoted(arg);
            return false;
        }
        if (values.count(arg) || (flags.count(arg) && arg != "--help" && arg != "--version")) {
            error = "option " + arg + " is given twice";
            return false;
        }
        if (isFlag) {
            flags.insert(arg);
            continue;
        }
        if (i + 1 >= argc) {
            error = "option " + arg + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        // First, so that no other message quotes the password.
        if (arg == "--server" && serverTextHasPassword(value)) {
            error = kPasswordRefused;
            return false;
        }
        if (!isUtf8(value)) {
            error = "option " + arg + ": " + quoted(value) + " is not UTF-8 text";
            return false;
        }
        if (arg != "--library" && arg != "--pdf" && hasControl(value)) {
            error = "option " + arg + ": " + quoted(value) + " holds a control character";
            return false;
        }
        values[arg] = value;
    }
    auto has = [&](const char *o) { return values.count(o) != 0; };
    auto get = [&](const char *o) {
        const auto it = values.find(o);
        return it == values.end() ? std::string() : it->second;
    };
    auto flag = [&](const char *o) { return flags.count(o) != 0; };

    out.help = flag("--help");
    out.version = flag("--version");
    out.library = get("--library");
    out.locale = get("--locale");
    out.report = !flag("--no-report");
    out.modal = !flag("--modeless");
    out.pdf = get("--pdf");
    if (has("--pdf") && out.pdf.empty()) {
        error = "option --pdf needs a file name";
        return false;
    }
    out.print = get("--print");
    if (has("--print") && out.print.empty()) {
        error = "option --print needs a print queue name";
        return false;
    }
    if (has("--copies")) {
        long long copies = 0;
        if (!has("--print")) {
            error = "option --copies needs --print";
            return false;
        }
        if (!parseCode(get("--copies"), 999, copies) || copies < 1) {
            error = "option --copies takes a whole number from 1 to 999, not " + quoted(get("--copies"));
            return false;
        }
        out.copies = int(copies);
    }
    out.xlsx = get("--xlsx");
    if (has("--xlsx") && out.xlsx.empty()) {
        error = "option --xlsx needs a file name";
        return false;
    }
    // The name travels as a filter line, whose value the library trims.
    if (!out.xlsx.empty() && (out.xlsx.front() == ' ' || out.xlsx.back() == ' ')) {
        error = "option --xlsx: " + quoted(out.xlsx) + " starts or ends with a blank";
        return false;
    }
    for (const char *o : {"--server", "--user", "--company"}) {
        if (!fitsCp1252(get(o))) {
            error = "option " + std::string(o) + ": " + quoted(get(o))
                    + " has characters the library's Windows-1252 text cannot carry";
            return false;
        }
    }
    out.server = get("--server");
    out.user = get("--user");

    long long n = 0;
    auto code = [&](const char *o, long long min) {
        if (parseCode(get(o), kMaxCode, n) && n >= min)
            return true;
        error = "option " + std::string(o) + " takes a whole number from " + std::to_string(min)
                + " to " + std::to_string(kMaxCode) + ", not " + quoted(get(o));
        return false;
    };
    // Company codes in the library's own words (CompanyCode.h).
    auto company = [&](const char *o) {
        if (parseCode(get(o), r20::kMaxCompanyCode, n))
            return true;
        error = r20::companyCodeRefusal("option " + std::string(o), quoted(get(o)));
        return false;
    };
    if (has("--company")) {
        if (!company("--company"))
            return false;
        out.company = get("--company");
    }
    if (has("--set-company")) {
        if (!company("--set-company"))
            return false;
        out.setCompany = double(n);
    }

    // Contradictions.
    const struct
    {
        const char *a, *b;
    } exclusive[] = {{"--pdf", "--no-report"}, {"--pdf", "--modeless"}, {"--no-report", "--modeless"}, {"--print", "--no-report"}, {"--print", "--modeless"}, {"--xlsx", "--no-report"}, {"--xlsx", "--modeless"}};
    for (const auto &x : exclusive) {
        if ((has(x.a) || flag(x.a)) && (has(x.b) || flag(x.b))) {
            error = std::string(x.a) + " and " + x.b + " contradict each other: give one of them";
            return false;
        }
    }

    std::string &f = out.filters;
    if (has("--line")) {
        if (!code("--line", 0))
            return false;
        f += "LINHA=" + std::to_string(n) + "\n";
    }
    Ymd dates[4];
    const char *dateOptions[] = {"--from", "--to", "--slaughter-from", "--slaughter-to"};
    for (int k = 0; k < 4; ++k) {
        const char *o = dateOptions[k];
        if (!has(o))
            continue;
        if (!parseDate(get(o), dates[k])) {
            error = "option " + std::string(o) + " takes a date dd/mm/yyyy, not " + quoted(get(o));
            return false;
        }
        if (dates[k].key() < kFirstDate.key() || dates[k].key() > kLastDate.key()) {
            error = "option " + std::string(o) + ": " + get(o)
                    + " is outside the dates the report can hold (14/09/1752 to 31/12/9999)";
            return false;
        }
    }
    for (int k : {0, 2}) {
        if (has(dateOptions[k]) && has(dateOptions[k + 1]) && dates[k].key() > dates[k + 1].key()) {
            error = std::string(dateOptions[k]) + " " + get(dateOptions[k]) + " is after "
                    + dateOptions[k + 1] + " " + get(dateOptions[k + 1]);
            return false;
        }
    }
    if (has("--from"))
        f += "DATA_INICIO=" + get("--from") + "\n";
    if (has("--to"))
        f += "DATA_FIM=" + get("--to") + "\n";
    // As the form's box: unchecked, the dates stay and still bound the
    // orders of the period that have no outputs.
    if (flag("--all-dates"))
        f += "FILTRAR_DATA_PRODUCAO=0\n";
    else if (has("--from") || has("--to"))
        f += "FILTRAR_DATA_PRODUCAO=1\n";
    if (has("--slaughter-from"))
        f += "DATA_ABATE_INICIO=" + get("--slaughter-from") + "\n";
    if (has("--slaughter-to"))
        f += "DATA_ABATE_FIM=" + get("--slaughter-to") + "\n";
    if (has("--slaughter-from") || has("--slaughter-to"))
        f += "FILTRAR_DATA_ABATE=1\n";
    if (has("--orders")) {
        const std::string &v = get("--orders");
        size_t start = 0;
        while (start <= v.size()) {
            const size_t comma = v.find(',', start);
            std::string item = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            item.erase(0, item.find_first_not_of(' '));
            item.erase(item.find_last_not_of(' ') + 1);
            if (!item.empty() && !parseCode(item, kMaxCode, n)) {
                error = "option --orders takes order numbers from 0 to " + std::to_string(kMaxCode)
                        + ", not " + quoted(item);
                return false;
            }
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        f += "ORDENS=" + v + "\n";
    }
    if (has("--destinations"))
        f += "DESTINOS=" + get("--destinations") + "\n";
    if (has("--product")) {
        if (!code("--product", 0))
            return false;
        f += "PRODUTO=" + std::to_string(n) + "\n";
    }
    if (has("--piece-types")) {
        const std::string &v = get("--piece-types");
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
                error = "--piece-types takes T, P and D, not " + quoted(item);
                return false;
            }
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        f += std::string("TRASEIRO=") + (t ? "1" : "0") + "\nPONTA_AGULHA=" + (p ? "1" : "0")
             + "\nDIANTEIRO=" + (d ? "1" : "0") + "\n";
    }
    if (flag("--group-entries"))
        f += "AGRUPAR=1\n";
    if (flag("--no-signatures"))
        f += "ASSINATURAS=0\n";
    if (flag("--force"))
        f += "FORCAR=1\n";
    if (flag("--fail-if-empty")) {
        if (!out.batch()) {
            error = "--fail-if-empty needs --pdf, --xlsx or --print";
            return false;
        }
        out.failIfEmpty = true;
    }
    if (flag("--pdfa")) {
        if (out.pdf.empty()) {
            error = "--pdfa needs --pdf";
            return false;
        }
        out.pdfA = true;
        f += "PDFA=1\n";
    }
    if (!f.empty() && !out.batch()) {
        error = "the filter options need --pdf, --xlsx or --print";
        return false;
    }
    if (!out.xlsx.empty()) {
        if (out.xlsx == out.pdf) {
            error = "--pdf and --xlsx name the same file";
            return false;
        }
        f += "XLSX=" + out.xlsx + "\n";
    }
    if (has("--sign") || has("--as") || has("--nss-dir")) {
        const std::string cert = get("--sign");
        const std::string role = get("--as");
        if (cert.empty() || role.empty()) {
            error = "--sign and --as go together, each with a value";
            return false;
        }
        if (out.pdf.empty() || flag("--no-signatures")) {
            error = "--sign needs --pdf, and the signature lines (not --no-signatures)";
            return false;
        }
        if (role != "supervisor" && role != "inspetor") {
            error = "option --as takes supervisor or inspetor, not " + quoted(role);
            return false;
        }
        if (has("--nss-dir") && cert.rfind("nss:", 0) != 0) {
            error = "--nss-dir goes with --sign nss:NICKNAME";
            return false;
        }
        out.signedAs = role;
        f += "ASSINAR=" + cert + "\nASSINAR_COMO=" + role + "\n";
        if (has("--nss-dir"))
            f += "NSS_DIR=" + get("--nss-dir") + "\n";
    }
    return true;
}

bool fitsCp1252(const std::string &utf8)
{
    unsigned cp = 0;
    size_t len = 0;
    unsigned char byte = 0;
    for (size_t i = 0; i < utf8.size(); i += len)
        if (!decodeUtf8(utf8, i, cp, len) || !r20::cp1252::encode(cp, byte))
            return false;
    return true;
}

std::string utf8ToCp1252(const std::string &utf8)
{
    std::string out;
    out.reserve(utf8.size());
    unsigned cp = 0;
    size_t len = 0;
    for (size_t i = 0; i < utf8.size(); i += len) {
        unsigned char byte = '?';
        if (!decodeUtf8(utf8, i, cp, len))
            len = 1; // a broken sequence: no Windows-1252 byte
        else if (!r20::cp1252::encode(cp, byte))
            byte = '?';
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

std::string connectionText(const Options &options, const std::string &passwordUtf8)
{
    // One buffer, sized up front: growing it would leave copies of the
    // password behind in freed memory.
    std::string text;
    text.reserve(64 + options.server.size() + options.user.size() + passwordUtf8.size()
                 + options.company.size());
    text.append("SERVER NAME=").append(options.server).append("\r\nUSER NAME=").append(options.user);
    text.append("\r\nPASSWORD=").append(passwordUtf8).append("\r\n");
    if (!options.company.empty())
        text.append("DEFAULT COMPANY=").append(options.company).append("\r\n");
    std::string out = utf8ToCp1252(text);
    wipe(text);
    return out;
}

void wipe(std::string &secret)
{
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

} // namespace r20host
