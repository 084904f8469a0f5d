// picture FILE.hrm OUT [--table] [--size WxH]: the view of a processed
// chromatogram as a picture file, for reports and automation. The file is
// opened and processed as the open command does it and the view is drawn by
// the same routine as the program's window, on a software canvas, then taken
// as the picture of the drawing area. OUT's extension names the format: png,
// bmp, jpg (jpeg) or gif. WxH (default 1024x640) is the picture's own size.
//
// Without --table nothing of the chromatogram or the table files is written
// (processing still writes "stt.dat" and "grad.dat", as every opening does).
// With --table the peak table is built first, as Enter builds it, and writes
// what that build writes (the marks into the file, "pics", "pasp.txt",
// "tabl.txt"); the picture then shows the view after the build.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "batch/batch_common.h"
#include "batch/commands.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "road/opening.h"
#include "core/work_state.h"
#include "marking/marking.h"
#include "road/pipeline.h"
#include "methods/passport.h"
#include "quant/peak_table.h"
#include "road/table_build.h"
#include "view/picture_files.h"
#include "view/pixel_canvas.h"
#include "view/png_file.h"
#include "view/redraw_view.h"
#include "view/table_picture.h"
#include "view/view_geometry.h"

namespace ks::batch {
namespace {

constexpr const char* kUsage =
    "usage: ks600batch picture FILE.hrm OUT.png|.bmp|.jpg|.gif [--table] [--size WxH]\n";

constexpr int kMinWidth = 64, kMinHeight = 100, kMaxSide = 8192;

struct Size {
    int width = kHeadlessPictureWidth, height = kHeadlessPictureHeight;
};

std::optional<int> Whole(std::string_view text) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::optional<Size> ParseSize(const std::string& text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    const auto w = Whole(std::string_view(text).substr(0, x));
    const auto h = Whole(std::string_view(text).substr(x + 1));
    if (!w || !h || *w < kMinWidth || *h < kMinHeight || *w > kMaxSide || *h > kMaxSide)
        return std::nullopt;
    return Size{*w, *h};
}

enum class OutFormat { Png, Bmp, Jpg, Gif };

std::optional<OutFormat> FormatOf(const std::filesystem::path& out) {
    std::string ext = out.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") return OutFormat::Png;
    if (ext == ".bmp") return OutFormat::Bmp;
    if (ext == ".jpg" || ext == ".jpeg") return OutFormat::Jpg;
    if (ext == ".gif") return OutFormat::Gif;
    return std::nullopt;
}

}  // namespace

int CmdPicture(const Args& args) {
    bool table = false;
    Size size;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--table") {
            table = true;
        } else if (a == "--size") {
            const auto parsed = i + 1 < args.size() ? ParseSize(args[i + 1]) : std::nullopt;
            if (!parsed) {
                std::fprintf(stderr, "picture: --size takes WxH, %d..%d by %d..%d\n%s", kMinWidth,
                             kMaxSide, kMinHeight, kMaxSide, kUsage);
                return 2;
            }
            size = *parsed;
            ++i;
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            names.push_back(a);
        }
    }
    if (names.size() != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& file = names[0];
    std::error_code ec;
    std::filesystem::path out = std::filesystem::absolute(std::filesystem::path(names[1]), ec);
    if (ec) out = names[1];

    // Everything that can be refused is refused before the chromatogram is
    // touched, so that a table build never runs for a picture that cannot be
    // written.
    const auto format = FormatOf(out);
    if (!format) {
        Say("Неизвестный формат изображения (нужен png, bmp, jpg или gif): "_cp + CpName(out));
        return 1;
    }
    if (!std::filesystem::is_directory(out.parent_path(), ec)) {
        Say("Нет папки для файла изображения: "_cp + CpName(out.parent_path()));
        return 1;
    }
#ifndef KS600_HAVE_PNG
    if (*format == OutFormat::Png) {
        Say("Запись PNG недоступна в этой сборке"_cp);
        return 1;
    }
#endif

    // The work state holds the whole signal; keep it off the stack.
    auto owned = std::make_unique<WorkState>();
    WorkState& state = *owned;
    StderrPrompts prompts;
    const PaintSize paint = PaintSizeForPicture(size.width, size.height);
    try {
        if (!std::filesystem::is_regular_file(file, ec))
            throw IoError("не найден файл"_cp, CpName(std::filesystem::path(file)));
        // A build writes the working files: one program on the folder at a time.
        std::optional<FolderLock> lock;
        if (table) lock.emplace(std::filesystem::current_path());
        if (!LoadForBatch(state, prompts, file)) return 1;
        PrepareOpenedView(state, ViewAreaOf(paint.width, paint.height, 0));
        ProcessingPipeline(state, prompts);
        if (table) {
            PassportAfterOpening(state);
            PeakTableBuild(state, prompts);
        }

        PixelCanvas canvas(paint.width, paint.height);
        DrawView(state, canvas);
        const RgbImage picture = CapturePicture(std::move(canvas), state);
        switch (*format) {
            case OutFormat::Png:
                WritePng(out, picture);
                break;
            case OutFormat::Bmp:
                WritePicture(out, picture, PictureFormat::Bmp);
                break;
            case OutFormat::Jpg:
                WritePicture(out, picture, PictureFormat::Jpg);
                break;
            case OutFormat::Gif:
                WritePicture(out, picture, PictureFormat::Gif);
                break;
        }
    } catch (const IoError& e) {
        Say(e.what());
        return 1;
    }
    return 0;
}

}  // namespace ks::batch
