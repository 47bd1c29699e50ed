#pragma once
// The submission module's command line: the main program writes it, the module reads it.
//
//   -H<host process id> "-S<skins folder>" "-s<skin>" -V<interactive>
//
// The module splits a line at white space outside double quotes; the quotes are removed
// and backslashes are ordinary characters, so a folder may end in "\" right before its
// closing quote.
#include <cstdint>
#include <string>
#include <vector>

namespace orlinda {

std::string BuildModuleCommandLine(uint32_t hostPid, const std::string& skinsFolder, const std::string& skin,
                                   const std::string& interactive);

std::vector<std::string> SplitCommandLine(const std::string& line);

} // namespace orlinda
