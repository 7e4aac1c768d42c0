/*
 * Turns the command line of r20-host into an Options value or one error message, and builds the
 * texts passed on from it. scan first collects the options into Args, checking how each is
 * written, and the read functions then interpret them in a fixed order, the later ones relying on
 * fields and filter lines set by the earlier ones. The outputs' own options, their help and their
 * filter keys come from kReportOutputs, so parser, help text and messages follow that one table. A
 * group of text helpers decodes UTF-8 independently of the process's locale, escapes text for
 * messages and converts it to Windows-1252. The password stays outside Options: connectionText
 * receives it separately and wipes its working copy.
 */
#include "HostOptions.h"

#include "common/CompanyCode.h"
#include "common/Cp1252Table.h"
#include "common/PasswordRedaction.h"
#include "common/ReportOutput.h"

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <map>
#include <set>
#include <vector>

#include <getopt.h>
#include <locale.h>
#include <string.h>

namespace r20host {

namespace {

// --help's option column: the text of each option starts here.
constexpr size_t kHelpColumn = 22;

// The outputs of one section of --help, each as its table entry words it.
std::string outputsHelp(r20::ReportOutput::HelpSection section)
{
    // An output of the other section is skipped, so usageText can place the two groups under
    // different headings by calling this twice.
    std::string out;
    for (const r20::ReportOutput &o : r20::kReportOutputs) {
        if (o.host.section != section)
            continue;
        std::string head = std::string("  --") + o.host.name + (o.host.value ? std::string(" ") + o.host.value : "");
        // At least one space follows the option even when it is too long for the column: a head of
        // 10 characters is padded to 22, one of 25 becomes 26 and its text starts further right.
        head.resize(std::max(head.size() + 1, kHelpColumn), ' ');
        const std::string help = o.host.help;
        // Splits the help at its line breaks, and only the first line carries the option's name.
        // For "a\nb" the rounds take start 0, end 1 and then start 2, end 3; start 4 is past the
        // size and ends the loop. The <= lets an empty help still print its option.
        for (size_t start = 0, end; start <= help.size(); start = end + 1) {
            end = std::min(help.find('\n', start), help.size());
            out += (start == 0 ? head : std::string(kHelpColumn, ' ')) + help.substr(start, end - start) + "\n";
        }
    }
    return out;
}

} // namespace

// Options outside kReportOutputs are worded here by hand, and so are the limits and exit codes. A
// change to kMaxCode, to the date range, to the 999 copies or to ExitCode has to be repeated in
// this text.
std::string usageText()
{
    std::string out;
    out += "Usage: r20-host [options]\n"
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
           "spreadsheet, or both.\n";
    out += outputsHelp(r20::ReportOutput::HelpSection::Files);
    out += "  --line N            production line (default 0: all lines)\n"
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
           "Unattended print (no dialog), alone or with --pdf, with the same filters:\n";
    out += outputsHelp(r20::ReportOutput::HelpSection::Print);
    out += "  --copies N          copies, 1 to 999, collated (default 1)\n"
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
    return out;
}

namespace {

constexpr long long kMaxCode = 2147483647; // codes are 32-bit integers in the library

const std::string kPasswordRefused =
    "the password is never taken from the command line: set R20_PASSWORD";

// Decodes one UTF-8 character at `i`, whatever the process's locale:
// false for a broken, overlong or surrogate sequence, or one past U+10FFFF
// (which glibc would take).
bool decodeUtf8(const std::string &s, size_t i, unsigned &cp, size_t &len)
{
    // Created at the first call and kept for the life of the process, since the decoder runs once
    // for each character.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    // uselocale changes the calling thread only, and the previous locale is put back before the
    // result is looked at, so no return path leaves the thread in this one.
    const locale_t previous = uselocale(utf8);
    std::mbstate_t state{};
    wchar_t wc = 0;
    // The state is new for each call, so a broken sequence cannot affect the next one. A character
    // cut short by the end of the text gives size_t(-2), which is refused like an invalid one. On
    // refusal cp and len keep their old values, so a caller that goes on must set len itself.
    const size_t n = std::mbrtowc(&wc, s.data() + i, s.size() - i, &state);
    uselocale(previous);
    if (n == size_t(-1) || n == size_t(-2) || unsigned(wc) > 0x10FFFF)
        return false;
    cp = unsigned(wc);
    len = std::max<size_t>(n, 1); // a NUL is one byte too
    return true;
}

// An empty text counts as UTF-8.
bool isUtf8(const std::string &s)
{
    unsigned cp = 0;
    size_t len = 0;
    for (size_t i = 0; i < s.size(); i += len)
        if (!decodeUtf8(s, i, cp, len))
            return false;
    return true;
}

// The C0 controls, DEL and the C1 controls: U+001B and U+0085 are controls, U+00A0 is not.
bool isControl(unsigned cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

// A broken sequence counts as a control character here; scan calls isUtf8 first, so that case gets
// its own message.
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
    // Leading zeros are accepted, so 007 reads as 7, but a text of 20 characters is refused
    // whatever its value. `out` is left alone on refusal.
    if (text.empty() || text.size() > 19)
        return false;
    long long n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        // Tested after each digit, so n is at most max before the next multiplication. With max
        // 2147483647, the text 2147483648 reaches 214748364 after nine digits and is refused at
        // the tenth.
        if (n > max)
            return false;
    }
    out = n;
    return true;
}

// The range of the report form's date editors.
constexpr std::chrono::year_month_day kFirstDate{std::chrono::year(1752), std::chrono::month(9), std::chrono::day(14)};
constexpr std::chrono::year_month_day kLastDate{std::chrono::year(9999), std::chrono::month(12), std::chrono::day(31)};

// dd/mm/yyyy, a day the calendar has.
bool parseDate(const std::string &text, std::chrono::year_month_day &out)
{
    long long d = 0, m = 0, y = 0;
    // The length and the two slashes are checked first, which fixes the three pieces at 2, 2 and 4
    // characters; parseCode then admits digits only, so 1/02/2024 and +1/02/2024 are both refused.
    if (text.size() != 10 || text[2] != '/' || text[5] != '/' || !parseCode(text.substr(0, 2), 99, d)
        || !parseCode(text.substr(3, 2), 99, m) || !parseCode(text.substr(6), 9999, y))
        return false;
    out = std::chrono::year(int(y)) / int(m) / int(d);
    // The calendar check: 31/02/2024 passes the digits above but is not ok(), while 29/02/2024 is.
    // `out` has been assigned by then even if the result is false.
    return out.ok();
}

// Values from the command line go into messages through here, so their control characters and
// broken bytes appear as escapes.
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
        // Only one byte is shown as an escape before decoding is tried again at the next, so valid
        // text after a broken byte still appears as itself. Without len = 1 the loop would advance
        // by the previous character's length, or stay where it is when the first byte is broken.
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
            // A backslash is doubled so that a typed \n can be told from an escaped line break.
            // With keepNewlines it stays single, and the two can no longer be told apart in the
            // output.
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
    // A variable that is set but empty counts as unset.
    const bool x11 = display && *display;
    const bool wayland = waylandDisplay && *waylandDisplay;
    std::string platform = qpaPlatform ? qpaPlatform : "";
    // Drops the platform's parameters after the colon, so offscreen:size is judged as offscreen.
    // Without a colon find returns npos and the whole name is kept.
    platform = platform.substr(0, platform.find(':'));
    if (platform == "offscreen" || platform == "minimal")
        return true;
    if (platform == "xcb")
        return !x11;
    // A prefix test, so that variants such as wayland-egl need the Wayland display too.
    if (platform.rfind("wayland", 0) == 0)
        return !wayland;
    if (!platform.empty()) // a platform of its own: a frame buffer, VNC, ...
        return false;
    // No platform was asked for, so either display is enough.
    return !x11 && !wayland;
}

