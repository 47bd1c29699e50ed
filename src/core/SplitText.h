#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace orlinda {

// The parts of a text between the separators ("a||b" gives "a", "", "b"; "" gives one "").
std::vector<std::string> SplitText(std::string_view text, char separator);

} // namespace orlinda
