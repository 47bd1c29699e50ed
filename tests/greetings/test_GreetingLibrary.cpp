// The greeting library: its source format and shipped file, the checks it passes before it
// ships, and the greeting client drawing from it with no service configured — at once,
// without a network, a text never twice to the same person, texts sent lately last, the
// user's own texts kept and offered, the search.
#include "greetings/GreetingChecks.h"
#include "greetings/GreetingLibrary.h"
#include "greetings/GreetingThread.h"
#include "model/Holiday.h"
#include "model/UsageHistory.h"

#include "core/Clock.h"
#include "core/MainThread.h"
#include "support/DiskFull.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

using namespace orlinda;
using namespace orlinda::test;

namespace {

TEST(GreetingLibrary, SourceRecordsTakeDefaultsAndNameSeveralHolidays)
{
    const std::string source = "# comment\n"
                               "@holiday=3 style=vy\n"
                               "\n"
                               "[sex=f target=1 age=50 verse]\n"
                               "Первая строка\n"
                               "вторая строка\n"
                               "\n"
                               "[holiday=4,26 style=ty age=60-]\n"
                               "Текст на два праздника\n";
    std::vector<std::string> errors;
    auto texts = ParseGreetingSource(source, "x.txt", errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].HolidayUID, 3);
    EXPECT_EQ(texts[0].Style, 2);
    EXPECT_EQ(texts[0].Sex, 2);
    EXPECT_EQ(texts[0].Target, 1);
    EXPECT_EQ(texts[0].MinAge, 50);
    EXPECT_EQ(texts[0].MaxAge, 50);
    EXPECT_TRUE(texts[0].Verse);
    EXPECT_EQ(texts[0].Text, "Первая строка\nвторая строка");
    EXPECT_EQ(texts[0].Line, 4);
    EXPECT_EQ(texts[1].HolidayUID, 4);
    EXPECT_EQ(texts[2].HolidayUID, 26);
    EXPECT_EQ(texts[1].MinAge, 60);
    EXPECT_EQ(texts[1].MaxAge, 0);
    // One text on two occasions has two numbers, both negative, both stable.
    EXPECT_NE(texts[1].WishID, texts[2].WishID);
    EXPECT_TRUE(IsLibraryWish(texts[1].WishID));
    EXPECT_EQ(texts[1].WishID, LibraryWishID(4, "Текст на два праздника"));
}

TEST(GreetingLibrary, NameDayTextsAreTheNameDaysOccasion)
{
    std::vector<std::string> errors;
    auto texts = ParseGreetingSource("@holiday=nameday sex=f style=ty\n"
                                     "[]\nС днём Ангела!\n\n"
                                     "[holiday=1,nameday]\nС праздником!\n",
                                     "namedays.txt", errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].HolidayUID, NameDayHolidayID);
    EXPECT_EQ(texts[1].HolidayUID, 1);
    EXPECT_EQ(texts[2].HolidayUID, NameDayHolidayID);
    // The shipped file keeps the occasion as a number; the checks know it.
    TGreetingLibrary library;
    ASSERT_TRUE(library.Parse(TGreetingLibrary::Serialize(texts)));
    EXPECT_EQ(library.ForHoliday(NameDayHolidayID).size(), 2u);
    const TLibraryReport report = CheckLibrary(texts, {});
    for (const std::string& p : report.Problems)
        EXPECT_EQ(p.find("is not an occasion"), std::string::npos) << p;
    // Once there are name-day texts, their coverage is counted.
    bool counted = false;
    for (const auto& row : report.Coverage)
        counted = counted || row.What.rfind("именины", 0) == 0;
    EXPECT_TRUE(counted);

    ParseGreetingSource("[holiday=namedays]\nТекст\n", "x.txt", errors);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("holiday must be"), std::string::npos);
}

TEST(GreetingLibrary, BadSourcesAreReportedWithFileAndLine)
{
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"[sex=x holiday=1]\nТекст\n", "x.txt:1: sex must be"},
        {"[holiday=1 age=9-3]\nТекст\n", "x.txt:1: age must be"},
        {"[holiday=1 colour=red]\nТекст\n", "unknown attribute"},
        {"[sex=m]\nТекст\n", "x.txt:1: no holiday"},
        {"Текст без заголовка\n", "expected a header line"},
        {"[holiday=1]\n\n", "a record without text"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> errors;
        ParseGreetingSource(c.source, "x.txt", errors);
        ASSERT_FALSE(errors.empty()) << c.source;
        EXPECT_NE(errors.front().find(c.message), std::string::npos) << errors.front();
    }
}

