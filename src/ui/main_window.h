// The main window: start-up (folders, settings, documents folder, printer),
// the menus, opening chromatograms, the comment line, the chromatogram view
// with its tool panel, keys, drags and clicks (view commands, hand editing of
// the marking, overlay and subtraction, printing and pictures). Owns nothing
// of the work state; it listens to the core through ks::Hooks.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/hooks.h"
#include "core/prompts.h"
#include "core/work_state.h"
#include "view/marking_edit.h"
#include "view/view_commands.h"

class QAction;
class QLabel;
class QLineEdit;
class QSplitter;
class QTableWidget;
class QToolBar;

namespace ui {

class PeakGridPanel;
class PictureFormatsPanel;
class ViewWidget;
class Windows;

class MainWindow : public QMainWindow, public ks::Hooks {
    Q_OBJECT
  public:
    // Runs the start-up: the program folder is the current directory.
    MainWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The windows created after this one; shown by the menu commands.
    void AttachWindows(Windows* windows);

    // ks::Hooks
    void ParametersRefreshed(ks::WorkState& state) override;
    void PassportRefreshed(ks::WorkState& state) override;
    void RedrawView(ks::WorkState& state) override;
    void TableBuildStarted(ks::WorkState& state) override;
    void TableBuilt(ks::WorkState& state, bool series) override;
    void MarkingEditLeft(ks::WorkState& state) override;
    void SavePicture(ks::WorkState& state) override;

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

    // The view's commands: tool buttons, keys, drags, clicks.
    void RunViewCommand(ks::ViewCommand command);
    // A key seen by the window before its controls; true when it acted.
    bool HandleViewKey(int key, const QString& text);
    // "Редактирование разметки (K)", "Группы неразделенных пиков" (G), Esc.
    void EditMarkingCommand();
    void EnterGroupsCommand();
    void EscapeCommand();
    void EditCommandChosen(ks::EditCommand command);
    void UndoEditCommand();
    void RedoEditCommand();
    // "Наложение (N)", "Вычитание (S)".
    void OverlayCommand();
    void SubtractCommand();
    // "Запись изображения в файл (Z)", printing, the pictures window.
    void SavePictureCommand();
    void PrintImageCommand();
    void PrintTableCommand();
    void PrinterSettingsCommand();
    void PictureFormatsCommand();
    void ShowPicturesCommand();

    static QString BaseCaption();

    static constexpr int kTopRowHeight = 58;
    // The comment line's top within the paint area; the drawing starts 30
    // pixels below it.
    static constexpr int kCommentTop = 4;

    QLineEdit* CommentField() const { return commentField_; }
    QWidget* ToolPanel() const;
    QAction* OpenAction() const { return openAction_; }
    QAction* InvertAction() const { return invertAction_; }
    QAction* ParametersAction() const { return parametersAction_; }
    QAction* PassportAction() const { return passportAction_; }
    QAction* EditCommentAction() const { return editCommentAction_; }
    QAction* DosWinAction() const { return dosWinAction_; }
    QLabel* Picture() const { return picture_; }
    ViewWidget* View() const { return view_; }
    QWidget* RulerPanel() const { return rulerPanel_; }
    QLabel* RulerTime() const { return rulerTime_; }
    QLabel* RulerSignal() const { return rulerSignal_; }
    QLabel* RulerTemperature() const { return rulerTemperature_; }
    QWidget* EditPanel() const { return editPanel_; }
    QWidget* ExtraPanel() const;
    QLabel* PromptLine() const { return promptLine_; }
    QAction* ViewAction(ks::ViewCommand command) const;
    QAction* EditAction(ks::EditCommand command) const;
    QAction* GroupsAction() const { return groupsAction_; }
    QAction* UndoAction() const { return undoAction_; }
    QAction* RedoAction() const { return redoAction_; }
    QAction* SavePictureAction() const { return savePictureAction_; }
    QAction* PrintImageAction() const { return printImageAction_; }
    QAction* PrinterAction() const { return printerAction_; }
    QAction* PictureFormatsAction() const { return pictureFormatsAction_; }
    QAction* PicturesAction() const { return picturesAction_; }
    PictureFormatsPanel* FormatsPanel() const { return formatsPanel_; }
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
    void BuildViewCommands();
    void BuildEditPanel();
    void BuildMenu();
    // Controls around the view from the window's width and the table
    // panel's top; the view's drawing area follows.
    void ArrangeControls();
    // The edit panel, the prompt line and the ruler panel for the mode.
    void ShowEditControls();
    // The view's mouse: drags of the rectangle commands, the double click.
    bool ViewMouseEvent(QEvent* event);
    void ViewPressed();
    void AfterReopening();
    bool KeysGoToControl() const;
    void StartUp();
    std::optional<QStringList> RunOpenDialog(const QString& startFolder);
    void ShowLoadedState();
    // Enter builds the table only while the marking is being looked at or
    // edited; with a table shown it belongs to the grid's cell editor.
    void UpdateEnterKey();
    void SetTablePanelHeight(int height);

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    Windows* windows_ = nullptr;
    // The settings files read at start: only these are rewritten at close.
    std::vector<std::string> settingsRead_;

    QLabel* picture_ = nullptr;
    ViewWidget* view_ = nullptr;
    QWidget* topRow_ = nullptr;
    QToolBar* toolPanel_ = nullptr;
    QWidget* rulerPanel_ = nullptr;
    QLabel* rulerTime_ = nullptr;
    QLabel* rulerSignal_ = nullptr;
    QLabel* rulerTemperature_ = nullptr;
    QWidget* editPanel_ = nullptr;
    QToolBar* extraPanel_ = nullptr;
    QLabel* extraPicture_ = nullptr;
    QLabel* promptLine_ = nullptr;
    QWidget* commentEditButton_ = nullptr;
    QWidget* commentDwButton_ = nullptr;
    PictureFormatsPanel* formatsPanel_ = nullptr;
    int lastAreaBottom_ = 0;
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
    std::vector<std::pair<ks::ViewCommand, QAction*>> viewActions_;
    std::vector<std::pair<ks::EditCommand, QAction*>> editActions_;
    QAction* groupsAction_ = nullptr;
    QAction* undoAction_ = nullptr;
    QAction* redoAction_ = nullptr;
    QAction* savePictureAction_ = nullptr;
    QAction* printImageAction_ = nullptr;
    QAction* printerAction_ = nullptr;
    QAction* pictureFormatsAction_ = nullptr;
    QAction* picturesAction_ = nullptr;
};

}  // namespace ui
