#include "submission/channel/ModuleCommandLine.h"

namespace orlinda {

std::string BuildModuleCommandLine(uint32_t hostPid, const std::string& skinsFolder, const std::string& skin,
                                   const std::string& interactive)
{
    return "-H" + std::to_string(hostPid) + " \"-S" + skinsFolder + "\" \"-s" + skin + "\" -V" + interactive;
}

std::vector<std::string> SplitCommandLine(const std::string& line)
{
    std::vector<std::string> out;
    std::string current;
    bool inQuotes = false;
    bool haveArgument = false;
    for (char c : line) {
        if (c == '"') {
            inQuotes = !inQuotes;
            haveArgument = true;
        } else if (!inQuotes && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) {
            if (haveArgument)
                out.push_back(current);
            current.clear();
            haveArgument = false;
        } else {
            current += c;
            haveArgument = true;
        }
    }
    if (haveArgument)
        out.push_back(current);
    return out;
}

} // namespace orlinda
