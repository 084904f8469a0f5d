// base-add THEME, base-show THEME: the results databases without the window.
// base-add adds the folder's current result (the chromatogram of "tabl.txt",
// its table, or "arc.txt" for a theme of kind "Сложный") to SPACE/THEME.db
// as the button "A" of the window does, with the same messages; base-show
// prints the theme's table as the window's grid shows it, one line a row,
// cells divided by ";" (UTF-8, LF line ends). "base.dat" is neither read nor
// written: the theme is the one named.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "batch/batch_common.h"
#include "batch/commands.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "results/results_base.h"
#include "results/theme_file.h"

namespace ks::batch {
namespace {

// The theme argument as the CP1251 name the settings folder knows; empty
// (after saying why) when it has no such name.
std::string ThemeName(const std::string& utf8) {
    if (!FitsCp1251(utf8)) {
        std::fputs(("Недопустимое имя темы: " + utf8 + "\n").c_str(), stderr);
        return {};
    }
    return Cp1251(utf8);
}

bool Usage(const Args& args, const char* usage) {
    if (args.size() == 1 && !args[0].empty() && args[0][0] != '-') return true;
    std::fputs(usage, stderr);
    return false;
}

}  // namespace

int CmdBaseAdd(const Args& args) {
    if (!Usage(args, "usage: ks600batch base-add THEME\n")) return 2;
    const std::string theme = ThemeName(args[0]);
    if (theme.empty()) return 1;
    auto state = std::make_unique<WorkState>();
    std::error_code ec;
    state->programFolder = std::filesystem::current_path(ec);
    try {
        FolderLock lock(state->programFolder);
        StderrPrompts prompts;
        // The count first, as the window's label shows it before any message.
        AddCurrentResult(*state, prompts, theme, [](const std::string& text) { Say(text); });
    } catch (const IoError& e) {
        Say(e.what());
        return 1;
    }
    return 0;
}

int CmdBaseShow(const Args& args) {
    if (!Usage(args, "usage: ks600batch base-show THEME\n")) return 2;
    const std::string name = ThemeName(args[0]);
    if (name.empty()) return 1;
    auto state = std::make_unique<WorkState>();
    std::error_code ec;
    state->programFolder = std::filesystem::current_path(ec);
    Theme theme;
    try {
        theme = ReadTheme(*state, name);
    } catch (const IoError& e) {
        Say(e.what());
        return 1;
    }
    Say("Веществ (столбцов): "_cp + IntText(static_cast<long long>(theme.substances.size())));
    Say("Записей (строк): "_cp + IntText(static_cast<long long>(theme.rows.size())));
    std::string out = "N;Дата;Время";
    for (const std::string& s : theme.substances) out += ";" + Utf8(s);
    out += '\n';
    for (const ThemeRow& row : theme.rows) {
        out += Utf8(Trim(row.numberField)) + ";" + Utf8(RowDateCell(row)) + ";" +
               Utf8(Trim(row.timeField));
        for (const std::string& v : row.values) out += ";" + Utf8(Trim(v));
        out += '\n';
    }
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
        Say("base-show: cannot write the output");
        return 1;
    }
    return 0;
}

}  // namespace ks::batch
