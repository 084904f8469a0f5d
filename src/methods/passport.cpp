/*
 * Builds the passport table of a chromatogram from captions in "regn.txt", list files in the
 * settings folder and values in WorkState, then writes it out as text, as a model for other
 * recordings or into a new chromatogram file. Within the shared state header, a value can live as
 * an index, a raw word and a display text, and the setters here update these copies together. A
 * Passport is a separate set of texts: SavePassport takes typed values from it, but the list
 * choices from the state header. The text and model files are read by line position, so their line
 * order is part of the format.
 */
#include "methods/passport.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {
namespace {

// Saturates instead of wrapping, so 40000 becomes 32767 and not a negative number.
std::int16_t Clamp16(long long v) {
    return static_cast<std::int16_t>(std::clamp<long long>(v, -32768, 32767));
}

// Gives the four-character form kept in wordTexts: 25 becomes "  25". A longer number does not fit
// the text, though the header word stored beside it keeps the full 16-bit value.
std::string WordText(long long v) {
    return Cut(RightAlign(IntText(Clamp16(v)), 4), 4);
}

// A list's lines, as ReadLines (strict) or ReadLinesIfExists reads them, or
// none; shared, since the passport of every file of a series reads them.
std::shared_ptr<const std::vector<std::string>> Lines(const fs::path& path, bool strict) {
    if (strict) {
        auto lines = SharedLinesIfExists(path);
        if (!lines) throw IoError("не найден файл"_cp, CpName(path));
        return lines;
    }
    try {
        return SharedLinesIfExists(path);
    } catch (const IoError&) {
        // An unreadable list counts as absent here, and the callers then use empty texts instead
        // of failing.
        return nullptr;
    }
}

// The header index a choice row shows (rows 0, 2, 3, 4, 11).
template <typename Header>
auto& IndexOf(Header& h, int row) {
    // Returns a reference with the constness of the header passed in, so one function serves both
    // display and ChoosePassportEntry's assignment. Any unlisted row falls to smIndex, so callers
    // must first make sure that the row is a choice row.
    switch (row) {
        case 0:
            return h.detectorIndex;
        case 2:
            return h.gasIndex;
        case 3:
            return h.columnIndex;
        case 4:
            return h.temperatureIndex;
        default:
            return h.smIndex;
    }
}

// The header word each choice row keeps its index in.
int WordOfChoiceRow(int row) {
    // Rows 0, 2, 3, 4 and 11 map to words 1, 2, 3, 4 and 12, the same places SavePassport and
    // ApplyModelPassportLines use.
    return row == 11 ? 12 : (row == 0 ? 1 : row);
}

std::array<std::string, kPassportRows> Captions(const WorkState& state, bool strict) {
    std::array<std::string, kPassportRows> captions;
    const auto lines = Lines(state.programFolder / "regn.txt", strict);
    if (lines) {
        // Lines count from 1, and one past the end of a short file reads as an empty caption.
        auto line = [&](std::size_t n) {
            return n <= lines->size() ? (*lines)[n - 1] : std::string();
        };
        for (int row = 0; row <= 12; ++row)
            captions[static_cast<std::size_t>(row)] = line(static_cast<std::size_t>(row) + 2);
        captions[13] = line(16);
        captions[14] = line(17);
    }
    // The last two captions do not come from the file, so they are present even without it.
    captions[15] = "Частота АЦП"_cp;
    captions[16] = "Отмечено пиков"_cp;
    return captions;
}

Passport BuildPassport(const WorkState& state, bool strict) {
    Passport p;
    p.captions = Captions(state, strict);
    const auto& h = state.header;
    const fs::path settings = SettingsFolder(state);
    // The header holds only positions in the lists, so the shown text follows the current content
    // of each list file.
    for (int row : {0, 2, 3, 4, 11}) {
        const auto lines = Lines(settings / ListFileName(ListOfRow(row)), strict);
        p.values[static_cast<std::size_t>(row)] =
            lines ? ListEntry(*lines, IndexOf(state.header, row)) : std::string();
    }
    p.values[1] = RightAlign(IntText(h.gainExponent), 4) + ":" + IntText(h.gainMultiplier);
    // Rows 5..10 take wordTexts 1..6; entry 0 belongs to the temperature word and is not shown
    // here.
    for (int row = 5; row <= 10; ++row)
        p.values[static_cast<std::size_t>(row)] = h.wordTexts[static_cast<std::size_t>(row - 4)];
    p.values[12] = FixedText(DurationMinutes(state), 5, 2);
    p.values[13] = FixedText(state.scaleFactor, 6, 2);
    // The comment is read from the chromatogram file itself, not from the state, and stays empty
    // when no file is open.
    if (!state.currentFileName.empty()) p.values[14] = ReadComment(FsPath(state.currentFileName));
    p.values[15] = FixedText(state.samplingFrequency, 6, 3);
    p.values[16] = RightAlign(IntText(state.peaks.markCount), 4);
    return p;
}

void WriteText(WorkState& state, const Passport& p) {
    WriteLines(state.programFolder / "pasp.txt", PassportTextLines(p), Durability::Regenerated);
    // Taken from the duration text just written, not from the point count, so the seconds agree
    // with "pasp.txt": 2.51 minutes gives 150.6, rounded to 151. The upper limit keeps the result
    // within an int.
    state.durationSeconds = static_cast<int>(
        std::clamp<long long>(Rnd(ReadReal(p.values[kDurationRow]) * 60), 0, 1LL << 30));
}

// Row 1: exponent before ":", multiplier after.
std::pair<std::string, std::string> SplitRange(const std::string& text) {
    // "2:10" gives "2" and "10". Without a colon the whole text is the exponent and the multiplier
    // is empty.
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return {text, std::string()};
    return {text.substr(0, colon), text.substr(colon + 1)};
}

}  // namespace

