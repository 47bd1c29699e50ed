#pragma once
// How a link's address, text or id is compared with the searched text.
#include <QString>

namespace orlinda {

// Lower-cases the Latin letters A to Z only; every other character stays as it is.
QString LowerLatin(const QString& text);

// Whether the link text matches the search text: both lower-cased by LowerLatin and
// converted to Windows-1251, then given to the text matcher (a plain text is found
// anywhere in the source; an empty search text matches every source).
bool LinkTextMatches(const QString& source, const QString& search);

} // namespace orlinda