namespace {

// The command line read whole: the meaning comes after, so that nothing
// depends on the order of the options.
struct Args
{
    // The keys are the full option names with their dashes, such as "--line". An option stands in
    // `values` or in `flags` according to whether it takes a value, and `given` serves callers
    // that do not know which.
    std::map<std::string, std::string> values;
    std::set<std::string> flags;

    bool has(const std::string &o) const { return values.count(o) != 0; }
    bool flag(const std::string &o) const { return flags.count(o) != 0; }
    bool given(const std::string &o) const { return has(o) || flag(o); }
    // An option not given and one given an empty value both return an empty text; `has` tells them
    // apart.
    std::string get(const std::string &o) const
    {
        const auto it = values.find(o);
        return it == values.end() ? std::string() : it->second;
    }
};

// Names without dashes, as getopt_long expects. The outputs' options, --pdf among them, are added
// by longOptions from kReportOutputs and do not belong in these lists.
const char *const kValueOptions[] = {
    "library", "server", "user", "company", "set-company", "locale", "line", "from", "to",
    "slaughter-from", "slaughter-to", "orders", "destinations", "product", "piece-types", "copies",
    "sign", "as", "nss-dir"};
const char *const kFlagOptions[] = {"help", "version", "no-report", "modeless", "all-dates",
                                    "group-entries", "no-signatures", "force", "fail-if-empty"};

// getopt_long's table; it returns kFirstLong + the option's index.
constexpr int kFirstLong = 0x100;
// Built once. Each entry's number is its own index plus kFirstLong, because t.size() is read
// before the entry is added: library is 0x100, and help, after the 19 options with a value, is
// 0x113. Starting at 0x100 keeps the numbers clear of the character codes getopt_long also
// returns.
const std::vector<option> &longOptions()
{
    static const std::vector<option> table = [] {
        std::vector<option> t;
        for (const char *name : kValueOptions)
            t.push_back({name, required_argument, nullptr, kFirstLong + int(t.size())});
        for (const char *name : kFlagOptions)
            t.push_back({name, no_argument, nullptr, kFirstLong + int(t.size())});
        // The outputs' own options, as their table lists them.
        for (const r20::ReportOutput &o : r20::kReportOutputs)
            t.push_back({o.host.name, o.host.value ? required_argument : no_argument, nullptr,
                         kFirstLong + int(t.size())});
        // getopt_long finds the end of the table by this row of zeros.
        t.push_back({nullptr, 0, nullptr, 0});
        return t;
    }();
    return table;
}

// Each argument in turn: refusals come in the order of the line.
bool scan(int argc, char **argv, Args &args, std::string &error)
{
    const std::vector<option> &options = longOptions();
    optind = 0; // glibc: start afresh, the line may not be the first read
    // Silences getopt_long's own messages; refusals reach the caller through `error`.
    opterr = 0;
    for (;;) {
        const int at = std::max(optind, 1);
        // getopt_long ends at "--"; it takes no such argument here.
        if (at < argc && strcmp(argv[at], "--") == 0) {
            error = "unknown option " + quoted(argv[at]);
            return false;
        }
        // "-": every argument in turn; ":": a missing value is reported.
        const int c = getopt_long(argc, argv, "-:h", options.data(), nullptr);
        if (c == -1)
            return true;
        const std::string arg = argv[at];
        // Tested before the general refusal, which would quote the argument and with it the
        // password after the equals sign.
        if (arg == "--password" || arg.rfind("--password=", 0) == 0) {
            error = kPasswordRefused;
            return false;
        }
        // For a missing value getopt_long returns ':' and leaves the option's number in optopt. An
        // unknown option ('?') and a plain argument (1) both lie below kFirstLong and end up with
        // an empty name.
        const int id = c == ':' ? optopt : c;
        const std::string name = id == 'h'          ? "--help"
                                 : id >= kFirstLong ? std::string("--") + options[id - kFirstLong].name
                                                    : std::string();
        // getopt_long also takes abbreviations, "--name=value" and "-hh": the
        // host takes each option as written in full, alone.
        if (name.empty() || arg != (id == 'h' ? "-h" : name)) {
            error = "unknown option " + quoted(arg);
            return false;
        }
        // Repeating --help or --version changes nothing and is allowed; for the rest a second
        // value would silently replace the first.
        if (args.has(name) || (args.flag(name) && name != "--help" && name != "--version")) {
            error = "option " + name + " is given twice";
            return false;
        }
        if (c == ':') {
            error = "option " + name + " needs a value";
            return false;
        }
        if (id == 'h' || options[id - kFirstLong].has_arg == no_argument) {
            args.flags.insert(name);
            continue;
        }
        // The next argument is taken as the value even if it looks like an option: in "--line
        // --to" the value of --line is "--to", which readCode later refuses as a number.
        const std::string value = optarg;
        // First, so that no other message quotes the password.
        if (name == "--server" && serverTextHasPassword(value)) {
            error = kPasswordRefused;
            return false;
        }
        if (!isUtf8(value)) {
            error = "option " + name + ": " + quoted(value) + " is not UTF-8 text";
            return false;
        }
        // The filter and connection texts are made of lines, so a line break inside a value would
        // begin a line of its own there.
        if (name != "--library" && name != "--pdf" && hasControl(value)) {
            error = "option " + name + ": " + quoted(value) + " holds a control character";
            return false;
        }
        args.values[name] = value;
    }
}

// The items of a comma-separated list, empty ones included.
std::vector<std::string> listItems(const std::string &list)
{
    std::vector<std::string> items;
    size_t start = 0;
    // "1,,2" gives "1", "" and "2"; a list without a comma, even an empty one, gives a single
    // item, so the result has at least one.
    for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
        items.push_back(list.substr(start, comma - start));
    items.push_back(list.substr(start));
    return items;
}

// A whole number from `min` to kMaxCode, or the message saying so.
bool readCode(const Args &args, const char *o, long long min, long long &n, std::string &error)
{
    // An option not given reads as an empty text and is refused, so callers ask `has` first.
    if (parseCode(args.get(o), kMaxCode, n) && n >= min)
        return true;
    error = "option " + std::string(o) + " takes a whole number from " + std::to_string(min) + " to "
            + std::to_string(kMaxCode) + ", not " + quoted(args.get(o));
    return false;
}

// What to run and where its files and prints go.
bool readOutputs(const Args &args, Options &out, std::string &error)
{
    out.help = args.flag("--help");
    out.version = args.flag("--version");
    out.library = args.get("--library");
    out.locale = args.get("--locale");
    out.report = !args.flag("--no-report");
    out.modal = !args.flag("--modeless");
    out.pdf = args.get("--pdf");
    // An empty Options::pdf means that no PDF was asked for, so an empty name has to be refused
    // here rather than stored. The same holds for --print below.
    if (args.has("--pdf") && out.pdf.empty()) {
        error = "option --pdf needs a file name";
        return false;
    }
    out.print = args.get("--print");
    if (args.has("--print") && out.print.empty()) {
        error = "option --print needs a print queue name";
        return false;
    }
    if (args.has("--copies")) {
        long long copies = 0;
        if (!args.has("--print")) {
            error = "option --copies needs --print";
            return false;
        }
        // parseCode sets the upper limit and accepts 0, which the second test excludes.
        if (!parseCode(args.get("--copies"), 999, copies) || copies < 1) {
            error = "option --copies takes a whole number from 1 to 999, not " + quoted(args.get("--copies"));
            return false;
        }
        out.copies = int(copies);
    }
    for (const r20::ReportOutput &o : r20::kReportOutputs) {
        const std::string option = std::string("--") + o.host.name;
        // Only outputs of route Rows are collected here; the PDF and the print queue have fields
        // of their own, filled above.
        if (o.route != r20::ReportOutput::Route::Rows || !args.has(option))
            continue;
        const std::string path = args.get(option);
        if (path.empty()) {
            error = "option " + option + " needs a file name";
            return false;
        }
        out.rowsFiles[o.kind] = path;
        // The name travels as a filter line, whose value the library trims.
        if (path.front() == ' ' || path.back() == ' ') {
            error = "option " + option + ": " + quoted(path) + " starts or ends with a blank";
            return false;
        }
    }
    return true;
}

// The connection's texts and the company codes.
bool readConnection(const Args &args, Options &out, std::string &error)
{
    // An option not given is an empty text and passes. These three are refused rather than
    // altered, because utf8ToCp1252 would otherwise put '?' in place of the characters it cannot
    // carry.
    for (const char *o : {"--server", "--user", "--company"}) {
        if (!fitsCp1252(args.get(o))) {
            error = "option " + std::string(o) + ": " + quoted(args.get(o))
                    + " has characters the library's Windows-1252 text cannot carry";
            return false;
        }
    }
    out.server = args.get("--server");
    out.user = args.get("--user");
    // Company codes in the library's own words (CompanyCode.h).
    long long n = 0;
    // --set-company has to come last: both codes are parsed into the same n, and out.setCompany is
    // taken from it after the loop. The code of --company is kept as typed, not from n.
    for (const char *o : {"--company", "--set-company"}) {
        if (args.has(o) && !parseCode(args.get(o), r20::kMaxCompanyCode, n)) {
            error = r20::companyCodeRefusal("option " + std::string(o), quoted(args.get(o)));
            return false;
        }
    }
    if (args.has("--company"))
        out.company = args.get("--company");
    if (args.has("--set-company"))
        out.setCompany = double(n);
    return true;
}

bool refuseContradictions(const Args &args, std::string &error)
{
    std::vector<std::pair<std::string, std::string>> exclusive = {
        {"--pdf", "--no-report"}, {"--pdf", "--modeless"}, {"--no-report", "--modeless"}, {"--print", "--no-report"}, {"--print", "--modeless"}};
    // A file of the report's rows is a batch run too.
    for (const r20::ReportOutput &o : r20::kReportOutputs)
        if (o.route == r20::ReportOutput::Route::Rows)
            for (const char *dialog : {"--no-report", "--modeless"})
                exclusive.emplace_back(std::string("--") + o.host.name, dialog);
    // `given` covers both kinds of option, since a pair can join one with a value and a flag. The
    // first pair found in the list is the one reported.
    for (const auto &[first, second] : exclusive) {
        if (args.given(first) && args.given(second)) {
            error = first + " and " + second + " contradict each other: give one of them";
            return false;
        }
    }
    return true;
}

// "--pdf, --xlsx or --print": the options of a batch run, as its refusals
// name them.
std::string batchOptions()
{
    std::vector<std::string> names;
    for (const r20::ReportOutput &o : r20::kReportOutputs)
        if (o.host.value)
            names.push_back(std::string("--") + o.host.name);
    std::string out;
    for (size_t k = 0; k < names.size(); ++k) {
        // With three names the separators are ", " and then " or "; with two, only " or ".
        if (k > 0)
            out += k + 1 == names.size() ? " or " : ", ";
        out += names[k];
    }
    return out;
}

// Dates the report form can hold, each range in order.
bool checkDates(const Args &args, std::string &error)
{
    const char *names[] = {"--from", "--to", "--slaughter-from", "--slaughter-to"};
    std::chrono::year_month_day dates[4];
    for (int k = 0; k < 4; ++k) {
        const char *o = names[k];
        if (!args.has(o))
            continue;
        // Entries of `dates` for options not given stay unset, so the comparison further down
        // looks at a pair only when both its options are present.
        if (!parseDate(args.get(o), dates[k])) {
            error = "option " + std::string(o) + " takes a date dd/mm/yyyy, not " + quoted(args.get(o));
            return false;
        }
        if (dates[k] < kFirstDate || dates[k] > kLastDate) {
            // The value can be shown without quoting, because parseDate has already limited it to
            // digits and slashes.
            error = "option " + std::string(o) + ": " + args.get(o)
                    + " is outside the dates the report can hold (14/09/1752 to 31/12/9999)";
            return false;
        }
    }
    // 0 and 2 are the positions where the production pair and the slaughter pair begin in `names`.
    // Equal dates pass, as a range of one day.
    for (int k : {0, 2}) {
        if (args.has(names[k]) && args.has(names[k + 1]) && dates[k] > dates[k + 1]) {
            error = std::string(names[k]) + " " + args.get(names[k]) + " is after " + names[k + 1] + " "
                    + args.get(names[k + 1]);
            return false;
        }
    }
    return true;
}

// The report's filters as NAME=VALUE lines for R20_GeraPdf.
bool readFilters(const Args &args, std::string &f, std::string &error)
{
    long long n = 0;
    if (args.has("--line")) {
        if (!readCode(args, "--line", 0, n, error))
            return false;
        // Written from the number, not from the text, so 007 is sent as 7.
        f += "LINHA=" + std::to_string(n) + "\n";
    }
    // Runs before the date lines are written, which can then repeat the options' text as it is.
    if (!checkDates(args, error))
        return false;
    if (args.has("--from"))
        f += "DATA_INICIO=" + args.get("--from") + "\n";
    if (args.has("--to"))
        f += "DATA_FIM=" + args.get("--to") + "\n";
    // As the form's box: unchecked, the dates stay and still bound the
    // orders of the period that have no outputs.
    if (args.flag("--all-dates"))
        f += "FILTRAR_DATA_PRODUCAO=0\n";
    else if (args.has("--from") || args.has("--to"))
        f += "FILTRAR_DATA_PRODUCAO=1\n";
    if (args.has("--slaughter-from"))
        f += "DATA_ABATE_INICIO=" + args.get("--slaughter-from") + "\n";
    if (args.has("--slaughter-to"))
        f += "DATA_ABATE_FIM=" + args.get("--slaughter-to") + "\n";
    if (args.has("--slaughter-from") || args.has("--slaughter-to"))
        f += "FILTRAR_DATA_ABATE=1\n";
    if (args.has("--orders")) {
        for (std::string item : listItems(args.get("--orders"))) {
            // An item of blanks alone becomes empty here: the first erase removes everything, and
            // find_last_not_of then returns npos, which plus 1 is 0.
            item.erase(0, item.find_first_not_of(' '));
            item.erase(item.find_last_not_of(' ') + 1);
            if (!item.empty() && !parseCode(item, kMaxCode, n)) {
                error = "option --orders takes order numbers from 0 to " + std::to_string(kMaxCode) + ", not "
                        + quoted(item);
                return false;
            }
        }
        // The checks worked on trimmed copies, while the list is sent as typed: "1, 2,,3" passes
        // and keeps its blank and its empty item.
        f += "ORDENS=" + args.get("--orders") + "\n";
    }
    if (args.has("--destinations"))
        f += "DESTINOS=" + args.get("--destinations") + "\n";
    if (args.has("--product")) {
        if (!readCode(args, "--product", 0, n, error))
            return false;
        f += "PRODUTO=" + std::to_string(n) + "\n";
    }
    if (args.has("--piece-types")) {
        // A set, so a type named twice counts once. Items are not trimmed here, so "T, P" is
        // refused for " P".
        std::set<std::string> types;
        for (const std::string &item : listItems(args.get("--piece-types"))) {
            if (item != "T" && item != "P" && item != "D" && !item.empty()) {
                error = "--piece-types takes T, P and D, not " + quoted(item);
                return false;
            }
            types.insert(item);
        }
        // All three lines are written once the option is given, so types left out are switched off
        // explicitly: "T,D" gives TRASEIRO=1, PONTA_AGULHA=0 and DIANTEIRO=1.
        auto on = [&](const char *t) { return types.count(t) ? "1" : "0"; };
        f += std::string("TRASEIRO=") + on("T") + "\nPONTA_AGULHA=" + on("P") + "\nDIANTEIRO=" + on("D") + "\n";
    }
    if (args.flag("--group-entries"))
        f += "AGRUPAR=1\n";
    if (args.flag("--no-signatures"))
        f += "ASSINATURAS=0\n";
    if (args.flag("--force"))
        f += "FORCAR=1\n";
    return true;
}

// What needs a batch run, and the files it writes.
bool readBatch(const Args &args, Options &out, std::string &error)
{
    std::string &f = out.filters;
    if (args.flag("--fail-if-empty")) {
        // batch() looks at pdf, rowsFiles and print, so readOutputs must have filled them before.
        if (!out.batch()) {
            error = "--fail-if-empty needs " + batchOptions();
            return false;
        }
        out.failIfEmpty = true;
    }
    if (args.flag("--pdfa")) {
        if (out.pdf.empty()) {
            error = "--pdfa needs --pdf";
            return false;
        }
        out.pdfA = true;
    }
    // At this point the filters hold only what readFilters wrote, so a line there means that a
    // filter option was given. The outputs' own lines are added further down, after this test.
    // --force and --no-signatures write lines as well and are refused alike without an output.
    if (!f.empty() && !out.batch()) {
        error = "the filter options need " + batchOptions();
        return false;
    }
    // The files named, the PDF first: two outputs in one file would leave
    // only the last one written.
    std::vector<std::pair<std::string, std::string>> files; // option, path
    if (!out.pdf.empty())
        files.emplace_back(r20::reportOutput(r20::ReportOutputKind::Pdf).host.name, out.pdf);
    for (const auto &[kind, path] : out.rowsFiles)
        files.emplace_back(r20::reportOutput(kind).host.name, path);
    for (size_t i = 0; i < files.size(); ++i) {
        // Compares each pair once. With the PDF first in the list, a clash with it is reported
        // under --pdf.
        for (size_t j = i + 1; j < files.size(); ++j) {
            if (files[i].second == files[j].second) {
                error = "--" + files[i].first + " and --" + files[j].first + " name the same file";
                return false;
            }
        }
    }
    // The outputs the library is asked for by a filter line: a switch as
    // KEY=1, one with a value (a file) as KEY=VALUE.
    for (const r20::ReportOutput &o : r20::kReportOutputs) {
        const std::string option = std::string("--") + o.host.name;
        // Outputs without a filter key add no line here; what was asked of them is held in the
        // fields of Options.
        if (o.filterKey && args.given(option))
            f += std::string(o.filterKey) + "=" + (o.host.value ? args.get(option) : "1") + "\n";
    }
    return true;
}

bool readSigning(const Args &args, Options &out, std::string &error)
{
    // Any one of the three options starts the checks, so --as or --nss-dir without --sign is
    // refused instead of being ignored.
    if (!args.has("--sign") && !args.has("--as") && !args.has("--nss-dir"))
        return true;
    const std::string cert = args.get("--sign");
    const std::string role = args.get("--as");
    if (cert.empty() || role.empty()) {
        error = "--sign and --as go together, each with a value";
        return false;
    }
    // Needs out.pdf from readOutputs. Without the signature lines there would be no place for the
    // role to sign.
    if (out.pdf.empty() || args.flag("--no-signatures")) {
        error = "--sign needs --pdf, and the signature lines (not --no-signatures)";
        return false;
    }
    if (role != "supervisor" && role != "inspetor") {
        error = "option --as takes supervisor or inspetor, not " + quoted(role);
        return false;
    }
    // Matches at the start of the text only, so a file whose name holds "nss:" further on is not
    // taken for a token's certificate.
    if (args.has("--nss-dir") && cert.rfind("nss:", 0) != 0) {
        error = "--nss-dir goes with --sign nss:NICKNAME";
        return false;
    }
    out.signedAs = role;
    out.filters += "ASSINAR=" + cert + "\nASSINAR_COMO=" + role + "\n";
    if (args.has("--nss-dir"))
        out.filters += "NSS_DIR=" + args.get("--nss-dir") + "\n";
    return true;
}

} // namespace

