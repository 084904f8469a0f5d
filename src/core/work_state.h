// The work state: one record owned by the application for the whole run and
// passed by reference to every operation. Windows read and change it directly.
// Arrays are numbered from 1 as the file layouts and formulas are; entry 0 is
// not used.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/help_contexts.h"
#include "core/edit_history.h"
#include "core/peak_entry.h"

namespace ks {

class Hooks;

// An index of the 1-based arrays (a point, a peak, a node) as the arrays take it.
constexpr std::size_t Ix(long long i) {
    return static_cast<std::size_t>(i);
}

constexpr int kMaxPoints = 32768;  // workSignal capacity
constexpr int kMaxPeaks = 255;     // markCount limit; the arrays hold 256

enum class ViewMode { NoChromatogram, Viewing, MarkingCorrection, GroupEditing, TableBuilt };

// AutoPlus is the noise-following detector, kept as the next code of the
// marking-method line so that files with codes 0..3 read as before.
enum class MarkingMethod : int { Auto = 0, Archive = 1, File = 2, Combined = 3, AutoPlus = 4 };
enum class IdentCriterion : int { AbsoluteTime = 0, RelativeTime = 1 };
enum class QuantMethod : int { AbsoluteCalibration = 0, InternalStandard = 1 };
enum class AreaMethod : int { Perpendicular = 0, Deconvolution = 1 };

// The current processing parameters (treat.dat, method files "*.trp").
struct ProcessingParameters {
    std::int16_t filterTimeConstant = 500;  // Tf, ms
    double upMin = 0.1;                     // smallest peak Up min, mV
    MarkingMethod markingMethod = MarkingMethod::Auto;
    IdentCriterion criterion = IdentCriterion::AbsoluteTime;
    double tolerance = 5.0;  // retention tolerance D оп, %
    int referencePeak = 1;   // N опор, 1..255
    std::string referenceSubstance;
    QuantMethod quantMethod = QuantMethod::AbsoluteCalibration;
    int standardPeak = 1;                     // N st
    double standardA = 0.0, standardB = 0.0;  // C st, a / b
    AreaMethod areaMethod = AreaMethod::Perpendicular;
    std::string methodName = "?";  // current method, without extension
};

// Header of the current chromatogram (words 0..19 of the file) as loaded.
struct ChromatogramHeader {
    std::int16_t frequencyCode = 0;
    std::uint8_t detectorIndex = 0;     // word 1, low byte
    std::uint8_t gasIndex = 0;          // word 2
    std::uint8_t columnIndex = 0;       // word 3
    std::uint8_t temperatureIndex = 0;  // word 4
    std::int16_t scaleLog = 0;          // word 9
    std::int16_t gainMultiplier = 1;    // word 10 (0 taken as 1)
    std::uint8_t smIndex = 0;           // word 12
    std::int16_t commentLength = 0;     // word 14
    std::uint8_t gainExponent = 0;      // word 17, low byte
    // Words 4, 5, 15, 16, 6, 7, 8 as texts of at most 4 characters.
    std::array<std::string, 7> wordTexts;
    std::array<std::int16_t, 20> words{};  // the raw header words
};

// The column temperature programme of the current chromatogram, built from
// its line in the list file "temp" and drawn by the view.
constexpr int kMaxTemperatureNodes = 12;

// Nodes 0..n: time in whole minutes and column temperature in degrees.
// Node 0 is at time 0; node n is never earlier than the end of the recording.
struct TemperatureProgram {
    std::array<std::int16_t, kMaxTemperatureNodes> time{};
    std::array<std::int16_t, kMaxTemperatureNodes> temperature{};
    int n = 0;
    int scaleMaximum = 0;  // temperature of node n
};

// Picture formats chosen for the pictures saved at every table build.
struct PictureFormats {
    bool bmp = false, jpg = false, gif = true;
};

// The chromatogram view: what is shown and where (pixels, y grows
// downward). The drawing's scale follows from these (ViewGeometry).
struct ViewState {
    // The visible time window, seconds from the start of the recording.
    double windowStart = 0.0;
    int windowEnd = 0;
    double magnification = 1.0;  // 0.5..1024, signal scale over the plot's own
    int zeroLine = 0;            // pixel row of signal 0
    int offset = 0;              // raw value added to the signal before drawing
    // Curves drawn over the current one since it was opened (a byte, wraps);
    // picks the colour and label place of the next.
    int overlayCount = 0;
    bool temperatureShown = true;  // "Вкл/вык графика температуры (U)"
    struct Area {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    Area drawingArea;  // the window's part for the view, cleared by each redraw
    Area plotFrame;    // the framed plot inside drawingArea
    int rulerX = 0;    // the ruler's column, always within plotFrame left..right
    // The window shows a fragment ("Прямоугольный фрагмент (F)"), not the
    // whole recording; printing then prints the fragment.
    bool fragmentShown = false;
    // Rectangle commands waiting for a drag over the plot, and the drag
    // itself (origin where the button went down, current where it is now).
    bool fragmentArmed = false;
    bool tuningArmed = false;
    bool dragging = false;
    int dragOriginX = 0, dragOriginY = 0;
    int dragCurrentX = 0, dragCurrentY = 0;
};

struct WorkState {
    // Folders: the program folder is the current directory at start.
    std::filesystem::path programFolder;
    std::filesystem::path documentsFolder;  // ~/ksdoc

