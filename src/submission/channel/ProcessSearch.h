#pragma once
// Finding processes by their executable's name.
#include "platform/Processes.h"

#include <string>
#include <vector>

namespace orlinda {

// Adds every process whose executable file name, lower-cased, matches the lower-cased
// name as a wildcard mask (MatchMask; a name without wildcards matches itself); an empty
// name adds every process. False when no snapshot can be taken.
bool FindProcesses(std::vector<TProcessInfo>& list, const std::string& executableName);

} // namespace orlinda
