/*
 * Converts the current-theme settings and the theme files between text lines and structures. A
 * theme is read by ParseTheme, which needs the substance list before it can cut result lines into
 * values, and ThemeLines puts the lines back in the same order. Appending a result bypasses both
 * and works on the file's bytes. The writers share the scratch file "z" in the settings folder, so
 * saves there must run one after another.
 */
#include "results/theme_file.h"

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {

namespace {

std::string LineOr(const std::vector<std::string>& lines, std::size_t k) {
    return k < lines.size() ? lines[k] : std::string();
}

std::string ReservedText(double v) {
    return FixedText(v, 5, 1);
}

}  // namespace

std::filesystem::path DatabaseSettingsPath(const WorkState& state) {
    return SettingsFolder(state) / "base.dat";
}

std::filesystem::path ThemeFilePath(const WorkState& state, std::string_view theme) {
    const std::string file = std::string(theme) + ".db";
    // The name comes from "base.dat" or the command line: it must stay a
    // file of the settings folder.
    if (theme.empty() || !IsPlainFileName(file))
        throw IoError("Недопустимое имя темы: "_cp + std::string(theme));
    return Join(SettingsFolder(state), file);
}

DatabaseSettings ReadDatabaseSettings(const WorkState& state) {
    const std::vector<std::string> lines = ReadLines(DatabaseSettingsPath(state));
    DatabaseSettings s;
    s.kind = static_cast<int>(ReadInt(LineOr(lines, 0)));
    // Trailing blanks go before the cut, so padding in the file does not become part of the
    // theme's file name.
    s.theme = Cut(TrimRight(LineOr(lines, 1)), kThemeNameLength);
    s.timeUnit = Cut(LineOr(lines, 2), 16);
    s.reserved = ReadReal(LineOr(lines, 3));
    return s;
}

void WriteDatabaseSettings(const WorkState& state, const DatabaseSettings& s) {
    WriteViaScratch(DatabaseSettingsPath(state), SettingsFolder(state) / "z",
                    JoinLines({IntText(s.kind), s.theme, s.timeUnit, ReservedText(s.reserved)}));
}

ThemeRow ParseThemeRow(std::string_view line, std::size_t substanceCount) {
    ThemeRow row;
    row.numberField = Field(line, 1, 6);
    row.date = Field(line, 7, 10);
    row.timeField = Field(line, 17, 6);
    row.values.reserve(substanceCount);
    // Value c starts at column 23 + 8c: the first at 23, the second at 31.
    for (std::size_t c = 0; c < substanceCount; ++c)
        row.values.push_back(
            Field(line, kThemeValuesColumn + kThemeValueWidth * c, kThemeValueWidth));
    return row;
}

// The fields are joined without padding, so each must already have its full width; a short value
// is harmless only at the end of the line, since it would shift the columns after it.
std::string ThemeRowLine(const ThemeRow& row) {
    std::string line = row.numberField + row.date + row.timeField;
    for (const std::string& v : row.values) line += v;
    return line;
}

Theme ParseTheme(const std::vector<std::string>& lines) {
    Theme theme;
    theme.kind = static_cast<int>(ReadInt(LineOr(lines, 0)));
    theme.timeUnit = LineOr(lines, 1);
    theme.reserved = ReadReal(LineOr(lines, 2));
    std::size_t k = 3;
    // Substances past the 16th are not stored, but the loop still walks over them so that k stops
    // on the separator. A blank line here counts as a substance with an empty name.
    for (; k < lines.size() && (lines[k].empty() || lines[k][0] != '-'); ++k)
        if (theme.substances.size() < static_cast<std::size_t>(kMaxThemeSubstances))
            theme.substances.push_back(lines[k]);
    // The first step passes over the separator. When there is none, k is already at the end and
    // the theme has no rows.
    for (++k; k < lines.size(); ++k) {
        if (theme.rows.size() < static_cast<std::size_t>(kMaxThemeRows))
            theme.rows.push_back(ParseThemeRow(lines[k], theme.substances.size()));
        else
            theme.unreadLines.push_back(lines[k]);
    }
    return theme;
}

std::vector<std::string> ThemeLines(const Theme& theme) {
    std::vector<std::string> lines = {IntText(theme.kind), theme.timeUnit,
                                      ReservedText(theme.reserved)};
    lines.insert(lines.end(), theme.substances.begin(), theme.substances.end());
    lines.emplace_back(kThemeSeparator);
    for (const ThemeRow& row : theme.rows)
        if (row.keep) lines.push_back(ThemeRowLine(row));
    // The unread lines followed the rows in the file, so adding them last keeps the order of the
    // results.
    lines.insert(lines.end(), theme.unreadLines.begin(), theme.unreadLines.end());
    return lines;
}

Theme ReadTheme(const WorkState& state, std::string_view name) {
    return ParseTheme(ReadLines(ThemeFilePath(state, name)));
}

// Rows marked for deletion are left out of the file but stay in the caller's theme, which is not
// changed here.
void WriteTheme(const WorkState& state, std::string_view name, const Theme& theme) {
    WriteViaScratch(ThemeFilePath(state, name), SettingsFolder(state) / "z",
                    JoinLines(ThemeLines(theme)));
}

void AppendThemeLine(const WorkState& state, std::string_view name, std::string_view line) {
    const std::filesystem::path path = ThemeFilePath(state, name);
    // Working on the bytes leaves the existing lines exactly as they were, including those past
    // the row limit. The line must already be in the layout of ThemeRowLine, as nothing here
    // checks it against the theme's substances.
    std::string bytes = ReadBytes(path);
    // A last line left without its end gets one, so the new line stays a line.
    if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
    bytes += line;
    bytes += "\r\n";
    WriteViaScratch(path, SettingsFolder(state) / "z", bytes);
}

}  // namespace ks
