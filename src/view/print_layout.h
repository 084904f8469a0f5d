// The printed pages, drawn against the abstract canvas in printer pixels
// (x to the right, y downward): the chromatogram turned by 90 degrees with
// its marking and a row of values beside each peak, and the peak table text
// with the passport after it. Printing reads the view state but keeps its
// scale to itself, so the view goes on with the values of its last redraw.
#pragma once

#include <string>
#include <vector>

#include "core/work_state.h"
#include "view/canvas.h"

namespace ks {

// The pages of one printed document.
class PageSink {
  public:
    virtual ~PageSink() = default;
    virtual Canvas& Page() = 0;  // the page being drawn
    virtual void NewPage() = 0;  // ends it and starts the next one
};

// Millimetres as printer pixels: rnd(dpi x mm / 25.4).
int PrinterPixels(int dpi, double mm);

// The chromatogram page: the zero column x0 at 60 mm, the signal band of
// 140 mm (x1 = x0 + wp), the time band from y0 = 45 down 260 mm.
struct ImagePage {
    int x0 = 0, wp = 0, x1 = 0;
    int y0 = 45, hp = 0, y1 = 0;
    int unitsPerPixel = 1;    // raw units per printer pixel at magnification 1
    double pointsPerRow = 0;  // points per printer row
    int firstPoint = 0;       // points before the time window
};
ImagePage ImagePageOf(const WorkState& state);

// "Хроматограмма SERIES\file целиком" or "... от     2 до     5 мин" (CP1251).
std::string PrintTitle(const WorkState& state);

// The value columns beside a peak: number, time, height, concentration,
// substance (CP1251 texts as printed).
struct PeakPrintRow {
    std::string number, time, height, concentration, substance;
};
PeakPrintRow PeakPrintRowOf(const WorkState& state, int peak);

// "Печать изображения": draws the one page. The boundary levels of the peaks
// are refreshed from the signal as a redraw does; nothing else changes.
void PrintImage(WorkState& state, Canvas& canvas);

// Layout of the table printout for a printer's horizontal resolution.
struct TablePrint {
    int fontSize = 8;
    int unit = 16;        // column unit, 2 x font size
    int lineHeight = 32;  // 4 x font size
    int margin = 0;       // a third of an inch
};
TablePrint TablePrintOf(int dpiX);

// Character columns where a table line is cut so that its fixed-width
// columns stay aligned in a proportional font.
struct LinePiece {
    int column;  // 1-based character column of the piece's first character
    std::string text;
};
std::vector<LinePiece> TableLinePieces(const std::string& line);

// The batch count as the table printout sees it: 1 for a single
// chromatogram, the batch size while a batch is being worked through, 0 once
// the last file of a batch is done (seriesEnded).
int PrintBatchCount(const WorkState& state, bool seriesEnded);

// The texts of the table printout: "tabl.txt" for a count of 1, "arc.txt"
// otherwise, and below 2 the passport "pasp.txt". Read before anything is
// drawn, so that a missing file (IoError) prints nothing.
struct TablePrintText {
    std::vector<std::string> table, passport;
};
TablePrintText ReadTablePrintText(const WorkState& state, int batchCount);

// "Печать таблицы и паспорта": the table, and below a count of 2 the
// passport after it.
void PrintTableAndPassport(const WorkState& state, int batchCount, const TablePrintText& text,
                           PageSink& pages);
// The same, the texts read first.
void PrintTableAndPassport(const WorkState& state, int batchCount, PageSink& pages);

}  // namespace ks
