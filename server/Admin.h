#pragma once
// The operator's command: fizzblast-server admin --db PATH COMMAND ... (see Usage() or README.md).
// Every command that changes something prints what it changed; list commands print one line per row as
// key=value pairs. Texts that came from players are printed with control characters escaped.

#include <ostream>
#include <string>
#include <vector>

#include "server/GameCentre.h"

namespace server {

// Runs one admin command (the words after "admin"). Returns the exit status: 0 done, 1 failed (the
// reason on `err`), 2 a usage error.
int RunAdmin(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, Clock clock);

const char* AdminUsage();

}  // namespace server
