// The main window: start-up (folders, settings, documents folder, printer),
// the menus, opening chromatograms, the comment line, the chromatogram view
// with its tool panel, keys, drags and clicks (view commands, hand editing of
// the marking, overlay and subtraction, printing and pictures). Owns nothing
// of the work state; it listens to the core through ks::Hooks.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/files.h"
#include "core/hooks.h"
#include "core/prompts.h"
#include "core/work_state.h"
#include "quant/table_files.h"
#include "view/command_states.h"
#include "view/marking_edit.h"
#include "view/view_commands.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QTableWidget;
class QToolBar;

namespace ui {

class PeakGridPanel;
class PictureFormatsPanel;
class RescalePanel;
class ViewWidget;
class Windows;
enum class WindowId;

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
    // "Импорт хроматограмм (AIA, CSV)": the files, the series folder under
    // DATA (chosen or typed, made when missing), then the import with a
    // progress bar; what was written and refused is shown at the end.
    void ImportCommand();
    // Replace the import's file dialog and its folder choice when set:
    // nullopt is Cancel.
    std::function<std::optional<QStringList>()> chooseImportFiles;
    std::function<std::optional<QString>(const QStringList& folders, const QString& current)>
        chooseImportSeries;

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
    // A secondary window that refreshes itself when it is activated.
    void ShowWindowCommand(WindowId id);
    // "Дополнительно": the recalculations of "tabl.txt" and their panels.
    void AverageCommand();
    void NormalizeCommand();
    void ModifyCommand();
    void NormalConditionsCommand();
    // "Таблица TXT": the table as a text document in the documents folder.
    void TableDocumentCommand();
    // "HTML" under the table: the protocol of the table shown built and
    // opened; "Протокол HTML" (Ctrl+P): the one built last opened.
    void HtmlButtonCommand();
    void OpenHtmlProtocolCommand();
    // "Excel" under the table: the workbook of the table shown, opened.
    void ExcelButtonCommand();
    // "Помощь" (F1): the help of the current context.
    void HelpCommand();
    // "Моделирование неразделенных пиков (L)": the peak modelling window,
    // the next click on the view choosing the group.
    void PeakModellingCommand();
    // "Модели" (Ctrl+L): the chromatogram modelling window.
    void ChromatogramModelsCommand();
    void ShowDatabasesCommand();

    static QString BaseCaption();
    // False when another program holds the program folder: the analyst was
    // told, and the program ends without touching it.
    bool HoldsFolder() const { return folderLock_ != nullptr; }

    static constexpr int kTopRowHeight = 58;
    // The comment line's top within the paint area; the drawing starts 30
    // pixels below it.
    static constexpr int kCommentTop = 4;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Where a command's control stands.
    // The menus stand on the bar in the order of these places; a command
    // of a bar place is an item of the bar itself.
    enum class Place {
        FileMenu,
        ExtraMenu,        // "Дополнительно"
        CalibrationMenu,  // "Градуировки"
        DatabasesBar,     // "Базы"
        SetupMenu,        // "Установки"
        ModelsBar,        // "Модели"
        HelpBar,          // "Помощь"
        ToolPanel,
        ExtraPanel,
        EditPanel,
        CommentLine,
        Window,
        KeyOnly
    };
    // One row per command: the menus, the panels and the keyboard are made
    // from this table, and CommandStatesOf says which rows are enabled.
    struct CommandRow {
        ks::CommandId id;
        const char* name;     // the action's object name
        const char* caption;  // UTF-8
        const char* button;   // the speed button's short caption, or null
        const char* hint;     // the tooltip (a menu's status tip too), or null
        QList<QKeySequence> keys;
        Place place;
        std::function<void()> run;  // null: the action is only triggered
    };
    std::vector<CommandRow> CommandTable();
    QAction* Action(ks::CommandId id) const { return actions_[static_cast<std::size_t>(id)]; }
    // The row's handler; keys run it even where the control is disabled.
    void RunCommand(ks::CommandId id);
    // Enabled and visible actions from the work state.
    void ApplyCommandStates();

    void BuildWidgets();
    void BuildCommands();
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
    // The status line: the mode and the armed rectangle command from the
    // work state; Confirm shows what a command has just written.
    void ShowStatus();
    void Confirm(const QString& text);
    void StartUp();
    std::optional<QStringList> RunOpenDialog(const QString& startFolder);
    void ShowLoadedState();
    void SetTablePanelHeight(int height);
    // A table rewritten by a recalculation, in the grid.
    void ShowRecalculatedTable(const ks::GridModel& model);
    void OpenRescalePanel(RescalePanel* panel);
    static bool IsMenuPlace(Place place);

    ks::WorkState& state_;
    ks::Prompts& prompts_;
    Windows* windows_ = nullptr;
    // The settings files read at start: only these are rewritten at close.
    std::vector<std::string> settingsRead_;
    // The program folder, held for the whole run; null when another program
    // holds it (then the program ends at once).
    std::unique_ptr<ks::FolderLock> folderLock_;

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
    RescalePanel* modifyPanel_ = nullptr;
    RescalePanel* normalPanel_ = nullptr;
    // The menus of the bar, hidden while none of their items is offered.
    std::vector<QMenu*> menus_;
    // The keys of the rows, for the keys two commands share.
    std::array<QList<QKeySequence>, ks::kCommandCount> keys_{};
    int lastAreaBottom_ = 0;
    QLineEdit* commentField_ = nullptr;
    QTableWidget* peakGrid_ = nullptr;
    PeakGridPanel* tablePanel_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QLabel* statusConfirmation_ = nullptr;
    QLabel* statusMode_ = nullptr;
    QLabel* statusArmed_ = nullptr;
    // The file whose table the grid shows, while it shows one.
    std::optional<std::string> tableFile_;

    std::vector<CommandRow> commands_;
    std::array<QAction*, ks::kCommandCount> actions_{};
    // A command whose window is still to come has no handler: it is not
    // offered (never shown), however the state stands.
    std::array<bool, ks::kCommandCount> offered_{};
};

}  // namespace ui
