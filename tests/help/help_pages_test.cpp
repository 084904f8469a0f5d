/*
 * Checks how a help section is picked out of a text file, divided into pages and drawn with colour
 * codes. A loaded section is a list of lines; the paging functions compute page numbers from its
 * length, and drawing takes its starting colour from the codes on earlier pages. The early tests
 * use small made-up files or sections, and the last one runs the shipped help text through the
 * same loader and colour function.
 */
#include "help/help_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/io_error.h"
#include "support/program_folder.h"
#include "view/recording_canvas.h"

namespace ks {
namespace {

// Numbers start at 1, so the line at index i ends in i + 1 and its text shows where it came from.
std::vector<std::string> Numbered(const std::string& tag, int n) {
    std::vector<std::string> lines;
    for (int i = 1; i <= n; ++i) lines.push_back(tag + std::to_string(i));
    return lines;
}

class HelpPages : public ::testing::Test {
  protected:
    // Writes the given lines as ks600.hlp and loads one section from that file, so the tests go
    // through real file reading. The test framework builds a new fixture, and with it a new
    // folder_, for each test.
    HelpSection Load(const std::vector<std::string>& file, int context) {
        return LoadHelpSection(folder_.PutLines("ks600.hlp", file), context);
    }
    ProgramFolder folder_;
};

TEST_F(HelpPages, SectionsOpenOnTheWholeLineAndEndAtTheNextHash) {
    // "#10" stands before "#1" so that a prefix match for context 1 would wrongly return "ten".
    // "lost" follows a lone #, which closes section 1 without opening another, so it belongs to no
    // section.
    const std::vector<std::string> file = {"#10",  "ten", "#1", "one a", "one b", "#",
                                           "lost", "#17", "x",  "#2 ",   "y",     "#3"};
    const struct {
        const char* name;
        int context;
        std::vector<std::string> lines;
    } cases[] = {
        {"1 does not stop at #10; a lone # ends it", 1, {"one a", "one b"}},
        {"10", 10, {"ten"}},
        {"17 ends at a line beginning with #", 17, {"x"}},
        {"#2 with a blank is no key", 2, {}},
        {"a section at the end of the file is empty", 3, {}},
        {"absent", 25, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(file, c.context).lines, c.lines);
    }
}

TEST_F(HelpPages, LongLinesAndLongSectionsAreCut) {
    // The long line takes index 0 and "l1" index 1, so "l254" is the last of the 255 lines kept
    // from 301. The 70 characters are cut to 64.
    std::vector<std::string> file = {"#12", std::string(70, 'a')};
    for (const auto& l : Numbered("l", 300)) file.push_back(l);
    const HelpSection s = Load(file, 12);
    ASSERT_EQ(s.lines.size(), 255u);
    EXPECT_EQ(s.lines[0], std::string(64, 'a'));
    EXPECT_EQ(s.lines[254], "l254");
}

TEST_F(HelpPages, MissingFileIsAnIoError) {
    // A missing file throws, unlike a context absent from an existing file, which gives an empty
    // section.
    EXPECT_THROW(LoadHelpSection(folder_.Root() / "ks600.hlp", 10), IoError);
}

// Pages count from 0, and a page with nothing after it returns its own number. Page 12 starts at
// index 12 * 19 = 228 and ends at 246, so the last eight lines of a full 255 line section are not
// reached by paging.
TEST(HelpPaging, NineteenLinesAPageAtMostThirteenPages) {
    const struct {
        const char* name;
        int lines, page, next;
    } cases[] = {
        {"19 lines: one page", 19, 0, 0},
        {"20 lines: a second page", 20, 0, 1},
        {"20 lines: nothing after the second", 20, 1, 1},
        {"empty", 0, 0, 0},
        {"255 lines: page 12 is the last drawn", 255, 12, 12},
        {"255 lines: page 11 goes on", 255, 11, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HelpSection s{Numbered("l", c.lines)};
        EXPECT_EQ(NextHelpPage(s, c.page), c.next);
    }
    EXPECT_EQ(PreviousHelpPage(1), 0);
    EXPECT_EQ(PreviousHelpPage(0), 0);
}

TEST(HelpDrawing, PageLinesStandAtTheirPlacesInTheirColours) {
    HelpSection s{Numbered("l", 20)};
    // A code is @ and one letter, and neither is drawn. The unknown @z keeps the current colour
    // but still splits the text. A code at the start or end of a line leaves no empty piece, so
    // this line gives three pieces and each other line one.
    s.lines[0] = "plain @rred@zstill red@";
    s.lines[1] = "@bblue";
    s.lines[18] = "last @g";
    RecordingCanvas c;
    DrawHelpPage(c, s, 0, 473, 380);
    const auto fills = c.Of(DrawOp::Fill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].x2, 473);
    // With a height of 380 the white fill stops 20 pixels short of the bottom. The last line
    // starts at 330, still inside it.
    EXPECT_EQ(fills[0].y2, 360);
    EXPECT_EQ(fills[0].brush, colors::kWhite);

    const auto texts = c.Of(DrawOp::Text);
    // Each character advances x by 6 on this canvas: "plain " moves it by 36, and "red" by 18 more
    // to 54. Lines are 18 apart. "l3" has no code of its own and shows that blue carries over from
    // the line before.
    const struct {
        const char* text;
        int x, y;
        Color colour;
    } want[] = {
        {"plain ", 6, 6, colors::kBlack},       {"red", 6 + 36, 6, colors::kRed},
        {"still red", 6 + 54, 6, colors::kRed}, {"blue", 6, 24, colors::kBlue},
        {"l3", 6, 42, colors::kBlue},
    };
    ASSERT_EQ(texts.size(), 21u);  // 19 lines, two of them in two or three pieces
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(want[i].text);
        EXPECT_EQ(texts[i].text, want[i].text);
        EXPECT_EQ(texts[i].x1, want[i].x);
        EXPECT_EQ(texts[i].y1, want[i].y);
        EXPECT_EQ(texts[i].font.color, want[i].colour);
        EXPECT_EQ(texts[i].font.size, 16);
    }
    EXPECT_EQ(texts.back().y1, 6 + 18 * 18);

