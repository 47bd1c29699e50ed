#include "model/UpdateListRows.h"

#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "core/TextUtils.h"
#include "core/Utf8.h"
#include "core/ValueEscaping.h"

#include <charconv>

namespace orlinda {

namespace {

constexpr size_t kMaxTitle = 255;

bool IsUpdateSection(const TOptionsList& section)
{
    return section.FSectionName.find("Section_") != std::string::npos;
}

std::string Localized(const TOptionsList& section, const std::string& key, const std::string& language)
{
    if (!language.empty())
        if (std::string v = section.GetValue(key + "_" + language); !v.empty())
            return v;
    return section.GetValue(key);
}

bool ParseNumber(const std::string& text, int64_t& value)
{
    const std::string t = Trim(text);
    if (t.empty() || t[0] < '0' || t[0] > '9')
        return false;
    auto r = std::from_chars(t.data(), t.data() + t.size(), value);
    return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

std::u16string Title(const std::string& utf8)
{
    std::u16string t = Utf8DecodeWide(utf8);
    if (t.size() > kMaxTitle)
        t.resize(kMaxTitle);
    return t;
}

void AddFiles(TOptionsList& section, TUpdateRow& parent)
{
    const std::string compression = section.GetValue("Compression");
    const bool compressed = !compression.empty() && !SameName(compression, "None");
    for (int i = 0; i < section.Count(); ++i) {
        const std::string name = section.Name(i);
        if (name.rfind("File_", 0) != 0)
            continue;
        const std::string entry = UnescapeValue(section.Value(i));
        TUpdateRow file;
        file.section = &section;
        file.title = Title(GetField(entry, 4, '|'));
        int64_t size = 0;
        file.size = ParseNumber(GetField(entry, compressed ? 2 : 0, '|'), size) ? size : -1;
        if (file.size >= 0)
            parent.size += file.size;
        parent.children.push_back(std::move(file));
    }
}

} // namespace

std::vector<TUpdateRow> UpdateListRows(const TMultiOptions& index, const std::string& language, bool updateOptional)
{
    std::vector<TUpdateRow> rows;
    int shared = -1;
    for (int i = 0; i < index.Count(); ++i) {
        TOptionsList* section = index.Get(i);
        if (!section || !IsUpdateSection(*section))
            continue;
        const std::string title = Localized(*section, "Description", language);
        TUpdateRow* parent = nullptr;
        if (!title.empty()) {
            TUpdateRow row;
            row.section = section;
            row.title = Title(title);
            row.checkable = section->GetBool("Optional");
            row.checked = row.checkable && updateOptional;
            rows.push_back(std::move(row));
            parent = &rows.back();
        } else {
            if (shared < 0) {
                TUpdateRow row;
                row.section = section;
                row.title = MainComponentsTitle;
                rows.push_back(std::move(row));
                shared = static_cast<int>(rows.size()) - 1;
            }
            parent = &rows[static_cast<size_t>(shared)];
        }
        AddFiles(*section, *parent);
    }
    return rows;
}

std::u16string UpdateSizeText(int64_t bytes)
{
    if (bytes < 0)
        return u"?";
    return NumberWide((bytes + 1023) / 1024);
}

std::string UpdateChangeNotes(const TOptionsList& section, const std::string& build, const std::string& language)
{
    int64_t current = 0;
    if (!ParseNumber(build, current))
        return {};
    TMultiOptions notes;
    try {
        notes.SetText(Localized(section, "Changes", language));
    } catch (...) {
    }
    std::string html;
    for (int i = 0; i < notes.Count(); ++i) {
        const TOptionsList* s = notes.Get(i);
        int64_t number = 0;
        if (!s || !ParseNumber(s->FSectionName, number) || number < current)
            continue;
        for (int k = 0; k < s->Count(); ++k)
            html += s->Line(k) + "\r\n";
    }
    return html;
}

void ApplyUpdateChoices(const std::vector<TUpdateRow>& rows)
{
    for (const TUpdateRow& row : rows)
        if (row.section && row.section->GetBool("Optional"))
            row.section->SetBool("Checked", row.checkable && row.checked);
}

} // namespace orlinda
