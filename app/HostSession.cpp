#include "HostSession.h"

#include "LauncherConfig.h"
#include "host/r20_exports.h"

#include "common/DisplayProbe.h"
#include "common/ReportOutput.h"
#include "common/SecretPrompt.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <string.h>

namespace r20host {

std::string defaultLibraryPath(const char *argv0)
{
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    std::string exe = n > 0 ? std::string(buffer, size_t(n)) : std::string(argv0 ? argv0 : "");
    const size_t slash = exe.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
    // The build tree keeps the library next to the program; an installed
    // r20-host finds it in the library folder, by the path from its own
    // folder (a staged or moved tree) or else where this build installs it.
    const std::string candidates[] = {
        folder + "/libr20.so",
#ifdef R20_LIBRARY_SONAME
        folder + "/" R20_BIN_TO_LIB "/" R20_LIBRARY_SONAME,
        R20_INSTALL_LIBDIR "/" R20_LIBRARY_SONAME,
#endif
    };
    for (const std::string &path : candidates)
        if (access(path.c_str(), F_OK) == 0)
            return path;
    // None there: the first one, so that the error names where it looked first.
    return candidates[0];
}

std::string readPassword()
{
    return r20::readSecret("R20_PASSWORD", "Password: ");
}

namespace {

struct Exports
{
    R20_DBSyncXE dbSync = nullptr;
    R20_SetEmpresa setEmpresa = nullptr;
    R20_ExReport report = nullptr;
    R20_LibExit libExit = nullptr;
    R20_GeraPdfFn geraPdf = nullptr;
    R20_ImprimeFn imprime = nullptr;
    R20_LastRecordCountFn lastRecordCount = nullptr; // optional: a library before it lacks it
};

template <typename F>
bool resolve(void *handle, const char *name, F &out)
{
    out = reinterpret_cast<F>(dlsym(handle, name));
    if (!out) {
        std::fprintf(stderr, "r20-host: the library has no export %s\n", name);
        return false;
    }
    return true;
}

// Runs one export; an escaping error is reported (and kept in `message`)
// and turned into false.
template <typename Call>
bool guarded(const char *what, Call call, std::string *message = nullptr)
{
    try {
        call();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "r20-host: %s failed: %s\n", what, printable(e.what(), true).c_str());
        if (message)
            *message = e.what();
    } catch (...) {
        std::fprintf(stderr, "r20-host: %s failed with an unknown error\n", what);
    }
    return false;
}

// Whether `path` is where our standard output goes (--pdf /dev/stdout): the
// PDF's bytes are the output then, and no line of ours may join them.
bool isStandardOutput(const std::string &path)
{
    struct stat out
    {
    }, target{};
    return fstat(STDOUT_FILENO, &out) == 0 && stat(path.c_str(), &target) == 0
           && out.st_dev == target.st_dev && out.st_ino == target.st_ino;
}

// The locale and the display the run needs, set before the library is
// loaded; an exit code when the dialog has no display to show on, else -1.
int prepareEnvironment(const Options &options, bool dialog)
{
    if (!options.locale.empty()) {
        // Read by the library's run time when it starts; it must be set
        // before the library is loaded.
        const std::string name = options.locale.find('.') == std::string::npos
                                     ? options.locale + ".UTF-8"
                                     : options.locale;
        setenv("LC_ALL", name.c_str(), 1);
        setenv("LANG", name.c_str(), 1);
    }
    if (dialog
        && withoutDisplay(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                          std::getenv("WAYLAND_DISPLAY"))) {
        // A dialog nobody can see would wait for ever.
        std::fprintf(stderr, "r20-host: there is no display to show the report on (DISPLAY and "
                             "WAYLAND_DISPLAY unset, or an offscreen platform): write a PDF "
                             "with --pdf, or use --no-report\n");
        return ExitUsage;
    }
    const char *platform = std::getenv("QT_QPA_PLATFORM");
    std::string tried;
    if (dialog && !(platform && *platform) && !r20::displayAnswers(tried)) {
        std::fprintf(stderr, "r20-host: the display %s does not answer: the report cannot be shown; write a PDF "
                             "with --pdf, or use --no-report\n",
                     printable(tried).c_str());
        return ExitUsage;
    }
    // A batch run shows nothing: it must not hang on, or abort for, a
    // display that is named but does not answer.
    if (!dialog && !(platform && *platform))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return -1;
}

// The exports the run calls; false (and said) when one is missing.
bool resolveExports(void *handle, const Options &options, Exports &x)
{
    return resolve(handle, "DBSyncXE", x.dbSync) && resolve(handle, "SetEmpresa", x.setEmpresa)
           && resolve(handle, "Ex_F_RRastreabilidadeSinteseDesossaV6", x.report)
           && resolve(handle, "LibExit", x.libExit) && (!options.files() || resolve(handle, "R20_GeraPdf", x.geraPdf))
           && (options.print.empty() || resolve(handle, "R20_Imprime", x.imprime));
}

// The password from R20_PASSWORD or the terminal. A dialog run started
// from the desktop menu, with neither, asks for the connection in the
// library's dialog, which fills `given`: false when that is cancelled or
// gives a server text with a password, `confirmed` telling which.
bool readLogin(void *handle, bool dialog, Options &given, std::string &password, bool &confirmed)
{
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0)
        close(tty);
    const auto askLogin = reinterpret_cast<R20_AskLoginFn>(dlsym(handle, "R20_AskLogin"));
    if (!dialog || std::getenv("R20_PASSWORD") || tty >= 0 || !askLogin) {
        password = readPassword();
        return true;
    }
    char server[4096] = {}, user[256] = {}, company[32] = {}, secret[1024] = {};
    std::snprintf(server, sizeof server, "%s", given.server.c_str());
    std::snprintf(user, sizeof user, "%s", given.user.c_str());
    std::snprintf(company, sizeof company, "%s", given.company.c_str());
    confirmed = askLogin(server, sizeof server, user, sizeof user, company, sizeof company, secret, sizeof secret) == 1;
    given.server = server;
    given.user = user;
    given.company = company;
    password = secret;
    explicit_bzero(secret, sizeof secret);
    return confirmed && !serverTextHasPassword(given.server);
}

