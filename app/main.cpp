// r20-host: a thin host for libr20.so. It loads the library with dlopen,
// hands it the connection text, opens the report and shuts it down, in the
// order a plant host does. It links no Qt: the library brings its own.
#include "HostOptions.h"
#include "HostSession.h"
#include "LocalZone.h"
#include "common/BatchHeap.h"

#include <sys/prctl.h>

#include <cstdio>

int main(int argc, char **argv)
{
    // The process holds the password for a while: no core file, and no
    // other process of the same user may read its memory.
    prctl(PR_SET_DUMPABLE, 0);
    r20host::Options options;
    std::string error;
    if (!r20host::parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "r20-host: %s\n(try --help)\n", error.c_str());
        return r20host::ExitUsage;
    }
    if (options.help) {
        std::fputs(r20host::usageText().c_str(), stdout);
        return r20host::ExitOk;
    }
    if (options.version) {
        std::printf("r20-host %s\n", R20_VERSION);
        return r20host::ExitOk;
    }
    r20::keepHeapBetweenPages();
    r20host::readLocalZoneOnce();
    return r20host::run(options, argv[0]);
}
