#include "model/IcsWriter.h"

#include "core/DateTime.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace orlinda;

namespace {

std::vector<std::string> PhysicalLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(text.substr(start, at - start));
    EXPECT_EQ(start, text.size()) << "every line ends in CR LF";
    return lines;
}

// The logical line again: each continuation's leading blank dropped.
std::string Unfolded(const std::vector<std::string>& lines)
{
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i)
        joined += i == 0 ? lines[i] : lines[i].substr(1);
    return joined;
}

} // namespace

TEST(IcsWriter, EscapesTextAndFoldsLongLinesWithoutCuttingACharacter)
{
    struct Case {
        std::string text;
        std::string expected; // the value after "SUMMARY:", unfolded
    };
    const std::string longRussian(200, 'x');
    std::string cyrillic;
    for (int i = 0; i < 60; ++i)
        cyrillic += "Ж";  // two octets each: a fold must fall between them
    const Case cases[] = {
        {"Анна, Борис; Вера \\ Глеб", "Анна\\, Борис\\; Вера \\\\ Глеб"},
        {"строка\r\nвторая\nтретья", "строка\\nвторая\\nтретья"},
        {longRussian, longRussian},
        {cyrillic, cyrillic},
        {"x" + cyrillic, "x" + cyrillic},
    };
    for (const Case& c : cases) {
        std::string out;
        TIcsWriter writer(out);
        writer.Text("SUMMARY", c.text);
        const std::vector<std::string> lines = PhysicalLines(out);
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(lines[i].size(), 75u) << c.text;
            if (i > 0)
                EXPECT_EQ(lines[i][0], ' ');
            // No line starts or ends inside a UTF-8 character.
            const std::string body = i > 0 ? lines[i].substr(1) : lines[i];
            ASSERT_FALSE(body.empty());
            EXPECT_NE(static_cast<unsigned char>(body.front()) & 0xC0, 0x80) << c.text;
        }
        EXPECT_EQ(Unfolded(lines), "SUMMARY:" + c.expected);
    }
}

TEST(IcsWriter, DatesAndStamps)
{
    std::string out;
    TIcsWriter writer(out);
    writer.Date("DTSTART", CivilDate{987, 3, 5});
    writer.Raw("DTSTAMP", IcsUtcStamp(0));
    EXPECT_EQ(out, "DTSTART;VALUE=DATE:09870305\r\nDTSTAMP:19700101T000000Z\r\n");
}