const char* ListFileName(PassportList list) {
    switch (list) {
        case PassportList::Detector:
            return "detect";
        case PassportList::Gas:
            return "gas";
        case PassportList::Column:
            return "kolon";
        case PassportList::Temperature:
            return "temp";
        case PassportList::Sm:
            return "sm";
    }
    return "";
}

std::vector<std::string> ReadPassportList(const WorkState& state, PassportList list) {
    return ReadLines(SettingsFolder(state) / ListFileName(list));
}

std::string ListEntry(const std::vector<std::string>& lines, int index) {
    // Positions count from 1. Index 0, or one past the end of a list that has become shorter,
    // gives an empty text.
    if (index < 1 || static_cast<std::size_t>(index) > lines.size()) return {};
    return lines[static_cast<std::size_t>(index) - 1];
}

bool IsPassportChoiceRow(int row) {
    return row == 0 || row == 2 || row == 3 || row == 4 || row == 11;
}

bool IsPassportTextRow(int row) {
    // Row 16 is left out because it shows the number of marks, which is counted and not typed.
    return row >= 0 && row <= 15 && !IsPassportChoiceRow(row);
}

PassportList ListOfRow(int row) {
    // Every row without a case of its own gives Sm, so the row must be checked with
    // IsPassportChoiceRow beforehand.
    switch (row) {
        case 0:
            return PassportList::Detector;
        case 2:
            return PassportList::Gas;
        case 3:
            return PassportList::Column;
        case 4:
            return PassportList::Temperature;
        default:
            return PassportList::Sm;
    }
}

double DurationMinutes(const WorkState& state) {
    // Written as a negated comparison so that a NaN frequency also gives 0.
    if (!(state.samplingFrequency > 0)) return 0.0;
    // Each point stands for decimationWidth raw samples: 600 points of width 10 at 10 Hz are 600
    // seconds, or 10 minutes.
    return state.pointCount * static_cast<double>(state.decimationWidth) / state.samplingFrequency /
           60.0;
}

