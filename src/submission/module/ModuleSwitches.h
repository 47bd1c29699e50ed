#pragma once
// The module's command line: "-H<host process id> \"-S<skins folder>\" \"-s<skin>\" -V<interactive>".
#include "core/OptionsList.h"

#include <string>
#include <vector>

namespace orlinda {

// The parameters of the process as it was started: each argument is taken as one
// parameter with its double quotes removed, except that an argument holding quotes and
// white space outside them is split by SplitCommandLine (a whole line passed as one).
std::vector<std::string> ModuleParameters(int argc, char** argv);

// Every parameter that starts with '-' and has at least two characters gives a switch
// letter (its second character) and a value (the rest, trimmed): H -> "HostHandle",
// S -> "SkinsDir", s -> "Skin", V -> "Interactive"; other letters and other parameters
// are ignored.
void ReadModuleSwitches(const std::vector<std::string>& parameters, TOptionsList& options);

} // namespace orlinda
