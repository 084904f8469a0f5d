// The main window around its chromatogram view: the tool panel's view
// commands, the keyboard map, drags and clicks on the view, hand editing of
// the marking, overlay and subtraction, printing and pictures.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "core/chromatogram_file.h"
#include "core/files.h"
#include "road/opening.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/parameters_window.h"
#include "ui/passport_window.h"
#include "ui/peak_grid.h"
#include "ui/peak_modelling_window.h"
#include "ui/picture_formats_panel.h"
#include "ui/pictures_window.h"
#include "ui/printing.h"
#include "ui/qt_text.h"
#include "ui/rescale_panel.h"
#include "ui/view_widget.h"
#include "ui/windows.h"
#include "view/key_map.h"
#include "view/overlay.h"
#include "view/window_layout.h"

namespace ui {

namespace {

// Captions and hints stand in the source as UTF-8 literals with Cyrillic text, so they must pass
// through here. A null pointer gives a null QString.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The tool button's hint of a view command, as the core names it.
const char* ViewHint(ks::ViewCommand command) {
    // A linear search for the entry whose command matches. The pointer handed out is the entry's
    // own, not a copy, so the text has to stay valid as long as the command rows that keep it.
    for (const ks::ViewCommandEntry& e : ks::ViewCommandTable())
        if (e.command == command) return e.hint;
    // Empty rather than null: CommandTable uses the result both as caption and as hint, and
    // BuildCommands tests the hint only for null. A command without an entry therefore counts as
    // having a hint and is not given the fallback tips of the tool panel.
    return "";
}

// The freedesktop icon of a button; null: the button keeps its letter.
const char* IconName(ks::CommandId id) {
    using ks::CommandId;
    // BuildCommands asks the icon theme for this name, and a name the theme lacks has the same
    // effect as null here. A new command needs a case only if it is to show a picture; the default
    // serves menu items and the letter buttons.
    switch (id) {
        case CommandId::PeakTable:
            return "x-office-spreadsheet";
        case CommandId::EditMarking:
            return "accessories-text-editor";
        case CommandId::Overlay:
            return "list-add";
        case CommandId::Subtract:
            return "list-remove";
        case CommandId::PeakModelling:
            return "applications-science";
        case CommandId::Passport:
            return "document-properties";
        case CommandId::Magnify:
            return "zoom-in";
        case CommandId::Reduce:
            return "zoom-out";
        case CommandId::OriginalScale:
            return "zoom-original";
        case CommandId::WindowLeft:
            return "go-previous";
        case CommandId::WindowRight:
            return "go-next";
        case CommandId::HorizontalOverview:
            return "zoom-fit-best";
        case CommandId::Fragment:
            return "edit-select-all";
        case CommandId::Tuning:
            return "preferences-system";
        case CommandId::SavePicture:
            return "document-save";
        case CommandId::PrintImage:
            return "document-print";
        case CommandId::Invert:
            return "object-flip-vertical";
        case CommandId::PrinterPanel:
            return "printer";
        case CommandId::Undo:
            return "edit-undo";
        case CommandId::Redo:
            return "edit-redo";
        default:
            return nullptr;
    }
}

// Without a desktop's own icon theme the one installed with the program
// (scripts/deps.sh) stands in.
void UseIconTheme() {
    // Used below both as fallback theme and as theme proper, each only where nothing better than
    // the bare "hicolor" base is set.
    static const char* const kFallback = "Adwaita";
    // Without a platform theme (offscreen, a bare X server) Qt looks only in
    // its resources: add the system's icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    // locateAll returns each existing "icons" folder of the shared data locations. New ones go
    // behind the paths Qt already has, so those keep their precedence, and the test for contained
    // paths prevents searching a folder twice.
    for (const QString& folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory))
        if (!paths.contains(folder)) paths << folder;
    // The paths are set before the theme names, so that the theme chosen next can be found in the
    // folders just added.
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == "hicolor")
        QIcon::setFallbackThemeName(kFallback);
    // "hicolor" is the base theme that others fall back to, so it is treated like no theme at all.
    // A real theme set by the desktop is left as it is.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == "hicolor")
        QIcon::setThemeName(kFallback);
}

// Turns a Qt key into the core's ViewKey in three steps: special keys by code, Latin letters by
// code, then other characters by the text they typed. None means the view has no use for the key,
// and HandleViewKey then leaves it alone.
ks::ViewKey ViewKeyOf(int key, const QString& text) {
    switch (key) {
        case Qt::Key_Escape:
            return ks::ViewKey::Escape;
        case Qt::Key_Up:
            return ks::ViewKey::Up;
        case Qt::Key_Down:
            return ks::ViewKey::Down;
        case Qt::Key_Left:
            return ks::ViewKey::Left;
        case Qt::Key_Right:
            return ks::ViewKey::Right;
        case Qt::Key_Minus:
            return ks::ViewKey::Minus;
        default:
            break;
    }
    // Letters go by key code, so Shift and Caps Lock make no difference. Key_K lies 10 after
    // Key_A, and 'A' + 10 is 'K'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return ks::ViewKeyOfChar(char('A' + (key - Qt::Key_A)));
    // Signs whose key code depends on the keyboard layout are recognised by the typed character.
    // Only a single ASCII character qualifies: text beyond code 127, such as a Cyrillic letter,
    // would not survive toLatin1 and falls through to None.
    if (text.size() == 1 && text[0].unicode() < 128) return ks::ViewKeyOfChar(text[0].toLatin1());
    return ks::ViewKey::None;
}

