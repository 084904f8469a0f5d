// The main window: start-up (folders, settings, documents folder, printer),
// the menu "Файл", opening chromatograms, the comment line, and the picture
// area with the loaded signal. Owns nothing of the work state; it listens to
// the core through ks::Hooks.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/prompts.h"
#include "core/work_state.h"

class QAction;
class QLabel;
class QLineEdit;
class QSplitter;
class QTableWidget;
class QToolBar;

namespace ui {

class PeakGridPanel;
class SignalPlot;
struct SecondaryWindows;

class MainWindow : public QMainWindow, public ks::Hooks {
    Q_OBJECT
  public:
    // Runs the start-up: the program folder is the current directory.
    MainWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The windows created after this one; shown by the menu commands.
    void AttachWindows(SecondaryWindows* windows);

    // ks::Hooks
    void ParametersRefreshed(ks::WorkState& state) override;
    void PassportRefreshed(ks::WorkState& state) override;
    void RedrawView(ks::WorkState& state) override;
    void TableBuildStarted(ks::WorkState& state) override;
    void TableBuilt(ks::WorkState& state, bool series) override;

    // Commands (each runs through the error guard).
    void OpenCommand();
    void InvertCommand();
    void EditCommentCommand();
    void SaveCommentCommand();
    void DosWinCommand();
    void ShowParametersCommand();
    // "Паспорт (T)": shows the passport of the current chromatogram.
    void ShowPassportCommand();
    // "Таблица пиков (Enter)": builds the peak table of the current file; in
    // a series the next file is opened afterwards.
    void PeakTableCommand();
    // The grid of the current table, for those who rewrite the table after
    // the build (peak modelling).
    void ShowPeakGrid();
    // Loads and processes the current file with the window's part of it:
    // commands enabled, caption, picture area.
    void OpenCurrent();
    // The comment of a file chosen in the open dialog, into the comment field.
    void ShowCommentOf(const QString& path);

    // Replaces the open dialog when set: given the start folder, returns the
    // chosen paths in the dialog's order, or nullopt for Cancel.
    std::function<std::optional<QStringList>(const QString& startFolder)> chooseFiles;

    static QString BaseCaption();

    QLineEdit* CommentField() const { return commentField_; }
    QWidget* ToolPanel() const;
    QAction* OpenAction() const { return openAction_; }
    QAction* InvertAction() const { return invertAction_; }
    QAction* ParametersAction() const { return parametersAction_; }
    QAction* PassportAction() const { return passportAction_; }
    QAction* EditCommentAction() const { return editCommentAction_; }
    QAction* DosWinAction() const { return dosWinAction_; }
    QLabel* Picture() const { return picture_; }
    SignalPlot* Plot() const { return plot_; }
    QTableWidget* PeakGrid() const { return peakGrid_; }
    PeakGridPanel* TablePanel() const { return tablePanel_; }
    QSplitter* TableSplitter() const { return splitter_; }
    QAction* PeakTableAction() const { return peakTableAction_; }
    QAction* EditMarkingAction() const { return editMarkingAction_; }
    QAction* TuningAction() const { return tuningAction_; }
    QAction* OverlayAction() const { return overlayAction_; }
    QAction* SubtractAction() const { return subtractAction_; }
    QAction* PeakModelAction() const { return peakModelAction_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildWidgets();
    void BuildMenu();
    void StartUp();
    void ReadPrinterResolution();
    std::optional<QStringList> RunOpenDialog(const QString& startFolder);
    void ShowLoadedState();
    // Enter builds the table only while the marking is being looked at or
    // edited; with a table shown it belongs to the grid's cell editor.
    void UpdateEnterKey();
    void SetTablePanelHeight(int height);

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    SecondaryWindows* windows_ = nullptr;
    // The settings files read at start: only these are rewritten at close.
    std::vector<std::string> settingsRead_;

    QLabel* picture_ = nullptr;
    SignalPlot* plot_ = nullptr;
    QToolBar* toolPanel_ = nullptr;
    QLabel* rulerPanel_ = nullptr;
    QLineEdit* commentField_ = nullptr;
    QTableWidget* peakGrid_ = nullptr;
    PeakGridPanel* tablePanel_ = nullptr;
    QSplitter* splitter_ = nullptr;

    QAction* openAction_ = nullptr;
    QAction* invertAction_ = nullptr;
    QAction* parametersAction_ = nullptr;
    QAction* passportAction_ = nullptr;
    QAction* editCommentAction_ = nullptr;
    QAction* dosWinAction_ = nullptr;
    QAction* editMarkingAction_ = nullptr;
    QAction* tuningAction_ = nullptr;
    QAction* overlayAction_ = nullptr;
    QAction* subtractAction_ = nullptr;
    QAction* peakModelAction_ = nullptr;
    QAction* peakTableAction_ = nullptr;
    QAction* enterKeyAction_ = nullptr;
};

}  // namespace ui
