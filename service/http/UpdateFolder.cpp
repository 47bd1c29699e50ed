/*
 * Reads and writes the update folder by descriptors, one path part at a time: each folder is
 * opened inside the one before it with O_NOFOLLOW and O_DIRECTORY, so a link at any level ends the
 * walk instead of being followed. Serving opens the file that way and streams it with pread from a
 * descriptor the answer's provider shares. Publishing checks every source name first, then writes
 * each file into appdir beside its old copy and renames it over, builds an index entry per file,
 * writes index.dat, and last removes what the index no longer lists and the folders left empty.
 */
#include "http/UpdateFolder.h"

#include "core/Digest.h"
#include "core/MultiOptions.h"
#include "core/OptionsList.h"

#include <httplib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <utility>
#include <stdexcept>
#include <vector>

namespace orlinda::service {

namespace {

namespace fs = std::filesystem;

// A descriptor that closes itself.
class TFd {
public:
    // -1 stands for no descriptor; only a valid one is closed.
    explicit TFd(int fd = -1) : fd_(fd) {}
    ~TFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    TFd(TFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Swapping hands the old descriptor to `other`, which closes it when it is destroyed.
    TFd& operator=(TFd&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Splits at every '/', keeping empty parts: "a/b" gives "a","b"; "a//b" gives "a","","b"; "" gives
// one empty part; "a/" ends with one. IsSafeUpdateName refuses each of these.
std::vector<std::string> Parts(const std::string& name)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

// errno is read here, so callers make the error before any further call that could change it, as
// WriteAt does before unlinking.
std::runtime_error Failure(const std::string& what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// The folder `name` inside `parent`, never through a link; made (0700) when `create`.
TFd OpenFolderAt(int parent, const std::string& name, bool create)
{
    // An existing name is accepted; openat then fails if it is a link or not a folder.
    if (create && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
        return TFd();
    return TFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder of the file `name` (its parts but the last) inside `root`, or invalid.
TFd OpenParentOf(const TFd& root, const std::vector<std::string>& parts, bool create)
{
    // The walk starts on a copy so the result owns its descriptor and root stays open; a one-part
    // name gets the copy itself. The first part that cannot be opened ends the walk invalid.
    TFd folder(::dup(root.Get()));
    for (size_t i = 0; i + 1 < parts.size() && folder.Valid(); ++i)
        folder = OpenFolderAt(folder.Get(), parts[i], create);
    return folder;
}

TFd OpenRoot(const std::string& folder)
{
    return TFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Writes `bytes` as `name` in the folder: a file beside it, flushed, then renamed over it
// (a link of that name is replaced, not followed).
void WriteAt(int folder, const std::string& name, const std::string& bytes, const std::string& shown)
{
    // A temporary left by an earlier failed write is removed first, so O_EXCL creates a fresh file
    // and never opens one already there, link or not.
    const std::string temporary = "." + name + ".new";
    ::unlinkat(folder, temporary.c_str(), 0);
    TFd file(::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.Valid())
        throw Failure("cannot write " + shown);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
        // Interrupted writes are retried; 0 bytes written counts as a failure so the loop cannot
        // spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const auto error = Failure("cannot write " + shown);
            ::unlinkat(folder, temporary.c_str(), 0);
            throw error;
        }
        done += static_cast<size_t>(n);
    }
    // The bytes are flushed before the rename, which replaces the old name at once: a reader finds
    // either the old file or the whole new one. On failure the temporary is removed.
    if (::fsync(file.Get()) != 0 || ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
        const auto error = Failure("cannot write " + shown);
        ::unlinkat(folder, temporary.c_str(), 0);
        throw error;
    }
}

// A published file's bytes, read without following a link.
std::string ReadSource(const fs::path& file)
{
    TFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    // The type is checked on the opened descriptor, so it holds for the very file read.
    if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw Failure("cannot read " + file.string());
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw Failure("cannot read " + file.string());
        if (n == 0)
            return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

} // namespace

bool IsSafeUpdateName(const std::string& name)
{
    for (const std::string& part : Parts(name))
        if (part.empty() || part == "." || part == "..")
            return false;
    // Bytes from 0x80 up pass, so UTF-8 names are allowed.
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f || c == '|' || c == '\\';
    });
}

void ServeUpdateFile(const std::string& folder, const std::string& relative, httplib::Response& response)
{
    auto notFound = [&] {
        response.status = 404;
        response.set_content("Not found\n", "text/plain");
    };
    if (!IsSafeUpdateName(relative))
        return notFound();
    const std::vector<std::string> parts = Parts(relative);
    const TFd root = OpenRoot(folder);
    if (!root.Valid())
        return notFound();
    const TFd parent = OpenParentOf(root, parts, false);
    if (!parent.Valid())
        return notFound();
    // Shared with the content provider, which runs after this function returns; the descriptor
    // stays open while the provider is held. A file renamed over meanwhile does not change what
    // this descriptor reads, so a download under way keeps the old bytes.
    auto file = std::make_shared<TFd>(::openat(parent.Get(), parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!file->Valid() || ::fstat(file->Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return notFound();
    // The length is the size fstat gave. Each call reads at most 64 KiB at the asked offset with
    // pread, which moves no shared file position; a read of 0 or an error returns false and ends
    // the answer.
    response.set_content_provider(
        static_cast<size_t>(info.st_size), "application/octet-stream",
        [file](size_t offset, size_t length, httplib::DataSink& sink) {
            char buffer[65536];
            const ssize_t n = ::pread(file->Get(), buffer, std::min(length, sizeof buffer), static_cast<off_t>(offset));
            return n > 0 && sink.write(buffer, static_cast<size_t>(n));
        });
}

int PublishUpdate(const std::string& sourceFolder, const std::string& version, const std::string& updateFolder)
{
    const fs::path source = sourceFolder;
    if (!fs::is_directory(source))
        throw std::invalid_argument(source.string() + " is not a folder");
    std::vector<std::string> names;
    // The iterator does not descend into linked folders, and symlink_status looks at the entry
    // itself, so a link anywhere in the source is refused.
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        const fs::file_status status = entry.symlink_status();
        // generic_string joins parts with '/', as IsSafeUpdateName and Parts expect.
        const std::string name = fs::relative(entry.path(), source).generic_string();
        if (fs::is_symlink(status))
            throw std::invalid_argument(entry.path().string() + " is a symbolic link: an update holds files only");
        if (fs::is_directory(status))
            continue;
        if (!fs::is_regular_file(status))
            throw std::invalid_argument(entry.path().string() + " is not a regular file");
        if (!IsSafeUpdateName(name))
            throw std::invalid_argument("\"" + name + "\": an update's file names hold no '|', '\\' or control characters");
        names.push_back(name);
    }
    // Sorted so the same source always gets the same File_n numbers.
    std::sort(names.begin(), names.end());
    // Every check is done before the update folder is opened, so a refused source changes nothing
    // there.
    if (names.empty())
        throw std::invalid_argument(source.string() + " holds no file");

    const TFd root = OpenRoot(updateFolder);
    if (!root.Valid())
        throw Failure(updateFolder + " cannot be opened as a folder (a link is not followed)");
    // appdir is made when missing; an existing appdir that is a link fails.
    const TFd appdir = OpenFolderAt(root.Get(), "appdir", true);
    if (!appdir.Valid())
        throw Failure(updateFolder + "/appdir cannot be opened as a folder (a link is not followed)");
    TMultiOptions index;
    TOptionsList* section = index.FindOrAdd("Section_Program");
    section->SetValue("Path", "{{AppDir}}");
    section->SetValue("Description", "Orlinda " + version);
    int n = 0;
    for (const std::string& name : names) {
        const std::string bytes = ReadSource(source / name);
        const std::vector<std::string> parts = Parts(name);
        // Missing folders of the name are made inside appdir, each opened without following a
        // link.
        const TFd folder = OpenParentOf(appdir, parts, true);
        if (!folder.Valid())
            throw Failure("the folder of appdir/" + name + " cannot be made or is a link");
        WriteAt(folder.Get(), parts.back(), bytes, "appdir/" + name);
        std::string indexed = name;
        std::replace(indexed.begin(), indexed.end(), '/', '\\');  // the index's folder separator
        const std::string size = std::to_string(bytes.size());
        const std::string crc = std::to_string(static_cast<uint32_t>(Crc32(bytes)));
        // For "bin/a.dll" of 1200 bytes, the n-th entry is File_n=1200|crc|1200|crc|bin\a.dll, n
        // counting from 1.
        section->SetValue("File_" + std::to_string(++n), size + "|" + crc + "|" + size + "|" + crc + "|" + indexed);
    }
    // index.dat is written after every file it lists is in place, so a client reading the new
    // index finds all of them.
    WriteAt(root.Get(), "index.dat", index.Text(), "index.dat");

    // What the new index does not list is of earlier versions: removed, then the folders
    // left empty.
    const std::set<std::string> listed(names.begin(), names.end());
    const fs::path published = fs::path(updateFolder) / "appdir";
    std::vector<fs::path> stale, folders;
    std::error_code error;
    // An error only ends the walk, leaving some files unremoved rather than throwing after the
    // publish has succeeded.
    for (auto it = fs::recursive_directory_iterator(published, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const fs::file_status status = it->symlink_status();
        // Anything but a folder, a link included, is stale when the index does not list its name;
        // fs::remove removes a link itself.
        if (fs::is_directory(status))
            folders.push_back(it->path());
        else if (!listed.count(fs::relative(it->path(), published).generic_string()))
            stale.push_back(it->path());
    }
    for (const fs::path& file : stale)
        fs::remove(file, error);
    // Reverse order puts "appdir/a/b" before "appdir/a", so a folder emptied by removing its child
    // is seen empty in turn.
    std::sort(folders.rbegin(), folders.rend());
    for (const fs::path& folder : folders)
        if (fs::is_empty(folder, error))
            fs::remove(folder, error);
    return n;
}

} // namespace orlinda::service
