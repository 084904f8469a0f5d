// The window "Накопление данных по результатам анализов" ("Базы", Ctrl+B):
// the table of the current theme, the current result, adding it, marking
// rows for deletion, choosing and creating themes, printing, and the trend
// graph of one substance. Every rule is in src/results; this binds controls.
#pragma once

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"
#include "results/results_base.h"
#include "results/theme_file.h"
#include "results/trend.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

namespace ui {

class CanvasWidget;
struct CanvasMouse;

class ResultsWindow : public QWidget {
    Q_OBJECT
  public:
    ResultsWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);

    // What activation and leaving do; the window's events call them.
    void Activated();
    void Leaving();

    void AddCurrentResultCommand();      // "A"
    void ToggleRowCommand(int gridRow);  // "D", a double click on a row
    void ChooseThemeCommand();  // "Выбор темы (объекта наблюдения)"
    void NewThemeCommand();     // "N"
    void ChooseKindCommand(int kind);      // the kind list of the new theme
    void ToggleCandidateCommand(int row);  // a double click in the list of the new theme
    void NextCommand();                    // "Далее"
    void EscapeCommand();                  // Esc
    void GraphCommand();                   // "График"
    void ZoomCommand();                    // "Прямоугольный фрагмент"
    void OverviewCommand();                // "Обзор "
    void SaveGraphPictureCommand();        // "Запись изображения в файл"
    void BackToTableCommand();             // "Назад к таблице"
    void PrintCommand();                   // the table, or the graph while it is shown

    QTableWidget* grid() const { return grid_; }
    QTableWidget* candidates() const { return candidates_; }
    QLineEdit* nameInput() const { return name_; }
    QComboBox* kindList() const { return kind_; }
    QPushButton* nextButton() const { return next_; }
    QLabel* commentLabel() const { return comment_; }
    QLabel* stepLabel() const { return step_; }
    CanvasWidget* graph() const { return canvas_; }
    QString Readout(const char* name) const;  // "time", "content", "date", "a", "b", "r"
    bool GraphShown() const;
    bool NewThemeShown() const;
    const ks::DatabaseSettings& settings() const { return settings_; }
    int cursorColumn() const { return cursor_; }
    const ks::TrendScales* scales() const { return scales_ ? &*scales_ : nullptr; }

  signals:
    void HelpRequested();

  protected:
    bool event(QEvent* e) override;

  private:
    void BuildControls();
    void LoadTheme();
    void ShowCurrentResult();
    void FillGrid();
    void ShowTable();
    void OfferToSave();
    void WriteSettings();
    void DrawGraph(ks::Canvas& canvas, int width, int height);
    void ShowReadouts();
    void GraphPressed(const CanvasMouse& m);
    void GraphMoved(const CanvasMouse& m);
    void GraphReleased(const CanvasMouse& m);

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    ks::DatabaseSettings settings_;
    bool settingsRead_ = false;
    ks::Theme theme_;
    int changed_ = 0;
    int savedHelpContext_ = 10;
    bool ownDialog_ = false;  // the last deactivation was one of our dialogs
    int busy_ = 0;

    // The new theme.
    int newKind_ = -1;
    int newStep_ = 0;
    std::vector<ks::ThemeCandidate> candidateRows_;

    // The graph.
    std::optional<ks::TrendSeries> series_;
    std::optional<ks::TrendFit> fit_;
    ks::DataRanges ranges_;
    std::optional<ks::TrendScales> scales_;
    ks::TimeUnit unit_;
    std::string substance_;
    bool zoomed_ = false;
    bool zoomArmed_ = false;
    bool dragging_ = false;
    int dragX_ = 0, dragY_ = 0, dragToX_ = 0, dragToY_ = 0;
    int cursor_ = 100;

    QLabel* themeName_;
    QLabel* substances_;
    QLabel* rows_;
    QLabel* file_;
    QLabel* comment_;
    QLabel* date_;
    QStackedWidget* pages_;
    QTableWidget* grid_;
    QWidget* graphPage_;
    CanvasWidget* canvas_;
    QLabel* substanceLabel_;
    QLabel *readDate_, *readTime_, *readContent_, *readA_, *readB_, *readR_;
    QWidget* newPage_;
    QComboBox* kind_;
    QLabel* step_;
    QLineEdit* name_;
    QPushButton* next_;
    QTableWidget* candidates_;
    CanvasWidget* pattern_;
};

}  // namespace ui