// The prompts of the window with the second file's choice through the main
// window's dialog (or its test seam), which shows the comment of the file
// under the selection.
class SecondFilePrompts : public ks::Prompts {
  public:
    // Keeps references only, so an object of this class must not outlive the window, the base
    // prompts or the seam. OverlayCommand and SubtractCommand each make one on the stack for a
    // single run.
    SecondFilePrompts(ks::Prompts& base, MainWindow& window,
                      const std::function<std::optional<QStringList>(const QString&)>& seam)
        : base_(base), window_(window), seam_(seam) {}
    // Messages and questions go unchanged to the window's own prompts; only the file choice below
    // differs.
    void Info(const std::string& text) override { base_.Info(text); }
    void Warning(const std::string& text) override { base_.Warning(text); }
    bool Confirm(const std::string& text) override { return base_.Confirm(text); }
    std::optional<std::string> ChooseFile(const std::string& title, const std::string& mask,
                                          const std::string& folder) override {
        std::optional<QStringList> chosen;
        // A set seam replaces the whole dialog. It receives the start folder alone, so title and
        // mask have no effect on what it returns.
        if (seam_) {
            chosen = seam_(Q(folder));
        } else {
            // The mask serves as the filter's label and, in both cases, as its pattern: "*.abc"
            // becomes "*.abc (*.abc *.ABC)". An upper-case file name is thus listed on a file
            // system that distinguishes case.
            const QString m = Q(mask).trimmed();
            // The file system may tell the cases apart; the names may not.
            QFileDialog dialog(&window_, Q(title), Q(folder),
                               m + " (" + m + " " + m.toUpper() + ")");
            // Qt's own dialog instead of the platform's, so that the selection signal connected
            // below does not depend on what a desktop's dialog reports.
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            dialog.setFileMode(QFileDialog::ExistingFile);
            // Moving through the list overwrites the main window's comment field before anything
            // is chosen, and cancelling does not bring the old text back. That is why the overlay
            // and subtraction commands set the field again from the current file.
            QObject::connect(&dialog, &QFileDialog::currentChanged, &window_,
                             [this](const QString& path) { window_.ShowCommentOf(path); });
            if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedFiles();
        }
        // Cancel and an empty selection are the same to the core: no file. Otherwise the first
        // path counts, also when a seam returns several.
        if (!chosen || chosen->isEmpty()) return std::nullopt;
        return ks::ChosenFileName(chosen->front().toStdString());
    }

  private:
    ks::Prompts& base_;
    MainWindow& window_;
    // A reference to the std::function itself, not a copy: the window's chooseFiles is looked at
    // when a file is asked for.
    const std::function<std::optional<QStringList>(const QString&)>& seam_;
};

}  // namespace

