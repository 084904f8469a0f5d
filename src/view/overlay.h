// Bringing a second chromatogram into the view: the overlay draws it over the
// picture on the screen in the next curve colour, the subtraction takes it
// away point by point from the current signal. Both are commands of the
// Viewing mode; they choose the file through Prompts::ChooseFile.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/prompts.h"
#include "core/work_state.h"
#include "view/canvas.h"
#include "view/redraw_view.h"

namespace ks {

// The file choice both commands offer: title, mask and start folder (the
// series folder under the data folder).
std::string SecondFileTitle();
std::string SecondFileMask();
std::string SecondFileFolder(const WorkState& state);

// "Наложение (N)": in Viewing only; asks for the file, then OverlayFile.
// True when something was drawn on the canvas.
bool OverlayCommand(WorkState& state, Prompts& prompts, Canvas& canvas);

// The overlay of a chosen file: it becomes the current chromatogram (name,
// series folder, signal, scale and stored marking) without processing, and
// only its curve layer is drawn over the canvas, in the colour and at the
// label place of the next overlay index. The time window stays.
// A file refused by the loader (empty, no frequency) leaves the signal and
// the current name as they were; the overlay index has still moved on and
// the unchanged curve is drawn again there. On a read error the state is as
// before the command and the IoError goes on to the caller.
// Returns true when the file was loaded.
bool OverlayFile(WorkState& state, Prompts& prompts, Canvas& canvas, const std::string& path);

// "Вычитание (S)": in Viewing only; asks for the file, then SubtractFile.
// The readout for the ruler panel when the view was drawn anew.
std::optional<RulerReadout> SubtractionCommand(WorkState& state, Prompts& prompts, Canvas& canvas);

// The subtraction of a chosen file: every block of it, header to final word,
// is decimated with the current width and subtracted from workSignal (16-bit
// wrap); its own frequency and eighth point are not used. The view layers and
// the ruler are drawn with the chosen file's label, then the current name and
// series folder are put back; the marking is not touched.
// A file of fewer than 100 words is refused with "Файл пустой"; a read error
// throws IoError; either way nothing has changed.
std::optional<RulerReadout> SubtractFile(WorkState& state, Prompts& prompts, Canvas& canvas,
                                         const std::string& path);

// The loader alone: subtracts the file from the signal with width w. False,
// with the signal unchanged, for a file of fewer than 100 words; throws
// IoError when the file cannot be read, and the signal is changed only when
// the whole file was read.
bool SubtractChromatogram(std::array<std::int16_t, kMaxPoints + 1>& signal, int w,
                          const std::string& path);

}  // namespace ks
