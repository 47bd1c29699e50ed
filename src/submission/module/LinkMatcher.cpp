#include "submission/module/LinkMatcher.h"

#include "core/Windows1251.h"
#include "submission/pagetext/TextMatcher.h"

namespace orlinda {

QString LowerLatin(const QString& text)
{
    QString result = text;
    for (auto& ch : result) {
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            ch = QChar(ch.unicode() + ('a' - 'A'));
    }
    return result;
}

bool LinkTextMatches(const QString& source, const QString& search)
{
    const std::string src = Utf16ToCp1251(LowerLatin(source).toStdU16String());
    const std::string text = Utf16ToCp1251(LowerLatin(search).toStdU16String());
    return Match(src, text, 1, nullptr) > 0;
}

} // namespace orlinda
