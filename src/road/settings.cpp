#include "road/settings.h"

#include <algorithm>
#include <system_error>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "methods/methods.h"

namespace ks {
namespace {

constexpr const char* kSettingsFiles[] = {"part", "pictfms", "metod", "treat.dat"};
constexpr const char* kDefaultCalibration = "grad";

constexpr char kSep = kPathSeparator;

// ReadLines, but anything that exists and is not a plain file (a folder of
// that name) is an error too rather than an empty file.
std::vector<std::string> ReadSettingsFile(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec) && !fs::is_regular_file(path, ec))
        throw IoError("не удалось открыть файл"_cp, CpName(path));
    return ReadLines(path);
}

const std::string& LineOr(const std::vector<std::string>& lines, std::size_t n,
                          const std::string& none) {
    return n <= lines.size() ? lines[n - 1] : none;
}

std::string PictfmsLine(const PictureFormats& f) {
    std::string line;
    if (f.bmp) line += "bmp";
    if (f.jpg) line += "jpg";
    if (f.gif) line += "gif";
    return line;
}

void ReadTreat(const fs::path& path, const std::vector<std::string>& lines, WorkState& state) {
    // The parameter lines in the order of a method file; a short file stops
    // the list at its first missing line so that positions stay right.
    static constexpr std::size_t kMethodLineAt[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 17};
    std::vector<std::string> method;
    for (std::size_t at : kMethodLineAt) {
        if (at > lines.size()) break;
        method.push_back(lines[at - 1]);
    }
    // A code no choice has refuses the file: the values stay as they were,
    // and the file is not written back at close.
    if (const int bad = OutOfRangeMethodLine(method)) {
        const std::size_t at = kMethodLineAt[bad - 1];
        throw BadValueError(static_cast<int>(at), CpName(path), lines[at - 1]);
    }
    ParseMethodLines(method, state.params);

    if (lines.size() >= 11) state.seriesFolder = Cut(Trim(lines[10]), 8);
    if (lines.size() >= 13) state.treatLine13 = ReadInt(lines[12]);
    if (lines.size() >= 14) state.params.methodName = Cut(TrimRight(lines[13]), 12);
    if (lines.size() >= 18) state.currentFileName = Cut(TrimRight(lines[17]), 80);
    if (lines.size() >= 19) state.view.temperatureShown = ReadInt(lines[18]) != 0;
}

}  // namespace

std::string NameInSeriesFolder(const std::string& fileName, const std::string& seriesFolder) {
    // The series folder as a whole path element, so that a short series name
    // occurring earlier in the path ("A" inside "DATA") is not taken for it.
    if (!seriesFolder.empty()) {
        for (char sep : {kSep, '/'}) {
            const std::string element = std::string(1, sep) + seriesFolder + sep;
            const std::size_t at = fileName.find(element);
            if (at != std::string::npos) return Cut(fileName.substr(at + element.size()), 12);
        }
        if (fileName.rfind(seriesFolder + kSep, 0) == 0)
            return Cut(fileName.substr(seriesFolder.size() + 1), 12);
    }
    // Not inside the series folder (or only a name, as read at start): keep
    // the name itself rather than a piece of the path.
    const std::size_t sep = fileName.find_last_of(std::string(1, kSep) + "/");
    return Cut(sep == std::string::npos ? fileName : fileName.substr(sep + 1), 12);
}

std::vector<std::string> TreatLines(const WorkState& state) {
    const std::vector<std::string> m = MethodLines(state.params);
    std::vector<std::string> lines(m.begin(), m.begin() + 10);
    lines.push_back(Cut(state.seriesFolder, 8));
    lines.push_back(m[10]);
    lines.push_back(IntText(state.treatLine13));
    lines.push_back(Cut(state.params.methodName, 12));
    lines.push_back(m[11]);
    lines.push_back(m[11]);
    lines.push_back(m[12]);
    lines.push_back(NameInSeriesFolder(state.currentFileName, state.seriesFolder));
    lines.push_back(state.view.temperatureShown ? "1" : "0");
    return lines;
}

