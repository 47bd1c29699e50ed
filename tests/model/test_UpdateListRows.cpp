// The update dialog's list without its window: rows, sizes, change notes and the choices
// written back into the index.
#include "core/MultiOptions.h"
#include "core/OptionsList.h"
#include "core/Utf8.h"
#include "model/UpdateListRows.h"

#include <gtest/gtest.h>

#include <memory>

using namespace orlinda;

namespace {

std::unique_ptr<TMultiOptions> Index(const std::string& text)
{
    auto index = std::make_unique<TMultiOptions>();
    index->SetText(text);
    return index;
}

const char* const kIndex =
    "[General]\r\n"
    "Version=1\r\n"
    "[Section_Program]\r\n"
    "Path={{AppDir}}\r\n"
    "File_1=2048|1|900|2|Orlinda.exe\r\n"
    "File_2=100|3|50|4|help.dat\r\n"
    "Compression=BZip2\r\n"
    "[Section_Skins]\r\n"
    "Description=Skins\r\n"
    "Description_Russian=%D0%A1%D0%BA%D0%B8%D0%BD%D1%8B\r\n"
    "Optional=TRUE\r\n"
    "File_1=5000|1|5000|1|skins\\Blue.skn\r\n"
    "File_2=abc|1|0|0|skins\\Broken.skn\r\n"
    "[Section_Holidays]\r\n"
    "Optional=TRUE\r\n"
    "File_1=1|1|1|1|holidays.dat\r\n"
    "[Section_Sounds]\r\n"
    "Description=Sounds\r\n"
    "File_1=0|0|0|0|ring.wav\r\n";

TEST(UpdateListRows, RowsOfAnIndex)
{
    auto indexPtr = Index(kIndex);
    TMultiOptions& index = *indexPtr;
    const std::vector<TUpdateRow> rows = UpdateListRows(index, "Russian", true);
    ASSERT_EQ(rows.size(), 3u);
    // Sections without a description share one row, which has no check box.
    EXPECT_EQ(rows[0].title, std::u16string(MainComponentsTitle));
    EXPECT_EQ(rows[0].section->FSectionName, "Section_Program");
    EXPECT_FALSE(rows[0].checkable);
    ASSERT_EQ(rows[0].children.size(), 3u);
    // A compressed section counts what is downloaded.
    EXPECT_EQ(rows[0].children[0].title, u"Orlinda.exe");
    EXPECT_EQ(rows[0].children[0].size, 900);
    EXPECT_EQ(rows[0].children[2].title, u"holidays.dat");
    EXPECT_EQ(rows[0].size, 951);
    // The language's description wins; an unknown size is "?" and adds nothing.
    EXPECT_EQ(rows[1].title, u"Скины");
    EXPECT_TRUE(rows[1].checkable);
    EXPECT_TRUE(rows[1].checked);
    EXPECT_EQ(rows[1].children[1].size, -1);
    EXPECT_EQ(rows[1].size, 5000);
    EXPECT_FALSE(rows[2].checkable);
    // Not ticked unless "Update Optional" says so.
    EXPECT_FALSE(UpdateListRows(index, "Russian", false)[1].checked);
    EXPECT_EQ(UpdateListRows(index, "English", false)[1].title, u"Skins");
}

TEST(UpdateListRows, SizesInKiB)
{
    struct Case {
        int64_t bytes;
        std::u16string text;
    };
    for (const Case& c : std::vector<Case>{{-1, u"?"}, {0, u"0"}, {1, u"1"}, {1024, u"1"}, {1025, u"2"}, {5000, u"5"}})
        EXPECT_EQ(UpdateSizeText(c.bytes), c.text) << c.bytes;
}

TEST(UpdateListRows, ChoicesGoBackIntoTheIndex)
{
    auto indexPtr = Index(kIndex);
    TMultiOptions& index = *indexPtr;
    std::vector<TUpdateRow> rows = UpdateListRows(index, "Russian", true);
    rows[1].checked = false;
    ApplyUpdateChoices(rows);
    EXPECT_FALSE(index.Find("Section_Skins")->GetBool("Checked"));
    EXPECT_EQ(index.Find("Section_Skins")->GetValue("Checked"), "FALSE");
    // An optional section without a description heading the shared row cannot be
    // chosen: written unticked. The shared row points at the first such section only.
    auto optionalFirstPtr = Index("[Section_A]\r\nOptional=TRUE\r\nFile_1=1|1|1|1|a\r\n"
                                        "[Section_B]\r\nOptional=TRUE\r\nFile_1=1|1|1|1|b\r\n");
    TMultiOptions& optionalFirst = *optionalFirstPtr;
    ApplyUpdateChoices(UpdateListRows(optionalFirst, "Russian", true));
    EXPECT_EQ(optionalFirst.Find("Section_A")->GetValue("Checked"), "FALSE");
    EXPECT_EQ(optionalFirst.Find("Section_B")->GetValue("Checked"), "");
    // Required sections are left alone.
    EXPECT_EQ(index.Find("Section_Sounds")->GetValue("Checked"), "");
}

TEST(UpdateListRows, ChangeNotesFromTheRunningBuildOn)
{
    TMultiOptions notes;
    notes.SetText("[120]\r\n<p>old</p>\r\n[121]\r\n<p>fixed</p>\r\n[122]\r\n<p>new</p>\r\n<p>Новое</p>\r\n[x]\r\n<p>?</p>\r\n");
    TOptionsList section;
    section.SetValue("Changes", notes.Text());
    EXPECT_EQ(UpdateChangeNotes(section, "121", "Russian"),
              "<p>fixed</p>\r\n<p>new</p>\r\n<p>Новое</p>\r\n");
    EXPECT_EQ(UpdateChangeNotes(section, "abc", "Russian"), "");
    EXPECT_EQ(UpdateChangeNotes(section, "200", "Russian"), "");
    // The language's notes win.
    section.SetValue("Changes_Russian", "[121]\r\n<p>ru</p>\r\n");
    EXPECT_EQ(UpdateChangeNotes(section, "1", "Russian"), "<p>ru</p>\r\n");
}

} // namespace
