// The window "Моделирование хроматограмм": a model of peaks as a curve or a
// table, its files "*.mod", and the model written as a chromatogram.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"
#include "model/chromatogram_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;
class QToolButton;

namespace ui {

class CanvasWidget;

class ChromatogramModellingWindow : public QWidget {
    Q_OBJECT
  public:
    // 0 before the first model, 1 shown, 2 the writing panel, 7 waiting for
    // the peak to delete, 8 for the new peak's rectangle.
    enum class Stage { Empty = 0, Shown = 1, Writing = 2, Deleting = 7, Inserting = 8 };

    ChromatogramModellingWindow(ks::WorkState& state, ks::Prompts& prompts,
                                QWidget* parent = nullptr);

    // The save dialog; replaced by tests: the folder and the name proposed
    // in, the chosen path (UTF-8) out, nullopt for Cancel.
    std::function<std::optional<QString>(const QString& folder, const QString& name)>
        chooseSaveFile;
    // The seed of the writer's noise; the clock unless set.
    std::function<std::uint32_t()> noiseSeed;

    void LoadCommand();    // F3
    void SaveCommand();    // F2
    void WriteCommand();   // F4
    void SwitchCommand();  // S
    void DeleteCommand();  // D
    void InsertCommand();  // I
    void EscapeCommand();  // Esc
    void Magnify(bool up);
    void Shift(bool up);
    // Enter in "Длина".
    void LengthEntered();

    Stage stage() const { return stage_; }
    bool curveShown() const { return curveShown_; }
    bool modified() const { return modified_; }
    const ks::ChromatogramModel& model() const { return model_; }
    const std::string& modelName() const { return name_; }
    QTableWidget* table() const { return table_; }
    CanvasWidget* curve() const { return curve_; }
    QLineEdit* lengthField() const { return length_; }
    QLineEdit* noiseField() const { return noise_; }
    QComboBox* folderChoice() const { return folder_; }
    QWidget* writingPanel() const { return writing_; }
    QLabel* promptLabel() const { return prompt_; }
    QLabel* resultLabel() const { return result_; }
    double magnification() const { return magnification_; }
    // The plot of the curve view at its present size.
    ks::ModelPlot Plot() const;

  signals:
    void HelpRequested();

  protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

  private:
    QToolButton* Button(const char* name, const QString& text, const QString& hint);
    void Activated();
    void Deactivated();
    void ShowModel();
    void FillTable();
    // The table's cells into the model; false (and the message) on a bad row.
    bool TakeTable();
    bool Check();
    void Recompute();
    void SetHelp();
    bool SaveAs(const std::string& proposed);
    void CurvePress(QPoint at);
    void CurveRelease(QPoint at);

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    ks::ChromatogramModel model_;
    std::vector<std::int16_t> points_;
    std::string name_;
    ks::ModelSettings settings_;
    Stage stage_ = Stage::Empty;
    bool curveShown_ = true;
    bool modified_ = false;
    bool filling_ = false;
    int busy_ = 0;
    bool settingsRead_ = false;
    bool settingsReported_ = false;
    double magnification_ = 1;
    int shift_ = 0;
    QPoint pressAt_;
    bool pressed_ = false;
    int savedHelpContext_ = ks::help::kStartUp;

    QStackedWidget* stack_;
    CanvasWidget* curve_;
    QTableWidget* table_;
    QWidget* lengthPanel_;
    QLineEdit* length_;
    QLabel* prompt_;
    QLabel* result_;
    QWidget* writing_;
    QComboBox* folder_;
    QLineEdit* noise_;
};

}  // namespace ui