TEST(GreetingLibrary, ShippedFileRoundTripsAndSkipsDamage)
{
    TLibraryGreeting g;
    g.HolidayUID = 2;
    g.MinAge = 25;
    g.MaxAge = 25;
    g.Text = "Строка\tс табуляцией\nи \\ чертой";
    g.WishID = LibraryWishID(2, g.Text);
    const std::string data = TGreetingLibrary::Serialize({g});
    std::string withMore = data;
    withMore.replace(withMore.find("count\t1\n"), 8, "count\t3\n");
    TGreetingLibrary library;
    ASSERT_TRUE(library.Parse(data));
    EXPECT_TRUE(library.ReadWhole());
    ASSERT_EQ(library.Texts().size(), 1u);
    EXPECT_EQ(library.Texts()[0].Text, g.Text);
    // A line without a tab continues the text before it (broken by hand); a damaged
    // line is skipped; neither file was read whole.
    ASSERT_TRUE(library.Parse(withMore + "garbage line\n-5\tx\n"));
    EXPECT_FALSE(library.ReadWhole());
    ASSERT_EQ(library.Texts().size(), 1u);
    EXPECT_EQ(library.Texts()[0].Text, g.Text + "\ngarbage line");
    EXPECT_EQ(library.ForHoliday(2).size(), 1u);
    EXPECT_EQ(library.Find(g.WishID)->MinAge, 25);
    EXPECT_FALSE(library.Parse("not a library"));
    EXPECT_TRUE(library.Empty());
}

// A file carries the count of its lines: one cut short, anywhere, is refused whole (a text
// "Поздра…" is never offered), unless what it holds is to be saved. Files written before
// the count was are read as long as their last line is whole; a reader of those files
// skips the count's line.
TEST(GreetingLibrary, AFileCutShortIsRefusedWhole)
{
    std::vector<TLibraryGreeting> texts(3);
    for (int i = 0; i < 3; ++i) {
        texts[i].HolidayUID = 1;
        texts[i].Text = "Поздравляю, номер " + std::to_string(i);
        texts[i].WishID = LibraryWishID(1, texts[i].Text);
    }
    const std::string whole = TGreetingLibrary::Serialize(texts);
    EXPECT_EQ(whole.compare(0, 28, "Orlinda greetings 1\ncount\t3\n"), 0) << whole;
    const std::string withoutCount = std::string(TGreetingLibrary::kMagic) + "\n" + whole.substr(whole.find('\n', 20) + 1);
    struct Case {
        const char* what;
        std::string data;
        bool read;
        size_t texts;
    };
    const Case cases[] = {
        {"whole", whole, true, 3},
        {"cut inside a text", whole.substr(0, whole.size() - 4), false, 0},
        {"cut after a whole line", whole.substr(0, whole.rfind('\n', whole.size() - 2) + 1), false, 0},
        {"cut inside the count", whole.substr(0, 25), false, 0},
        {"a line more than counted", whole + whole.substr(whole.find("\n-") + 1), false, 0},
        {"written before the count", withoutCount, true, 3},
        {"written before the count, cut inside a text", withoutCount.substr(0, withoutCount.size() - 4), false, 0},
    };
    for (const Case& c : cases) {
        TGreetingLibrary library;
        EXPECT_EQ(library.Parse(c.data), c.read) << c.what;
        EXPECT_EQ(library.Texts().size(), c.texts) << c.what;
    }
    // The user's own texts: every line there is kept, the cut one too, to be mended.
    TGreetingLibrary salvaged;
    EXPECT_TRUE(salvaged.Parse(whole.substr(0, whole.size() - 3), true));
    ASSERT_EQ(salvaged.Texts().size(), 3u);
    EXPECT_EQ(salvaged.Texts()[2].Text, "Поздравляю, номер");
}