// The chain stops at the first refusal and leaves `out` partly filled, so it is of use only when
// the result is true. The order matters: readBatch and readSigning rely on the outputs, and
// readBatch on the filter lines. `out` should be a fresh Options, because the filters are appended
// to what is there. --help does not cut the checks short, so a bad option beside it is still
// refused.
bool parseOptions(int argc, char **argv, Options &out, std::string &error)
{
    Args args;
    return scan(argc, argv, args, error) && readOutputs(args, out, error) && readConnection(args, out, error)
           && refuseContradictions(args, error) && readFilters(args, out.filters, error)
           && readBatch(args, out, error) && readSigning(args, out, error);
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
    // Each character, and each broken byte, gives one byte, so the result is no longer than the
    // input and does not grow past this. That matters for connectionText, whose text holds the
    // password.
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

// The result holds the password in Windows-1252, and only the UTF-8 working copy is wiped here;
// the returned text is left to the caller.
std::string connectionText(const Options &options, const std::string &passwordUtf8)
{
    // One buffer, sized up front: growing it would leave copies of the
    // password behind in freed memory.
    std::string text;
    // The fixed parts take 55 bytes with the company line (12 + 12 + 11 + 2 + 16 + 2), so 64
    // covers them. A longer or additional label has to stay within that or raise it.
    text.reserve(64 + options.server.size() + options.user.size() + passwordUtf8.size()
                 + options.company.size());
    text.append("SERVER NAME=").append(options.server).append("\r\nUSER NAME=").append(options.user);
    text.append("\r\nPASSWORD=").append(passwordUtf8).append("\r\n");
    // Without a company the line is left out, rather than sent with an empty value.
    if (!options.company.empty())
        text.append("DEFAULT COMPANY=").append(options.company).append("\r\n");
    std::string out = utf8ToCp1252(text);
    wipe(text);
    return out;
}

void wipe(std::string &secret)
{
    // Must come before clear(), which sets the size to 0 and would leave nothing to overwrite.
    // explicit_bzero is used because a plain memset before the text is dropped may be optimised
    // away.
    explicit_bzero(secret.data(), secret.size());
    secret.clear();
}

} // namespace r20host
