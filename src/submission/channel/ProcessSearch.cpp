#include "submission/channel/ProcessSearch.h"

#include "core/MatchMask.h"

namespace orlinda {

namespace {

std::string LowerAscii(std::string text)
{
    for (auto& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

bool FindProcesses(std::vector<TProcessInfo>& list, const std::string& executableName)
{
    std::vector<TProcessInfo> all;
    if (!ProcessSnapshot(all))
        return false;
    const std::string mask = LowerAscii(executableName);
    for (auto& p : all) {
        const std::string name = LowerAscii(p.Name);
        if (mask.empty() || name == mask || MatchMask(name, mask))
            list.push_back(std::move(p));
    }
    return true;
}

} // namespace orlinda
