// The context help "ks600.hlp": numbered sections ("#" and the number on a
// line of its own), shown 19 lines a page with the colour codes "@b", "@g",
// "@k", "@r". This module owns the file's layout and the drawing of a page.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "core/work_state.h"
#include "view/canvas.h"

namespace ks {

inline constexpr int kHelpPageLines = 19;
inline constexpr std::size_t kHelpMaxLines = 255;
inline constexpr std::size_t kHelpLineLength = 64;
// Pages from this first line on are not drawn: 13 pages at most.
inline constexpr int kHelpLastFirstLine = 238;
// The strip at the bottom of the window that holds the two buttons.
inline constexpr int kHelpButtonStrip = 20;

struct HelpSection {
    std::vector<std::string> lines;  // CP1251, each at most 64 characters
};

// "ks600.hlp" in the program folder.
std::filesystem::path HelpFilePath(const WorkState& state);

// The section of `context`: the lines after the line that is exactly "#"
// and the number, up to the next line beginning with "#" or the end of the
// file, at most 255, each cut to 64 characters. An absent section is empty;
// a missing file is an IoError.
HelpSection LoadHelpSection(const std::filesystem::path& file, int context);

// Paging: the page after `page` when lines remain after it (and it is a
// page that is drawn), else `page`; the page before, down to 0.
int NextHelpPage(const HelpSection& section, int page);
int PreviousHelpPage(int page);

// The colour in effect at the start of a page: black at the top of the
// section, then as the codes of the lines before the page left it.
Color HelpColourAtPage(const HelpSection& section, int page);

// Page `page` on a client area of width x height: white above the button
// strip, the page's lines in Arial 16 px from (6, 6), 18 pixels apart, each
// code changing the colour of the text after it.
void DrawHelpPage(Canvas& canvas, const HelpSection& section, int page, int width, int height);

}  // namespace ks
