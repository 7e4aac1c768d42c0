// A finished file taking its target's place: the rename that replaces the
// target whole or not at all, then the folder synced so that the new entry
// survives a power cut. Qt-free, in the system's file name encoding, for
// any layer that writes beside its target.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace r20 {

// Renames `temporary` over `target`: 0 when done, else the rename's errno
// (nothing changed). The folder's sync is the best that can be done once
// the rename succeeded: a failure there leaves the new file in place.
inline int renameOver(const std::string &temporary, const std::string &target)
{
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
        return errno;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/"
                                                                             : target.substr(0, slash);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

} // namespace r20
