// The desktop launcher's defaults: the "[launcher]" keys of r20.conf.
#pragma once

#include <string>

namespace r20host {

struct Options;

// r20.conf: $XDG_CONFIG_HOME/r20/r20.conf, else ~/.config/r20/r20.conf.
std::string launcherConfigPath();

// Fills what the command line left empty from the "[launcher]" section of
// the INI file at `path`: "server", "user" and "company" (never a
// password: the dialog always asks for it). Only a regular file of at most
// 64 KiB is read; anything else, or a file that is not there, changes
// nothing.
void fillFromLauncherConfig(Options &options, const std::string &path);

} // namespace r20host
