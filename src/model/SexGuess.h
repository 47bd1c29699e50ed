#pragma once
// Whether a person from an address book is a man or a woman, told by a Russian or Ukrainian
// name: a listed given name ("Анна", "Дима"), else the patronymic ("-вна", "-вич"), else
// the surname ("-ова", "-ина", "-ая" against "-ов", "-ин", "-ий"). Parts that disagree, or
// a name none of them knows, tell nothing.
#include <string>
#include <string_view>

namespace orlinda {

enum class TSexClue { None, Card, GivenName, Patronymic, Surname, Chosen };

struct TSexGuess {
    char sex = 0;  // 'f', 'm', or 0 when nothing tells
    TSexClue clue = TSexClue::None;
};

// The name's parts as a card gives them (vCard N: family, given, additional names); when
// all three are empty, the words of `fullName` are read as "Имя Фамилия", "Фамилия Имя
// Отчество" or "Имя Отчество Фамилия".
TSexGuess GuessSexFromName(std::u16string_view surname, std::u16string_view given, std::u16string_view patronymic,
                           std::u16string_view fullName);

// A word lower case with "ё" as "е" (Russian and Ukrainian letters, Latin ones).
std::u16string NameWordKey(std::u16string_view word);

} // namespace orlinda
