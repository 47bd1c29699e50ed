#pragma once
// The command framework of orlinda-cli: a table of commands, each registered by its own
// file (Command<Name>.cpp), the context the global options fill, and small helpers for
// reading a command's own arguments.
#include "NamedTable.h"
#include "core/DateTime.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

namespace orlinda {
class TDataFolderLock;
}

namespace orlinda::cli {

// Exit codes of the tool.
constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// A mistake in the command line: reported with a hint to --help, exit code 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// What the global options said, handed to every command.
struct Context {
    std::string command;            // the command's name
    std::vector<std::string> args;  // the command's own arguments, global options taken out
    std::string dataDir;            // --data DIR; empty when not given
    bool haveNow = false;           // --now was given (a fixed clock is installed)
    TDateTime now = 0;
};

struct Command {
    std::string name;
    std::string summary;  // one line for the tool's --help
    std::string (*help)() = nullptr;  // the command's --help text, usage line first
    int (*run)(Context&) = nullptr;
};

// The commands; each Command<Name>.cpp holds one static registrar.
using CommandTable = TNamedTable<Command>;
using CommandRegistrar = CommandTable::TRegistrar;

// A command's own arguments split into options and positional arguments. Options are
// written "--name VALUE" or "--name=VALUE" for those that take a value, "--name" for flags;
// "--" ends the options. Unknown options and missing values are usage errors.
struct ParsedArgs {
    std::map<std::string, std::string> options;  // name (with the dashes) -> value ("" for flags)
    std::vector<std::string> positional;

    bool Has(const std::string& name) const { return options.count(name) != 0; }
    std::string Get(const std::string& name) const;
};

ParsedArgs ParseArgs(const std::vector<std::string>& args,
                     std::initializer_list<const char*> valueOptions,
                     std::initializer_list<const char*> flagOptions = {});

// Raises a UsageError unless there are exactly `count` positional arguments.
void ExpectPositional(const ParsedArgs& parsed, size_t count, const char* what);

// "--build SOURCES OUTPUT" of a delivered data file: reads the sources folder (read fills
// its problems), prints every problem and writes nothing, or writes the serialized file
// atomically.
int BuildFromSources(const ParsedArgs& parsed,
                     const std::function<std::string(const std::string& folder, std::vector<std::string>& problems)>& read);

// Before a save into file's folder: removes the temporary files that saves of processes
// now gone left there.
void BeforeSavingInto(const std::string& file);

// Standard output could not take what was written (a full device, a closed pipe…).
class OutputError : public std::runtime_error {
public:
    OutputError();
};

// Writes bytes to standard output unchanged and flushes them; raises OutputError with
// the reason when they do not all get out.
void WriteOut(const std::string& bytes);
// Flushes what is left of standard output (also what went through std::cout); raises
// OutputError when any of it did not get out.
void FinishOutput();

// The calendar the program itself reads: the shared folder's holidays.dat, or, before the
// program has first started and copied it there, the delivered one.
std::string DefaultHolidaysFile();

// Takes a data folder for writing: raises Error while Orlinda runs on it, waits (up to a
// minute, saying so on standard error) while another orlinda-cli writes there. The
// folder is the user's data folder (AppPaths().UserFolder) or the folder of the file
// written. Keep the lock until the writing is done.
// create: the data folder itself, made first when it is not there yet (a folder that is not
// there has no lock to take).
std::unique_ptr<TDataFolderLock> LockForWriting(const std::string& folder, bool create = false);

} // namespace orlinda::cli
