// Whether the display the environment names answers, asked the way the
// GUI toolkit would connect to it, without a toolkit: both the library
// (before it makes its application object, which aborts the process on a
// display that does not answer) and the Qt-free r20-host (before it opens
// the dialog) ask it.
#pragma once

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace r20 {

// An X server: libxcb, the library the toolkit's X platform connects
// through, loaded for the question only. No libxcb: nothing could show a
// window there.
inline bool x11DisplayAnswers(const char *display)
{
    void *xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return false;
    using Connect = void *(*)(const char *, int *);
    using HasError = int (*)(void *);
    using Disconnect = void (*)(void *);
    const auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    const auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    const auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    bool answers = false;
    if (connect && hasError && disconnect) {
        // Never null: a failed connection is an object in an error state.
        void *c = connect(display, nullptr);
        answers = c && hasError(c) == 0;
        if (c)
            disconnect(c);
    }
    dlclose(xcb);
    return answers;
}

// A Wayland compositor: its socket, a path or a name in XDG_RUNTIME_DIR.
inline bool waylandDisplayAnswers(const char *name)
{
    std::string path = name;
    if (path.empty() || path[0] != '/') {
        const char *runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

// True when DISPLAY or WAYLAND_DISPLAY names a display that answers. When
// none does, `which` says what was tried (":99", "wayland-0"), empty when
// neither variable is set.
inline bool displayAnswers(std::string &which)
{
    const char *display = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    which.clear();
    if (display && *display) {
        if (x11DisplayAnswers(display))
            return true;
        which = display;
    }
    if (wayland && *wayland) {
        if (waylandDisplayAnswers(wayland))
            return true;
        which += (which.empty() ? "" : ", ") + std::string(wayland);
    }
    return false;
}

} // namespace r20
