// "Мои поздравления" in mygreetings.dat: every text of the file is read (CR LF, a later
// version's header, a line broken by hand), a file not read whole is kept beside it
// before it is written anew, and a text is kept in memory only once it is on disk.
#include "greetings/OwnGreetings.h"

#include "core/Clock.h"
#include "model/DamagedFiles.h"
#include "support/DiskFull.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>

using namespace orlinda;
using namespace orlinda::test;

namespace {

std::vector<std::string> Words(const TOwnGreetings& own)
{
    std::vector<std::string> words;
    for (const TLibraryGreeting& g : own.Texts())
        words.push_back(g.Text);
    return words;
}

std::string Line(int32_t wish, const std::string& text)
{
    return std::to_string(wish) + "\t1\t0\t0\t0\t0\t0\t0\t" + text;
}

TEST(OwnGreetings, EveryTextIsReadAndAFileNotReadWholeIsKeptBesideIt)
{
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> read;
        bool copyKept;
    };
    const std::string a = Line(-1000000000, "Первый"), b = Line(-1000000001, "Второй"),
                      c = Line(-1000000002, "Третий");
    const Case cases[] = {
        {"CR LF line ends", "Orlinda greetings 1\r\n" + a + "\r\n" + b + "\r\n" + c + "\r\n",
         {"Первый", "Второй", "Третий"}, false},
        {"a later version", "Orlinda greetings 2\n" + a + "\n" + b + "\n" + c + "\n",
         {"Первый", "Второй", "Третий"}, true},
        {"a line without tabs", "Orlinda greetings 1\n" + a + "\nещё строка\n" + b + "\n",
         {"Первый\nещё строка", "Второй"}, true},
        {"a library number among own ones", "Orlinda greetings 1\n" + a + "\n" + Line(-5, "Чужой") + "\n",
         {"Первый"}, true},
        {"not such a file", "Мои тексты\nПервый\n", {}, true},
        {"a whole file", "Orlinda greetings 1\n" + a + "\n" + b + "\n", {"Первый", "Второй"}, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        TempDir dir;
        const std::string file = dir.File("mygreetings.dat");
        WriteFile(file, t.file);
        TOwnGreetings own;
        own.SetFile(file);
        EXPECT_EQ(Words(own), t.read);

        const int32_t added = own.Add(1, "Новый");
        EXPECT_TRUE(IsOwnWish(added));
        std::vector<std::string> after = t.read;
        after.push_back("Новый");
        TOwnGreetings reread;
        reread.SetFile(file);
        EXPECT_EQ(Words(reread), after);
        const std::string copy = file + TDamagedFiles::CopyName("", Now());
        EXPECT_EQ(ReadFile(copy), t.copyKept ? t.file : "");
    }
}

TEST(OwnGreetings, TheLowestNumberThereIsGivesNoOverflow)
{
    TempDir dir;
    const std::string file = dir.File("mygreetings.dat");
    WriteFile(file, "Orlinda greetings 1\n" + Line(INT32_MIN, "Крайний") + "\n" + Line(-1000000000, "Первый") + "\n");
    TOwnGreetings own;
    own.SetFile(file);
    const int32_t added = own.Add(1, "Новый");
    EXPECT_TRUE(IsOwnWish(added));
    EXPECT_NE(added, INT32_MIN);
    EXPECT_NE(added, -1000000000);
    EXPECT_EQ(Words(own), (std::vector<std::string>{"Крайний", "Первый", "Новый"}));
}

// A save that meets a full disk keeps nothing in memory and raises; the file holds what it
// held. The next try writes the text (it is not found in memory and answered unwritten).
TEST(OwnGreetings, ASaveThatFailsKeepsNothing)
{
    TempDir dir;
    const std::string file = dir.File("mygreetings.dat");
    TOwnGreetings own;
    own.SetFile(file);
    const int32_t first = own.Add(1, "Первый");
    const std::string before = ReadFile(file);
    {
        DiskFull full;
        EXPECT_THROW(own.Add(1, "Второй"), std::exception);
        EXPECT_THROW(own.Update(first, "Первый исправленный"), std::exception);
    }
    EXPECT_EQ(Words(own), std::vector<std::string>{"Первый"});
    EXPECT_EQ(ReadFile(file), before);

    const int32_t second = own.Add(1, "Второй");
    EXPECT_NE(second, first);
    EXPECT_TRUE(own.Update(first, "Первый исправленный"));
    TOwnGreetings reread;
    reread.SetFile(file);
    EXPECT_EQ(Words(reread), (std::vector<std::string>{"Первый исправленный", "Второй"}));
}

// A damaged file whose copy cannot be kept is not written over.
TEST(OwnGreetings, ADamagedFileWhoseCopyFailsIsNotWrittenOver)
{
    TempDir dir;
    const std::string file = dir.File("mygreetings.dat");
    const std::string original = "Orlinda greetings 2\n" + Line(-1000000000, "Первый") + "\nновые поля\n";
    WriteFile(file, original);
    TOwnGreetings own;
    own.SetFile(file);
    {
        DiskFull full;
        EXPECT_THROW(own.Add(1, "Новый"), std::exception);
    }
    EXPECT_EQ(ReadFile(file), original);
    EXPECT_EQ(Words(own), std::vector<std::string>{"Первый\nновые поля"});
    own.Add(1, "Новый");
    EXPECT_EQ(ReadFile(file + TDamagedFiles::CopyName("", Now())), original);
}

} // namespace