// The fields of a row follow CommandRow: id, object name, caption, button letter, hint, keys,
// place, handler. Row order matters, because BuildCommands adds the buttons of a panel in the
// order it meets them. The handlers capture this window, so the table cannot outlive it.
std::vector<MainWindow::CommandRow> MainWindow::CommandTable() {
    using ks::CommandId;
    using ks::EditCommand;
    using ks::ViewCommand;
    const QList<QKeySequence> none;
    auto key = [](QKeyCombination k) { return QList<QKeySequence>{QKeySequence(k)}; };
    // A view command's row takes the core's hint as caption and tooltip and carries no shortcut.
    // Its keys arrive through HandleViewKey instead, where the key map decides by the work state
    // what a key does.
    auto view = [this](CommandId id, const char* name, ViewCommand command, const char* button,
                       Place place) {
        return CommandRow{
            id, name, ViewHint(command), button, ViewHint(command), {}, place, [this, command] {
                RunViewCommand(command);
            }};
    };
    auto edit = [this](EditCommand command) {
        return [this, command] { EditCommandChosen(command); };
    };
    // Each id may stand in one row only. The arrays for actions, offers and keys are indexed by
    // id, so a second row would overwrite the first one's entries, while RunCommand would still
    // find the first row.
    return {
        // The main menu, item by item in its order. A command whose window
        // is still to come has no row (or no handler) and so no item.
        {CommandId::Open, "open", "Открыть", nullptr, "Загрузить файл хроматограммы",
         key(Qt::CTRL | Qt::Key_T), Place::FileMenu, [this] { OpenCommand(); }},
        {CommandId::InvertFile, "invertFile", "Инвертировать", nullptr,
         "Сохранить под другим именем", none, Place::FileMenu, [this] { InvertCommand(); }},
        {CommandId::Pictures, "pictures", "Изображения", nullptr, nullptr,
         key(Qt::CTRL | Qt::Key_I), Place::FileMenu, [this] { ShowPicturesCommand(); }},
        {CommandId::HtmlProtocol, "htmlProtocol", "Протокол HTML", nullptr, nullptr,
         key(Qt::CTRL | Qt::Key_P), Place::FileMenu, [this] { OpenHtmlProtocolCommand(); }},
        {CommandId::TableDocument, "tableDocument", "Таблица TXT", nullptr, nullptr,
         key(Qt::CTRL | Qt::Key_A), Place::FileMenu, [this] { TableDocumentCommand(); }},
        {CommandId::ImportChromatograms, "importChromatograms", "Импорт хроматограмм (AIA, CSV)",
         nullptr, "AIA/ANDI (.cdf) и текстовые (.csv, .txt) хроматограммы в раздел DATA", none,
         Place::FileMenu, [this] { ImportCommand(); }},
        // After a separator.
        {CommandId::Parameters, "parameters", "Параметры обработки", nullptr,
         "Параметры и методики", key(Qt::CTRL | Qt::Key_R), Place::FileMenu,
         [this] { ShowParametersCommand(); }},

        {CommandId::Average, "average", "Усреднение", nullptr, nullptr, key(Qt::CTRL | Qt::Key_K),
         Place::ExtraMenu, [this] { AverageCommand(); }},
        // Ctrl+Z is the undo of hand editing while the marking is edited.
        {CommandId::Normalize, "normalize", "Нормализация", nullptr, nullptr,
         key(Qt::CTRL | Qt::Key_Z), Place::ExtraMenu, [this] { NormalizeCommand(); }},
        {CommandId::VerificationX, "verificationX", "Поверка X", nullptr, nullptr,
         key(Qt::CTRL | Qt::Key_X), Place::ExtraMenu,
         [this] { ShowWindowCommand(WindowId::VerificationX); }},
        {CommandId::VerificationY, "verificationY", "Поверка Y", nullptr, nullptr,
         key(Qt::CTRL | Qt::Key_Y), Place::ExtraMenu,
         [this] { ShowWindowCommand(WindowId::VerificationY); }},
        {CommandId::Modify, "modify", "C'=a*C/b", nullptr, nullptr, key(Qt::CTRL | Qt::Key_M),
         Place::ExtraMenu, [this] { ModifyCommand(); }},
        {CommandId::NormalConditions, "normalConditions", "Нормальные условия", nullptr, nullptr,
         key(Qt::CTRL | Qt::Key_N), Place::ExtraMenu, [this] { NormalConditionsCommand(); }},

        {CommandId::Databases, "databases", "Базы", nullptr, "Результаты анализов",
         key(Qt::CTRL | Qt::Key_B), Place::DatabasesBar, [this] { ShowDatabasesCommand(); }},
        {CommandId::HtmlSettings, "htmlSettings", "Протокол HTML ", nullptr, nullptr, none,
         Place::SetupMenu, [this] { ShowWindowCommand(WindowId::HtmlProtocols); }},
        {CommandId::ExcelSettings, "excelSettings", "Протокол Excel", nullptr, nullptr, none,
         Place::SetupMenu, [this] { ShowWindowCommand(WindowId::SpreadsheetProtocols); }},
        {CommandId::PrinterSettings, "printer", "Принтер", nullptr, nullptr, none, Place::SetupMenu,
         [this] { PrinterSettingsCommand(); }},
        {CommandId::PictureFormats, "pictureFormats", "Картинка", nullptr, nullptr, none,
         Place::SetupMenu, [this] { PictureFormatsCommand(); }},
        {CommandId::CalibrationArchive, "calibrationArchive", "Архив", nullptr, nullptr,
         key(Qt::CTRL | Qt::Key_S), Place::CalibrationMenu,
         [this] { ShowWindowCommand(WindowId::CalibrationArchive); }},
        {CommandId::CalibrationGraphs, "calibrationGraphs", "Графики", nullptr, nullptr,
         key(Qt::CTRL | Qt::Key_G), Place::CalibrationMenu,
         [this] { ShowWindowCommand(WindowId::CalibrationGraphs); }},

        {CommandId::Help, "help", "Помощь", nullptr, "контекстно", key(Qt::Key_F1), Place::HelpBar,
         [this] { HelpCommand(); }},
        {CommandId::ChromatogramModels, "chromatogramModels", "Модели", nullptr, nullptr,
         key(Qt::CTRL | Qt::Key_L), Place::ModelsBar, [this] { ChromatogramModelsCommand(); }},

        {CommandId::PeakTable, "peakTable", "Таблица пиков (Enter)", "Табл",
         "Таблица пиков (Enter)", none, Place::ToolPanel, [this] { PeakTableCommand(); }},
        {CommandId::EditMarking, "editMarking", "Редактирование разметки (K)", "K", nullptr, none,
         Place::ToolPanel, [this] { EditMarkingCommand(); }},
        {CommandId::Overlay, "overlay", "Наложение (N)", "N", nullptr, none, Place::ToolPanel,
         [this] { OverlayCommand(); }},
        {CommandId::Subtract, "subtract", "Вычитание (S)", "S", nullptr, none, Place::ToolPanel,
         [this] { SubtractCommand(); }},
        {CommandId::PeakModelling, "peakModelling", "Моделирование неразделенных пиков (L)", "L",
         nullptr, none, Place::ToolPanel, [this] { PeakModellingCommand(); }},
        // T works while the tool panel is hidden too.
        {CommandId::Passport, "passport", "Паспорт (T)", "T", nullptr, key(Qt::Key_T),
         Place::ToolPanel, [this] { ShowPassportCommand(); }},
        view(CommandId::Magnify, "magnify", ViewCommand::Magnify, "\u2191", Place::ToolPanel),
        view(CommandId::Reduce, "reduce", ViewCommand::Reduce, "\u2193", Place::ToolPanel),
        view(CommandId::OriginalScale, "originalScale", ViewCommand::OriginalScale, "M",
             Place::ToolPanel),
        view(CommandId::WindowLeft, "windowLeft", ViewCommand::WindowLeft, "\u2190",
             Place::ToolPanel),
        view(CommandId::WindowRight, "windowRight", ViewCommand::WindowRight, "\u2192",
             Place::ToolPanel),
        view(CommandId::HorizontalOverview, "horizontalOverview", ViewCommand::HorizontalOverview,
             "O", Place::ToolPanel),
        view(CommandId::Fragment, "fragment", ViewCommand::Fragment, "F", Place::ToolPanel),
        view(CommandId::Tuning, "tuning", ViewCommand::Tuning, "W", Place::ToolPanel),
        {CommandId::SavePicture, "savePicture", "Запись изображения в файл (Z)", "Z", nullptr, none,
         Place::ToolPanel, [this] { SavePictureCommand(); }},
        {CommandId::PrintImage, "printImage", "Печать изображения", "П", nullptr, none,
         Place::ToolPanel, [this] { PrintImageCommand(); }},

        // Inversion in memory and the temperature trace stand on the extra
        // panel.
        view(CommandId::Invert, "invert", ViewCommand::Invert, "-", Place::ExtraPanel),
        {CommandId::PrinterPanel, "printerPanel", "Настройка принера", "Пр", "Настройка принера",
         none, Place::ExtraPanel, [this] { PrinterSettingsCommand(); }},
        view(CommandId::TemperatureToggle, "temperatureToggle", ViewCommand::TemperatureToggle, "U",
             Place::ExtraPanel),

        {CommandId::EditComment, "editComment", "Редактирование комментария", "Р", nullptr, none,
         Place::CommentLine, [this] { EditCommentCommand(); }},
        {CommandId::DosWin, "dosWin", "D/W", nullptr, "Конвертирование текста DOS/Win", none,
         Place::CommentLine, [this] { DosWinCommand(); }},

        {CommandId::AlignReference, "editReference", "A", nullptr, "Указать опорный пик", none,
         Place::EditPanel, edit(EditCommand::Reference)},
        {CommandId::DeletePeak, "editDelete", "D", nullptr, "Удалить", none, Place::EditPanel,
         edit(EditCommand::Delete)},
        {CommandId::InsertPeak, "editInsert", "I", nullptr, "Вставить", none, Place::EditPanel,
         edit(EditCommand::Insert)},
        {CommandId::CorrectBounds, "editCorrect", "C", nullptr, "Исправить границы", none,
         Place::EditPanel, edit(EditCommand::Correct)},
        {CommandId::EnterGroups, "groups", "G", nullptr, "Группы неразделенных пиков", none,
         Place::EditPanel, [this] { EnterGroupsCommand(); }},
        // The keys work while the panel is hidden (groups entered by G).
        {CommandId::Undo,
         "undo",
         "\u21b6",
         nullptr,
         "Отменить (Alt+Backspace, Ctrl+Z)",
         {QKeySequence(Qt::ALT | Qt::Key_Backspace), QKeySequence(Qt::CTRL | Qt::Key_Z)},
         Place::EditPanel,
         [this] { UndoEditCommand(); }},
        {CommandId::Redo,
         "redo",
         "\u21b7",
         nullptr,
         "Повторить (Shift+Alt+Backspace, Ctrl+Shift+Z)",
         {QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
         Place::EditPanel,
         [this] { RedoEditCommand(); }},

        // Enter builds the table only while the marking is being looked at
        // or edited; with a table shown it belongs to the grid's cell editor.
        {CommandId::PeakTableEnter,
         "enterKey",
         "",
         nullptr,
         nullptr,
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
         Place::Window,
         [this] { PeakTableCommand(); }},
        {CommandId::Escape, "escape", "", nullptr, nullptr, none, Place::KeyOnly,
         [this] { EscapeCommand(); }},
        {CommandId::DissolveGroup, "dissolveGroup", "", nullptr, nullptr, none, Place::KeyOnly,
         edit(EditCommand::Delete)},
        {CommandId::FormGroup, "formGroup", "", nullptr, nullptr, none, Place::KeyOnly,
         edit(EditCommand::Insert)},
    };
}

// Makes one QAction per row and puts it on its panel. The top row, the tool panel and the edit
// panel must exist already: icon size and layout are read from them, so BuildEditPanel has to run
// first.
void MainWindow::BuildCommands() {
    // Must come before the first QIcon::fromTheme below, which looks in the theme and folders set
    // here.
    UseIconTheme();
    // The rows stay in the member after this method, because RunCommand searches them at each key
    // and BuildCommands itself walks them next.
    commands_ = CommandTable();
    extraPanel_ = new QToolBar(topRow_);
    extraPanel_->setObjectName("extraPanel");
    extraPanel_->setIconSize(toolPanel_->iconSize());
    // A button without its icon shows its letter.
    extraPanel_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Relies on BuildEditPanel having given the panel a QHBoxLayout. The cast is not checked, so
    // another kind of layout there requires a change here.
    auto* editRow = static_cast<QHBoxLayout*>(editPanel_->layout());
    for (const CommandRow& row : commands_) {
        // A key-only row gets no action and its slot in actions_ stays null. Code that fetches an
        // action by id has to allow for that; RunCommand reaches such a row through its handler.
        if (row.place == Place::KeyOnly) continue;
        auto* action = new QAction(U(row.caption), this);
        action->setObjectName(QString::fromLatin1(row.name));
        // The icon text is what a tool button shows while it has no picture. Without it Qt would
        // derive the text from the full caption, too wide for the panel.
        if (row.button) action->setIconText(U(row.button));
        if (row.hint) action->setToolTip(U(row.hint));
        // Menus and buttons tell what they do in the status line too.
        if (row.hint) action->setStatusTip(U(row.hint));
        // The theme may lack the icon, so a null picture leaves the action with its letter and the
        // tips set so far.
        if (const char* icon = IconName(row.id)) {
            const QIcon picture = QIcon::fromTheme(QString::fromLatin1(icon));
            if (!picture.isNull()) {
                action->setIcon(picture);
                // The picture hides the letter: the hint names it.
                const QString letter = row.button ? U(row.button) : QString();
                // The letter is appended only if it is a single character and not yet named in
                // brackets. "Печать изображения" with the button "П" becomes "Печать изображения
                // (П)", "Паспорт (T)" stays as it is, and the four-character "Табл" is never
                // appended.
                const QString hint = U(row.hint ? row.hint : row.caption);
                if (letter.size() == 1 && !hint.contains("(" + letter + ")"))
                    action->setToolTip(hint + " (" + letter + ")");
                else
                    action->setToolTip(hint);
            }
        }
        // Keeps the keys on the action, where ApplyCommandStates later swaps those of Normalize
        // and Undo. The untouched list goes into keys_ below as the source for that swap.
        if (!row.keys.isEmpty()) action->setShortcuts(row.keys);
        // The connection holds its own copy of the handler, so it does not depend on the row
        // staying where it is in commands_.
        if (row.run) connect(action, &QAction::triggered, this, row.run);
        actions_[static_cast<std::size_t>(row.id)] = action;
        // A row without a handler is marked as not offered, and ApplyCommandStates then keeps its
        // action invisible whatever the work state says.
        offered_[static_cast<std::size_t>(row.id)] = static_cast<bool>(row.run);
        keys_[static_cast<std::size_t>(row.id)] = row.keys;
        switch (row.place) {
            // Actions of the menus and of the bar get no widget here; only their entries in
            // actions_, offered_ and keys_ are filled.
            case Place::FileMenu:
            case Place::ExtraMenu:
            case Place::CalibrationMenu:
            case Place::DatabasesBar:
            case Place::SetupMenu:
            case Place::ModelsBar:
            case Place::HelpBar:
                break;
            case Place::ToolPanel:
                // Speed buttons: narrow, the hint names the command.
                if (!row.hint) {
                    // Only for a button still without a picture. With one, the tooltip was
                    // composed above and may carry the letter in brackets, which setting the bare
                    // caption again would lose.
                    if (action->icon().isNull()) action->setToolTip(U(row.caption));
                    action->setStatusTip(U(row.caption));
                }
                toolPanel_->addAction(action);
                break;
            case Place::ExtraPanel:
                extraPanel_->addAction(action);
                break;
            case Place::EditPanel: {
                // The edit panel is a plain frame and not a toolbar, so each action needs a button
                // of its own. The default action supplies its text, tooltip and enabled state, and
                // a click triggers it.
                auto* button = new QToolButton(editPanel_);
                button->setDefaultAction(action);
                button->setFixedSize(26, 24);
                editRow->addWidget(button);
                break;
            }
            case Place::CommentLine:
            case Place::Window:
            case Place::KeyOnly:
                break;
        }
        // A shortcut works while its panel is hidden.
        if (!row.keys.isEmpty() && !IsMenuPlace(row.place)) addAction(action);
    }
    // Sized only after its actions are in, because ArrangeControls computes positions from the
    // panel's width.
    extraPanel_->adjustSize();
    extraPanel_->hide();
    extraPicture_ = new QLabel(topRow_);
    extraPicture_->setFixedSize(60, kTopRowHeight - 2);
    extraPicture_->hide();
    // The buttons added in the loop have changed the size the panel needs; BuildEditPanel made it
    // while it was empty.
    editPanel_->adjustSize();
}

// Runs the first row with this id, and does nothing for an id that has no row.
void MainWindow::RunCommand(ks::CommandId id) {
    for (const CommandRow& row : commands_) {
        if (row.id != id) continue;
        // The handler is called directly, past the action, because trigger() has no effect on a
        // disabled action and key-only rows have none. The action is the way only for a row
        // without a handler.
        if (row.run)
            row.run();
        else if (QAction* action = Action(id))
            action->trigger();
        return;
    }
}

// Brings actions, shared shortcuts, menus and the status line into step with state_. It derives
// everything anew from the state and from what BuildCommands stored, so it can be called after any
// change, and repeating it does no harm.
void MainWindow::ApplyCommandStates() {
    const ks::CommandStates states = ks::CommandStatesOf(state_);
    for (std::size_t i = 0; i < ks::kCommandCount; ++i) {
        QAction* action = actions_[i];
        // Empty slots belong to key-only rows and to ids that have no row in the table.
        if (!action) continue;
        action->setEnabled(states.of[i].enabled);
        action->setVisible(states.of[i].visible && offered_[i]);
    }
    // Ctrl+Z undoes a hand edit while the marking is edited and normalises
    // the table otherwise: one command at a time holds the key.
    const bool editing = state_.viewMode == ks::ViewMode::MarkingCorrection ||
                         state_.viewMode == ks::ViewMode::GroupEditing;
    // Qt treats one key on two enabled actions of a window as ambiguous and triggers neither, so
    // Ctrl+Z must never be on Normalize and Undo together.
    const QKeySequence ctrlZ(Qt::CTRL | Qt::Key_Z);
    if (QAction* normalize = Action(ks::CommandId::Normalize))
        normalize->setShortcuts(editing
                                    ? QList<QKeySequence>{}
                                    : keys_[static_cast<std::size_t>(ks::CommandId::Normalize)]);
    if (QAction* undo = Action(ks::CommandId::Undo)) {
        // Starts from the full list in keys_, not from the action's present keys, which may
        // already have lost Ctrl+Z. While editing, Undo has Alt+Backspace and Ctrl+Z; otherwise
        // Alt+Backspace alone remains.
        QList<QKeySequence> keys = keys_[static_cast<std::size_t>(ks::CommandId::Undo)];
        if (!editing) keys.removeAll(ctrlZ);
        undo->setShortcuts(keys);
    }
    // Has to follow the loop over the actions, since it reads the visibility just set there. A
    // menu whose visible entries are separators only disappears from the bar.
    for (QMenu* menu : menus_) {
        bool any = false;
        for (QAction* item : menu->actions())
            any = any || (!item->isSeparator() && item->isVisible());
        menu->menuAction()->setVisible(any);
    }
    ShowStatus();
}

void MainWindow::ShowStatus() {
    statusMode_->setText(Q(ks::ViewModeText(state_)));
    statusArmed_->setText(Q(ks::ArmedCommandText(state_)));
    // An empty label is hidden, so that it takes no room in the status bar while no command is
    // armed.
    statusArmed_->setVisible(!statusArmed_->text().isEmpty());
}

void MainWindow::Confirm(const QString& text) {
    // A temporary message, such as the status tip of a menu item, covers the ordinary widgets of a
    // status bar. Clearing it first lets the confirmation be seen at once.
    statusBar()->clearMessage();
    statusConfirmation_->setText(text);
}

// Makes the empty, hidden frame with its row layout. BuildCommands adds the buttons afterwards,
// and ShowEditControls decides when the frame is seen.
void MainWindow::BuildEditPanel() {
    auto* panel = new QFrame(topRow_);
    panel->setObjectName("editPanel");
    panel->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    panel->hide();
    editPanel_ = panel;
}

// Places the controls for the present window width and may be repeated at will. It reads whether
// the edit panel is hidden, so a change of that must be made before the call.
void MainWindow::ArrangeControls() {
    const int w = width();
    const ks::MainWindowLayout l = ks::MainWindowLayoutFor(w, isMaximized());
    // isVisible is false as long as the window itself is not on the screen, even if the panel was
    // never hidden; a loaded chromatogram counts as started in that case.
    const bool started = toolPanel_->isVisible() || state_.chromatogramLoaded;

    // The tool panel ends where the panel beside it begins.
    const int toolRight = (editPanel_->isHidden() ? l.rulerPanelX : l.editPanelX) - 4;
    // The width never drops below 40, so a narrow window cannot produce a negative size. With the
    // edit panel hidden and the ruler panel at 700, the tool panel is 696 wide.
    toolPanel_->setGeometry(0, 0, std::max(40, toolRight), 30);
    rulerPanel_->move(l.rulerPanelX, 1);
    editPanel_->move(l.editPanelX, 1);
    // The extra controls are placed from right to left, each 4 pixels from the next. With the
    // ruler panel at 700 and an extra panel 90 wide, the panel starts at 606 and the 60-pixel
    // picture at 542; the tool panel is then cut to 538.
    extraPanel_->move(l.rulerPanelX - extraPanel_->width() - 4, 1);
    extraPicture_->move(extraPanel_->x() - extraPicture_->width() - 4, 1);
    extraPanel_->setVisible(l.extraShown && started);
    extraPicture_->setVisible(l.extraShown && started);
    if (!extraPanel_->isHidden())
        toolPanel_->setGeometry(0, 0, std::max(40, extraPicture_->x() - 4), 30);

    // In a window 800 wide the field runs from 8 to 728, and the two buttons beside it start at
    // 735 and 760.
    commentField_->setGeometry(8, kCommentTop, std::max(40, w - 80), 22);
    commentEditButton_->move(w - 65, kCommentTop);
    commentDwButton_->move(w - 40, kCommentTop);

    if (!picture_->isHidden()) {
        // The label takes the size of its content first, as the centring below uses its width and
        // height.
        picture_->adjustSize();
        picture_->move((view_->width() - picture_->width()) / 2,
                       (view_->height() - picture_->height()) / 2);
    }

    // The drawing area ends 14 pixels above the table panel.
    const int panelTop = tablePanel_->geometry().top() - view_->geometry().top();
    // Measured from the view's own top: a panel starting 400 pixels below it gives an area ending
    // at 386. Zero or negative values, possible before the first layout, are skipped, and an
    // unchanged bottom does not set the area again.
    const int bottom = panelTop - 14;
    if (bottom > 0 && bottom != lastAreaBottom_) {
        lastAreaBottom_ = bottom;
        view_->SetAreaBottom(bottom);
    }
    // Comes after SetAreaBottom, because the line's height in the view is taken from the drawing
    // area.
    promptLine_->move(8, ks::PromptLineY(state_.view.drawingArea));
    promptLine_->resize(std::max(100, w / 2), 18);
    if (state_.chromatogramLoaded) {
        // Whether the buttons fit depends on both the window's and the grid's width, so it is
        // asked again at each arrangement. Before a chromatogram is loaded their visibility is not
        // touched.
        const bool room = ks::TableButtonsShown(w, peakGrid_->width());
        tablePanel_->PrintButton()->setVisible(room);
        tablePanel_->HtmlButton()->setVisible(room);
        tablePanel_->ExcelButton()->setVisible(room);
    }
}

// The common last step of the editing commands: panel, prompt, command states and layout all
// follow from state_. Commands that can throw call it on the failing path too.
void MainWindow::ShowEditControls() {
    const ks::MarkingEditControls c = ks::MarkingEditControlsOf(state_);
    // isHidden tells whether the panel itself was hidden, and so gives the right answer also while
    // the main window is not yet shown.
    const bool started = !toolPanel_->isHidden();
    editPanel_->setVisible(c.panelVisible);
    // The ruler panel gives way to the edit panel: the two are never shown together, and before
    // the start neither the ruler panel nor the tool panel is.
    rulerPanel_->setVisible(started && !c.panelVisible);
    ApplyCommandStates();
    editPanel_->adjustSize();
    promptLine_->setText(Q(ks::MarkingEditPrompt(state_)));
    promptLine_->move(8, ks::PromptLineY(state_.view.drawingArea));
    promptLine_->setVisible(c.promptVisible);
    // Last, since it ends the tool panel at either the edit or the ruler panel, depending on the
    // visibility set above.
    ArrangeControls();
}

// True means the key belongs to a dialog, a popup or an input field and not to the view. The grid
// with focus on itself does not claim keys, so view commands still work beside a table; a widget
// inside it, such as a cell editor, does.
bool MainWindow::KeysGoToControl() const {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return true;
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    // The comment field claims keys only while it is enabled; if it is disabled, letters remain
    // view commands.
    if (focus == commentField_ && commentField_->isEnabled()) return true;
    // The inputs of the recalculation panels take what is typed.
    if (modifyPanel_->isAncestorOf(focus) || normalPanel_->isAncestorOf(focus)) return true;
    // An open cell editor of the grid keeps its keys.
    return focus != peakGrid_ && peakGrid_->isAncestorOf(focus);
}

// Translates the key, lets the core decide by the state, then does the window's share. False means
// nothing happened here and the key may go on to the control that has the focus.
bool MainWindow::HandleViewKey(int key, const QString& text) {
    const ks::ViewKey viewKey = ViewKeyOf(key, text);
    // Enter and T are the window's shortcuts.
    if (viewKey == ks::ViewKey::None || viewKey == ks::ViewKey::Enter || viewKey == ks::ViewKey::T)
        return false;
    bool acted = false;
    Guarded(this, [&] {
        // KeyPress does more than look up: it carries out view commands itself and only names the
        // others. Those others are run by RunCommand below; sending a view command there as well
        // would execute it twice.
        const ks::KeyResult r = ks::KeyPress(state_, viewKey);
        // Set before any handler runs, so the key counts as used whatever the handler then does.
        // If KeyPress itself throws, it stays false.
        acted = r.command.has_value();
        if (!acted) return;
        if (ks::ViewCommandOf(*r.command)) {
            // Already carried out by the key map.
            if (r.outcome == ks::ViewOutcome::Reopened) AfterReopening();
            return;
        }
        RunCommand(*r.command);
    });
    if (acted) ShowStatus();
    return acted;
}

void MainWindow::RunViewCommand(ks::ViewCommand command) {
    Guarded(this, [&] {
        // Reopened means the file was loaded anew, so caption and loaded state have to be
        // refreshed; other outcomes need no more than the status line.
        if (ks::ViewCommandRun(state_, command) == ks::ViewOutcome::Reopened) AfterReopening();
    });
    ShowStatus();
}

void MainWindow::AfterReopening() {
    // The name comes from state_ and not from a parameter, because the reopening has already set
    // the current file by then. Keys, tool buttons and finished drags all end here.
    setWindowTitle(BaseCaption() + U(" Файл ") + Q(state_.currentFileName));
    ShowLoadedState();
}

// Handles press, move, release and double click for the view. Only the double click is reported as
// consumed; after the others the caller gets false, so the view can still do its own work with
// them, such as moving the ruler.
bool MainWindow::ViewMouseEvent(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    // The cast is valid only because the test above lets mouse events alone through.
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->position().toPoint();
    bool consumed = false;
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        switch (type) {
            case QEvent::MouseButtonPress:
                // While a rectangle is armed the press starts a drag and
                // the ruler stays where it is.
                view_->SetRulerFollowsPress(!ks::RectangleArmed(state_));
                // Any button updates the ruler's behaviour, but only the left one can begin a
                // drag.
                if (mouse->button() == Qt::LeftButton) ks::DragPress(state_, at.x(), at.y());
                break;
            case QEvent::MouseMove:
                // Moves without a drag in progress draw nothing. During one, the rectangle is
                // drawn over the view through the canvas DrawOver supplies.
                if (state_.view.dragging)
                    view_->DrawOver(
                        [&](ks::Canvas& c) { ks::DragMove(state_, c, at.x(), at.y()); });
                break;
            case QEvent::MouseButtonRelease:
                if (state_.view.dragging) {
                    // The result is carried out of the drawing callback, so that AfterReopening
                    // refreshes the window only when DrawOver has finished.
                    ks::ViewOutcome outcome = ks::ViewOutcome::None;
                    view_->DrawOver([&](ks::Canvas& c) {
                        outcome = ks::ReleaseDrag(state_, c, at.x(), at.y(), prompts_);
                    });
                    if (outcome == ks::ViewOutcome::Reopened) AfterReopening();
                    // Asked again, because carrying out the rectangle command can change whether
                    // one is armed, and the next press depends on it.
                    view_->SetRulerFollowsPress(!ks::RectangleArmed(state_));
                    ShowStatus();
                }
                break;
            case QEvent::MouseButtonDblClick:
                // The press before it has put the ruler on the column.
                ks::ZeroAtRuler(state_);
                consumed = true;
                break;
            default:
                break;
        }
    });
    return consumed;
}

