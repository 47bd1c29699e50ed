// Taking in another program's changes to a list's file before saving: each case of the
// three-way merge by record key, from a table.
#include "model/ListMerge.h"

#include "core/TypedStream.h"
#include "core/OptionsList.h"
#include "model/Identity.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace orlinda;

namespace {

using People = std::map<std::string, std::string>;  // key -> e-mail

std::string Bytes(const People& people)
{
    TIdentityList list;
    int id = 1;
    for (const auto& [key, email] : people) {
        auto p = std::make_unique<TIdentity>();
        p->FID = id++;
        p->FName = key;
        p->FDisplayName = u"Человек";
        p->FEmail = email;
        list.Add(std::move(p));
    }
    TBytesWriteStream out;
    list.SaveToStream(out);
    return out.TakeBytes();
}

People Of(const TIdentityList& list)
{
    People people;
    for (int i = 0; i < list.Count(); ++i)
        people[list.Get(i)->FName] = list.Get(i)->FEmail;
    return people;
}

TEST(ListMerge, EachCaseOfTheThreeWayMerge)
{
    struct Case {
        const char* what;
        People base, mine, theirs, merged;
    } cases[] = {
        {"added there", {{"a", "1"}}, {{"a", "1"}}, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}},
        {"added here", {{"a", "1"}}, {{"a", "1"}, {"c", "3"}}, {{"a", "1"}}, {{"a", "1"}, {"c", "3"}}},
        {"changed there", {{"a", "1"}}, {{"a", "1"}}, {{"a", "9"}}, {{"a", "9"}}},
        {"changed here", {{"a", "1"}}, {{"a", "5"}}, {{"a", "1"}}, {{"a", "5"}}},
        {"changed on both sides: ours", {{"a", "1"}}, {{"a", "5"}}, {{"a", "9"}}, {{"a", "5"}}},
        {"removed there", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}}, {{"a", "1"}}},
        {"removed there, changed here", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}, {"b", "7"}}, {{"a", "1"}},
         {{"a", "1"}, {"b", "7"}}},
        {"removed here", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}}, {{"a", "1"}, {"b", "2"}}, {{"a", "1"}}},
        {"removed here, changed there: the deletion stands", {{"a", "1"}, {"b", "2"}}, {{"a", "1"}},
         {{"a", "1"}, {"b", "8"}}, {{"a", "1"}}},
        {"no base: the file is all new", {}, {{"c", "3"}}, {{"a", "1"}}, {{"a", "1"}, {"c", "3"}}},
    };
    for (const Case& c : cases) {
        TIdentityList mine;
        TBytesReadStream in(Bytes(c.mine));
        mine.LoadFromStream(in);
        // Numbers given afresh here do not count as a change.
        for (int i = 0; i < mine.Count(); ++i)
            mine.Get(i)->FID += 100;
        MergeExternalChanges(mine, TListBase::OfBytes(mine, Bytes(c.base)), Bytes(c.theirs));
        EXPECT_EQ(Of(mine), c.merged) << c.what;
    }
}

TEST(ListMerge, ADamagedFileIsNotTakenIn)
{
    TIdentityList mine;
    EXPECT_ANY_THROW(MergeExternalChanges(mine, TListBase(), "\x05garbage"));
    EXPECT_EQ(mine.Count(), 0);
}

} // namespace

namespace {

TEST(ListMerge, SettingsChangedHereStayAndTheRestComeFromTheFile)
{
    TOptionsList mine;
    mine.SetText("Skin=Blue\r\nSender=me@example.org\r\nOld=1\r\nSMTPHost=smtp.example.org\r\n");
    mine.SetValue("Skin", "Green");  // changed here
    const int taken = MergeExternalSettings(
        mine, "Skin=Blue\r\nSender=me@example.org\r\nOld=1\r\nSMTPHost=smtp.example.org\r\n",
        "Skin=Red\r\nSender=other@example.org\r\nSMTPHost=smtp.example.org\r\nNew=2\r\n");
    EXPECT_EQ(taken, 3);
    EXPECT_EQ(mine.GetValue("Skin"), "Green");
    EXPECT_EQ(mine.GetValue("Sender"), "other@example.org");
    EXPECT_EQ(mine.GetValue("New"), "2");
    EXPECT_LT(mine.IndexOfName("Old"), 0);

    // A value is taken as the value it stands for, not as its stored form.
    TOptionsList stored;
    stored.SetValue("Signature", "\xD1 \xF3\xE2\xE0\xE6\xE5\xED\xE8\xE5\xEC,\r\n100%");
    TOptionsList here;
    EXPECT_EQ(MergeExternalSettings(here, "", stored.Text()), 1);
    EXPECT_EQ(here.GetValue("Signature"), stored.GetValue("Signature"));
}

} // namespace