Passport RefreshPassport(const WorkState& state) {
    return BuildPassport(state, true);
}

std::vector<std::string> PassportChoices(const WorkState& state, int row) {
    if (!IsPassportChoiceRow(row)) return {};
    auto lines = ReadPassportList(state, ListOfRow(row));
    // The chosen position is stored in one byte by ChoosePassportEntry, so kMaxListEntries must
    // not exceed 255.
    if (lines.size() > static_cast<std::size_t>(kMaxListEntries)) lines.resize(kMaxListEntries);
    return lines;
}

int PassportIndex(const WorkState& state, int row) {
    return IsPassportChoiceRow(row) ? IndexOf(state.header, row) : 0;
}

// Updates the shown text, the header index and the raw header word together; changing only one
// would make the table and a saved file disagree. The list is read first, so a failed read changes
// nothing. The position k counts from 1, and one outside the list is ignored.
void ChoosePassportEntry(WorkState& state, Passport& passport, int row, int k) {
    if (!IsPassportChoiceRow(row)) return;
    const auto entries = PassportChoices(state, row);
    if (k < 1 || static_cast<std::size_t>(k) > entries.size()) return;
    passport.values[static_cast<std::size_t>(row)] = entries[static_cast<std::size_t>(k) - 1];
    IndexOf(state.header, row) = static_cast<std::uint8_t>(k);
    state.header.words[static_cast<std::size_t>(WordOfChoiceRow(row))] =
        static_cast<std::int16_t>(k);
}

std::vector<std::string> PassportTextLines(const Passport& passport) {
    std::vector<std::string> lines;
    for (int row = 0; row < kPassportRows; ++row) {
        std::string value = passport.values[static_cast<std::size_t>(row)];
        // The exponent is padded for the table, so both halves are trimmed here and "   2:10" is
        // written as "2:10".
        if (row == 1) {
            const auto [exponent, multiplier] = SplitRange(value);
            value = Trim(exponent) + ":" + Trim(multiplier);
        }
        // Readers take the rows by line number: a line break in a comment
        // from the file must not shift them.
        for (char& c : value)
            if (c == '\r' || c == '\n') c = ' ';
        lines.push_back(
            LeftAlign(passport.captions[static_cast<std::size_t>(row)], kPassportCaptionWidth) +
            value);
    }
    return lines;
}

void WritePassportText(WorkState& state) {
    // The whole passport is built before the file is opened for writing, so a missing list throws
    // with the old "pasp.txt" still in place.
    WriteText(state, BuildPassport(state, true));
}

void LoadTemperatureProgram(WorkState& state) {
    // Read leniently: without the list, the parser gets an empty program text. The duration passed
    // with it depends on the point count, decimation width and frequency, so these must be set
    // before this call.
    const auto temp = Lines(SettingsFolder(state) / "temp", false);
    state.temperature = ParseTemperatureProgram(
        temp ? ListEntry(*temp, state.header.temperatureIndex) : std::string(),
        DurationMinutes(state));
}

void PassportAfterOpening(WorkState& state) {
    WritePassportText(state);
}

// Gives 12 lines: five fields, six word texts and the last index. ApplyModelPassportLines reads
// them by position, so both must change together. Comment, duration and scale are left out and
// stay with each recording.
std::vector<std::string> ModelPassportLines(const WorkState& state) {
    const auto& h = state.header;
    std::vector<std::string> lines = {
        IntText(h.detectorIndex),    IntText(h.gainExponent) + ":" + IntText(h.gainMultiplier),
        IntText(h.gasIndex),         IntText(h.columnIndex),
        IntText(h.temperatureIndex),
    };
    for (std::size_t k = 1; k <= 6; ++k) lines.push_back(h.wordTexts[k]);
    lines.push_back(IntText(h.smIndex));
    return lines;
}

