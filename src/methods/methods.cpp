/*
 * Turns the processing parameters held in the shared WorkState into table rows and back, and moves
 * them between memory and ".trp" files in the settings folder. A row number ties everything
 * together: it selects the caption, the parameter and, for drop-down rows, an item list whose
 * order equals the enum values. Editing a parameter replaces the method name with "?", since the
 * values may no longer match the named file. Choosing a method or applying a channel binding first
 * sets the name, then reads the file, and a complete read ends in RefreshParameters, which raises
 * Tf if needed and notifies the windows through the hooks.
 */
#include "methods/methods.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/io_error.h"
#include "core/numbers.h"

namespace ks {

namespace {

// The index is the row number used by every switch below, so moving a caption means moving its
// cases as well. The last entry is row kMethodNameRow and is replaced when channel binding is on.
const char* const kCaptions[kParameterRows] = {
    "Постоянная времени фильтрации Тф, мс",
    "Наименьший пик Up min, мВ",
    "Способ разметки",
    "Критерий опознавания веществ",
    "Допуск на время удерживания D оп, %",
    "Номер опорного пика N опор",
    "Вещество опорного пика",
    "Количественный метод",
    "Номер пика стандарта N st",
    "Концентрация стандартного вещества C st",
    "Метод вычисления площади НП",
    "Методика",
};

// The literals are UTF-8 in the source, while table texts are CP1251, so each one is converted
// before it is shown.
std::vector<std::string> Items(std::initializer_list<const char*> utf8) {
    std::vector<std::string> out;
    for (const char* t : utf8) out.push_back(Cp1251(t));
    return out;
}

// Clamping happens in 64 bits before the narrowing cast, so a huge number gives kMaxPeaks instead
// of wrapping. Zero and negative numbers give 1.
int PeakNumber(long long v) {
    return static_cast<int>(std::clamp<long long>(v, 1, kMaxPeaks));
}

// Cuts at the first dot, not the last: "a.b.trp" gives "a". Without a dot, find returns npos and
// substr keeps the whole name.
std::string CutAtDot(const std::string& name) {
    return name.substr(0, name.find('.'));
}

// The last component of a path written with either separator.
std::string BaseName(const std::string& path) {
    const std::size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

// A missing file or a bad code leaves the parameters untouched, while a short file leaves them
// partly replaced and skips the refresh. ChooseMethod and ApplyChannelBinding have already set
// methodName by then, and a throw does not restore the old one.
void LoadMethodFile(WorkState& state, const std::filesystem::path& path) {
    // Shared: every file of a series loads its channel's method.
    const auto shared = SharedLinesIfExists(path);
    if (!shared) throw IoError("не найден файл"_cp, CpName(path));
    // Refers into the vector owned by shared, which must stay alive for as long as lines is used.
    const std::vector<std::string>& lines = *shared;
    // A code no choice has is refused whole, before anything is taken.
    if (const int bad = OutOfRangeMethodLine(lines))
        throw BadValueError(bad, CpName(path), lines[static_cast<std::size_t>(bad - 1)]);
    // A short file has lost its tail: what it holds is taken, then it fails
    // as a read past its end would.
    if (ParseMethodLines(lines, state.params) < 13)
        throw IoError("чтение за концом файла"_cp, CpName(path));
    // The file may hold a Tf too small for the loaded chromatogram, so the lower limit is applied
    // after reading. At 10 Hz, for instance, a stored 50 becomes 100.
    RefreshParameters(state);
}

// A typed method name must stay a plain file name in the settings folder.
bool PlainFileName(const std::string& name) {
    if (Trim(name).empty() || name == "." || name == "..") return false;
    // The bytes are compared as unsigned because CP1251 Cyrillic letters lie above 0x7F; as signed
    // values they would be negative and be refused as control characters.
    for (unsigned char c : name)
        if (c < 0x20 || c == '/' || c == '\\' || c == ':') return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

bool IsTextRow(int row) {
    // These must be the rows SetParameterText handles. Row 11 is neither a text row nor a choice
    // row: the method name changes through SaveMethodAs or ChooseMethod.
    switch (row) {
        case 0:
        case 1:
        case 4:
        case 5:
        case 6:
        case 8:
        case 9:
            return true;
        default:
            return false;
    }
}

bool IsChoiceRow(int row) {
    return row == 2 || row == 3 || row == 7 || row == 10;
}

// An item's position is its enum value, because ChooseParameterItem casts the position straight to
// the enum and ParameterItemIndex casts it back. Reordering a list would change what stored codes
// mean, and a longer list also needs a wider range in OutOfRangeMethodLine.
std::vector<std::string> ParameterItems(int row) {
    switch (row) {
        case 2:
            return Items({"Авто", "Архив", "Файл", "Комбин", "Авто+"});
        case 3:
            return Items({"t абс", "t отн"});
        case 7:
            return Items({"АбсГр", "ВнутрСт"});
        case 10:
            return Items({"Перпендик", "ДемокрРазд"});
        default:
            return {};
    }
}

int ParameterItemIndex(const WorkState& state, int row) {
    const ProcessingParameters& p = state.params;
    switch (row) {
        case 2:
            return static_cast<int>(p.markingMethod);
        case 3:
            return static_cast<int>(p.criterion);
        case 7:
            return static_cast<int>(p.quantMethod);
        case 10:
            return static_cast<int>(p.areaMethod);
        default:
            return -1;
    }
}

ParameterRow ParameterRowOf(const WorkState& state, int row) {
    const ProcessingParameters& p = state.params;
    ParameterRow r;
    if (row < 0 || row >= kParameterRows) {
        r.shown = false;
        return r;
    }
    // A hidden row returns with empty texts, but its parameter keeps its value in the state and
    // shows again when the criterion or method is switched back.
    if ((row == 5 || row == 6) && p.criterion != IdentCriterion::RelativeTime) r.shown = false;
    if ((row == 8 || row == 9) && p.quantMethod != QuantMethod::InternalStandard) r.shown = false;
    if (!r.shown) return r;

    r.caption = Cp1251(kCaptions[row]);
    if (row == kMethodNameRow && state.bindingOn) r.caption = "Методика ЖЕСТКО"_cp;
    if (IsChoiceRow(row)) {
        const std::vector<std::string> items = ParameterItems(row);
        const int i = ParameterItemIndex(state, row);
        // A code with no item in the list leaves the value blank instead of reading past the end.
        if (i >= 0 && i < static_cast<int>(items.size())) r.value = items[i];
        return r;
    }
    switch (row) {
        case 0:
            r.value = RightAlign(IntText(p.filterTimeConstant), 8);
            break;
        case 1:
            r.value = FixedText(p.upMin, 8, 2);
            break;
        case 4:
            r.value = FixedText(p.tolerance, 8, 1);
            break;
        case 5:
            r.value = RightAlign(IntText(p.referencePeak), 8);
            break;
        case 6:
            r.value = p.referenceSubstance;
            break;
        case 8:
            r.value = RightAlign(IntText(p.standardPeak), 8);
            break;
        case 9:
            // SetParameterText splits this row at the same slash, so both places must agree on the
            // separator.
            r.value = FixedText(p.standardA, 7, 2) + "/" + FixedText(p.standardB, 7, 2);
            break;
        case kMethodNameRow:
            r.value = p.methodName;
            break;
    }
    return r;
}

std::array<ParameterRow, kParameterRows> ParameterTable(const WorkState& state) {
    std::array<ParameterRow, kParameterRows> t;
    for (int row = 0; row < kParameterRows; ++row) t[row] = ParameterRowOf(state, row);
    return t;
}

void SetParameterText(WorkState& state, int row, const std::string& text) {
    ProcessingParameters& p = state.params;
    switch (row) {
        case 0:
            // Limited to the 16-bit range before the cast: a typed 40000 is stored as 32767. The
            // lower limit tied to the sampling frequency is not applied here but in
            // RefreshParameters.
            p.filterTimeConstant =
                static_cast<std::int16_t>(std::clamp<long long>(ReadInt(text), -32768, 32767));
            break;
        case 1:
            p.upMin = ReadReal(text);
            break;
        case 4:
            p.tolerance = ReadReal(text);
            break;
        case 5:
            p.referencePeak = PeakNumber(ReadInt(text));
            break;
        case 6:
            p.referenceSubstance = Cut(text, kSubstanceLength);
            break;
        case 8:
            p.standardPeak = PeakNumber(ReadInt(text));
            break;
        case 9: {
            const std::size_t slash = text.find('/');
            // "5/2" gives 5 and 2. Without a slash the whole text is the first number and the
            // second becomes 0, so "5" gives 5 and 0.
            p.standardA = ReadReal(text.substr(0, slash));
            p.standardB = slash == std::string::npos ? 0.0 : ReadReal(text.substr(slash + 1));
            break;
        }
        default:
            return;
    }
    // Reached only by rows that stored something; the default case returns earlier and keeps the
    // name.
    p.methodName = "?";
}

void ChooseParameterItem(WorkState& state, int row, int index) {
    // Rows without a list have a count of 0, so any index is turned away here. Picking the item
    // that is already current still sets the name to "?".
    const int count = static_cast<int>(ParameterItems(row).size());
    if (index < 0 || index >= count) return;
    ProcessingParameters& p = state.params;
    switch (row) {
        case 2:
            p.markingMethod = static_cast<MarkingMethod>(index);
            break;
        case 3:
            p.criterion = static_cast<IdentCriterion>(index);
            break;
        case 7:
            p.quantMethod = static_cast<QuantMethod>(index);
            break;
        case 10:
            p.areaMethod = static_cast<AreaMethod>(index);
            break;
        default:
            return;
    }
    p.methodName = "?";
}

// ---------------------------------------------------------------------------

void RefreshParameters(WorkState& state) {
    // Testing for a positive frequency also keeps the division below from dividing by zero.
    const double f =
        state.chromatogramLoaded && state.samplingFrequency > 0 ? state.samplingFrequency : 16.0;
    // The limit is one sampling period in milliseconds: 100 Hz gives 10. The cap matters at very
    // low frequencies, where 0.01 Hz would give 100000 and overflow the 16-bit Tf.
    const long long minTf = std::min<long long>(Rnd(1000.0 / f), 32767);
    if (state.params.filterTimeConstant < minTf)
        state.params.filterTimeConstant = static_cast<std::int16_t>(minTf);
    // Called last, so that the windows read the raised Tf, and called even when Tf did not change.
    HooksOf(state).ParametersRefreshed(state);
}

std::filesystem::path MethodFilePath(const WorkState& state) {
    return Join(SettingsFolder(state), state.params.methodName + ".trp");
}

void LoadMethod(WorkState& state) {
    LoadMethodFile(state, MethodFilePath(state));
}

void SaveMethod(WorkState& state, Prompts& prompts) {
    const std::filesystem::path path = MethodFilePath(state);
    std::error_code ec;
    // The error_code form does not throw: if the check itself fails, the file counts as absent and
    // the write goes ahead without a question.
    if (std::filesystem::exists(path, ec)) {
        // The word ends in a Latin "a", as the system has always shown it.
        const std::string question =
            "Методик"_cp + "a " + state.params.methodName + " уже есть. Переписать?"_cp;
        if (!prompts.Confirm(question)) {
            state.params.methodName = "?";
            return;
        }
    }
    WriteLines(path, MethodLines(state.params));
}

std::string SaveMethodInvitation() {
    return "Ведите имя в графе \"Методика\", нажмите Enter"_cp;
}

bool SaveMethodAs(WorkState& state, Prompts& prompts, const std::string& typedName) {
    // The name is cut before it is checked, so only the characters that will be used can cause a
    // refusal. A refused name leaves the current method name as it was.
    const std::string name = Cut(typedName, kMethodNameLength);
    if (!PlainFileName(name)) {
        prompts.Warning("Недопустимое имя методики: \""_cp + name + "\"");
        return false;
    }
    state.params.methodName = name;
    SaveMethod(state, prompts);
    // Also true when the analyst declined to overwrite; the method name is then "?" and nothing
    // was written.
    return true;
}

// Folders below the settings folder stay in the result: with "/" as separator, "x/SPACE/sub/m.trp"
// gives "sub/m.trp". The marker uses the platform's own separator, while the BaseName fallback
// accepts both.
std::string NameAfterSettingsFolder(const std::string& chosenPath) {
    const std::string marker =
        std::string("SPACE") + static_cast<char>(std::filesystem::path::preferred_separator);
    // The last occurrence: the program folder itself may lie under a folder
    // of that name.
    const std::size_t p = chosenPath.rfind(marker);
    if (p == std::string::npos) return BaseName(chosenPath);
    return chosenPath.substr(p + marker.size());
}

void ChooseMethod(WorkState& state, const std::string& chosenPath) {
    // The extension picked in the dialog is dropped here, and MethodFilePath puts ".trp" back when
    // the file is read.
    state.params.methodName = Cut(CutAtDot(NameAfterSettingsFolder(chosenPath)), kMethodNameLength);
    LoadMethod(state);
}

// ---------------------------------------------------------------------------

int ChannelOf(const std::string& fileName) {
    // The result indexes channelMethods: "x1b.hrm" gives 1. ApplyChannelBinding takes -1 as a file
    // without a channel and leaves the method alone.
    switch (ChannelLetter(fileName)) {
        case 'A':
        case 'a':
            return 0;
        case 'B':
        case 'b':
            return 1;
        case 'C':
        case 'c':
            return 2;
        case 'D':
        case 'd':
            return 3;
        default:
            return -1;
    }
}

void BindChannel(WorkState& state, int channel, const std::string& chosenPath) {
    if (channel < 0 || channel > 3) return;
    // Only the name is stored; the file is not opened until ApplyChannelBinding needs it. The
    // extension is kept because that function uses the name as it stands.
    state.channelMethods[channel] = Cut(NameAfterSettingsFolder(chosenPath), kBoundNameLength);
}

void ApplyChannelBinding(WorkState& state, const std::string& fileName) {
    if (!state.bindingOn) return;
    const int channel = ChannelOf(fileName);
    if (channel < 0) return;
    const std::string bound = state.channelMethods[channel];
    if (bound.empty()) return;  // nothing bound to this channel
    state.params.methodName = Cut(CutAtDot(bound), kMethodNameLength);
    // The bound file itself is read, so that its extension may be in any case.
    const std::filesystem::path path = Join(SettingsFolder(state), bound);
    std::error_code ec;
    // A missing file is passed over silently, with the new name set and the old parameter values
    // kept. A file that exists but is short or holds a bad code still throws from LoadMethodFile.
    if (std::filesystem::is_regular_file(path, ec)) LoadMethodFile(state, path);
}

void ChooseActiveCalibration(WorkState& state, const std::string& chosenPath) {
    // Stores the name alone; no calibration file is read here.
    state.activeCalibrationName =
        Cut(CutAtDot(NameAfterSettingsFolder(chosenPath)), kCalibrationNameLength);
}

}  // namespace ks
