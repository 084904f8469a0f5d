// A canvas that draws nothing and remembers every operation with the pen,
// brush and font in force, so tests can look at what a routine drew.
#pragma once

#include <string>
#include <vector>

#include "view/canvas.h"

namespace ks {

struct DrawOp {
    enum Kind { Line, Rect, Fill, Text } kind = Line;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // a text has its anchor in x1, y1
    Pen pen;
    Color brush;
    Font font;
    std::string text;
};

class RecordingCanvas : public Canvas {
  public:
    // Text widths are a fixed 6 pixels a character so layouts are predictable.
    static constexpr int kCharWidth = 6;

    void Rectangle(int left, int top, int right, int bottom) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override;

    const std::vector<DrawOp>& ops() const { return ops_; }
    std::vector<DrawOp> Of(DrawOp::Kind kind) const;
    // Lines drawn with the given pen colour.
    std::vector<DrawOp> LinesIn(Color c) const;
    // Texts equal to text (CP1251), in drawing order.
    std::vector<DrawOp> TextsEqual(const std::string& text) const;
    void Clear() { ops_.clear(); }

  protected:
    void DrawLine(int x1, int y1, int x2, int y2) override;

  private:
    DrawOp Op(DrawOp::Kind kind, int x1, int y1, int x2, int y2) const;
    std::vector<DrawOp> ops_;
};

}  // namespace ks
