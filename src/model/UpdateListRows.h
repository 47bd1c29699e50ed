#pragma once
// The rows of the update dialog's list, made from a downloaded update index without any
// window: one top-level row per described section (with a check box when the section is
// optional), one shared row "Основные компоненты программы" for the files of sections
// without a description, a child row per file with its size; the sizes as the list shows
// them, the change notes of the builds at or above the running one, and the user's
// choices written back into the index.
#include <cstdint>
#include <string>
#include <vector>

namespace orlinda {

class TMultiOptions;
class TOptionsList;

struct TUpdateRow {
    TOptionsList* section = nullptr;  // the index section the row belongs to (not owned)
    std::u16string title;             // at most 255 characters
    int64_t size = 0;                 // bytes; -1 when the index does not say
    bool checkable = false;           // an optional section: the user chooses
    bool checked = false;
    std::vector<TUpdateRow> children; // the files of a top-level row
};

// Title of the shared row of sections without a description.
inline constexpr const char16_t* MainComponentsTitle = u"Основные компоненты программы";

// The top-level rows, sections in index order. updateOptional ticks optional sections.
std::vector<TUpdateRow> UpdateListRows(const TMultiOptions& index, const std::string& language, bool updateOptional);

// A size as the list shows it: KiB rounded up ("0" for an empty file), "?" when unknown.
std::u16string UpdateSizeText(int64_t bytes);

// The change notes of the section for builds at or above build, as one HTML text (UTF-8
// lines joined by line breaks); empty when build is not a number or nothing applies.
std::string UpdateChangeNotes(const TOptionsList& section, const std::string& build, const std::string& language);

// Writes "Checked" of every optional section of a top-level row: whether the row is
// ticked (a row without a check box counts as unticked).
void ApplyUpdateChoices(const std::vector<TUpdateRow>& rows);

} // namespace orlinda