TEST(GreetingLibrary, TheShippedFileCarriesItsCount)
{
    const char* build = std::getenv("ORLINDA_BINARY_DIR");
    ASSERT_NE(build, nullptr);
    const std::string shipped = ReadFile(std::string(build) + "/share/orlinda/greetings.dat");
    ASSERT_EQ(shipped.compare(0, 26, "Orlinda greetings 1\ncount\t"), 0);
    TGreetingLibrary library;
    ASSERT_TRUE(library.Parse(shipped));
    EXPECT_EQ(std::to_string(library.Texts().size()), shipped.substr(26, shipped.find('\n', 26) - 26));
}

// What the sources must not hold is refused with file and line: control characters,
// bytes that are not UTF-8, an attribute given twice in one line.
TEST(GreetingLibrary, SourcesRefuseControlCharactersBadUtf8AndRepeatedAttributes)
{
    struct Case {
        const char* what;
        std::string source;
        std::string error;
    };
    const Case cases[] = {
        {"a control character in a text", "[holiday=1]\nС днём\x07 рождения!\n", "x.txt:2: a control character (U+0007)"},
        {"a C1 control character", "[holiday=1]\nС днём\xC2\x85 рождения!\n", "x.txt:2: a control character (U+0085)"},
        {"DEL in a header", "[holiday=1\x7F]\nС днём рождения!\n", "x.txt:1: a control character (U+007F)"},
        {"a carriage return inside a line", "[holiday=1]\nС днём\r рождения!\n", "x.txt:2: a control character (U+000D)"},
        {"Windows-1251 bytes", "[holiday=1]\n\xD1 \xE4\xED\xB8\xEC!\n", "x.txt:2: invalid UTF-8"},
        {"a cut sequence", "[holiday=1]\nС днём \xD1\n", "x.txt:2: invalid UTF-8"},
        {"an overlong sequence", "[holiday=1]\nС днём \xC0\xAF\n", "x.txt:2: invalid UTF-8"},
        {"a repeated attribute", "[holiday=1 sex=m sex=f]\nС днём рождения!\n",
         "x.txt:1: the attribute \"sex\" is given twice"},
        {"a repeated attribute of defaults", "@holiday=1 holiday=3\n[]\nС днём рождения!\n",
         "x.txt:1: the attribute \"holiday\" is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors;
        ParseGreetingSource(c.source, "x.txt", errors);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front(), c.error);
    }
    // What is allowed: a tab, CR LF line ends, U+FFFD spelt out, defaults then a header.
    std::vector<std::string> errors;
    auto texts = ParseGreetingSource("@holiday=1 sex=m\r\n[sex=f]\r\nС\tднём \xEF\xBF\xBD рождения!\r\n", "x.txt",
                                     errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Sex, 2);
}

TEST(GreetingLibrary, TextsForAnAgeNeedAKnownAge)
{
    TLibraryGreeting jubilee;
    jubilee.HolidayUID = 1;
    jubilee.MinAge = jubilee.MaxAge = 50;
    EXPECT_TRUE(LibraryTextSuits(jubilee, 1, 1, 1, 0, 50));
    EXPECT_FALSE(LibraryTextSuits(jubilee, 1, 1, 1, 0, 0));  // unknown age: no "С юбилеем"
    EXPECT_FALSE(LibraryTextSuits(jubilee, 1, 1, 1, 0, 51));
    TLibraryGreeting child;
    child.HolidayUID = 1;
    child.MaxAge = 13;
    EXPECT_FALSE(LibraryTextSuits(child, 1, 1, 1, 0, 0));
    EXPECT_TRUE(LibraryTextSuits(child, 1, 1, 1, 0, 7));
}

TEST(GreetingLibrary, ASexNotKnownGetsOnlyTheTextsForEither)
{
    TLibraryGreeting his, hers, either;
    his.HolidayUID = hers.HolidayUID = either.HolidayUID = 1;
    his.Sex = 1;   // "С днём рождения, дорогой!"
    hers.Sex = 2;  // "С днём рождения, дорогая!"
    for (int32_t sex : {0, 1, 2}) {
        SCOPED_TRACE(sex);
        EXPECT_EQ(LibraryTextSuits(his, 1, sex, 1, 0, 30), sex == 1);
        EXPECT_EQ(LibraryTextSuits(hers, 1, sex, 1, 0, 30), sex == 2);
        EXPECT_TRUE(LibraryTextSuits(either, 1, sex, 1, 0, 30));
    }
}