    // The current file (full path, CP1251) and series folder (at most 8).
    std::string currentFileName;
    std::string seriesFolder;
    // Batch list: entries 1..count (entry 0 unused), current index from 1.
    std::vector<std::string> batchList = {""};
    int batchCount = 0;
    int batchIndex = 0;

    ViewMode viewMode = ViewMode::NoChromatogram;
    // Files were chosen: from then on there is a current file (set before it
    // is loaded; commands that need the signal also look at viewMode).
    bool chromatogramLoaded = false;
    // The last load was the one refused as empty ("Файл пустой").
    bool fileEmpty = false;
    // The signal in workSignal is an overlaid or subtracted second file's,
    // not the current file's; the next edit or opening clears it.
    bool secondFileLoaded = false;
    // The analyst changed a passport row of the current file; the passport
    // window asks to save, and the main window reopens the file after it.
    bool passportChanged = false;
    // Set when automatic detection stopped at the 255 marks of the table:
    // the warning said then, repeated by the table build of this file.
    std::string markingLimitNote;

    // Chromatogram as loaded.
    ChromatogramHeader header;
    double samplingFrequency = 0.0;  // Hz
    int decimationWidth = 1;         // samples averaged into a point, 1..255
    int pointCount = 0;              // points of workSignal in use, 1..32768 after a load
    int durationSeconds = 0;         // of the whole recording, rounded
    double scaleFactor = 1.0;        // exp(word 9 / 1000): responses are S / scaleFactor
    std::array<std::int16_t, kMaxPoints + 1> workSignal{};

    ProcessingParameters params;
    PeakTable peaks;
    ViewState view;
    // Column temperature programme of the current chromatogram (list "temp").
    TemperatureProgram temperature;

    // Channel binding: method files bound to channels A..D, and the switch
    // (off at every start).
    std::array<std::string, 4> channelMethods;
    bool bindingOn = false;
    std::string activeCalibrationName;  // the calibration file named in "part"
    PictureFormats pictureFormats;      // "pictfms"
    long long treatLine13 = 0;          // line 13 of "treat.dat", carried unchanged to close

    int helpContext = help::kStartUp;          // the help section to show next
    int printerDpiX = 600, printerDpiY = 600;  // the printer's resolution, for printing

    // Hand editing of the marking: pending command, working values, history.
    MarkingEditState markingEdit;

    // The windows listening to the core; null in the batch tool and tests.
    Hooks* hooks = nullptr;
};

// One ADC unit in millivolts for the current header: 10000 / 2^21 x
// gainMultiplier x 10^gainExponent.
double MillivoltsPerUnit(const WorkState& state);
// A signal value in millivolts, the scale applied as it is written, from left
// to right: value x 10000 / 2^21 x gainMultiplier x 10^gainExponent.
double Millivolts(const WorkState& state, double value);
// The time in seconds of a number of work-signal points, as it is written:
// points x decimationWidth / samplingFrequency; 0 when the frequency is unknown.
double PointsToSeconds(const WorkState& state, double points);

// Folders of the program folder; the settings and data folders carry exactly
// the names "SPACE" and "DATA".
std::filesystem::path SettingsFolder(const WorkState& state);
std::filesystem::path DataFolder(const WorkState& state);
std::filesystem::path DocFolder(const WorkState& state);
std::filesystem::path SeriesFolderPath(const WorkState& state);
// The series folder of a chosen path: the text between "DATA" + separator and
// separator + "H" within the last 21 characters (at most 8 characters). When
// that is not there, the parent folder's name if the grand-parent is "DATA";
// otherwise empty (the caller keeps its series folder).
std::string SeriesFolderFromPath(const std::string& path);

}  // namespace ks