    // The code that ends the page's last line colours the next page, and a
    // page drawn again starts as it did.
    EXPECT_EQ(HelpColourAtPage(s, 1), colors::kGreen);
    for (int twice = 0; twice < 2; ++twice) {
        RecordingCanvas next;
        DrawHelpPage(next, s, 1, 473, 380);
        const auto t = next.Of(DrawOp::Text);
        // Twenty lines leave one for the second page, and it is drawn at the top position again.
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].text, "l20");
        EXPECT_EQ(t[0].y1, 6);
        EXPECT_EQ(t[0].font.color, colors::kGreen);
    }
}

}  // namespace
}  // namespace ks

namespace ks {
namespace {

// The help text the installation ships: a section for every context in use,
// none cut by the viewer, every colour code back to black at its end.
TEST(ShippedHelp, EveryContextHasAWholeSection) {
    const fs::path file = fs::path(KS600_SOURCE_DIR) / "workplace" / "ks600.hlp";
    // Lengths are checked on the raw file because the loader cuts long lines, so a loaded section
    // would hide one that is too long.
    for (const std::string& line : ReadLines(file)) EXPECT_LE(line.size(), kHelpLineLength) << line;
    for (int context = 10; context <= 38; ++context) {
        SCOPED_TRACE(context);
        const HelpSection s = LoadHelpSection(file, context);
        EXPECT_GE(s.lines.size(), 3u);
        EXPECT_LE(s.lines.size(), static_cast<std::size_t>(kHelpLastFirstLine));
        // This page number starts past the last line, so the colour there has taken in the codes
        // of the whole section. With 20 lines and 19 to a page it is 39 / 19 = 2, and page 2 would
        // begin at index 38.
        const int pages = static_cast<int>((s.lines.size() + kHelpPageLines) / kHelpPageLines);
        EXPECT_EQ(HelpColourAtPage(s, pages), colors::kBlack);
    }
}

}  // namespace
}  // namespace ks
