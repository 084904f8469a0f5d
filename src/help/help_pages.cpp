/*
 * Finds one numbered section of a text file and draws it a page at a time. LoadHelpSection keeps
 * the raw lines, colour codes included, and WalkLine decodes them both for drawing and for finding
 * the colour a page starts with. No state is kept between calls: the caller holds the section and
 * the page number and passes them in.
 */
#include "help/help_pages.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {
namespace {

constexpr int kFontSize = 16;
constexpr int kLeft = 6, kTop = 6, kLineStep = 18;

std::optional<Color> CodeColour(char code) {
    switch (code) {
        case 'b':
            return colors::kBlue;
        case 'g':
            return colors::kGreen;
        case 'k':
            return colors::kBlack;
        case 'r':
            return colors::kRed;
        default:
            return std::nullopt;
    }
}

// Walks a line: each piece of text with the colour it is drawn in; returns
// the colour after the line.
template <class Piece>
Color WalkLine(std::string_view line, Color colour, Piece piece) {
    // "a@rb@" yields "a" in the incoming colour, then "b" and an empty piece in red. An unknown
    // code is dropped with its "@" but leaves the colour alone, and a lone "@" at the end is
    // dropped too.
    for (;;) {
        const std::size_t at = line.find('@');
        piece(line.substr(0, at), colour);
        if (at == std::string_view::npos) return colour;
        if (at + 1 < line.size()) {
            if (auto c = CodeColour(line[at + 1])) colour = *c;
            line.remove_prefix(at + 2);
        } else {
            line.remove_prefix(at + 1);
        }
    }
}

bool PageDrawn(int page) {
    return page >= 0 && kHelpPageLines * page < kHelpLastFirstLine;
}

}  // namespace

std::filesystem::path HelpFilePath(const WorkState& state) {
    return state.programFolder / "ks600.hlp";
}

HelpSection LoadHelpSection(const std::filesystem::path& file, int context) {
    std::string key = "#";
    key += IntText(context);
    HelpSection section;
    bool inside = false;
    const bool found = ForEachLine(file, [&](std::string_view line) {
        if (!inside) {
            // The whole line must match, so "#1" does not stop at "#12".
            inside = line == key;
            return true;
        }
        if (!line.empty() && line[0] == '#') return false;
        section.lines.push_back(Cut(line, kHelpLineLength));
        return section.lines.size() < kHelpMaxLines;
    });
    if (!found) throw IoError("не найден файл"_cp, CpName(file));
    return section;
}

int NextHelpPage(const HelpSection& section, int page) {
    const int count = static_cast<int>(section.lines.size());
    // With 40 lines, page 1 leads to page 2 (38 < 40), and page 2 stays (57 is past the end).
    return kHelpPageLines * (page + 1) < count && PageDrawn(page + 1) ? page + 1 : page;
}

int PreviousHelpPage(int page) {
    return page > 0 ? page - 1 : 0;
}

Color HelpColourAtPage(const HelpSection& section, int page) {
    Color colour = colors::kBlack;
    // A page past the end walks all the lines, a negative one none.
    const std::size_t first = std::min(
        section.lines.size(), static_cast<std::size_t>(std::max(0, page)) * kHelpPageLines);
    for (std::size_t i = 0; i < first; ++i)
        colour = WalkLine(section.lines[i], colour, [](std::string_view, Color) {});
    return colour;
}

void DrawHelpPage(Canvas& canvas, const HelpSection& section, int page, int width, int height) {
    canvas.SetBrushColor(colors::kWhite);
    // Filled before the page check, so a page that is not drawn still clears the old text.
    canvas.FillRect(0, 0, width, std::max(0, height - kHelpButtonStrip));
    if (!PageDrawn(page)) return;
    canvas.SetFontSize(kFontSize);
    canvas.SetFontRotation(0);
    Color colour = HelpColourAtPage(section, page);
    const std::size_t first = static_cast<std::size_t>(page) * kHelpPageLines;
    for (int k = 0; k < kHelpPageLines; ++k) {
        const std::size_t i = first + static_cast<std::size_t>(k);
        if (i >= section.lines.size()) break;
        int x = kLeft;
        const int y = kTop + kLineStep * k;
        // x moves on by each piece's width, so the pieces of a line join up; colour carries over
        // to the next line.
        colour = WalkLine(section.lines[i], colour, [&](std::string_view text, Color c) {
            if (text.empty()) return;
            canvas.SetFontColor(c);
            canvas.TextOut(x, y, text);
            x += canvas.TextWidth(text);
        });
    }
}

}  // namespace ks
