#include "model/SexGuess.h"

#include "model/GivenNames.h"

#include <vector>

namespace orlinda {
namespace {

bool IsNameLetter(char16_t c)
{
    return (c >= u'А' && c <= u'я') || c == u'Ё' || c == u'ё' || c == u'І' || c == u'і' || c == u'Ї' ||
           c == u'ї' || c == u'Є' || c == u'є' || c == u'Ґ' || c == u'ґ' || (c >= u'A' && c <= u'Z') ||
           (c >= u'a' && c <= u'z') || c == u'\'' || c == u'\u2019' || c == u'\u02BC';
}

// The words of a name, each as NameWordKey gives it; a blank or a mark ends one, a hyphen
// joins two ("Анна-Мария", "Петрова-Водкина").
std::vector<std::u16string> Words(std::u16string_view text)
{
    std::vector<std::u16string> words;
    std::u16string word;
    for (char16_t c : text) {
        if (IsNameLetter(c) || (c == u'-' && !word.empty())) {
            word += c;
            continue;
        }
        if (!word.empty())
            words.push_back(NameWordKey(word));
        word.clear();
    }
    if (!word.empty())
        words.push_back(NameWordKey(word));
    return words;
}

bool EndsWith(const std::u16string& word, std::u16string_view end)
{
    return word.size() > end.size() && word.compare(word.size() - end.size(), end.size(), end) == 0;
}

char FromEndings(const std::u16string& word, std::initializer_list<std::u16string_view> women,
                 std::initializer_list<std::u16string_view> men, size_t shortest)
{
    if (word.size() < shortest)
        return 0;
    for (std::u16string_view e : women)
        if (EndsWith(word, e))
            return 'f';
    for (std::u16string_view e : men)
        if (EndsWith(word, e))
            return 'm';
    return 0;
}

// "Сергеевна", "Іванівна", "Ильинична"; "Сергеевич", "Іванович", "Ильич".
char PatronymicSex(const std::u16string& word)
{
    return FromEndings(word, {u"вна", u"ична"}, {u"вич", u"ьич", u"мич", u"тич"}, 5);
}

// "Петрова", "Ильина", "Толстая", "Ковальська" against "Петров", "Ильин", "Горький".
char SurnameSex(const std::u16string& word)
{
    return FromEndings(word, {u"ова", u"ева", u"ина", u"ына", u"ая", u"ська", u"цька"},
                       {u"ов", u"ев", u"ин", u"ын", u"ий"}, 4);
}

// The one sex all words that tell one agree on; 0 when none tells or they disagree.
template <typename Rule>
char Agreed(const std::vector<std::u16string>& words, Rule rule, bool& disagree)
{
    char sex = 0;
    for (const std::u16string& w : words) {
        const char s = rule(w);
        if (s == 0)
            continue;
        if (sex != 0 && s != sex) {
            disagree = true;
            return 0;
        }
        sex = s;
    }
    return sex;
}

} // namespace

std::u16string NameWordKey(std::u16string_view word)
{
    std::u16string key;
    key.reserve(word.size());
    for (char16_t c : word) {
        if (c >= u'А' && c <= u'Я')
            c = static_cast<char16_t>(c + 0x20);
        else if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 0x20);
        else if (c == u'І' || c == u'Ї' || c == u'Є')
            c = static_cast<char16_t>(c + 0x50);
        else if (c == u'Ґ')
            c = u'ґ';
        if (c == u'Ё' || c == u'ё')
            c = u'е';
        if (c == u'\u2019' || c == u'\u02BC')
            c = u'\'';
        key += c;
    }
    return key;
}

TSexGuess GuessSexFromName(std::u16string_view surname, std::u16string_view given, std::u16string_view patronymic,
                           std::u16string_view fullName)
{
    std::vector<std::u16string> givenWords, patronymicWords, surnameWords;
    if (!Words(surname).empty() || !Words(given).empty() || !Words(patronymic).empty()) {
        givenWords = Words(given);
        patronymicWords = Words(patronymic);
        surnameWords = Words(surname);
    } else {
        // Any word may be the given name; with three words the patronymic stands in the
        // middle ("Анна Сергеевна Петрова") or last ("Петрова Анна Сергеевна"), and the
        // surname first or last.
        const std::vector<std::u16string> words = Words(fullName);
        givenWords = words;
        if (words.size() == 3) {
            const char middle = PatronymicSex(words[1]);
            patronymicWords = {middle != 0 ? words[1] : words[2]};
            surnameWords = {middle != 0 ? words[2] : words[0]};
        } else if (words.size() == 2) {
            surnameWords = words;
        }
    }
    bool disagree = false;
    // A couple's card ("Иван и Анна") names both: it tells nothing.
    auto givenSex = [](const std::u16string& w) {
        // "Анна-Мария": the first of two joined names.
        return SexOfGivenName(std::u16string_view(w).substr(0, w.find(u'-')));
    };
    if (const char s = Agreed(givenWords, givenSex, disagree))
        return {s, TSexClue::GivenName};
    if (disagree)
        return {};
    if (const char s = Agreed(patronymicWords, PatronymicSex, disagree))
        return {s, TSexClue::Patronymic};
    if (disagree)
        return {};
    if (const char s = Agreed(surnameWords, SurnameSex, disagree))
        return {s, TSexClue::Surname};
    return {};
}

} // namespace orlinda