void ApplyModelPassportLines(WorkState& state, const std::vector<std::string>& lines) {
    auto& h = state.header;
    // Keeps the low 8 bits, so 300 becomes 44, unlike the words, which are limited by Clamp16.
    auto byte = [](const std::string& text) {
        return static_cast<std::uint8_t>(ReadInt(text) & 0xFF);
    };
    // Missing lines leave their fields as they were, and lines after the twelfth are ignored.
    for (std::size_t k = 0; k < lines.size() && k < 12; ++k) {
        const std::string& line = lines[k];
        switch (k + 1) {
            case 1:
                h.detectorIndex = byte(line);
                // The word is copied from the stored byte, not from the text, so index and word
                // cannot differ.
                h.words[1] = h.detectorIndex;
                break;
            case 2: {
                const auto [exponent, multiplier] = SplitRange(line);
                h.gainExponent = byte(exponent);
                h.words[17] = h.gainExponent;
                h.words[10] = Clamp16(ReadInt(Cut(multiplier, 16)));
                // A stored 0 is taken as 1, as on loading.
                h.gainMultiplier = h.words[10] == 0 ? std::int16_t{1} : h.words[10];
                break;
            }
            case 3:
                h.gasIndex = byte(line);
                h.words[2] = h.gasIndex;
                break;
            case 4:
                h.columnIndex = byte(line);
                h.words[3] = h.columnIndex;
                break;
            case 5:
                h.temperatureIndex = byte(line);
                // Here the word keeps the number as read while the index takes its low byte, and
                // the display text in entry 0 is renewed as well.
                h.words[4] = Clamp16(ReadInt(line));
                h.wordTexts[0] = WordText(ReadInt(line));
                break;
            case 12:
                h.smIndex = byte(line);
                h.words[12] = h.smIndex;
                break;
            default: {
                // Lines 6..11: rows 5..10, held in words 5, 15, 16, 6, 7, 8.
                static const int words[6] = {5, 15, 16, 6, 7, 8};
                const std::size_t n = k - 5;
                h.wordTexts[n + 1] = WordText(ReadInt(line));
                h.words[static_cast<std::size_t>(words[n])] = Clamp16(ReadInt(line));
                break;
            }
        }
    }
    // Set for any input, even when the lines repeat the values already held.
    state.passportChanged = true;
}

void MakeModelPassport(const WorkState& state) {
    WriteLines(state.programFolder / "paspo.txt", ModelPassportLines(state));
}

void ApplyModelPassport(WorkState& state) {
    ApplyModelPassportLines(state, ReadLines(state.programFolder / "paspo.txt"));
}

std::string SavePassportQuestion() {
    return "Файл изменен. Сохранить его?"_cp;
}

