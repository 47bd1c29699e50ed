#pragma once
// A reader of vCard files (versions 2.1, 3.0 and 4.0) as phones, mail programs and web
// address books export them: line folding, quoted-printable soft line breaks, grouped
// properties, parameters with or without names, quoted parameter values, the CHARSET
// of version 2.1 (UTF-8 or Windows-1251) and 8-bit texts without one (read as UTF-8
// when they are valid UTF-8, else as Windows-1251, as old Russian phones wrote them).
//
// Values come out as UTF-8 with their transfer encoding undone; the backslash escapes of
// versions 3.0 and 4.0 are undone by VCardText and VCardComponents, because only the
// caller knows which values are structured. Reading never fails: lines that make no
// sense are skipped, a card cut off at the end of the file keeps what it had.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orlinda {

struct TVCardProperty {
    std::string group;  // "item1" of "item1.URL"; empty when none
    std::string name;   // upper case: "FN", "BDAY", "X-SPOUSE"
    // Parameters in their order, names upper case; a bare 2.1 parameter ("PREF", "HOME")
    // is a TYPE value. Values are split at commas and unquoted.
    std::vector<std::pair<std::string, std::vector<std::string>>> params;
    std::string value;  // UTF-8, transfer encoding undone, escapes kept
    // The CHARSET named could not be decoded (unknown to iconv, or not text of it): the
    // value is the bytes read as UTF-8 or Windows-1251.
    bool undecoded = false;

    // The values of all parameters of that name (upper-case name).
    std::vector<std::string> Param(const std::string& paramName) const;
    bool HasParam(const std::string& paramName) const;
    // Whether TYPE holds that value, in any case ("pref", "spouse").
    bool HasType(const std::string& type) const;
};

struct TVCard {
    std::string version;  // "2.1", "3.0", "4.0", or empty when the card had none
    // The card had no END:VCARD: it ended where the next card began (or the file ended).
    bool unterminated = false;
    std::vector<TVCardProperty> properties;

    // The first property of that name (upper case), or null.
    const TVCardProperty* Find(const std::string& name) const;
    std::vector<const TVCardProperty*> FindAll(const std::string& name) const;
};

// Every card of the text, in file order. Nested cards (AGENT) are skipped.
std::vector<TVCard> ReadVCards(std::string_view bytes);

// A text value with its escapes undone (\n and \N a line break, "\," "\;" "\\" the
// character itself; version 2.1 values only lose "\;").
std::string VCardText(const TVCardProperty& property, const std::string& version);
// A structured value (N, ADR) split at unescaped ";", each component unescaped.
std::vector<std::string> VCardComponents(const TVCardProperty& property, const std::string& version);

} // namespace orlinda