TEST(GreetingLibrary, ChecksCatchDisagreementAndRepeats)
{
    auto text = [](int sex, int style, const char* words) {
        TLibraryGreeting g;
        g.HolidayUID = 1;
        g.Sex = sex;
        g.Style = style;
        g.Text = words;
        g.WishID = LibraryWishID(1, words);
        return g;
    };
    struct Case {
        TLibraryGreeting g;
        const char* problem;
    } cases[] = {
        {text(0, 1, "Желаю Вам счастья."), "a \"Ты\" text says \"вам\""},
        {text(0, 2, "Желаю тебе счастья."), "a \"Вы\" text says \"тебе\""},
        {text(2, 1, "С днём рождения, дорогой!"), "not only for men says \"дорогой\""},
        {text(1, 1, "Любимая, с праздником!"), "not only for women says \"любимая\""},
        {text(0, 0, "Пусть твой день будет светлым."), "either form of address"},
    };
    for (const Case& c : cases) {
        TLibraryReport report = CheckLibrary({c.g}, {});
        ASSERT_FALSE(report.Problems.empty()) << c.g.Text;
        EXPECT_NE(report.Problems.front().find(c.problem), std::string::npos) << report.Problems.front();
    }
    // A longer sentence said in two texts is a repeat; a short formula is not.
    TLibraryReport report = CheckLibrary({text(0, 1, "С днём рождения! Пусть сбудется всё задуманное тобой."),
                                          text(0, 1, "С днём рождения! Пусть сбудется всё задуманное тобой!")},
                                         {});
    ASSERT_EQ(report.Problems.size(), 1u);
    EXPECT_NE(report.Problems.front().find("is also at"), std::string::npos);
}

// Belated texts are offered only to a greeting that comes late, and pass the checks.
TEST(GreetingLibrary, BelatedTextsStandApartFromTheOccasionsOwn)
{
    std::vector<std::string> errors;
    auto texts = ParseGreetingSource("[holiday=1 sex=f style=ty]\nС днём рождения!\n\n"
                                     "[belated sex=f style=ty]\nС прошедшим днём рождения, пусть год будет добрым!\n\n"
                                     "[holiday=0]\nС праздником!\n",
                                     "x.txt", errors);
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE(texts[1].Belated);
    EXPECT_EQ(texts[1].HolidayUID, BelatedUID(1));
    TGreetingLibrary library;
    ASSERT_TRUE(library.Parse(TGreetingLibrary::Serialize(texts)));
    std::vector<std::string> ordinary, belated;
    for (const TLibraryGreeting* g : library.ForHoliday(1))
        ordinary.push_back(g->Text);
    for (const TLibraryGreeting* g : library.ForHoliday(BelatedUID(1))) {
        belated.push_back(g->Text);
        EXPECT_TRUE(g->Belated);
    }
    EXPECT_EQ(ordinary, (std::vector<std::string>{"С днём рождения!", "С праздником!"}));
    EXPECT_EQ(belated, (std::vector<std::string>{"С прошедшим днём рождения, пусть год будет добрым!"}));
    EXPECT_FALSE(LibraryTextSuits(texts[1], 1, 2, 1, 0, 30));
    const TLibraryReport report = CheckLibrary({texts[1]}, {});
    EXPECT_TRUE(report.Problems.empty()) << report.Problems.front();
}

// --- the client on the library --------------------------------------------------------

std::shared_ptr<TGreetingLibrary> SmallLibrary()
{
    std::vector<std::string> errors;
    auto texts = ParseGreetingSource("@holiday=1 style=ty\n"
                                     "[]\nПервый текст для всех.\n\n"
                                     "[]\nВторой текст для всех.\n\n"
                                     "[sex=f]\nТекст для неё.\n\n"
                                     "[age=50]\nТекст к пятидесятилетию.\n\n"
                                     "[holiday=3]\nНовогодний текст.\n",
                                     "small.txt", errors);
    auto library = std::make_shared<TGreetingLibrary>();
    library->Assign(texts);
    return library;
}

