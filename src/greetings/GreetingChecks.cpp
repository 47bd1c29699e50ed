/*
 * Checks a greeting library against the calendar and reports two things. The first is a list of
 * problems, each prefixed with the text's source and line (or its number). The second is coverage
 * rows, each giving how many texts were found against how many are needed. CheckLibrary makes one
 * pass over the texts for attributes, agreement of sex and form of address, and repeated
 * sentences. It then counts texts by occasion, sex, style, relation and age. TextWords and
 * TextSentences split the texts into comparable words and sentences for both passes, and
 * AddressStretches finds the short phrases that can address the reader.
 */
#include "greetings/GreetingChecks.h"

#include "core/Unicode.h"
#include "model/Holiday.h"

#include <algorithm>
#include <map>
#include <set>

namespace orlinda {

namespace {

// Only the Russian capitals and Latin A–Z are lowered. Ё needs its own case because ё is not 0x20
// above it (U+0401 and U+0451). Other Cyrillic capitals are returned unchanged.
char16_t Lower(char16_t c)
{
    if (c >= u'А' && c <= u'Я')
        return static_cast<char16_t>(c + 0x20);
    if (c == u'Ё')
        return u'ё';
    if (c >= u'A' && c <= u'Z')
        return static_cast<char16_t>(c + 0x20);
    return c;
}

bool IsLetter(char16_t c)
{
    // Any character in the Cyrillic block or a Latin letter counts as a letter; digits,
    // apostrophes, spaces and marks end a word.
    return (c >= 0x400 && c <= 0x4FF) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr int kBirthday = 1;
constexpr int kAnniversary = 2;
constexpr int kNameDay = NameDayHolidayID;

// Occasions greeted by many: at least this many texts each, in both forms of address.
const std::set<int32_t> kMajorHolidays = {3, 4, 26, 5, 6, 53, 8, 72, 111, 132, 76, 65, 21};
// kMajorCount texts are needed for a holiday in kMajorHolidays and kHolidayCount for any other;
// these values feed the rows at the end of CheckLibrary.
constexpr int kMajorCount = 15;
constexpr int kHolidayCount = 4;

// Words that name the reader as a man or as a woman, and the two forms of address.
const std::set<std::string> kMasculineAddress = {"дорогой", "любимый", "милый", "родной", "уважаемый", "дорогому",
                                                 "любимому", "милому", "родному", "уважаемому"};
const std::set<std::string> kFeminineAddress = {"дорогая", "любимая", "милая", "родная", "уважаемая", "дорогую",
                                                "любимую", "милую", "родную", "уважаемую"};
const std::set<std::string> kVyWords = {"вы", "вас", "вам", "вами", "ваш", "ваша", "ваше", "ваши", "вашего",
                                        "вашей", "вашему", "вашим", "вашими", "вашу", "ваших", "вашем"};
const std::set<std::string> kTyWords = {"ты", "тебя", "тебе", "тобой", "тобою", "твой", "твоя", "твоё", "твое",
                                        "твои", "твоего", "твоей", "твоему", "твоим", "твоими", "твою", "твоих",
                                        "твоём", "твоем"};

const std::vector<int32_t> kRoundAges = {18, 20, 25, 30, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 100};
const std::vector<std::pair<int32_t, const char*>> kNamedAnniversaries = {
    {1, "ситцевая"},    {2, "бумажная"},    {3, "кожаная"},     {5, "деревянная"},  {7, "медная"},
    {10, "оловянная"},  {15, "хрустальная"}, {20, "фарфоровая"}, {25, "серебряная"}, {30, "жемчужная"},
    {35, "коралловая"}, {40, "рубиновая"},  {45, "сапфировая"}, {50, "золотая"},    {60, "бриллиантовая"}};

const char* kRelations[] = {"",         "папа/мама",   "сын/дочь",    "брат/сестра", "дедушка/бабушка",
                            "дядя/тётя", "племянник/племянница", "родственник", "друг/подруга",
                            "любимый/любимая", "начальник", "коллега", "подчинённый", "клиент"};

bool Suits(const TLibraryGreeting& g, int sex, int style)
{
    // A value of 0 in Sex or Style means any, so one such text counts toward both sexes or both
    // forms of address.
    return (g.Sex == 0 || g.Sex == sex) && (g.Style == 0 || g.Style == style);
}

// The stretches of a text between commas, marks and line ends that are short enough to be
// an address ("дорогая", "милая моя", "дорогой племянник").
std::vector<std::string> AddressStretches(const std::string& text)
{
    std::vector<std::string> stretches;
    std::u16string current;
    // A piece is kept only when it has one to three words. For example, "С днём рождения,
    // дорогой!" gives "С днём рождения" and " дорогой", while a longer clause is dropped.
    auto flush = [&] {
        const std::string s = Utf16ToUtf8(current);
        if (const size_t words = TextWords(s).size(); words > 0 && words <= 3)
            stretches.push_back(s);
        current.clear();
    };
    for (char16_t c : Utf8ToUtf16(text)) {
        if (c == u',' || c == u'.' || c == u'!' || c == u'?' || c == u'\n' || c == u'—' || c == u':' || c == u';')
            flush();
        else
            current += c;
    }
    // The final flush keeps the text after the last separator.
    flush();
    return stretches;
}

// A greeting formula of at most six words: "с …", "поздравляю …", "примите поздравления …",
// or an address followed by "с …".
bool IsFormula(const std::string& sentence)
{
    const std::vector<std::string> words = TextWords(sentence);
    if (words.empty() || words.size() > 6)
        return false;
    // The first word can be an opener, or the second word can be "с"/"со" after a one-word
    // address; more than six words never count as a formula.
    static const std::set<std::string> openers = {"с", "со", "поздравляю", "поздравляем", "примите"};
    // "Сестрёнка, с днём рождения!" is one too.
    return openers.count(words[0]) > 0 || (words.size() > 1 && (words[1] == "с" || words[1] == "со"));
}

std::string Where(const TLibraryGreeting& g)
{
    // Texts with no source are named by their wish number; others by source and line.
    return g.Source.empty() ? "text " + std::to_string(g.WishID) : g.Source + ":" + std::to_string(g.Line);
}

} // namespace

bool TLibraryReport::Ok() const
{
    // The report is good only with no problems and every coverage row satisfied.
    return Problems.empty() && std::all_of(Coverage.begin(), Coverage.end(), [](const TCoverageRow& r) { return r.Ok(); });
}

bool IsRemembranceDay(int32_t holidayUID)
{
    // The Ukrainian day of remembrance and victory over Nazism; the days of mourning are
    // hidden in the calendar.
    return holidayUID == 17;
}

std::vector<std::string> TextWords(const std::string& text, bool keepCase)
{
    std::vector<std::string> words;
    std::u16string word;
    auto flush = [&] {
        // A hyphen joins a word only after a letter, and trailing hyphens are cut off. For
        // example, "-да-" gives "да" and "кое-как" stays one word.
        while (!word.empty() && word.back() == u'-')
            word.pop_back();
        if (!word.empty())
            words.push_back(Utf16ToUtf8(word));
        word.clear();
    };
    for (char16_t c : Utf8ToUtf16(text)) {
        if (IsLetter(c) || (c == u'-' && !word.empty()))
            word += keepCase ? c : Lower(c);
        else
            flush();
    }
    flush();
    return words;
}

std::vector<std::string> TextSentences(const std::string& text)
{
    std::vector<std::string> sentences;
    std::u16string current;
    auto flush = [&] {
        std::string joined;
        // Each sentence is rebuilt from its words joined by single spaces, so punctuation and
        // spacing do not hide a repeat.
        for (const std::string& w : TextWords(Utf16ToUtf8(current)))
            joined += (joined.empty() ? "" : " ") + w;
        if (!joined.empty())
            sentences.push_back(joined);
        current.clear();
    };
    for (char16_t c : Utf8ToUtf16(text)) {
        // Commas do not end a sentence, only ".", "!", "?" and "…"; an empty sentence is skipped.
        if (c == u'.' || c == u'!' || c == u'?' || c == u'…')
            flush();
        else
            current += c;
    }
    flush();
    return sentences;
}

TLibraryReport CheckLibrary(const std::vector<TLibraryGreeting>& texts, const std::vector<TCheckedHoliday>& holidays)
{
    TLibraryReport report;
    std::map<int32_t, const TCheckedHoliday*> calendar;
    // Holidays are indexed by UID; when two share a UID, the later one wins.
    for (const TCheckedHoliday& h : holidays)
        calendar[h.UID] = &h;

    // Attributes, agreement, repeats.
    std::map<std::string, std::string> sentenceFirstSeen;
    std::set<int32_t> wishes;
    for (const TLibraryGreeting& g : texts) {
        const std::string where = Where(g);
        auto problem = [&](const std::string& what) { report.Problems.push_back(where + ": " + what); };
        // Wish numbers must be unique across the whole library, whatever their holiday.
        if (!wishes.insert(g.WishID).second)
            problem("the same text twice for one occasion (or two texts with one number)");
        // A belated text is checked against its base occasion. Birthday, anniversary and name day
        // pass without a calendar entry.
        const int32_t occasion = IsBelatedUID(g.HolidayUID) ? BelatedUID(g.HolidayUID) : g.HolidayUID;
        if (occasion != kBirthday && occasion != kAnniversary && occasion != kNameDay && !calendar.count(occasion))
            problem("holiday " + std::to_string(occasion) + " is not an occasion greeted in the calendar");
        // Target must index kRelations (0–13). MaxAge 0 means no upper limit, so MinAge above it
        // is allowed only then.
        if (g.Sex < 0 || g.Sex > 2 || g.Style < 0 || g.Style > 2 || g.Target < 0 || g.Target > 13 || g.MinAge < 0 ||
            g.MaxAge < 0 || (g.MaxAge != 0 && g.MinAge > g.MaxAge))
            problem("attributes out of range");
        // Uses the text's own UID, not the base occasion, so only texts for a calendar holiday
        // with a set sex are compared.
        if (auto h = calendar.find(g.HolidayUID); h != calendar.end() && h->second->Sex != 0 && g.Sex != 0 &&
                                                   g.Sex != h->second->Sex)
            problem("a text for the other sex than the holiday's");

        const std::vector<std::string> words = TextWords(g.Text);
        const std::set<std::string> unique(words.begin(), words.end());
        // Reports the first word of the list, in the set's order, that the text contains.
        auto uses = [&](const std::set<std::string>& list, std::string& found) {
            for (const std::string& w : list)
                if (unique.count(w)) {
                    found = w;
                    return true;
                }
            return false;
        };
        std::string w;
        // Style 1 is the "ты" form and style 2 the "вы" form; each must not use the other's words.
        if (g.Style == 1 && uses(kVyWords, w))
            problem("a \"Ты\" text says \"" + w + "\"");
        if (g.Style == 2 && uses(kTyWords, w))
            problem("a \"Вы\" text says \"" + w + "\"");
        // A text for anyone names nobody as "ты" or "вы"; a couple is greeted as "вы".
        if (g.Style == 0 && g.HolidayUID != kAnniversary && (uses(kTyWords, w) || uses(kVyWords, w)))
            problem("a text for either form of address says \"" + w + "\"");
        // Anniversary texts are skipped because they greet a couple, where words of both sexes can
        // appear.
        if (g.HolidayUID != kAnniversary) {
            // "Дорогой", "милая" as an address: within a short stretch between commas or
            // marks ("С днём рождения, дорогой!"), not "родной земли" inside a sentence.
            for (const std::string& stretch : AddressStretches(g.Text)) {
                const std::vector<std::string> said = TextWords(stretch);
                for (const std::string& word : said) {
                    // Masculine address words are allowed only in texts for men (Sex 1), feminine
                    // ones only in texts for women (Sex 2).
                    if (g.Sex != 1 && kMasculineAddress.count(word))
                        problem("a text not only for men says \"" + word + "\"");
                    if (g.Sex != 2 && kFeminineAddress.count(word))
                        problem("a text not only for women says \"" + word + "\"");
                }
            }
        }
        // Greeting formulas ("С днём рождения!", "Поздравляем Вас с праздником!") open
        // many texts; every other sentence of four words or more is said once.
        for (const std::string& sentence : TextSentences(g.Text)) {
            // Fewer than three spaces means fewer than four words. A sentence repeated within the
            // same text is not reported, since its location matches the first sighting.
            if (std::count(sentence.begin(), sentence.end(), ' ') < 3 || IsFormula(sentence))
                continue;
            auto [it, fresh] = sentenceFirstSeen.emplace(sentence, where);
            if (!fresh && it->second != where)
                problem("the sentence \"" + sentence + "\" is also at " + it->second);
        }
    }

    // Coverage.
    auto count = [&](auto&& predicate) {
        // Counts the texts that satisfy the given predicate.
        return static_cast<int>(std::count_if(texts.begin(), texts.end(), predicate));
    };
    auto row = [&](std::string what, int found, int needed) { report.Coverage.push_back({std::move(what), found, needed}); };
    auto birthday = [](const TLibraryGreeting& g) { return g.HolidayUID == kBirthday; };

    const int birthdays = count(birthday);
    row("день рождения: всего", birthdays, 320);
    for (int sex = 1; sex <= 2; ++sex)
        for (int style = 1; style <= 2; ++style)
            row(std::string("день рождения: для всех, ") + (sex == 1 ? "мужчине" : "женщине") + ", на «" +
                    (style == 1 ? "ты" : "вы") + "»",
                count([&](const TLibraryGreeting& g) {
                    // General texts are those with no relation and no age limits, counted for each
                    // sex and style; a Sex or Style of 0 counts toward each.
                    return birthday(g) && g.Target == 0 && g.MinAge == 0 && g.MaxAge == 0 && Suits(g, sex, style);
                }),
                40);
    for (int target = 1; target <= 13; ++target)
        row(std::string("день рождения: ") + kRelations[target],
            count([&](const TLibraryGreeting& g) { return birthday(g) && g.Target == target; }), 8);
    // Children's texts are those whose upper age is set and below 14.
    row("день рождения: детям до 14 лет",
        count([&](const TLibraryGreeting& g) { return birthday(g) && g.MaxAge > 0 && g.MaxAge < 14; }), 20);
    for (int32_t age : kRoundAges)
        row("день рождения: " + std::to_string(age) + " лет",
            count([&](const TLibraryGreeting& g) { return birthday(g) && g.MinAge == age && g.MaxAge == age; }), 3);
    row("день рождения: в стихах (около четверти, не меньше 22 %)", count([&](const TLibraryGreeting& g) {
            return birthday(g) && g.Verse;
        }),
        (birthdays * 22 + 99) / 100);

    auto anniversary = [](const TLibraryGreeting& g) { return g.HolidayUID == kAnniversary; };
    row("годовщина свадьбы: всего", count(anniversary), 60);
    for (const auto& named : kNamedAnniversaries) {
        const int32_t years = named.first;
        row("годовщина свадьбы: " + std::to_string(years) + " (" + named.second + ")",
            count([&](const TLibraryGreeting& g) { return anniversary(g) && g.MinAge == years && g.MaxAge == years; }),
            2);
    }

    // Name days: once the library has any, it has them for everybody.
    auto nameDay = [](const TLibraryGreeting& g) { return g.HolidayUID == kNameDay; };
    // The name-day rows appear only when the library has at least one name-day text.
    if (const int nameDays = count(nameDay); nameDays > 0) {
        row("именины: всего", nameDays, 80);
        for (int sex = 1; sex <= 2; ++sex)
            for (int style = 1; style <= 2; ++style)
                row(std::string("именины: ") + (sex == 1 ? "мужчине" : "женщине") + ", на «" +
                        (style == 1 ? "ты" : "вы") + "»",
                    count([&](const TLibraryGreeting& g) { return nameDay(g) && Suits(g, sex, style); }), 15);
        row("именины: в стихах (около четверти, не меньше 22 %)",
            count([&](const TLibraryGreeting& g) { return nameDay(g) && g.Verse; }), (nameDays * 22 + 99) / 100);
    }

    for (const TCheckedHoliday& h : holidays) {
        // The remembrance day gets no rows at all.
        if (IsRemembranceDay(h.UID))
            continue;
        const bool major = kMajorHolidays.count(h.UID) > 0;
        auto of = [&](const TLibraryGreeting& g) { return g.HolidayUID == h.UID; };
        row(h.Title, count(of), major ? kMajorCount : kHolidayCount);
        if (!major)
            continue;
        // Both forms of address, and both sexes on a holiday of everyone.
        for (int style = 1; style <= 2; ++style)
            for (int sex = 1; sex <= 2; ++sex) {
                // On a holiday for one sex, only the rows of that sex are required.
                if (h.Sex != 0 && h.Sex != sex)
                    continue;
                row(h.Title + ": " + (sex == 1 ? "мужчине" : "женщине") + " на «" + (style == 1 ? "ты" : "вы") + "»",
                    count([&](const TLibraryGreeting& g) { return of(g) && Suits(g, sex, style); }), 3);
            }
    }
    return report;
}

} // namespace orlinda
