// orlinda-cli build --kind KIND IN.json OUT: writes a data file from JSON.
#include "Cli.h"
#include "FileKinds.h"

#include "core/AtomicFile.h"
#include "core/Error.h"
#include "core/FileStream.h"

#include <iostream>
#include <iterator>

namespace orlinda::cli {

namespace {

std::string Help()
{
    return "Usage: orlinda-cli build --kind KIND IN.json OUT\n\n"
           "Writes OUT from a JSON array as \"orlinda-cli dump\" prints it (IN.json may be \"-\"\n"
           "for standard input). A missing key takes the field's empty value; a key of the\n"
           "wrong type or an unknown key is an error naming the record (counted from 0, as\n"
           "in the array) and the key. OUT is replaced only after the whole input was\n"
           "converted, so on any error it is left as it was.\n\n"
           "Kinds:\n" +
           FileKindsHelp();
}

// Standard input is read up to the same bound as a file.
std::string ReadInput(const std::string& name)
{
    if (name != "-")
        return ReadWholeFile(name);
    std::string bytes;
    char buffer[65536];
    while (std::cin.read(buffer, sizeof buffer) || std::cin.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(std::cin.gcount()));
        if (static_cast<int64_t>(bytes.size()) > kMaxReadBytes)
            throw Error("standard input: more than " + std::to_string(kMaxReadBytes) + " bytes");
    }
    if (std::cin.bad())
        throw Error("standard input: cannot be read");
    return bytes;
}

int Run(Context& context)
{
    ParsedArgs parsed = ParseArgs(context.args, {"--kind"});
    if (!parsed.Has("--kind"))
        throw UsageError("missing --kind KIND");
    const FileKind* kind = FileKindTable::Find(parsed.Get("--kind"));
    if (!kind)
        throw UsageError("unknown kind \"" + parsed.Get("--kind") + "\"");
    if (parsed.positional.size() == 1)
        throw UsageError("missing OUT");
    ExpectPositional(parsed, 2, "IN.json and OUT");
    const std::string& in = parsed.positional[0];
    const std::string& out = parsed.positional[1];

    Json json;
    // The record being read, counted from 0 as in the array, so that an error names it.
    long record = -1;
    bool inRecord = false;
    const std::string text = ReadInput(in);
    try {
        using Event = nlohmann::json::parse_event_t;
        json = Json::parse(text, [&](int depth, Event event, Json&) {
            if (depth == 1 && (event == Event::object_start || event == Event::array_start)) {
                ++record;
                inRecord = true;
            } else if (depth <= 1 && (event == Event::object_end || event == Event::array_end)) {
                inRecord = false;
            }
            return true;
        });
    } catch (const nlohmann::json::exception& e) {
        // Syntax errors and numbers beyond what a double holds alike.
        std::string what = e.what();
        if (auto bracket = what.find("] "); what.rfind("[json.exception", 0) == 0 && bracket != std::string::npos)
            what.erase(0, bracket + 2);  // the library's own tag means nothing to a user
        throw Error(in + ": " + (inRecord ? "record " + std::to_string(record) + ": " : std::string())
                    + "not valid JSON: " + what);
    }
    std::string bytes;
    try {
        bytes = kind->build(json);
    } catch (const Error& e) {
        throw Error(in + ": " + e.what());
    }
    BeforeSavingInto(out);
    WriteFileAtomic(out, bytes);
    return ExitOk;
}

const CommandRegistrar registrar({"build", "write a data file from JSON", &Help, &Run});

} // namespace

} // namespace orlinda::cli
