// A secret (a password, a passphrase, a PIN) from the environment, read
// once, or else from the terminal without echo. Qt-free: r20-host uses it.
#pragma once

#include <termios.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <string.h>

namespace r20 {

// The variable `envName`, cleared once read so that it is neither left in
// memory nor passed on to child processes; else `prompt` on /dev/tty and a
// line read without echo; empty when neither is available.
inline std::string readSecret(const char *envName, const char *prompt)
{
    std::string secret;
    secret.reserve(1024);
    if (char *env = std::getenv(envName)) {
        secret.append(env);
        explicit_bzero(env, std::strlen(env));
        unsetenv(envName);
        return secret;
    }
    FILE *tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return secret;
    // No stdio buffer of its own: the line read stays in `line` alone.
    setvbuf(tty, nullptr, _IONBF, 0);
    const int fd = fileno(tty);
    termios saved{};
    const bool isTerminal = tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::fputs(prompt, tty);
    std::fflush(tty);
    char line[1024] = {};
    if (std::fgets(line, sizeof line, tty)) {
        size_t n = std::strlen(line);
        while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r'))
            --n;
        secret.append(line, n);
    }
    explicit_bzero(line, sizeof line);
    if (isTerminal)
        tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputs("\n", tty);
    std::fclose(tty);
    return secret;
}

} // namespace r20