// The batch run's files and prints, each said on a line; `noRecords` when
// the filters matched none.
bool runBatch(void *handle, const Options &options, Exports &x, bool &noRecords)
{
    x.lastRecordCount = reinterpret_cast<R20_LastRecordCountFn>(dlsym(handle, "R20_LastRecordCount"));
    int pages = 0;
    bool toStdout = !options.pdf.empty() && isStandardOutput(options.pdf);
    for (const auto &[kind, path] : options.rowsFiles)
        toStdout = toStdout || isStandardOutput(path);
    FILE *report = toStdout ? stderr : stdout;
    bool ok = true;
    if (options.files()) {
        ok = guarded("R20_GeraPdf", [&] { pages = x.geraPdf(options.filters.c_str(), options.pdf.c_str()); });
        if (ok && !options.pdf.empty())
            std::fprintf(report, "R20: %d page(s) written to %s%s%s\n", pages, printable(options.pdf).c_str(),
                         options.signedAs.empty() ? "" : ", signed as ", options.signedAs.c_str());
        if (ok)
            for (const auto &[kind, path] : options.rowsFiles)
                std::fprintf(report, "R20: %s %s\n", r20::reportOutput(kind).host.written, printable(path).c_str());
    }
    if (ok && !options.print.empty()) {
        ok = guarded("R20_Imprime",
                     [&] { pages = x.imprime(options.filters.c_str(), options.print.c_str(), options.copies); });
        if (ok)
            std::fprintf(report, "R20: %d page(s) sent to the print queue %s\n", pages,
                         printable(options.print).c_str());
    }
    // A page without data is not what a morning job was run for: say so.
    noRecords = ok && x.lastRecordCount && x.lastRecordCount() == 0;
    if (noRecords)
        std::fprintf(report, "R20: Nenhum registro encontrado para os filtros informados.\n");
    return ok;
}

} // namespace

int run(const Options &options, const char *argv0)
{
    const bool dialog = !options.batch() && options.report;
    if (const int refused = prepareEnvironment(options, dialog); refused >= 0)
        return refused;
    const std::string path = options.library.empty() ? defaultLibraryPath(argv0) : options.library;
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "r20-host: cannot load %s: %s\n", printable(path).c_str(),
                     printable(dlerror(), true).c_str());
        return ExitLoadError;
    }
    Exports x;
    if (!resolveExports(handle, options, x)) {
        dlclose(handle);
        return ExitLoadError;
    }

    // Started from the desktop menu: r20.conf gives what the command line
    // did not, and with no terminal to ask on, a dialog asks for the rest.
    Options given = options;
    if (dialog)
        fillFromLauncherConfig(given, launcherConfigPath());
    std::string password;
    bool confirmed = true;
    if (!readLogin(handle, dialog, given, password, confirmed)) {
        wipe(password);
        const bool exited = guarded("LibExit", [&] { x.libExit(); });
        dlclose(handle);
        return exited ? (confirmed ? ExitUsage : ExitOk) : ExitLibraryError;
    }
    std::string text = connectionText(given, password);
    wipe(password);

    std::string failure;
    bool ok = guarded(
        "DBSyncXE", [&] { x.dbSync(0, 0, text.c_str()); }, &failure);
    if (!ok && dialog) {
        // Started from a menu nobody reads stderr: the dialog's user sees
        // the failure in a box.
        if (auto showError = reinterpret_cast<R20_ShowErrorFn>(dlsym(handle, "R20_ShowError")))
            showError(failure.c_str());
    }
    // The library has its own copy now.
    wipe(text);
    if (ok && options.setCompany)
        ok = guarded("SetEmpresa", [&] { x.setEmpresa(*options.setCompany); });
    bool noRecords = false;
    if (ok && options.batch())
        ok = runBatch(handle, options, x, noRecords);
    else if (ok && options.report)
        ok = guarded("Ex_F_RRastreabilidadeSinteseDesossaV6", [&] { x.report(0, options.modal ? 1 : 0); });
    const bool exited = guarded("LibExit", [&] { x.libExit(); });
    dlclose(handle);
    if (!ok || !exited)
        return ExitLibraryError;
    return noRecords && options.failIfEmpty ? ExitNoRecords : ExitOk;
}

} // namespace r20host
