#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orlinda {

// The n-th field (from 0) of text split at every separator; empty when there are
// fewer than n + 1 fields.
std::string GetField(const std::string& text, int n, char separator);
// 0 for an empty text, otherwise 1 + the number of separators.
int FieldCount(const std::string& text, char separator);

// Every occurrence of find replaced, left to right, without rescanning inserted text.
// An empty find leaves the text unchanged.
std::string ReplaceAll(const std::string& text, const std::string& find, const std::string& replacement);

// Position (from 1) of find in text at or after start (from 1), 0 when absent or when
// find is empty. Without case sensitivity only ASCII letters are folded.
int PosFrom(const std::string& find, const std::string& text, int start, bool caseSensitive = true);

// Every run of characters with codes 0-32 becomes one space; a run at the end vanishes.
std::string CollapseBlanks(const std::string& text);

// The folder with a trailing "\" (the program's stored form) unless it is empty or
// already ends with one.
std::string AddTrailingBackslash(const std::string& folder);
// The folder with a trailing "/" for native paths unless it is empty or already ends
// with one.
std::string AddTrailingSeparator(const std::string& folder);

// Without leading and trailing characters up to U+0020 (spaces, tabs, line ends).
std::string Trim(std::string_view text);
// The same part of the text, without a copy.
std::string_view TrimView(std::string_view text);

// Calls take(line) for each line of text split at '\n' (the '\n' not included; a last
// line without one is a line too, and an empty text has none).
template <class Take>
void ForEachLine(std::string_view text, Take take)
{
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        take(text.substr(pos, end - pos));
        pos = end + 1;
    }
}
// The value of a hexadecimal digit of either case; -1 for anything else.
int HexDigitValue(char c);
// A byte as two hexadecimal digits appended to out (upper case unless lower is asked).
void AppendHexByte(std::string& out, unsigned char byte, bool lower = false);
// Every byte so, with the separator between bytes when one is given ("AB:CD:…").
std::string HexBytes(std::string_view bytes, bool lower = false, char separator = '\0');
std::u16string TrimWide(std::u16string_view text);
// A Latin or Cyrillic capital as its small letter (А … Я, and Ѐ … Џ: Ё, Є, І, Ї …); any
// other character as it is. For comparing and sorting names without letter case.
char16_t FoldCase(char16_t c);
// A whole number in decimal digits, as wide text.
std::u16string NumberWide(long long n);

// Form encoding of a POST body field: space as '+', a few safe characters kept,
// every other byte as %XX (upper case).
std::string UrlEncodeForm(const std::string& text);
// The reverse of percent encoding: %XX (either case) becomes its byte, anything else stays;
// with plusIsSpace (a form's field) '+' becomes a space.
std::string PercentDecode(std::string_view text, bool plusIsSpace = false);

// Text typed with the Latin keyboard layout while the Russian one was meant: each
// character of the Latin layout becomes the Russian character on the same key.
// The 8-bit form works on Windows-1251 text.
std::string LatinToCyrillicLayout(const std::string& text);
std::u16string LatinToCyrillicLayout(const std::u16string& text);

// Puts the list in a random order (not a uniformly distributed one): a quicksort whose
// comparison answers at random, whatever the items.
void ShuffleStrings(std::vector<std::string>& list);

} // namespace orlinda
