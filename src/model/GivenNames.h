#pragma once
// Common Russian and Ukrainian given names, with the short forms people put in their phones
// ("Аня", "Дима"), each known as a woman's or a man's. Names worn by both ("Саша", "Женя",
// "Валя") are not listed: they tell nothing.
#include <string_view>

namespace orlinda {

// 'f' for a woman's name, 'm' for a man's, 0 when the name is not listed. `name` is one
// word, lower case, with "ё" written as "е".
char SexOfGivenName(std::u16string_view name);

} // namespace orlinda
