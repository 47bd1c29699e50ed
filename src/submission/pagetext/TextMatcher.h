#pragma once
// The text matcher the page helpers recognise links with.
//
// A template is literal text with placeholders "{{name|min|max|allowed|forbidden|transform|condition}}"
// (every field after the name optional). Literal text is searched case-sensitively; a
// placeholder captures the source text between the literals around it, which must pass
// its constraints: length between min (0 when not a number) and max (unlimited when not a
// number), every character of an allowed class (none given: any), none of a forbidden
// class, and the condition (TBooleanWrapper over the capture) true. A failed constraint
// restarts the match one character past where the attempt's first literal was found; after
// 1000 attempts there is no match. A template without "{{" is a substring test, and an
// empty template matches any source.
//
// Character classes: '#' digits, '$' digits "," ".", '*' any, '(' "{", ')' "}", '/' "|",
// 'Z' A-Z, 'z' a-z, '^' a character equal to its upper case, '_' equal to its lower case,
// 'n' 'r' 't' LF CR TAB, the byte 0xDF the Cyrillic capitals 0xC0-0xDF and 0xFF the small
// letters 0xE0-0xFF of Windows-1251; '\' makes the next character literal; any other
// character stands for itself.
//
// Transforms, applied in the order written: '!' collapses runs of control characters and
// spaces into one space (trailing ones dropped), '&' removes tags and the entities
// "&nbsp;" "&amp;" "&gt;" "&lt;", '<' trims the right end, '>' the left end, '^' upper
// case, '_' lower case, '\'c removes every c, the classes '#' 'Z' 'z' 'n' 'r' 't' 0xDF
// 0xFF remove their characters, any other character removes itself.
//
// Texts are Windows-1251 bytes; positions count from 1.
#include <string>

namespace orlinda {

class TOptionsList;

inline constexpr int kMatchPassLimit = 1000;

// The position right after the match, or -1 when there is none. Captured values of
// placeholders with a valid name (Latin letters, digits, "_", "/" and spaces, not starting
// with a digit) go into values (may be null).
int Match(const std::string& source, const std::string& templ, int start, TOptionsList* values);

// Whether c belongs to the class written as classChar.
bool InCharClass(unsigned char c, unsigned char classChar);
// Applies the transform field to a captured text.
std::string ApplyTransform(const std::string& text, const std::string& transform);
// Windows-1251 upper and lower case of one byte.
unsigned char Cp1251Upper(unsigned char c);
unsigned char Cp1251Lower(unsigned char c);

} // namespace orlinda
