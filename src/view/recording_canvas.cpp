/*
 * Turns drawing calls into DrawOp entries appended to one list, with the pen, brush and font
 * copied at the moment of the call, so a later colour change leaves earlier entries as they were.
 * The drawing methods build their entry through Op, and the queries walk the list in drawing order
 * and return copies. The list keeps growing until Clear empties it.
 */
#include "view/recording_canvas.h"

namespace ks {

DrawOp RecordingCanvas::Op(DrawOp::Kind kind, int x1, int y1, int x2, int y2) const {
    DrawOp op;
    op.kind = kind;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    op.pen = pen();
    op.brush = brush();
    op.font = font();
    return op;
}

void RecordingCanvas::DrawLine(int x1, int y1, int x2, int y2) {
    ops_.push_back(Op(DrawOp::Line, x1, y1, x2, y2));
}

void RecordingCanvas::Rectangle(int left, int top, int right, int bottom) {
    ops_.push_back(Op(DrawOp::Rect, left, top, right, bottom));
}

void RecordingCanvas::FillRect(int left, int top, int right, int bottom) {
    ops_.push_back(Op(DrawOp::Fill, left, top, right, bottom));
}

void RecordingCanvas::TextOut(int x, int y, std::string_view text) {
    DrawOp op = Op(DrawOp::Text, x, y, x, y);
    op.text = std::string(text);
    ops_.push_back(std::move(op));
}

// Counts bytes, which equals characters in a one-byte text such as CP1251: five give 30 pixels,
// whatever font is set.
int RecordingCanvas::TextWidth(std::string_view text) {
    return static_cast<int>(text.size()) * kCharWidth;
}

std::vector<DrawOp> RecordingCanvas::Of(DrawOp::Kind kind) const {
    std::vector<DrawOp> out;
    for (const auto& op : ops_)
        if (op.kind == kind) out.push_back(op);
    return out;
}

std::vector<DrawOp> RecordingCanvas::LinesIn(Color c) const {
    std::vector<DrawOp> out;
    for (const auto& op : ops_)
        if (op.kind == DrawOp::Line && op.pen.color == c) out.push_back(op);
    return out;
}

std::vector<DrawOp> RecordingCanvas::TextsEqual(const std::string& text) const {
    std::vector<DrawOp> out;
    for (const auto& op : ops_)
        if (op.kind == DrawOp::Text && op.text == text) out.push_back(op);
    return out;
}

}  // namespace ks
