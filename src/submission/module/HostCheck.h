#pragma once
// Whether the program that started the module is still running.
#include <string>

namespace orlinda {

// The host is alive when the text read as a decimal integer is not 0 and a running
// process of that id has the executable "Orlinda" or "orlinda-cli" (whose submit command
// drives the same worker); names are compared without regard to case.
bool IsHostAlive(const std::string& hostHandle);

} // namespace orlinda
