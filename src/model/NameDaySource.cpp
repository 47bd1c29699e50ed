/*
 * Parses the readable name-day sources line by line into church names with their forms and days,
 * then checks the whole calendar. ParseNameDaySource lets the last good '@' line own the day lines
 * that follow. It reports each bad line as file:line while keeping whatever it could read.
 * ReadNameDaySources runs it over every .txt file of a folder in sorted order, and CheckNameDays
 * then looks for gaps and clashes across all files at once.
 */
#include "model/NameDaySource.h"

#include "core/FileStream.h"
#include "core/TextUtils.h"
#include "core/Utf8.h"
#include "platform/Folders.h"

#include <algorithm>
#include <map>
#include <set>

namespace orlinda {

namespace {

std::string Where(const std::string& file, int line)
{
    return file + ":" + std::to_string(line) + ": ";
}

// The first word of a line and what follows it, blanks around both dropped.
std::pair<std::string_view, std::string_view> FirstWord(std::string_view line)
{
    line = TrimView(line);
    size_t blank = 0;
    while (blank < line.size() && line[blank] != ' ' && line[blank] != '\t')
        ++blank;
    // Splits at the first blank or tab. For example, "  07.01  a saint " gives "07.01" and "a
    // saint".
    return {line.substr(0, blank), TrimView(line.substr(blank))};
}

} // namespace

std::vector<TChurchName> ParseNameDaySource(const std::string& text, const std::string& fileName,
                                            std::vector<std::string>& errors)
{
    std::vector<TChurchName> names;
    bool inName = false; // the last @ line was good: the days belong to it
    int lineNo = 0;
    ForEachLine(text, [&](std::string_view raw) {
        ++lineNo;
        const std::string_view line = TrimView(raw);
        if (line.empty() || line[0] == '#')
            return;
        auto fail = [&](const std::string& what) { errors.push_back(Where(fileName, lineNo) + what); };
        if (line[0] == '@') {
            // Reset first, so days after a refused name line are reported as coming before any
            // name rather than being given to the previous name.
            inName = false;
            auto [name, rest] = FirstWord(line.substr(1));
            auto [sex, forms] = FirstWord(rest);
            if (name.empty()) {
                fail("a name line needs the church name after \"@\"");
                return;
            }
            if (sex != "m" && sex != "f") {
                fail("the sex of \"" + std::string(name) + "\" must be m or f, not \"" + std::string(sex) + "\"");
                return;
            }
            TChurchName n;
            n.name = std::string(name);
            n.sex = sex == "f" ? kNameSexFemale : kNameSexMale;
            n.source = fileName;
            n.line = lineNo;
            while (!forms.empty()) {
                const size_t comma = forms.find(',');
                const std::string_view form = TrimView(forms.substr(0, comma));
                // A bad form is reported and dropped, but the name itself is still kept.
                if (form.empty() || form.find_first_of(" \t") != std::string_view::npos)
                    fail("\"" + std::string(forms.substr(0, comma)) + "\" is not one word: forms are separated by commas");
                else
                    n.forms.emplace_back(form);
                // A trailing comma leaves nothing and ends the loop without a report, while an
                // empty piece between two commas is reported.
                forms = comma == std::string_view::npos ? std::string_view() : forms.substr(comma + 1);
            }
            names.push_back(std::move(n));
            inName = true;
            return;
        }
        if (!inName) {
            fail("a day before any name (\"@Имя m|f …\")");
            return;
        }
        auto [day, saint] = FirstWord(line);
        TNameDayRule rule;
        rule.saint = std::string(saint);
        rule.line = lineNo;
        if (!ParseNameDayKey(day, rule)) {
            fail("\"" + std::string(day) + "\" is not a day: DD.MM of the Julian calendar or Easter+N");
            return;
        }
        if (rule.saint.empty()) {
            fail("the day " + rule.Key() + " names no saint");
            return;
        }
        // inName being true guarantees that names is not empty here.
        names.back().days.push_back(std::move(rule));
    });
    return names;
}

std::vector<std::string> CheckNameDays(const std::vector<TChurchName>& names)
{
    std::vector<std::string> errors;
    if (names.empty()) {
        errors.push_back("the calendar has no names");
        return errors;
    }
    // key of a form -> (church name, where it was first given), for each sex
    std::map<std::u16string, std::pair<std::string, std::string>> seen[2];
    std::set<std::string> churchNames;
    for (const TChurchName& n : names) {
        const std::string at = Where(n.source, n.line);
        // Keyed together with the sex, so one name may be given once as m and once as f.
        if (!churchNames.insert(n.name + (n.sex == kNameSexFemale ? "|f" : "|m")).second)
            errors.push_back(at + "the name " + n.name + " is given twice");
        if (n.days.empty())
            errors.push_back(at + n.name + " has no day");
        // Forms clash only within one sex, so the same form may lead to a man's name and to a
        // woman's name.
        auto& forms = seen[n.sex == kNameSexFemale ? 1 : 0];
        std::set<std::u16string> own;
        auto form = [&](const std::string& f) {
            // Forms compare by NameKey, so case and letter variants count as the same form. A form
            // that folds to nothing is skipped.
            const std::u16string key = NameKey(Utf8DecodeWide(f));
            if (key.empty())
                return;
            // own is kept per name, so a form equal to the name itself counts as given twice.
            if (!own.insert(key).second) {
                errors.push_back(at + "the form " + f + " is given twice for " + n.name);
                return;
            }
            auto [it, added] = forms.try_emplace(key, n.name, at);
            if (!added)
                errors.push_back(at + "the form " + f + " leads to " + n.name + " and to " + it->second.first +
                                 " (" + it->second.second + "given there)");
        };
        form(n.name);
        for (const std::string& f : n.forms)
            form(f);
        std::set<std::string> days;
        for (const TNameDayRule& d : n.days) {
            // A day without a line of its own is reported at its name's line.
            const std::string dayAt = Where(n.source, d.line ? d.line : n.line);
            if (!days.insert(d.Key()).second)
                errors.push_back(dayAt + "the day " + d.Key() + " is given twice for " + n.name);
            if (d.saint.empty())
                errors.push_back(dayAt + "the day " + d.Key() + " of " + n.name + " names no saint");
            // A day of late December of the Julian calendar has no civil date in a year in
            // which the difference between the calendars grows (1900, 2100): it falls on
            // 31 December of the year before and on 1 January of the year after. 2000 and
            // 2024 have every day, 29 February among them.
            for (int year : {2000, 2024})
                if (NameDayDate(d, year) == 0) {
                    errors.push_back(dayAt + "the day " + d.Key() + " of " + n.name + " has no date in " +
                                     std::to_string(year));
                    // Gives one message per day even when both years fail.
                    break;
                }
        }
    }
    return errors;
}

std::vector<TChurchName> ReadNameDaySources(const std::string& folder, std::vector<std::string>& errors)
{
    if (!IsExistingFolder(folder)) {
        errors.push_back(folder + ": not a folder");
        return {};
    }
    std::vector<std::string> files;
    // Only names longer than ".txt" that end with it are taken.
    for (const std::string& file : FilesInFolder(folder))
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".txt") == 0)
            files.push_back(file);
    // Sorted so that names, and so which one claims a clashing form first, always come in the same
    // order.
    std::sort(files.begin(), files.end());
    std::vector<TChurchName> names;
    for (const std::string& file : files) {
        std::string text;
        try {
            // Messages carry the bare file name, as passed to ParseNameDaySource. A file that
            // cannot be read is reported and skipped, and the rest are still read.
            text = ReadWholeFile(AddTrailingSeparator(folder) + file, TNameDayCalendar::kMaxFileBytes);
        } catch (const std::exception& e) {
            errors.push_back(e.what());
            continue;
        }
        auto more = ParseNameDaySource(text, file, errors);
        names.insert(names.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    // The checks run over all files together, so clashes between files are found too.
    for (std::string& e : CheckNameDays(names))
        errors.push_back(std::move(e));
    return names;
}

} // namespace orlinda
