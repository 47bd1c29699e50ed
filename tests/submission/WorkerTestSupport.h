#pragma once
// The stand-in module and a channel tag of its own for each test.
#include "platform/Processes.h"
#include "submission/channel/ChannelBlock.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace orlinda::test {

// The stand-in module program built beside the tests.
inline std::string StandInModulePath()
{
    if (const char* env = std::getenv("ORLINDA_TEST_MODULE"); env && *env)
        return env;
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "orlinda-test-module").string();
}

// Sets a channel tag no other test uses for the life of the object, and the stand-in's
// mode and log folder (the module started later inherits them).
class ChannelTagScope {
public:
    explicit ChannelTagScope(const std::string& mode, const std::string& logDir = {})
    {
        static std::atomic<int> counter{0};
        tag_ = "t" + std::to_string(::getpid()) + "x" + std::to_string(++counter);
        ::setenv(kChannelTagVariable, tag_.c_str(), 1);
        SetMode(mode);
        if (!logDir.empty())
            ::setenv("ORLINDA_TEST_MODULE_LOG", logDir.c_str(), 1);
        else
            ::unsetenv("ORLINDA_TEST_MODULE_LOG");
    }
    ~ChannelTagScope()
    {
        ::unsetenv(kChannelTagVariable);
        ::unsetenv("ORLINDA_TEST_MODULE_MODE");
        ::unsetenv("ORLINDA_TEST_MODULE_LOG");
    }
    void SetMode(const std::string& mode) { ::setenv("ORLINDA_TEST_MODULE_MODE", mode.c_str(), 1); }
    const std::string& Tag() const { return tag_; }

private:
    std::string tag_;
};

} // namespace orlinda::test
