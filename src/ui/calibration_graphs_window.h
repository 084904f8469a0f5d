// The window "Градуировочные графики для актуальных компонентов": the
// substances of the response table, the graph of the chosen one with its
// fitted line, the cursor readings, the fragment zoom and the printed graph.
// Geometry and fit are calib's, the drawing is view's.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "calib/calibration_graph.h"
#include "core/prompts.h"
#include "core/work_state.h"
#include "view/canvas.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace ui {

class CanvasWidget;
struct CanvasMouse;

class CalibrationGraphsWindow : public QWidget {
    Q_OBJECT
  public:
    CalibrationGraphsWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);

    // ShowCalibrationGraph: the substances read anew, the first one drawn.
    void Refresh();
    // A substance chosen: its points, the full view, drawn.
    void SelectSubstance(int row);
    // The cursor put on a column of the paint box, as a click does.
    void PutCursor(int column);

    const ks::GraphAxes& Axes() const { return axes_; }
    const ks::GraphRange& Range() const { return range_; }
    int Cursor() const { return cursor_; }
    CanvasWidget* PaintBox() const { return box_; }

  signals:
    // The "?" button.
    void HelpRequested();

  protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void Draw(ks::Canvas& canvas, int width, int height);
    void ShowReadings();
    void OnPress(const CanvasMouse& m);
    void OnMove(const CanvasMouse& m);
    void OnRelease(const CanvasMouse& m);
    void OnFullView();
    void OnPrint();

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    std::vector<std::string> substances_;
    std::string substance_;
    std::vector<ks::GraphPoint> points_;
    ks::GraphRange range_;
    ks::GraphAxes axes_;
    ks::GraphFit fit_;
    int cursor_ = 100;
    bool fragmentArmed_ = false;
    bool dragging_ = false;
    int startX_ = 0, startY_ = 0, endX_ = 0, endY_ = 0;
    int savedHelpContext_ = 0;
    int busy_ = 0;
    bool left_ = true;  // not on the screen, or left for another window

    QListWidget* list_ = nullptr;
    CanvasWidget* box_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel* a_ = nullptr;
    QLabel* b_ = nullptr;
    QLabel* r_ = nullptr;
    QLabel* areaReading_ = nullptr;
    QLabel* concentrationReading_ = nullptr;
};

}  // namespace ui
