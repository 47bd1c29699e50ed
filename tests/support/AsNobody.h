#pragma once
// Permissions mean nothing to root, who may read and write any file: a test of what an
// unreadable or unwritable file does runs, when the tests run as root, again in a child
// process as the user nobody (through setpriv), and passes when that child passes.
//
//   TEST(Settings, X) {
//       ORLINDA_AS_NOBODY();   // as root: runs this test as nobody and returns
//       ... the test itself, run by an ordinary user ...
//   }
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace orlinda::test {

enum class TNobodyRun { RunHere, Passed, Failed, Unavailable };

inline bool SetprivAvailable()
{
    return std::system("command -v setpriv >/dev/null 2>&1") == 0;
}

// RunHere: this process is no root (or already the child) and runs the test itself.
inline TNobodyRun RunCurrentTestAsNobody()
{
    if (::geteuid() != 0 || std::getenv("ORLINDA_TEST_AS_NOBODY"))
        return TNobodyRun::RunHere;
    if (!SetprivAvailable())
        return TNobodyRun::Unavailable;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char exe[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return TNobodyRun::Unavailable;
    const std::string command = "cd / && ORLINDA_TEST_AS_NOBODY=1 TMPDIR=/tmp setpriv --reuid=nobody --regid=nogroup "
                                "--clear-groups -- '" + std::string(exe, static_cast<size_t>(n)) + "' --gtest_filter='"
                                + info->test_suite_name() + "." + info->name() + "' >&2";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TNobodyRun::Passed : TNobodyRun::Failed;
}

} // namespace orlinda::test

#define ORLINDA_AS_NOBODY()                                                                   \
    switch (::orlinda::test::RunCurrentTestAsNobody()) {                                      \
    case ::orlinda::test::TNobodyRun::RunHere: break;                                         \
    case ::orlinda::test::TNobodyRun::Unavailable: GTEST_SKIP() << "setpriv is not available"; \
    case ::orlinda::test::TNobodyRun::Passed: return;                                         \
    case ::orlinda::test::TNobodyRun::Failed: FAIL() << "the test failed as the user nobody";  \
    }
