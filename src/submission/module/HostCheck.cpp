#include "submission/module/HostCheck.h"

#include "submission/channel/ProcessSearch.h"

#include <cerrno>
#include <cstdlib>

namespace orlinda {

bool IsHostAlive(const std::string& hostHandle)
{
    if (hostHandle.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long id = std::strtol(hostHandle.c_str(), &end, 10);
    if (errno != 0 || end == hostHandle.c_str() || *end != '\0' || id <= 0)
        return false;
    for (const char* name : {"Orlinda", "orlinda-cli"}) {
        std::vector<TProcessInfo> list;
        if (!FindProcesses(list, name))
            return false;
        for (const auto& process : list) {
            if (process.Pid == static_cast<uint32_t>(id))
                return true;
        }
    }
    return false;
}

} // namespace orlinda
