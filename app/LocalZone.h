// The local time zone of a process that converts many dates.
// The database driver turns every timestamp it returns into a local date
// and time, some ten a page. With TZ unset, glibc looks at /etc/localtime
// again (a stat) at every such conversion: a twentieth of a batch's CPU
// time. TZ=":/etc/localtime" names the same file, so the zone is the same
// (Qt reads that value as "the system's zone" too), and glibc reads it
// once. A TZ already set is kept.
// A setting of the whole process, made before any thread starts: the
// program calls it, never the library (the environment is the host's).
#pragma once

#include <cstdlib>

namespace r20host {

inline void readLocalZoneOnce() { setenv("TZ", ":/etc/localtime", 0); }

} // namespace r20host
