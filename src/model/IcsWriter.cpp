#include "model/IcsWriter.h"

#include "core/DateTime.h"

#include <cstdio>
#include <ctime>

namespace orlinda {

namespace {
constexpr size_t kLineOctets = 75;

} // namespace

void TIcsWriter::Put(std::string_view text)
{
    while (!text.empty()) {
        const size_t room = kLineOctets - column_;
        if (text.size() <= room) {
            out_.append(text);
            column_ += text.size();
            return;
        }
        // As much as fits without cutting a character; the rest on a continuation line.
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        out_.append(text.substr(0, cut));
        text.remove_prefix(cut);
        out_ += "\r\n ";
        column_ = 1;
    }
}

void TIcsWriter::EndLine()
{
    out_ += "\r\n";
    column_ = 0;
}

void TIcsWriter::Raw(std::string_view name, std::string_view value)
{
    Put(name);
    Put(":");
    Put(value);
    EndLine();
}

void TIcsWriter::Text(std::string_view name, std::string_view text)
{
    escaped_.clear();
    while (!text.empty()) {
        // The run up to the next character to escape goes over whole.
        const size_t special = text.find_first_of("\\;,\r\n");
        escaped_.append(text.substr(0, special));
        if (special == std::string_view::npos)
            break;
        const char c = text[special];
        text.remove_prefix(special + 1);
        if (c == '\r' || c == '\n') {
            if (c == '\r' && !text.empty() && text.front() == '\n')
                text.remove_prefix(1);
            escaped_ += "\\n";
        } else {
            escaped_ += '\\';
            escaped_ += c;
        }
    }
    Put(name);
    Put(":");
    Put(escaped_);
    EndLine();
}

void TIcsWriter::Date(std::string_view name, const CivilDate& date)
{
    // Written digit by digit: a calendar has two dates an event.
    char value[8];
    auto digits = [&value](int at, int width, int n) {
        for (int i = at + width - 1; i >= at; --i, n /= 10)
            value[i] = static_cast<char>('0' + n % 10);
    };
    digits(0, 4, date.year);
    digits(4, 2, date.month);
    digits(6, 2, date.day);
    Put(name);
    Put(";VALUE=DATE:");
    Put(std::string_view(value, sizeof value));
    EndLine();
}

std::string IcsUtcStamp(long long unixSeconds)
{
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    ::gmtime_r(&t, &utc);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

} // namespace orlinda
