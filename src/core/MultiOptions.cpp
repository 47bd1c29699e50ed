/*
 * Keeps a set of named option sections, each a TOptionsList, and converts the whole set to and
 * from text in which each section starts with a line holding its name in square brackets. Sections
 * are created through CreateItem, which points each one back at this object. AddSection and Get
 * record a section's position in FSectionIndex. SetText empties the set and rebuilds it from text,
 * and the stream methods pass that same text through a stream.
 */
#include "core/MultiOptions.h"

#include "core/Error.h"
#include "core/TypedStream.h"

#include <unordered_map>

namespace orlinda {

// Linear search by exact, case-sensitive name; returns the first match or null.
TOptionsList* TMultiOptions::Find(const std::string& name) const
{
    for (const auto& item : FItems) {
        auto* section = static_cast<TOptionsList*>(item.get());
        if (section->FSectionName == name)
            return section;
    }
    return nullptr;
}

TOptionsList* TMultiOptions::FindOrAdd(const std::string& name)
{
    if (auto* section = Find(name))
        return section;
    // No such section yet: append a new one and give it the requested name, replacing whatever
    // name it was created with.
    auto* section = AddSection();
    section->FSectionName = name;
    return section;
}

TOptionsList* TMultiOptions::AddSection()
{
    auto* section = static_cast<TOptionsList*>(AddNew());
    // The new section is the last item, so its index is Count() - 1.
    section->FSectionIndex = Count() - 1;
    return section;
}

TOptionsList* TMultiOptions::Get(int index) const
{
    // dynamic_cast yields null for an item that is not a TOptionsList, so only a real section gets
    // its index refreshed.
    auto* section = dynamic_cast<TOptionsList*>(Item(index));
    if (section)
        section->FSectionIndex = index;
    return section;
}

std::unique_ptr<TPersistObj> TMultiOptions::CreateItem()
{
    auto section = std::make_unique<TOptionsList>();
    section->FSections = this;
    return section;
}

std::string TMultiOptions::Text() const
{
    std::string text;
    for (const auto& item : FItems) {
        const auto* section = dynamic_cast<const TOptionsList*>(item.get());
        if (!section)
            continue;
        // A section Main holding the line a=1 gives "[Main]\r\na=1\r\n\r\n"; the final CRLF is a
        // blank line that SetText skips on reload.
        text += '[';
        text += section->FSectionName;
        text += "]\r\n";
        text += section->Text();
        text += "\r\n";
    }
    return text;
}

void TMultiOptions::SetText(std::string_view text)
{
    Clear();
    TOptionsList* current = nullptr;
    std::unordered_map<std::string, TOptionsList*> byName;
    size_t start = 0;
    const size_t n = text.size();
    // Splits on CR, LF or CRLF; empty lines are skipped and lines before the first header are
    // dropped.
    while (start < n) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = n;
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (end < n && text[end] == '\r' && start < n && text[start] == '\n')
            ++start;
        if (line.empty())
            continue;
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // FindOrAdd through a map: every section here was made by this load.
            std::string name(line.substr(1, line.size() - 2));
            auto it = byName.find(name);
            if (it == byName.end())
                it = byName.emplace(name, FindOrAdd(name)).first;
            current = it->second;
            // A header repeated in the text empties its section again, so only the lines after its
            // last header are kept.
            current->Clear();
            continue;
        }
        if (current)
            current->Add(std::string(line));
    }
}

void TMultiOptions::SaveToStream(TStream& stream) const
{
    const std::string text = Text();
    WriteExactly(stream, text.data(), static_cast<int64_t>(text.size()));
}

void TMultiOptions::LoadFromStream(TStream& stream)
{
    std::string text;
    char buffer[65536];
    // Reads in 64 KiB chunks until Read returns zero or less, then parses all of the text at once.
    for (int64_t got; (got = stream.Read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    SetText(text);
}

} // namespace orlinda
