#include "core/AtomicFile.h"

#include "core/Error.h"
#include "core/FileStream.h"
#include "platform/PrivateFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace orlinda {

namespace {

std::string DirectoryOf(const std::string& fileName)
{
    auto slash = fileName.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

void SyncDirectory(const std::string& dir)
{
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void SaveFileAtomic(const std::string& fileName, const std::function<void(TStream&)>& write)
{
    // Through a symbolic link to the file it names, the temporary file beside that file.
    const std::string target = FollowLinks(fileName);
    std::string temp;
    const int fd = CreateReplacementFile(target, temp);
    if (fd < 0)
        throw Error("Cannot write file \"" + fileName + "\". " + std::strerror(errno));
    try {
        // Messages name the file being saved, never the temporary one.
        TFileStream out(fd, fileName);
        write(out);
        out.Sync();
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw Error("Cannot write file \"" + fileName + "\". " + std::strerror(err));
    }
    SyncDirectory(DirectoryOf(target));
}

void WriteFileAtomic(const std::string& fileName, const std::string& bytes)
{
    SaveFileAtomic(fileName, [&](TStream& out) {
        if (out.Write(bytes) != static_cast<int64_t>(bytes.size())) {
            const auto* file = dynamic_cast<TFileStream*>(&out);
            const int err = file ? file->LastError() : 0;
            throw Error("Cannot write file \"" + fileName + "\". " + std::strerror(err ? err : ENOSPC));
        }
    });
}

} // namespace orlinda
