// table FILE.hrm [FILE.hrm ...] [--cancel]: the road of one analysis without
// windows. Each file is opened and processed as the open command does it and
// its table is built as Enter builds it, so every working file the program
// writes is written (the marks into the file, "pics", "stt.dat", "grad.dat",
// "pasp.txt", "tabl.txt", "arc.txt" for a series, the " Cst=" comment), and
// every build saves the picture of the view, "fig.*" in the formats chosen in
// "pictfms", into the documents folder (~/ksdoc, made when missing as the
// program makes it). The view is drawn as the window draws it, on a software
// canvas whose drawing area is 1024 x 640. The settings files stay as they
// were: this is not an analyst's session.
//
// Standard output gets "tabl.txt" for one file. For a series the program
// shows the summary table, whose rows are the lines of "arc.txt" cut into
// cells; "arc.txt" itself is printed, so the columns stay where the file's
// readers expect them. Output is UTF-8 with LF line ends.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/batch_common.h"
#include "batch/commands.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/io_error.h"
#include "road/opening.h"
#include "road/settings.h"
#include "core/work_state.h"
#include "quant/peak_table.h"
#include "road/table_build.h"
#include "quant/table_files.h"
#include "view/picture_files.h"
#include "view/table_picture.h"
#include "view/view_geometry.h"

namespace ks::batch {
namespace {

constexpr const char* kUsage = "usage: ks600batch table FILE.hrm [FILE.hrm ...] [--cancel]\n";

// A file's lines on standard output, a piece at a time: a long series'
// archive is never held whole.
bool PrintLines(const std::filesystem::path& file) {
    bool written = true;
    std::string out;
    auto put = [&] {
        written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
        out.clear();
        return written;
    };
    if (!ForEachLine(file, [&](std::string_view line) {
            Utf8Into(out, line);
            out += '\n';
            return out.size() < (64 << 10) || put();
        }))
        throw IoError("не найден файл"_cp, CpName(file));
    return written && (out.empty() || put()) && std::fflush(stdout) == 0;
}

// What the window does at a build and a tool without one must do too: save
// the view as the build's picture. Each build of a series replaces the same
// "fig.*", so only the last one is drawn: the state of every build is kept
// (a copy costs far less than drawing and encoding a picture). The last
// build's picture is drawn and encoded on a thread of its own while that
// build and the series end, and written when the run ends, however it ends.
class TablePictureHooks : public Hooks {
  public:
    ~TablePictureHooks() override {
        if (drawing_.valid()) drawing_.wait();
    }
    void SavePicture(WorkState& state) override {
        if (drawing_.valid()) drawing_.wait();  // of a build a later one replaces
        drawing_ = {};
        if (!pending_) pending_ = std::make_unique<WorkState>();
        *pending_ = state;
        pending_->hooks = nullptr;
        waiting_ = true;
        // The last file of the series, or a file alone: no later build will
        // replace this picture (unless the files after it are refused).
        if (state.batchCount <= 1 || state.batchIndex >= state.batchCount)
            drawing_ = std::async(std::launch::async, [this] { return Encode(*pending_); });
    }
    // Writes the picture of the last build, if one is waiting.
    void Flush() {
        if (!waiting_) return;
        waiting_ = false;
        std::vector<EncodedPicture> files;
        if (drawing_.valid()) {
            files = drawing_.get();
            drawing_ = {};
        } else {
            files = Encode(*pending_);
        }
        const WorkState& state = *pending_;
        WriteEncodedPictures(state, files);
        pending_.reset();
    }

  private:
    // The canvas is let go before the picture is encoded: the run stays small.
    static std::vector<EncodedPicture> Encode(WorkState& state) {
        RgbImage picture = [&] {
            const PaintSize paint =
                PaintSizeForPicture(kHeadlessPictureWidth, kHeadlessPictureHeight);
            PixelCanvas canvas(paint.width, paint.height);
            DrawView(state, canvas);
            return CapturePicture(std::move(canvas), state);
        }();
        return EncodeTablePicture(state, picture);
    }

