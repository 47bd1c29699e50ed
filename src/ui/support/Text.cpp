/*
 * Thin conversions between the back end's strings and QString; Windows-1251 goes through UTF-16 in
 * both directions.
 */
#include "ui/support/Text.h"

#include "core/Windows1251.h"

namespace orlinda {

QString Q(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString Q(const char16_t* text)
{
    return QString::fromUtf16(text);
}

QString FromCp1251(const std::string& text)
{
    return Q(Cp1251ToUtf16(text));
}

std::string ToCp1251(const QString& text)
{
    return Utf16ToCp1251(text.toStdU16String());
}

QString PlatformText(QString text)
{
    // Only CR LF pairs are joined; a lone CR stays as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace orlinda