// Writes the edited passport with the recording's data as a new file in the source's folder and
// returns its path. An empty path means that the user was told why and nothing was written.
// Trouble with the source itself is thrown instead.
fs::path SavePassport(WorkState& state, Prompts& prompts, const Passport& passport) {
    const fs::path source = FsPath(state.currentFileName);
    const fs::path folder = source.parent_path();
    const std::string name = NextChromatogramName(folder, "a.hrm");
    const fs::path target = Join(folder, name);
    std::error_code ec;
    if (fs::exists(target, ec)) {
        prompts.Info("Файл "_cp + name + " уже есть"_cp);
        return {};
    }
    const auto& values = passport.values;

    // A frequency the header word cannot hold would make a file that does
    // not open: refuse before anything is written.
    const auto frequency = FrequencyCode(ReadReal(values[15]));
    if (!frequency) {
        prompts.Warning("Частоту АЦП "_cp + Trim(values[15]) +
                        " нельзя записать в файл хроматограммы"_cp);
        return {};
    }

    // The source's date is obtained before writing and handed to the writer along with the data.
    const auto date = FileDate(source);
    if (!date) throw IoError("не найден файл"_cp, state.currentFileName);
    ChromatogramRecord file = ReadChromatogramRecord(source);
    const auto samples = static_cast<long long>(file.samples.size());

    // A shorter duration than the recording's cuts the raw samples.
    long long kept = samples;
    const double minutes = ReadReal(values[kDurationRow]);
    // The recording's duration is rounded exactly as the table shows it. Otherwise an untouched
    // 2.50 would count as shorter than a real 2.504 and cut the signal.
    const double shown = ReadReal(FixedText(DurationMinutes(state), 5, 2));
    // At 10 Hz a typed 1.5 minutes keeps 900 samples. A zero, negative or longer duration keeps
    // them all.
    if (minutes > 0 && minutes < shown)
        kept = std::clamp<long long>(Trunc(minutes * 60 * state.samplingFrequency), 0, samples);

    // Marks are points of the signal decimated with the Tf they were saved
    // with: they stay with that Tf, and marks past a cut end are dropped.
    const bool anyMarks = !file.marks.empty();
    if (kept < samples) {
        file.samples.resize(static_cast<std::size_t>(kept));
        // Uses the frequency and Tf stored in the file, not those in the state, and must run
        // before header[0] is replaced below. With 900 samples kept and a width of 10, marks
        // ending at or before point 90 stay.
        const int width = DecimationWidthFor(FrequencyFromCode(file.header[0]), file.finalWord);
        const long long points = kept / width;
        std::size_t keptMarks = 0;
        // Stops at the first mark past the cut, which relies on marks being ordered by their end.
        // The end is read as unsigned because points above 32767 look negative in a signed 16-bit
        // word.
        while (keptMarks < file.marks.size() &&
               static_cast<std::uint16_t>(file.marks[keptMarks].end) <= points)
            ++keptMarks;
        file.marks.resize(keptMarks);
    }
    // The test uses the marks present before the cut, so a recording whose marks were all dropped
    // still keeps its own Tf.
    if (!anyMarks) file.finalWord = state.params.filterTimeConstant;

    const std::string text = Cut(values[kCommentRow], 255);
    const auto [exponent, multiplier] = SplitRange(values[1]);
    const double scale = ReadReal(values[13]);
    const auto& h = state.header;
    auto& header = file.header;
    // List indexes come from the state header and the other values from the passport texts; words
    // not assigned here keep what the source file held.
    header[0] = *frequency;
    header[1] = h.detectorIndex;
    header[2] = h.gasIndex;
    header[3] = h.columnIndex;
    header[4] = h.temperatureIndex;
    // Rows 5..10 go to words 5, 15, 16, 6, 7 and 8, so the word order does not follow the row
    // order.
    header[5] = Clamp16(ReadInt(values[5]));
    header[6] = Clamp16(ReadInt(values[8]));
    header[7] = Clamp16(ReadInt(values[9]));
    header[8] = Clamp16(ReadInt(values[10]));
    header[15] = Clamp16(ReadInt(values[6]));
    header[16] = Clamp16(ReadInt(values[7]));
    // The scale is stored as 1000 times its natural logarithm: 2 becomes 693. Zero and negative
    // scales have no logarithm and are stored as 0, which is also the code of scale 1.
    header[9] = scale > 0 ? Clamp16(Rnd(1000 * std::log(scale))) : std::int16_t{0};
    header[10] = Clamp16(ReadInt(multiplier));
    header[17] = Clamp16(ReadInt(exponent));
    header[12] = h.smIndex;
    header[13] = 4;
    file.comment = CommentWords(text);
    // Called after the samples, marks and comment have reached their final sizes.
    file.CountWords();
    header[19] = Clamp16(Trunc(state.view.magnification));

    // The working copy left by a failed rewrite may itself be the source.
    WriteChromatogram(target, file, *date);
    // The state takes the new scale only after the write has succeeded, so a failed save leaves it
    // unchanged. The current file name is not switched here; the caller receives the new path.
    if (scale > 0) state.scaleFactor = scale;
    return target;
}

}  // namespace ks
