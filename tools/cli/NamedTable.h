#pragma once
// A table of named entries (the commands, the file kinds) that files fill as the program
// starts: each entry registers itself from its own file, in whatever order the files run.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace orlinda::cli {

template <class Entry>
class TNamedTable {
public:
    static void Add(Entry entry) { Entries().push_back(std::move(entry)); }

    // One static object of an entry's file adds it.
    struct TRegistrar {
        explicit TRegistrar(Entry entry) { Add(std::move(entry)); }
    };

    // Every entry, by name.
    static std::vector<const Entry*> Sorted()
    {
        std::vector<const Entry*> result;
        for (const Entry& e : Entries())
            result.push_back(&e);
        std::sort(result.begin(), result.end(), [](const Entry* a, const Entry* b) { return a->name < b->name; });
        return result;
    }

    // The entry of that name, or null.
    static const Entry* Find(const std::string& name)
    {
        for (const Entry& e : Entries())
            if (e.name == name)
                return &e;
        return nullptr;
    }

private:
    // Function-local so that registrars in other files may run in any order.
    static std::vector<Entry>& Entries()
    {
        static std::vector<Entry> table;
        return table;
    }
};

} // namespace orlinda::cli
