// The table panel at the bottom of the main window: the caption and the
// chromatogram's label, the peak grid (headings in row 0), the commands
// beside it ("St", print, "HTML", "Excel") and the substance list. The grid
// shows what ks::PeakGrid or ks::SummaryTable made of the state.
#pragma once

#include <QFrame>
#include <QSize>

#include "core/prompts.h"
#include "core/work_state.h"
#include "quant/table_files.h"

class QLabel;
class QListWidget;
class QTableWidget;
class QToolButton;

namespace ui {

class PeakGridPanel : public QFrame {
    Q_OBJECT
  public:
    PeakGridPanel(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);

    // Fills caption, label and grid. Whether the grid takes edits is left
    // as it was: it starts disabled, a click on the panel enables it and a
    // press in the view disables it.
    // `white`: a recalculated table, white cells with "St" shown.
    void ShowTable(const ks::GridModel& model, bool white = false);
    // What the panel shows, as a model (CP1251).
    ks::GridModel Shown() const;
    bool ShowsSummary() const { return summary_; }

    // A press in the chromatogram view: the grid takes no edits until the
    // panel is clicked again, and the substance list goes away.
    void StopEditing();
    void HideSubstanceList();
    // The print and HTML commands are shown only while the window has room
    // for them beside the grid (ks::TableButtonsShown).
    void FitSideCommands(int windowWidth);

    // Click on a grid cell: the "Вещество" cell of a data row offers the
    // substance list, any other cell hides it.
    void CellClicked(int row, int column);
    // The list item `item` chosen for the row the list was offered for.
    void SubstanceChosen(int item);
    // "St": the rows whose status cell the user has emptied go to the active
    // calibration with their S, C and substance cells.
    void SendToCalibration();

    QTableWidget* Grid() const { return grid_; }
    QLabel* Caption() const { return caption_; }
    QLabel* Label() const { return label_; }
    QListWidget* SubstanceList() const { return substances_; }
    QToolButton* SendButton() const { return send_; }
    QToolButton* PrintButton() const { return print_; }
    QToolButton* HtmlButton() const { return html_; }
    QToolButton* ExcelButton() const { return excel_; }

    QSize sizeHint() const override { return {700, kPanelHeight}; }

    static constexpr int kPanelHeight = 120;
    static constexpr int kGridTop = 32;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Arrange();
    void SetCell(int row, int column, const std::string& cp1251Text, bool editable);
    // The table shown belongs to the current chromatogram and its build.
    bool TableIsCurrent() const;

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    bool summary_ = false;
    bool white_ = false;
    int chosenRow_ = 0;

    QLabel* caption_ = nullptr;
    QLabel* label_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QToolButton* send_ = nullptr;
    QToolButton* print_ = nullptr;
    QToolButton* html_ = nullptr;
    QToolButton* excel_ = nullptr;
    QListWidget* substances_ = nullptr;
};

}  // namespace ui