void ReadSettings(WorkState& state, std::vector<std::string>* read,
                  std::vector<std::string>* refused) {
    const fs::path folder = SettingsFolder(state);
    const std::string none;
    auto done = [read](const char* name) {
        if (read) read->push_back(name);
    };
    // A name of a file in the settings folder, or the default with a word why.
    auto plain = [&](const char* file, std::size_t line, std::string name,
                     const std::string& fallback) {
        if (IsPlainFileName(name)) return name;
        if (refused)
            refused->push_back("Имя файла вне папки настроек в строке "_cp + std::to_string(line) +
                               " файла "_cp + CpName(folder / file) + ": "_cp + name);
        return fallback;
    };

    const auto part = ReadSettingsFile(folder / "part");
    state.activeCalibrationName =
        plain("part", 1, Cut(Trim(LineOr(part, 1, none)), 8), kDefaultCalibration);
    done("part");

    const auto pictfms = ReadSettingsFile(folder / "pictfms");
    const std::string& formats = LineOr(pictfms, 1, none);
    state.pictureFormats.bmp = formats.find("bmp") != std::string::npos;
    state.pictureFormats.jpg = formats.find("jpg") != std::string::npos;
    state.pictureFormats.gif = formats.find("gif") != std::string::npos;
    done("pictfms");

    const auto metod = ReadSettingsFile(folder / "metod");
    for (std::size_t i = 0; i < state.channelMethods.size(); ++i)
        state.channelMethods[i] =
            plain("metod", i + 1, Cut(Trim(LineOr(metod, i + 1, none)), 12), "");
    done("metod");

    ReadTreat(folder / "treat.dat", ReadSettingsFile(folder / "treat.dat"), state);
    done("treat.dat");
}

void WriteSettings(const WorkState& state, const std::vector<std::string>* only) {
    const fs::path folder = SettingsFolder(state);
    auto wanted = [only](const char* name) {
        return !only || std::find(only->begin(), only->end(), name) != only->end();
    };
    if (wanted("part")) WriteLines(folder / "part", {Cut(state.activeCalibrationName, 8)});
    if (wanted("pictfms")) WriteLines(folder / "pictfms", {PictfmsLine(state.pictureFormats)});
    if (wanted("metod")) {
        std::vector<std::string> metod;
        for (const auto& name : state.channelMethods) metod.push_back(Cut(name, 12));
        WriteLines(folder / "metod", metod);
    }
    if (wanted("treat.dat")) WriteLines(folder / "treat.dat", TreatLines(state));
}

std::vector<std::string> CreateMissingSettings(const WorkState& state) {
    std::vector<std::string> created;
    for (const fs::path& folder : {SettingsFolder(state), DataFolder(state), DocFolder(state)}) {
        std::error_code ec;
        if (fs::exists(folder, ec)) continue;
        fs::create_directories(folder, ec);
        if (ec) throw IoError("не удалось создать папку"_cp, CpName(folder));
        created.push_back(CpName(folder.filename()));
    }

    // A fresh installation: the state's own defaults, nothing opened yet.
    WorkState defaults;
    defaults.programFolder = state.programFolder;
    const fs::path folder = SettingsFolder(state);
    std::string calibration;
    for (const char* name : kSettingsFiles) {
        const fs::path path = folder / name;
        std::error_code ec;
        if (fs::exists(path, ec)) continue;
        const std::string file = name;
        if (file == "part") {
            // Identification needs an active calibration file: a fresh
            // installation gets an empty one (no blocks yet).
            WriteLines(path, {kDefaultCalibration});
            const fs::path grd = CalibrationPath(state, kDefaultCalibration);
            if (!fs::exists(grd, ec)) {
                WriteLines(grd, CalibrationFileLines(CalibrationFile{}));
                calibration = CpName(grd.filename());
            }
        } else if (file == "pictfms")
            WriteLines(path, {PictfmsLine(defaults.pictureFormats)});
        else if (file == "metod")
            WriteLines(path, {"", "", "", ""});
        else
            WriteLines(path, TreatLines(defaults));
        created.push_back(file);
    }
    if (!calibration.empty()) created.push_back(calibration);
    return created;
}

void CreateDocumentsFolder(const WorkState& state) {
    const fs::path folder = state.documentsFolder;
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return;
    fs::create_directories(folder, ec);
    if (ec) throw IoError("не удалось создать папку"_cp, CpName(folder));
    const fs::path lab = DocFolder(state) / "lab3.gif";
    if (!fs::is_regular_file(lab, ec)) return;
    fs::copy_file(lab, folder / "lab3.gif", ec);
    if (ec) throw IoError("не удалось записать файл"_cp, CpName(folder / "lab3.gif"));
}

}  // namespace ks