// What a press means besides dragging: choosing a group for peak modelling when a table is built,
// or a click of hand editing in the two marking modes. In other modes it only ends cell editing
// and closes the substance list.
void MainWindow::ViewPressed() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        // A press in the view takes the grid out of editing.
        tablePanel_->StopEditing();
        // A press that began a rectangle is no click. The test works only if ViewMouseEvent has
        // handed the press to DragPress before this method is called.
        if (state_.view.dragging) return;
        tablePanel_->HideSubstanceList();
        const auto mode = state_.viewMode;
        if (mode == ks::ViewMode::TableBuilt && windows_) {
            auto* modelling = windows_->As<PeakModellingWindow>(WindowId::PeakModelling);
            // The window may be absent, and it takes the press only while armed. The point is read
            // at the ruler, so the ruler must have moved to the pressed column already.
            if (modelling && modelling->Armed())
                modelling->ChooseGroupAt(ks::EditClickAtRuler(state_).point);
            return;
        }
        if (mode != ks::ViewMode::MarkingCorrection && mode != ks::ViewMode::GroupEditing) return;
        try {
            // A click may have changed the state before it fails, so the controls are refreshed on
            // both paths; the rethrow leaves the message to Guarded.
            ks::MarkingEditClick(state_, ks::EditClickAtRuler(state_), prompts_);
        } catch (...) {
            ShowEditControls();
            throw;
        }
        ShowEditControls();
    });
}

