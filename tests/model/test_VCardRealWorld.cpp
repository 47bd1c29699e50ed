// The import on real exports of other contact programs (phones, mail programs, address
// books, CardDAV servers), read from the shared corpus beside the project: every named
// card comes in with its name, birthday, wedding anniversary and e-mail as the corpus's
// expected.json says.
#include "core/DateTime.h"
#include "core/Unicode.h"
#include "model/BirthYear.h"
#include "model/Identity.h"
#include "model/VCardImport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace orlinda;
using Json = nlohmann::json;

namespace {

std::string Corpus()
{
    return std::string(ORLINDA_SOURCE_DIR) + "/../shared/realworld-vcf/";
}

std::string DateText(TDateTime day, bool yearKnown)
{
    if (day == 0)
        return {};
    const CivilDate d = DecodeDate(day);
    char text[16];
    if (yearKnown)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    else
        std::snprintf(text, sizeof text, "--%02d-%02d", d.month, d.day);
    return text;
}

// The value, or any of the alternatives the corpus allows.
bool Matches(const Json& card, const char* field, const std::string& got)
{
    auto same = [&](const Json& v) { return v.is_null() ? got.empty() : v.get<std::string>() == got; };
    if (same(card[field]))
        return true;
    if (card.contains("alt") && card["alt"].contains(field))
        for (const Json& v : card["alt"][field])
            if (same(v))
                return true;
    return false;
}

TEST(VCardRealWorld, EveryValueOfEveryNamedCardComesIn)
{
    if (!std::filesystem::exists(Corpus() + "expected.json"))
        GTEST_SKIP() << "the shared corpus " << Corpus() << " is not beside the project";
    std::ifstream in(Corpus() + "expected.json");
    const Json expected = Json::parse(in);
    int values = 0, right = 0;
    for (const auto& [file, cards] : expected.items()) {
        TVCardSource source = ReadVCardSource(Corpus() + file);
        ASSERT_TRUE(source.error.empty()) << file << ": " << source.error;
        TIdentityList none;
        TVCardImportPlan plan = PlanVCardImport({source}, none);
        for (const Json& card : cards) {
            const int number = card["card"].get<int>();
            const bool duplicate = card.value("duplicate", false);
            const auto& entries = duplicate ? plan.present : plan.added;
            const TIdentity* person = nullptr;
            const TVCardImportEntry* entry = nullptr;
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].card == number) {
                    entry = &entries[i];
                    if (!duplicate)
                        person = plan.people[i].get();
                }
            values += duplicate ? 1 : 4;
            if (!entry) {
                ADD_FAILURE() << file << " card " << number << ": not " << (duplicate ? "reported present" : "added");
                continue;
            }
            auto check = [&](const char* field, const std::string& got) {
                if (Matches(card, field, got))
                    ++right;
                else
                    ADD_FAILURE() << file << " card " << number << " " << field << ": got \"" << got << "\", expected "
                                  << card[field].dump();
            };
            check("name", Utf16ToUtf8(entry->name));
            if (!person)
                continue;
            check("birthday", DateText(person->FBirthday, !IsBirthYearUnknown(*person)));
            check("anniversary", DateText(person->FMarriageDate, !IsMarriageYearUnknown(*person)));
            check("email", Cp1251ToUtf8(person->FEmail));
        }
    }
    EXPECT_EQ(right, values);
}

} // namespace