    std::unique_ptr<WorkState> pending_;
    std::future<std::vector<EncodedPicture>> drawing_;
    bool waiting_ = false;
};

// The road over the files given: the builds of one file or a series. Returns
// the exit status of the builds (1 when a file was refused), or nullopt when
// nothing was built. Throws IoError.
std::optional<int> BuildAll(WorkState& state, Prompts& prompts,
                            const std::vector<std::string>& files) {
    StartWorkplace(state);
    state.documentsFolder = DefaultDocumentsFolder();
    // The opening lays the view out in the area the window last had; here
    // that of the picture.
    const PaintSize paint = PaintSizeForPicture(kHeadlessPictureWidth, kHeadlessPictureHeight);
    ViewLayout(state, ViewAreaOf(paint.width, paint.height, 0));
    // Every file is checked before the first is touched: a series with a
    // missing file writes nothing.
    for (const auto& f : files) {
        ChosenFileName(f);
        if (!std::filesystem::is_regular_file(f))
            throw IoError("не найден файл"_cp, CpName(std::filesystem::path(f)));
    }
    // The open dialog's list comes in reverse: the first file given here
    // is to be entry 1 of the batch list and so the first one processed.
    std::vector<std::string> chosen;
    for (auto it = files.rbegin(); it != files.rend(); ++it) chosen.push_back(ChosenFileName(*it));
    TakeChosenFiles(state, chosen);
    CreateDocumentsFolder(state);

    // A first file refused as empty leaves nothing loaded, as in the
    // program: no table, and the rest of the series is not reached.
    if (!OpenSequence(state, prompts)) return std::nullopt;

    // One Enter per file; the build itself opens the next file of a series
    // (passing over files refused as empty) and ends the series after the
    // last one, when the batch count drops to 1.
    const int count = state.batchCount;
    int status = 0;
    while (true) {
        const int before = state.batchIndex;
        // The next file of the series is read while this one is built.
        if (state.batchIndex < state.batchCount &&
            Ix(state.batchIndex + 1) < state.batchList.size())
            ReadAhead(FsPath(state.batchList[Ix(state.batchIndex + 1)]));
        PeakTableBuild(state, prompts);
        if (count <= 1) break;
        if (state.batchCount <= 1) {
            if (before < count) status = 1;  // the files after it were refused
            break;
        }
        if (state.batchIndex == before) return std::nullopt;  // nothing was built
        if (state.batchIndex > before + 1) status = 1;
    }
    return status;
}

}  // namespace

int CmdTable(const Args& args) {
    bool cancel = false;
    std::vector<std::string> files;
    for (const auto& a : args) {
        if (a == "--cancel")
            cancel = true;
        else
            files.push_back(a);
    }
    if (files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // A series is at most what the batch list holds.
    if (files.size() > 255) {
        Say("Не более 255 файлов в одной серии, дано "_cp + std::to_string(files.size()) +
            ". Разделите их на серии."_cp);
        return 2;
    }

    // The work state holds the whole signal; keep it off the stack.
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    StderrPrompts prompts(!cancel);
    TablePictureHooks hooks;
    state.hooks = &hooks;
    try {
        // Another program on this folder: wait a while, then stop untouched.
        const FolderLock lock(std::filesystem::current_path());
        std::optional<int> status;
        try {
            // The working files of the series are written and synced once, at
            // its end; the chromatograms each before they replace their old
            // version. The settings, lists and calibrations are read once for
            // the run, and each chromatogram once however many steps look at
            // it.
            SeriesSync workingFiles;
            const ReadCache readOnce;
            status = BuildAll(state, prompts, files);
            workingFiles.Sync();
        } catch (const IoError&) {
            // The builds done before the failure keep their picture.
            try {
                hooks.Flush();
            } catch (const IoError& e) {
                Say(e.what());
            }
            throw;
        }
        // Drawn once the series' files are written and let go: the run stays
        // small.
        hooks.Flush();
        if (!status) return 1;
        const bool series = files.size() > 1;
        if (!PrintLines(series ? SeriesArchivePath(state) : TableFilePath(state))) {
            std::fputs("table: cannot write the output\n", stderr);
            return 1;
        }
        return *status;
    } catch (const IoError& e) {
        Say(e.what());
        return 1;
    }
}

}  // namespace ks::batch
