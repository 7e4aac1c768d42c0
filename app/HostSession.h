// Loading libr20.so and driving its exports.
#pragma once

#include "HostOptions.h"

#include <string>

namespace r20host {

// Loads the library, runs the export sequence for `options`, calls LibExit
// and unloads it. An error raised by an export is printed with its message
// on stderr; LibExit still runs so the library is left clean. Returns an
// ExitCode.
int run(const Options &options, const char *argv0);

// The password: R20_PASSWORD, else a prompt on the terminal without echo;
// empty when neither is available.
std::string readPassword();

// libr20.so in the folder of this executable; else, for an installed host,
// the versioned library in the library folder.
std::string defaultLibraryPath(const char *argv0);

} // namespace r20host