// --- Hand editing ------------------------------------------------------------

void MainWindow::EditMarkingCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        // The core decides by the current state what this does to the mode; the window then shows
        // whichever controls result.
        ks::MarkingEditToggle(state_);
        ShowEditControls();
    });
}

void MainWindow::EnterGroupsCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        ks::MarkingEditEnterGroups(state_);
        ShowEditControls();
    });
}

// One Escape does everything at once: hides the help, parameters and passport windows and the
// picture formats panel, then leaves marking editing. It needs no loaded chromatogram.
void MainWindow::EscapeCommand() {
    Guarded(this, [&] {
        // Null until AttachWindows has been called, as the secondary windows are created after
        // this one.
        if (windows_)
            for (WindowId id : {WindowId::Help, WindowId::Parameters, WindowId::Passport})
                windows_->Get(id)->hide();
        formatsPanel_->hide();
        ks::MarkingEditLeave(state_);
        ShowEditControls();
    });
}

// Entry for the edit panel's buttons and for the key-only group commands. Which meaning Delete or
// Insert has is left to the core, which sees the mode in state_.
void MainWindow::EditCommandChosen(ks::EditCommand command) {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        try {
            ks::MarkingEditCommand(state_, command, prompts_);
        } catch (...) {
            ShowEditControls();
            throw;
        }
        ShowEditControls();
    });
}

