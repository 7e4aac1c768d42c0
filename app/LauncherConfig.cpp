/*
 * Fills the connection fields the command line left empty from a small INI file in the user's
 * configuration folder. The path comes from the environment; the file is read whole under a size
 * limit, then parsed line by line with the current section name carried from one line to the next.
 * A field that already holds a value is kept, so the command line wins over the file, and the
 * first accepted entry wins over later ones. Nothing is reported on failure: an unreadable file
 * leaves the options as they were.
 */
#include "LauncherConfig.h"

#include "HostOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace r20host {

namespace {

constexpr off_t kMaxConfigBytes = 64 * 1024;

std::string trimmed(const std::string &s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = s.find_last_not_of(" \t\r");
    std::string t = s.substr(first, last - first + 1);
    // QSettings quotes values that hold special characters.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        t = t.substr(1, t.size() - 2);
    return t;
}

// The file's bytes when it is a regular file within the limit: a FIFO or a
// device would block or never end.
bool readSmallRegularFile(const std::string &path, std::string &text)
{
    // O_NONBLOCK lets the open of a FIFO return at once instead of waiting for a writer, so that
    // fstat can then refuse it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxConfigBytes;
    if (ok) {
        char buffer[4096];
        ssize_t n = 0;
        // The file can grow after fstat, so the size is watched here too: over the limit with data
        // still coming, n stays above zero and the result is false, as it is for a read error
        // (-1).
        while ((n = read(fd, buffer, sizeof buffer)) > 0 && text.size() <= size_t(kMaxConfigBytes))
            text.append(buffer, size_t(n));
        ok = n == 0;
    }
    close(fd);
    return ok;
}

} // namespace

std::string launcherConfigPath()
{
    const char *config = std::getenv("XDG_CONFIG_HOME");
    if (config && *config == '/')
        return std::string(config) + "/r20/r20.conf";
    const char *home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/r20/r20.conf";
}

void fillFromLauncherConfig(Options &options, const std::string &path)
{
    std::string text;
    if (!readSmallRegularFile(path, text))
        return;
    std::string section;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t eq = line.find('=');
        if (section != "launcher" || eq == std::string::npos)
            continue;
        const std::string key = trimmed(line.substr(0, eq));
        const std::string value = trimmed(line.substr(eq + 1));
        bool control = false;
        // Without the cast, the bytes of accented UTF-8 letters would be negative where char is
        // signed, and would count as control characters.
        for (const char c : value)
            control = control || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
        if (value.empty() || control || !fitsCp1252(value))
            continue;
        // A password in the server text is never taken from a file either.
        if (key == "server" && options.server.empty() && !serverTextHasPassword(value))
            options.server = value;
        else if (key == "user" && options.user.empty())
            options.user = value;
        else if (key == "company" && options.company.empty())
            options.company = value;
    }
}

} // namespace r20host
