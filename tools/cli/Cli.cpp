#include "Cli.h"

#include "model/Paths.h"

#include <filesystem>

#include "core/AtomicFile.h"
#include "core/Error.h"
#include "platform/DataFolderLock.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace orlinda::cli {

namespace {

bool Contains(std::initializer_list<const char*> names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

} // namespace

std::string ParsedArgs::Get(const std::string& name) const
{
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}

ParsedArgs ParseArgs(const std::vector<std::string>& args,
                     std::initializer_list<const char*> valueOptions,
                     std::initializer_list<const char*> flagOptions)
{
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            parsed.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name = a, value;
        bool inlineValue = false;
        if (auto eq = a.find('='); eq != std::string::npos && a.compare(0, 2, "--") == 0) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        if (Contains(valueOptions, name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    throw UsageError("option " + name + " needs a value");
                value = args[++i];
            }
            parsed.options[name] = value;
        } else if (Contains(flagOptions, name)) {
            if (inlineValue)
                throw UsageError("option " + name + " takes no value");
            parsed.options[name] = "";
        } else {
            throw UsageError("unknown option " + name);
        }
    }
    return parsed;
}

void ExpectPositional(const ParsedArgs& parsed, size_t count, const char* what)
{
    if (parsed.positional.size() < count)
        throw UsageError(std::string("missing ") + what);
    if (parsed.positional.size() > count)
        throw UsageError("unexpected argument \"" + parsed.positional[count] + "\"");
}

int BuildFromSources(const ParsedArgs& parsed,
                     const std::function<std::string(const std::string& folder, std::vector<std::string>& problems)>& read)
{
    ExpectPositional(parsed, 2, "the sources folder and the output file");
    std::vector<std::string> problems;
    const std::string bytes = read(parsed.positional[0], problems);
    if (!problems.empty()) {
        for (const std::string& p : problems)
            std::cerr << "orlinda-cli: " << p << "\n";
        return ExitFailure;
    }
    WriteFileAtomic(parsed.positional[1], bytes);
    return ExitOk;
}

void BeforeSavingInto(const std::string& file)
{
    const std::string folder = FolderOfPath(FollowLinks(file));
    RemoveStaleTempFiles(folder.empty() ? "." : folder);
}

void WriteOut(const std::string& bytes)
{
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        throw OutputError();
}

OutputError::OutputError() : std::runtime_error(std::string("cannot write to standard output: ") + std::strerror(errno ? errno : EIO)) {}

void FinishOutput()
{
    std::cout.flush();
    errno = 0;
    if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout))
        throw OutputError();
}

// The calendar the program itself reads: the shared folder's holidays.dat, or, before the
// program has first started and copied it there, the delivered one.
std::string DefaultHolidaysFile()
{
    const TAppPaths& paths = AppPaths();
    std::error_code ec;
    if (std::filesystem::exists(paths.HolidaysFile, ec) || paths.DataFolder.empty())
        return paths.HolidaysFile;
    const std::string delivered = paths.DataFolder + "holidays.dat";
    if (std::filesystem::exists(delivered, ec))
        return delivered;
    return paths.HolidaysFile;
}

std::unique_ptr<TDataFolderLock> LockForWriting(const std::string& folder, bool create)
{
    if (create && !CreateFolderWithParents(folder))
        throw Error("cannot create the data folder " + folder + ": " + std::strerror(errno ? errno : EIO));
    auto lock = std::make_unique<TDataFolderLock>(folder);
    std::string why;
    if (!lock->AcquireForTool(60000, why, [] {
            std::cerr << "orlinda-cli: waiting for another orlinda-cli writing into the data folder...\n";
        }))
        throw Error(why);
    return lock;
}

} // namespace orlinda::cli