class LibraryClient : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock_.Set(46000);  // a day in 2025
        SetClock(&clock_);
        SetMainThread(&main_);
        thread_.SetServiceUrl("");
        thread_.SetLibrary(SmallLibrary());
        thread_.SetHistoryFolder(dir_.File("history/"));
        thread_.SetPendingFile(dir_.File("history.dat"));
        thread_.Start();
    }
    void TearDown() override
    {
        thread_.Stop();
        SetMainThread(nullptr);
        SetClock(nullptr);
    }
    void Recipients(std::initializer_list<std::pair<int32_t, int>> people, int32_t holiday = 1)
    {
        TMultiOptions list;
        for (auto [crc, age] : people) {
            TOptionsList* s = list.FindOrAdd(std::to_string(crc));
            s->SetInt("FAge", age);
            s->SetInt("FSex", 1);
            s->SetInt("FStyle", 1);
            s->SetInt("FTarget", 0);
        }
        thread_.SetRecipients(holiday, &list);
    }
    // Every text offered to the recipient from the start, in order.
    std::vector<std::string> Walk(int32_t crc)
    {
        std::vector<std::string> texts;
        TOptionsList out;
        int result = thread_.GetCurrentGreeting(crc, &out);
        while (result == TGreetingThread::Found) {
            texts.push_back(out.GetValue("FText"));
            result = thread_.GetNextGreeting(crc, &out);
        }
        EXPECT_EQ(result, TGreetingThread::NoMoreGreetings);
        return texts;
    }

    TempDir dir_;
    TFixedClock clock_;
    TQueuedMainThread main_;
    TGreetingThread thread_;
};

TEST_F(LibraryClient, AnswersAtOnceWithTheTextsThatSuitAndNeverLoads)
{
    Recipients({{11, 50}, {12, 0}});
    auto fifty = Walk(11);
    std::sort(fifty.begin(), fifty.end());
    EXPECT_EQ(fifty, (std::vector<std::string>{"Второй текст для всех.", "Первый текст для всех.",
                                               "Текст к пятидесятилетию."}));
    // Unknown age: no jubilee text; a man: not the text for her; never the New Year's.
    EXPECT_EQ(Walk(12).size(), 2u);
    EXPECT_EQ(thread_.BatchCount(), 0);
    EXPECT_TRUE(thread_.Idle());
}

TEST_F(LibraryClient, TwoRecipientsStartOnDifferentTexts)
{
    Recipients({{11, 30}, {12, 30}});
    TOptionsList a, b;
    ASSERT_EQ(thread_.GetCurrentGreeting(11, &a), TGreetingThread::Found);
    ASSERT_EQ(thread_.GetCurrentGreeting(12, &b), TGreetingThread::Found);
    EXPECT_NE(a.GetValue("FText"), b.GetValue("FText"));
}

TEST_F(LibraryClient, ASentTextIsNeverOfferedToThatPersonAgainAndGoesLastForOthers)
{
    Recipients({{11, 30}});
    TOptionsList out;
    ASSERT_EQ(thread_.GetCurrentGreeting(11, &out), TGreetingThread::Found);
    const int32_t wish = std::stoi(out.FSectionName);
    ASSERT_TRUE(IsLibraryWish(wish));
    thread_.RecordUsage(11, 1, wish, 2025);
    // Kept on this machine: never a pending line for a service.
    EXPECT_TRUE(thread_.History().PendingLines().empty());
    EXPECT_TRUE(thread_.History().WasGreeted(11, 1, 2025));
    EXPECT_NE(ReadFile(dir_.File("localhistory.dat")).find(std::to_string(wish)), std::string::npos);

    Recipients({{11, 30}, {12, 30}}, 3);  // a fresh pool
    Recipients({{11, 30}, {12, 30}}, 1);
    const std::string sent = out.GetValue("FText");
    auto forHim = Walk(11);
    EXPECT_EQ(std::count(forHim.begin(), forHim.end(), sent), 0);
    auto forOther = Walk(12);
    ASSERT_FALSE(forOther.empty());
    EXPECT_EQ(forOther.back(), sent);

    // The next run reads the history back from disk.
    TUsageHistory reread;
    reread.SetPendingFile(dir_.File("history.dat"));
    EXPECT_TRUE(reread.LocalWishSentTo(11, wish));
    EXPECT_EQ(reread.LocalWishLastSent(wish), 46000);
}

