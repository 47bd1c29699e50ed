#pragma once
// Text conversions between the back end's strings and Qt's: wide texts (UTF-16), 8-bit
// texts in Windows-1251 (settings, log lines), and the line ends the platform shows.
#include <QString>

#include <string>
#include <string_view>

namespace orlinda {

// A wide text of the back end as a QString.
QString Q(std::u16string_view text);
QString Q(const char16_t* text);
// A Windows-1251 text (settings values, error lists) as a QString, and back.
QString FromCp1251(const std::string& text);
std::string ToCp1251(const QString& text);
// CR LF pairs of a stored text as the single line ends Qt shows.
QString PlatformText(QString text);

} // namespace orlinda
