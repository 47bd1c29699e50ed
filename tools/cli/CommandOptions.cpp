// orlinda-cli options get|set: reads and changes one value of an option-list text file
// such as config.dat.
#include "Cli.h"

#include "platform/DataFolderLock.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"

#include "core/Error.h"
#include "core/OptionsList.h"

#include <sys/stat.h>

namespace orlinda::cli {

namespace {

// Returns the usage text that the registrar at the end of this file pairs with Run. Run checks
// none of its promises itself: the unescaping, the missing line break and deletion on an empty
// VALUE rest on TOptionsList and WriteOut.
std::string Help()
{
    return "Usage: orlinda-cli options get FILE NAME\n"
           "       orlinda-cli options set FILE NAME VALUE\n\n"
           "Reads or changes one value of an option-list file (name=value lines with escaped\n"
           "values), such as config.dat.\n\n"
           "  get   prints the value, unescaped, exactly as stored (no line break is added);\n"
           "        nothing when the name is missing. FILE must exist.\n"
           "  set   stores VALUE under NAME (names are compared without regard to case);\n"
           "        an empty VALUE deletes the line. FILE is created when missing and is\n"
           "        replaced atomically.\n\n"
           "Write \"--\" before a VALUE that begins with \"-\".\n";
}

// An "=" would shift where a name=value line splits, and a CR or LF would begin a new line, so
// such names are refused before any file is touched.
void CheckName(const std::string& name)
{
    if (name.empty())
        throw UsageError("the option name must not be empty");
    if (name.find_first_of("=\r\n") != std::string::npos)
        throw UsageError("the option name must not contain \"=\" or line breaks");
}

// stat returns 0 only on success, so any failure counts as "missing", including a denied search of
// a parent folder, and set then starts from an empty list.
bool FileExists(const std::string& fileName)
{
    struct stat st {};
    return ::stat(fileName.c_str(), &st) == 0;
}

// The first positional is the action. get takes exactly three positionals (action, FILE, NAME) and
// set takes exactly four; no options are registered with ParseArgs.
int Run(Context& context)
{
    ParsedArgs parsed = ParseArgs(context.args, {});
    if (parsed.positional.empty())
        throw UsageError("missing get or set");
    const std::string action = parsed.positional[0];
    if (action == "get") {
        // For example, "options get config.dat" has two positionals and gets "missing NAME";
        // "options get" alone has one and gets "missing FILE and NAME".
        if (parsed.positional.size() < 3)
            throw UsageError(parsed.positional.size() < 2 ? "missing FILE and NAME" : "missing NAME");
        if (parsed.positional.size() > 3)
            throw UsageError("unexpected argument \"" + parsed.positional[3] + "\"");
        const std::string& file = parsed.positional[1];
        const std::string& name = parsed.positional[2];
        CheckName(name);
        TOptionsList options;
        // Unlike set, this does not check that the file exists first, so a missing FILE is left to
        // LoadFromFile.
        options.LoadFromFile(file);
        // The value goes out exactly as GetValue returns it, with nothing appended.
        WriteOut(options.GetValue(name));
        return ExitOk;
    }
    if (action == "set") {
        // The message names everything still missing: three positionals, as in "set config.dat
        // Lang", give "missing VALUE".
        if (parsed.positional.size() < 4)
            throw UsageError(parsed.positional.size() < 2   ? "missing FILE, NAME and VALUE"
                             : parsed.positional.size() < 3 ? "missing NAME and VALUE"
                                                            : "missing VALUE");
        if (parsed.positional.size() > 4)
            throw UsageError("unexpected argument \"" + parsed.positional[4] + "\"");
        const std::string& file = parsed.positional[1];
        const std::string& name = parsed.positional[2];
        CheckName(name);
        // Read and written under the folder's lock: a running Orlinda would write its own
        // settings over the change when it ends.
        const std::string folder = FolderOfPath(FollowLinks(file));
        // An empty folder from FolderOfPath is taken as the current directory.
        auto lock = LockForWriting(folder.empty() ? "." : folder);
        TOptionsList options;
        // A missing file leaves the list empty, so set creates the file with this one line.
        if (FileExists(file))
            options.LoadFromFile(file);
        // VALUE is passed on even when empty; per the usage text, an empty value removes the line.
        options.SetValue(name, parsed.positional[3]);
        BeforeSavingInto(file);
        options.SaveToFile(file);
        return ExitOk;
    }
    throw UsageError("unknown action \"" + action + "\" (get or set)");
}

// A namespace-scope object, so it is built during static initialisation; it ties the word
// "options" to Help and Run.
const CommandRegistrar registrar({"options", "read or change a value of a settings file", &Help, &Run});

} // namespace

} // namespace orlinda::cli