TEST_F(LibraryClient, OwnTextsAreKeptEditedAndOfferedToOthers)
{
    Recipients({{11, 30}, {12, 30}});
    const int32_t own = thread_.KeepAsOwn(11, "Мой собственный текст.");
    EXPECT_TRUE(IsOwnWish(own));
    EXPECT_EQ(thread_.KeepAsOwn(11, "Мой собственный текст."), own);  // not kept twice
    TOptionsList out;
    ASSERT_EQ(thread_.GetCurrentGreeting(11, &out), TGreetingThread::Found);
    EXPECT_EQ(out.GetValue("FText"), "Мой собственный текст.");
    EXPECT_EQ(thread_.KeepAsOwn(11, "Мой исправленный текст.", own), own);

    auto forOther = Walk(12);
    EXPECT_EQ(std::count(forOther.begin(), forOther.end(), "Мой исправленный текст."), 1);
    // Stored in the data folder, read again by the next run.
    TOwnGreetings stored;
    stored.SetFile(dir_.File("mygreetings.dat"));
    ASSERT_EQ(stored.Texts().size(), 1u);
    EXPECT_EQ(stored.Texts()[0].Text, "Мой исправленный текст.");
    EXPECT_EQ(stored.Texts()[0].HolidayUID, 1);
}

// "В мои поздравления" on a full disk: an error, the text neither offered nor answered as
// kept by the next try, which writes it.
TEST_F(LibraryClient, AnOwnTextThatCannotBeWrittenIsNotKept)
{
    Recipients({{11, 30}, {12, 30}});
    {
        DiskFull full;
        EXPECT_THROW(thread_.KeepAsOwn(11, "Мой собственный текст."), std::exception);
    }
    auto forOther = Walk(12);
    EXPECT_EQ(std::count(forOther.begin(), forOther.end(), "Мой собственный текст."), 0);
    EXPECT_EQ(ReadFile(dir_.File("mygreetings.dat")), "");
    const int32_t own = thread_.KeepAsOwn(11, "Мой собственный текст.");
    EXPECT_TRUE(IsOwnWish(own));
    TOwnGreetings stored;
    stored.SetFile(dir_.File("mygreetings.dat"));
    ASSERT_EQ(stored.Texts().size(), 1u);
    EXPECT_EQ(stored.Texts()[0].WishID, own);
}

// A library brought in while texts of the old one are in the pool: the pool goes on with
// the texts it had (they are not freed under it).
TEST_F(LibraryClient, ANewLibraryLeavesThePoolItsTexts)
{
    Recipients({{11, 50}});
    ASSERT_EQ(Walk(11).size(), 3u);
    auto pool = [this] {
        std::vector<std::string> texts;
        for (const std::string& name : thread_.PoolNames())
            texts.push_back(thread_.PoolEntryText(name));
        return texts;
    };
    const auto before = pool();
    ASSERT_EQ(before.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        std::vector<TLibraryGreeting> texts(4);
        for (TLibraryGreeting& g : texts) {
            g.HolidayUID = 1;
            g.Text = std::string(40, static_cast<char>('a' + i));
            g.WishID = LibraryWishID(1, g.Text + std::to_string(&g - texts.data()));
        }
        auto other = std::make_shared<TGreetingLibrary>();
        other->Assign(texts);
        thread_.SetLibrary(other);
    }
    EXPECT_EQ(pool(), before);
}

TEST_F(LibraryClient, SearchNarrowsNextAndPrevious)
{
    Recipients({{11, 50}});
    TOptionsList out;
    ASSERT_EQ(thread_.SearchGreetings(11, "ПЯТИДЕСЯТИЛЕТИЮ", &out), TGreetingThread::Found);
    EXPECT_EQ(out.GetValue("FText"), "Текст к пятидесятилетию.");
    EXPECT_NE(thread_.GetNextGreeting(11, &out), TGreetingThread::Found);
    EXPECT_EQ(thread_.SearchGreetings(11, "нет такого слова", &out), TGreetingThread::NoMoreGreetings);
    thread_.SearchGreetings(11, "", &out);
    Recipients({{11, 50}}, 3);
    Recipients({{11, 50}}, 1);
    EXPECT_EQ(Walk(11).size(), 3u);
}

} // namespace