void MainWindow::UndoEditCommand() {
    Guarded(this, [&] {
        // Undoing can alter mode, prompt and enabled commands even if it then fails, so panel and
        // states are refreshed before the error goes on.
        try {
            ks::MarkingEditUndo(state_, prompts_);
        } catch (...) {
            ShowEditControls();
            throw;
        }
        ShowEditControls();
    });
}

void MainWindow::RedoEditCommand() {
    Guarded(this, [&] {
        // Same order as in undo: refresh first, then let the error reach the guard.
        try {
            ks::MarkingEditRedo(state_, prompts_);
        } catch (...) {
            ShowEditControls();
            throw;
        }
        ShowEditControls();
    });
}

void MainWindow::MarkingEditLeft(ks::WorkState&) {
    // Called by the core, and possibly followed by the same refresh from the command that caused
    // it. That is harmless, as the controls are derived from the state each time.
    ShowEditControls();
}

// --- Overlay and subtraction -------------------------------------------------

void MainWindow::OverlayCommand() {
    Guarded(this, [&] {
        // Outside plain viewing the command is ignored without a message, so an overlay cannot
        // start while the marking is edited or a table is shown.
        if (!state_.chromatogramLoaded || state_.viewMode != ks::ViewMode::Viewing) return;
        SecondFilePrompts prompts(prompts_, *this, chooseFiles);
        // The whole command, the file choice included, runs inside DrawOver, since the core draws
        // the second curve on the canvas it is given.
        view_->DrawOver([&](ks::Canvas& c) { ks::OverlayCommand(state_, prompts, c); });
        // The comment line shows the file that is current now.
        commentField_->setText(Q(ks::ReadComment(ks::FsPath(state_.currentFileName))));
    });
}

