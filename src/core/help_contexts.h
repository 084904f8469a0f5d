// The help sections the program shows for its windows and states: the help
// context is the number of the section to show next.
#pragma once

namespace ks::help {

constexpr int kStartUp = 10;                // main window, nothing opened yet
constexpr int kParameters = 11;             // processing parameters window
constexpr int kViewing = 12;                // chromatograms opened; marking correction left
constexpr int kPassport = 13;               // passport window
constexpr int kMarkingCorrection = 14;      // "Исправление разметки"
constexpr int kGroupEditing = 15;           // "Группы пиков"
constexpr int kPeakTable = 16;              // the peak table of one chromatogram
constexpr int kCalibrationArchive = 17;     // calibration archive window
constexpr int kSummaryTable = 18;           // the summary table after a series
constexpr int kCalibrationGraphs = 19;      // calibration graphs window
constexpr int kAveraging = 20;              // "Усреднение" performed
constexpr int kNormalisation = 21;          // "Нормализация" performed
constexpr int kResultsDatabases = 22;       // results databases window
constexpr int kVerificationX = 23;          // verification by method X
constexpr int kVerificationY = 24;          // verification by method Y
constexpr int kHtmlProtocols = 25;          // HTML protocols window
constexpr int kExaminedMedia = 26;          // examined media and norms window
constexpr int kSampleSums = 27;             // sample sums window
constexpr int kModificationPanel = 28;      // "C'=a*C/b" panel opened
constexpr int kModificationDone = 29;       // "C'=a*C/b" recalculation performed
constexpr int kNormalConditionsPanel = 30;  // "Нормальные условия" panel opened
constexpr int kNormalConditionsDone = 31;   // normal-conditions recalculation performed
constexpr int kModellingEmpty = 32;         // chromatogram modelling, no model shown
constexpr int kModellingCurve = 33;         // the model as a curve
constexpr int kModellingTable = 34;         // the model as a table
constexpr int kModellingWrite = 35;         // writing the model as a chromatogram
constexpr int kPictures = 36;               // pictures window
constexpr int kPeakModelling = 37;          // peak modelling window
constexpr int kSpreadsheetProtocols = 38;   // spreadsheet protocols window

}  // namespace ks::help
