#pragma once
// The readable sources of the name-day calendar (data/namedays/*.txt) and their checks.
//
// Format: "#" starts a comment line, blank lines are skipped. A name begins with
//   @Имя m|f форма, форма, …
// (the church form, the sex, then the everyday and Ukrainian forms that lead to it), and
// each following line is one day of its saints:
//   ДД.ММ святой      a fixed day of the Julian calendar
//   Easter+N святой   N days after Orthodox Easter (Easter-N before it)
#include "model/NameDays.h"

#include <string>
#include <vector>

namespace orlinda {

// Reads one source file. Problems are appended to errors as "file:line: what"; the good
// names and days are still returned.
std::vector<TChurchName> ParseNameDaySource(const std::string& text, const std::string& fileName,
                                            std::vector<std::string>& errors);

// The checks of a whole calendar: every name has a day; no name, form or day twice; every
// form leads to one church name for each sex; every day converts to a civil date.
// Messages as "file:line: what".
std::vector<std::string> CheckNameDays(const std::vector<TChurchName>& names);

// Reads every *.txt of the folder, in name order, and checks them together. errors gets
// the reading and the checking problems.
std::vector<TChurchName> ReadNameDaySources(const std::string& folder, std::vector<std::string>& errors);

} // namespace orlinda
