#pragma once
// Writes iCalendar text (RFC 5545): content lines ending in CR LF, folded before 76 octets
// without splitting a UTF-8 character, TEXT values escaped. It writes straight into one
// string, so a calendar of a hundred thousand events costs no tree of components.
#include <string>
#include <string_view>

namespace orlinda {

struct CivilDate;

class TIcsWriter {
public:
    explicit TIcsWriter(std::string& out) : out_(out) {}

    // "NAME:value", the value as it stands (dates, rules, identifiers).
    void Raw(std::string_view name, std::string_view value);
    // "NAME:text" with backslash, semicolon, comma and line breaks escaped.
    void Text(std::string_view name, std::string_view text);
    // "NAME;VALUE=DATE:YYYYMMDD".
    void Date(std::string_view name, const CivilDate& date);
    void Begin(std::string_view component) { Raw("BEGIN", component); }
    void End(std::string_view component) { Raw("END", component); }

private:
    // Appends to the line being written, folding it where the next character would pass
    // the 75th octet.
    void Put(std::string_view text);
    void EndLine();
    std::string& out_;
    std::string escaped_; // a TEXT value escaped, kept for its capacity
    size_t column_ = 0; // octets on the current physical line
};

// "YYYYMMDDTHHMMSSZ" of seconds since 1970 (UTC).
std::string IcsUtcStamp(long long unixSeconds);

} // namespace orlinda
