#pragma once
// The kinds of file that "dump" and "build" know: each maps a file's bytes to JSON and back.
// Every kind registers itself from its own file with a FileKindRegistrar.
#include "NamedTable.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace orlinda::cli {

using Json = nlohmann::ordered_json;

struct DumpResult {
    Json json;          // what was read; for a file that failed part way, the part before the failure
    std::string error;  // the reader's message when the file failed part way, else empty
};

struct FileKind {
    std::string name;     // as given to --kind
    std::string summary;  // one line for the commands' --help, e.g. "users.dat: the people"
    // Reads the file. Failures to open it raise orlinda::Error.
    std::function<DumpResult(const std::string& fileName)> dump;
    // Converts JSON (as dump produces it) into the file's bytes. Bad input raises
    // orlinda::Error with a message that names the record and the key.
    std::function<std::string(const Json& json)> build;
};

// The kinds of file; each registers itself from its own file.
using FileKindTable = TNamedTable<FileKind>;
using FileKindRegistrar = FileKindTable::TRegistrar;
// A text of a file kept in Windows-1251: its bytes, or an Error saying that what holds a
// character the code page cannot store.
std::string ToCp1251(const std::string& utf8, const std::string& what);
// "  users      users.dat: the people\n..." for --help texts.
std::string FileKindsHelp();

} // namespace orlinda::cli