void MainWindow::SubtractCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded || state_.viewMode != ks::ViewMode::Viewing) return;
        SecondFilePrompts prompts(prompts_, *this, chooseFiles);
        // Filled only if the subtraction returns a readout; otherwise the ruler labels keep their
        // old values.
        std::optional<ks::RulerReadout> readout;
        try {
            view_->DrawOver(
                [&](ks::Canvas& c) { readout = ks::SubtractionCommand(state_, prompts, c); });
        } catch (...) {
            // The dialog may have left the comment of another file in the field, so it is put
            // right also on failure, before the error goes on.
            commentField_->setText(Q(ks::ReadComment(ks::FsPath(state_.currentFileName))));
            throw;
        }
        // The current chromatogram stays the first file.
        commentField_->setText(Q(ks::ReadComment(ks::FsPath(state_.currentFileName))));
        if (readout) {
            rulerTime_->setText(Q(readout->time));
            rulerSignal_->setText(Q(readout->signal));
            rulerTemperature_->setText(Q(readout->temperature));
        }
    });
}

// --- Printing and pictures ---------------------------------------------------

void MainWindow::SavePicture(ks::WorkState& state) {
    // The hook's way to a picture: the core asks, and the window contributes the image of its
    // view.
    SavePictureOfView(view_->LogicalImage(), state);
}

