// protocol-html [--comment TEXT | FILE.hrm] and protocol-xlsx [FILE.hrm]: the
// protocols of the program folder's current table, as the buttons "HTML" and
// "Excel" under the table make them.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "batch/batch_common.h"
#include "batch/commands.h"
#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/work_state.h"
#include "protocols/html_protocol.h"
#include "protocols/spreadsheet_protocol.h"
#include "protocols/xlsx_workbook.h"
#include "recalc/recalc.h"
#include "road/settings.h"

namespace ks::batch {

namespace {

// The chromatogram named on the command line; one that is not there is an
// I/O error.
std::filesystem::path Chromatogram(const std::string& arg) {
    const std::string name = ChosenFileName(arg);
    if (!std::filesystem::is_regular_file(FsPath(name))) throw IoError("не найден файл"_cp, name);
    return std::filesystem::absolute(FsPath(name));
}

// The comment of kind 7: the text given, a chromatogram's own, or none.
std::string CommentOf(const Args& args) {
    if (args.size() == 2) return Cp1251(args[1]);
    if (args.size() == 1) return ReadComment(Chromatogram(args[0]));
    return {};
}

}  // namespace

int CmdProtocolHtml(const Args& args) {
    const bool withText = args.size() == 2 && args[0] == "--comment";
    const bool withFile = args.size() == 1 && args[0] != "--comment";
    if (!args.empty() && !withText && !withFile) {
        std::fputs("usage: ks600batch protocol-html [--comment TEXT | FILE.hrm]\n", stderr);
        return 2;
    }
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    std::error_code ec;
    state.programFolder = std::filesystem::current_path(ec);
    state.documentsFolder = DefaultDocumentsFolder();
    StderrPrompts prompts;
    try {
        const FolderLock lock(state.programFolder);
        const std::string comment = CommentOf(args);
        CreateDocumentsFolder(state);
        // The grid the button reads is the table of "tabl.txt" as shown.
        const auto rows = ProtocolRowsOfGrid(RecalculatedGrid(state, {}, {}));
        BuildHtmlProtocol(state, rows, comment, prompts);
    } catch (const IoError& e) {
        Say(e.what());
        return 1;
    }
    return 0;
}

int CmdProtocolXlsx(const Args& args) {
    if (args.size() > 1 || (args.size() == 1 && args[0].starts_with("--"))) {
        std::fputs("usage: ks600batch protocol-xlsx [FILE.hrm]\n", stderr);
        return 2;
    }
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    std::error_code ec;
    state.programFolder = std::filesystem::current_path(ec);
    state.documentsFolder = DefaultDocumentsFolder();
    StderrPrompts prompts;
    try {
        const FolderLock lock(state.programFolder);
        SpreadsheetInputs in;
        if (args.size() == 1) {
            const std::filesystem::path file = Chromatogram(args[0]);
            in.fileName = CpName(file);
            in.comment = ReadComment(file);
            in.fileDate = ShortFileDate(file);
        }
        in.peaks = ProtocolRowsOfGrid(RecalculatedGrid(state, {}, {}));
        CreateDocumentsFolder(state);
        // Made visible, the workbook is only written: its path is printed.
        const SpreadsheetStarter start = [&] {
            return MakeXlsxApplication(state.documentsFolder, [](const std::filesystem::path& p) {
                std::printf("%s\n", Utf8(CpName(p)).c_str());
            });
        };
        BuildExcelProtocol(state, in, start, prompts);
    } catch (const IoError& e) {
        Say(e.what());
        return 1;
    }
    return 0;
}

}  // namespace ks::batch
