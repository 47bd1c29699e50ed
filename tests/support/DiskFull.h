#pragma once
// A full disk for the code under test, as a file size limit makes it: while the object
// lives, no file of this process grows past `bytes` (a write beyond fails with EFBIG,
// the signal it would raise ignored). Only the soft limit is lowered, so it is lifted
// again when the object goes.
#include <csignal>
#include <sys/resource.h>

namespace orlinda::test {

class DiskFull {
public:
    explicit DiskFull(rlim_t bytes = 16)
    {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~DiskFull()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit old_ {};
    void (*oldHandler_)(int) = nullptr;
};

} // namespace orlinda::test