void MainWindow::SavePictureCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        QStringList names;
        // The paths that come back are those of the pictures written. Their names are joined for
        // the confirmation, and an empty list is reported as no format being chosen.
        for (const std::filesystem::path& file :
             SaveNumberedPictureOfView(view_->LogicalImage(), state_))
            names << Q(ks::CpName(file.filename()));
        Confirm(names.isEmpty() ? U("Изображение не записано: не выбран ни один формат картинок")
                                : U("Записано изображение: ") + names.join(", "));
    });
}

void MainWindow::PrintImageCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        // The qualifier is needed: inside the class the plain name finds this method, which takes
        // no arguments, and not the free function. The text returned goes into the status line.
        Confirm(ui::PrintImageCommand(state_, prompts_));
    });
}

void MainWindow::PrintTableCommand() {
    // The panel tells whether it shows the summary, so that the printout matches the table on the
    // screen.
    Guarded(this,
            [&] { Confirm(ui::PrintTableCommand(state_, prompts_, tablePanel_->ShowsSummary())); });
}

void MainWindow::PrinterSettingsCommand() {
    Guarded(this, [&] {
        ui::PrinterSettingsCommand(this, state_, prompts_);
        // The ruler panel and the extra panel belong to the maximized
        // layout: outside it they go until the mode shows the ruler again.
        if (!isMaximized()) rulerPanel_->hide();
        ArrangeControls();
    });
}

void MainWindow::PictureFormatsCommand() {
    Guarded(this, [&] {
        // Centred horizontally, and 98 pixels from the top: 58 for the top row plus 40. A panel
        // 300 wide in a window of 1000 starts at 350.
        formatsPanel_->move((width() - formatsPanel_->width()) / 2, kTopRowHeight + 40);
        formatsPanel_->Open();
        // The panel shares the window with other child widgets and must be lifted above them to be
        // seen whole.
        formatsPanel_->raise();
    });
}

void MainWindow::ShowWindowCommand(WindowId id) {
    Guarded(this, [&] {
        if (windows_) windows_->Show(id);
    });
}

void MainWindow::PeakModellingCommand() {
    Guarded(this, [&] {
        // Modelling works on the groups of a built table, so in any other mode the command does
        // nothing.
        if (!windows_ || state_.viewMode != ks::ViewMode::TableBuilt) return;
        auto* modelling = windows_->As<PeakModellingWindow>(WindowId::PeakModelling);
        if (!modelling) return;
        // The modelling window draws on the view and refreshes the grid only through these
        // callbacks. They are set before Start, so they are ready for whatever it does first.
        modelling->drawOverView = [this](const std::function<void(ks::Canvas&)>& draw) {
            view_->DrawOver(draw);
        };
        modelling->showPeakGrid = [this] { ShowPeakGrid(); };
        // The view keeps a plain pointer to the modelling window in this callback, so that object
        // must exist as long as the view may still call it.
        view_->drawLast = [modelling](ks::Canvas& c) { modelling->DrawOnView(c); };
        // Started before it is shown, so the window appears with its run already prepared.
        modelling->Start();
        windows_->Show(WindowId::PeakModelling);
    });
}

void MainWindow::ChromatogramModelsCommand() {
    Guarded(this, [&] {
        // Like the commands below, does nothing until the secondary windows are attached.
        if (windows_) windows_->Show(WindowId::ChromatogramModelling);
    });
}

void MainWindow::ShowPicturesCommand() {
    Guarded(this, [&] {
        if (windows_) windows_->Show(WindowId::Pictures);
    });
}

void MainWindow::ShowDatabasesCommand() {
    Guarded(this, [&] {
        if (windows_) windows_->Show(WindowId::ResultsDatabases);
    });
}

}  // namespace ui
