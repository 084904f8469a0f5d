/*
 * Runs the main window: it builds the widgets and menus, takes the program folder and settings at
 * start-up, and carries out the commands for opening, importing, commenting, tables and protocols.
 * Commands work on the shared state_ through ks functions and then bring the widgets into line
 * with it, while hooks such as TableBuilt let that work report back to the window. Opening goes
 * from OpenCommand through OpenCurrent to ShowLoadedState, and inversion and a changed passport
 * join the same path at OpenCurrent. Command bodies run inside Guarded, so an exception becomes a
 * message and leaves the earlier changes in place.
 */
#include "ui/main_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QInputDialog>
#include <QProgressDialog>
#include <QGridLayout>
#include <QTimer>
#include <QToolButton>
#include <QKeyEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "road/chromatogram_load.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "import/import.h"
#include "road/opening.h"
#include "road/settings.h"
#include "marking/marking.h"
#include "quant/peak_table.h"
#include "protocols/html_protocol.h"
#include "protocols/spreadsheet_protocol.h"
#include "protocols/xlsx_workbook.h"
#include "recalc/recalc.h"
#include "road/table_build.h"
#include "quant/table_files.h"
#include "ui/guard.h"
#include "ui/open_document.h"
#include "ui/parameters_window.h"
#include "ui/passport_window.h"
#include "ui/peak_grid.h"
#include "ui/peak_modelling_window.h"
#include "ui/qt_text.h"
#include "ui/picture_formats_panel.h"
#include "ui/pictures_window.h"
#include "ui/printing.h"
#include "ui/rescale_panel.h"
#include "ui/view_widget.h"
#include "ui/windows.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

// For texts that go straight into Qt widgets. Texts for prompts_ are made with _cp, or converted
// with Cp when they were put together as a QString.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString FsText(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// The separator goes before each name but the first, so "a" and "b" give "a, b" and an empty list
// gives an empty string.
std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

QString MainWindow::BaseCaption() {
    return U("Кварсет-6. ");
}

MainWindow::MainWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent)
    : QMainWindow(parent), state_(state), prompts_(prompts) {
    // From here on the hook methods below can be called through state_, so the destructor has to
    // take the pointer out again.
    state_.hooks = this;
    BuildWidgets();
    BuildMenu();
    StartUp();
}

MainWindow::~MainWindow() {
    // Cleared only while it still points here, so that hooks set later by another object are not
    // dropped.
    if (state_.hooks == this) state_.hooks = nullptr;
}

void MainWindow::AttachWindows(Windows* windows) {
    // The pointer is borrowed, not owned. In main the windows are destroyed before this window, so
    // main passes null first, and users of windows_ have to test it.
    windows_ = windows;
}

void MainWindow::BuildWidgets() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The top row: the tool panel on the left, the ruler panel or the edit
    // panel and, when maximized, the extra panel at the places the layout
    // gives them.
    topRow_ = new QWidget(central);
    topRow_->setFixedHeight(kTopRowHeight);
    layout->addWidget(topRow_);

    toolPanel_ = new QToolBar(topRow_);
    toolPanel_->setObjectName("toolPanel");
    toolPanel_->setIconSize(QSize(16, 16));
    // A button without its icon shows its letter.
    toolPanel_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Speed buttons: narrow, the hint names the command.
    toolPanel_->setStyleSheet("QToolButton { padding: 1px; min-width: 16px; }");
    toolPanel_->hide();

    rulerPanel_ = new QFrame(topRow_);
    rulerPanel_->setObjectName("rulerPanel");
    static_cast<QFrame*>(rulerPanel_)->setFrameShape(QFrame::StyledPanel);
    rulerPanel_->setFixedSize(236, kTopRowHeight - 2);
    auto* ruler = new QGridLayout(rulerPanel_);
    ruler->setContentsMargins(4, 1, 4, 1);
    ruler->setVerticalSpacing(0);
    ruler->addWidget(new QLabel(U("Измерено линейкой"), rulerPanel_), 0, 0, 1, 3, Qt::AlignCenter);
    const char* units[] = {"мин", "мВ", "гр"};
    const char* hints[] = {"Время в минутах", "Напряжение (сигнал)",
                           "Заданная температура колонки"};
    // Pointers to the member labels let one loop fill all three. Index i ties together the unit,
    // the hint, the object name and the grid column, so the four arrays must keep the same order.
    QLabel** captions[] = {&rulerTime_, &rulerSignal_, &rulerTemperature_};
    const char* names[] = {"rulerTime", "rulerSignal", "rulerTemperature"};
    for (int i = 0; i < 3; ++i) {
        ruler->addWidget(new QLabel(U(units[i]), rulerPanel_), 1, i, Qt::AlignCenter);
        *captions[i] = new QLabel(rulerPanel_);
        (*captions[i])->setObjectName(names[i]);
        (*captions[i])->setToolTip(U(hints[i]));
        ruler->addWidget(*captions[i], 2, i, Qt::AlignCenter);
    }
    rulerPanel_->hide();
    BuildEditPanel();
    BuildCommands();

    // The view above, the table panel below; the splitter between them
    // moves only once a table has been built.
    splitter_ = new QSplitter(Qt::Vertical, central);
    splitter_->setObjectName("tableSplitter");
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_, 1);

    view_ = new ViewWidget(state_, splitter_);
    view_->setObjectName("view");
    view_->setMinimumHeight(100);
    view_->installEventFilter(this);
    view_->SetCommentTop(kCommentTop);

    picture_ = new QLabel(view_);
    picture_->setObjectName("picture");
    picture_->setAlignment(Qt::AlignCenter);
    // Mouse events pass through the picture to the view beneath it.
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);

    commentField_ = new QLineEdit(view_);
    commentField_->setObjectName("commentField");
    // The field stays read-only to the user until EditCommentCommand enables it. Saving,
    // converting, opening a file and building a table disable it again.
    commentField_->setEnabled(false);
    commentField_->setMaxLength(255);
    commentField_->setStyleSheet("QLineEdit { background: white; }");
    commentField_->hide();
    auto commentButton = [&](QAction* action) {
        auto* b = new QToolButton(view_);
        b->setDefaultAction(action);
        b->setFixedSize(24, 22);
        b->hide();
        return b;
    };
    commentEditButton_ = commentButton(Action(ks::CommandId::EditComment));
    commentDwButton_ = commentButton(Action(ks::CommandId::DosWin));

    promptLine_ = new QLabel(view_);
    promptLine_->setObjectName("promptLine");
    QFont promptFont(QStringLiteral("MS Sans Serif"));
    promptFont.setPixelSize(13);
    promptFont.setBold(true);
    promptLine_->setFont(promptFont);
    promptLine_->setStyleSheet("QLabel { color: #000080; background: transparent; }");
    promptLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    promptLine_->hide();

    tablePanel_ = new PeakGridPanel(state_, prompts_, splitter_);
    tablePanel_->setObjectName("tablePanel");
    peakGrid_ = tablePanel_->Grid();
    peakGrid_->setObjectName("peakGrid");
    splitter_->addWidget(view_);
    splitter_->addWidget(tablePanel_);
    // When the window grows or shrinks, the view takes up the difference and the table panel keeps
    // its height as far as it can.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // Handle 1 is the one between the view and the table; handle 0 of a QSplitter is never
    // visible. TableBuildStarted or ShowRecalculatedTable enables it.
    splitter_->handle(1)->setEnabled(false);
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { ArrangeControls(); });

    formatsPanel_ = new PictureFormatsPanel(state_, this);
    formatsPanel_->setObjectName("formatsPanel");
    formatsPanel_->hide();
    // Both panels are of one class. The kind given here comes back with the Recalculated signal
    // and selects the recalculation.
    modifyPanel_ = new RescalePanel(ks::Rescale::Modification, state_, this);
    normalPanel_ = new RescalePanel(ks::Rescale::NormalConditions, state_, this);
    for (RescalePanel* panel : {modifyPanel_, normalPanel_})
        connect(panel, &RescalePanel::Recalculated, this,
                [this](ks::Rescale kind, ks::PanelValues values) {
                    // The recalculation works on a copy of the grid, and only the panel receives
                    // the result. RescaleGrid is not given state_, so the peaks kept there are not
                    // rescaled through this call.
                    ks::GridModel grid = tablePanel_->Shown();
                    ks::RescaleGrid(grid, kind, values);
                    ShowRecalculatedTable(grid);
                });

    setCentralWidget(central);
    // Hints cover the confirmation while they show; the mode and the armed
    // command stay at the right.
    statusConfirmation_ = new QLabel(this);
    statusConfirmation_->setObjectName("statusConfirmation");
    statusMode_ = new QLabel(this);
    statusMode_->setObjectName("statusMode");
    statusArmed_ = new QLabel(this);
    statusArmed_->setObjectName("statusArmed");
    statusBar()->addWidget(statusConfirmation_, 1);
    statusBar()->addPermanentWidget(statusArmed_);
    statusBar()->addPermanentWidget(statusMode_);
    resize(900, 640);

    connect(view_, &ViewWidget::ReadoutChanged, this,
            [this](const QString& time, const QString& signal, const QString& temperature) {
                rulerTime_->setText(time);
                rulerSignal_->setText(signal);
                rulerTemperature_->setText(temperature);
            });
    connect(view_, &ViewWidget::Pressed, this, [this](QPoint) { ViewPressed(); });
    connect(tablePanel_->PrintButton(), &QToolButton::clicked, this,
            [this] { PrintTableCommand(); });
    connect(tablePanel_->HtmlButton(), &QToolButton::clicked, this,
            [this] { HtmlButtonCommand(); });
    connect(tablePanel_->ExcelButton(), &QToolButton::clicked, this,
            [this] { ExcelButtonCommand(); });
    connect(commentField_, &QLineEdit::returnPressed, this, [this] { SaveCommentCommand(); });
    commentField_->installEventFilter(this);
    // The window sees the keys before its controls.
    qApp->installEventFilter(this);
}

// Names the same seven places that kBar in BuildMenu puts on the menu bar. A place added to one
// list has to be added to the other.
bool MainWindow::IsMenuPlace(Place place) {
    switch (place) {
        case Place::FileMenu:
        case Place::ExtraMenu:
        case Place::CalibrationMenu:
        case Place::DatabasesBar:
        case Place::SetupMenu:
        case Place::ModelsBar:
        case Place::HelpBar:
            return true;
        default:
            return false;
    }
}

void MainWindow::BuildMenu() {
    struct BarEntry {
        Place place;
        const char* title;  // a menu's title; null: the place's items stand on the bar
        const char* hint;
    };
    // The order of this table is the order on the bar from left to right. Inside a menu the
    // commands follow their order in commands_.
    static constexpr BarEntry kBar[] = {
        {Place::FileMenu, "Файл", nullptr},
        {Place::ExtraMenu, "Дополнительно", nullptr},
        {Place::CalibrationMenu, "Градуировки", "Архив градуировок"},
        {Place::DatabasesBar, nullptr, nullptr},
        {Place::SetupMenu, "Установки", nullptr},
        {Place::ModelsBar, nullptr, nullptr},
        {Place::HelpBar, nullptr, nullptr},
    };
    // Each place goes through the whole command table and picks its own rows. Without a title no
    // menu is made, and the actions land directly on the bar.
    for (const BarEntry& entry : kBar) {
        QMenu* menu = nullptr;
        if (entry.title) {
            menu = menuBar()->addMenu(U(entry.title));
            if (entry.place == Place::CalibrationMenu) menu->setObjectName("calibrationMenu");
            if (entry.hint) {
                menu->menuAction()->setToolTip(U(entry.hint));
                menu->menuAction()->setStatusTip(U(entry.hint));
            }
            menus_.push_back(menu);
        }
        for (const CommandRow& row : commands_) {
            if (row.place != entry.place) continue;
            if (!menu) {
                menuBar()->addAction(Action(row.id));
                continue;
            }
            // Sets Parameters and what follows it apart from the commands above it in the same
            // menu.
            if (row.id == ks::CommandId::Parameters) menu->addSeparator();
            menu->addAction(Action(row.id));
        }
    }
    // Items not offered are hidden from the first showing on.
    ApplyCommandStates();
}

// Two failures end start-up early: the program folder that cannot be locked, and settings that
// cannot be read. In both cases the command states set at the end of BuildMenu remain in force.
void MainWindow::StartUp() {
    setWindowTitle(BaseCaption() + U(" версия ") + QString::fromUtf8(KS600_VERSION));

    std::error_code ec;
    // With an error code the call does not throw; on failure it returns an empty path.
    state_.programFolder = fs::current_path(ec);
    state_.documentsFolder = ks::DefaultDocumentsFolder();
    // The lock comes before anything in the program folder is read or created. If it fails,
    // folderLock_ stays null, a warning is shown and the rest is skipped; main then asks
    // HoldsFolder and ends with code 1.
    try {
        folderLock_ = std::make_unique<ks::FolderLock>(state_.programFolder);
    } catch (const ks::IoError& e) {
        prompts_.Warning(e.what());
        return;
    }

    // A missing or unreadable picture file gives a null pixmap, and the label simply stays empty.
    const QPixmap p24(FsText(state_.programFolder / "p24.gif"));
    if (!p24.isNull()) {
        picture_->setPixmap(p24);
        picture_->adjustSize();
    }

    // Set only as the last step of the handler, so an exception anywhere before it leaves it false
    // and stops start-up below.
    bool read = false;
    Guarded(this, [&] {
        // A fresh installation has no settings yet: start from defaults
        // rather than refusing, and say once what was made.
        const auto created = ks::CreateMissingSettings(state_);
        if (!created.empty())
            prompts_.Info("Созданы недостающие папки и файлы настроек: "_cp + JoinNames(created));
        std::vector<std::string> refused;
        // settingsRead_ is handed to WriteSettings when the window closes, so what is recorded
        // here matters then. Messages collected in refused are shown one by one and do not stop
        // start-up.
        ks::ReadSettings(state_, &settingsRead_, &refused);
        for (const auto& message : refused) prompts_.Warning(message);
        read = true;
    });
    // After a settings error the window opens with what was read.
    if (!read) return;

    for (auto [column, width] : {std::pair{0, 30}, {3, 45}, {4, 37}, {5, 65}, {8, 100}, {9, 45}})
        peakGrid_->setColumnWidth(column, width);

    // Has a guard of its own: if the documents folder cannot be made, the message is shown and
    // start-up still goes on to set the initial state.
    Guarded(this, [&] { ks::CreateDocumentsFolder(state_); });

    state_.helpContext = ks::help::kStartUp;
    state_.chromatogramLoaded = false;
    state_.viewMode = ks::ViewMode::NoChromatogram;
    // Asking the print system for the printer takes a while: it is done once
    // the window is up, before any command can be given.
    QTimer::singleShot(0, this, [this] { ui::ReadPrinterResolution(state_); });
    ApplyCommandStates();
}

void MainWindow::ParametersRefreshed(ks::WorkState&) {
    // Hooks can arrive before main has attached the windows or after it has detached them, hence
    // the test.
    if (windows_) windows_->As<ParametersWindow>(WindowId::Parameters)->Refresh();
}

void MainWindow::PassportRefreshed(ks::WorkState&) {
    if (windows_) windows_->As<PassportWindow>(WindowId::Passport)->RefreshIfShown();
}

void MainWindow::RedrawView(ks::WorkState&) {
    view_->Redraw();
}

void MainWindow::TableBuildStarted(ks::WorkState&) {
    splitter_->handle(1)->setEnabled(true);
}

void MainWindow::TableBuilt(ks::WorkState& state, bool series) {
    // Remembers which file the grid belongs to. ShowLoadedState compares this name with the newly
    // opened file to decide whether the table must be emptied.
    tableFile_ = state.currentFileName;
    commentField_->setEnabled(false);
    // The internal-standard build rewrites the comment.
    commentField_->setText(Q(ks::ReadComment(ks::FsPath(state.currentFileName))));
    if (series)
        tablePanel_->ShowTable(ks::SummaryTable(state));
    else
        ShowPeakGrid();
    SetTablePanelHeight(PeakGridPanel::kPanelHeight);
    ShowEditControls();
    // A model of the table before is no model of this one.
    if (windows_)
        if (auto* modelling = windows_->As<PeakModellingWindow>(WindowId::PeakModelling))
            modelling->Forget();
    view_->Redraw();
}

// The common end of averaging, normalising and the two rescale panels. It leaves tableFile_ alone,
// so the grid still counts as the table of the file it was built from.
void MainWindow::ShowRecalculatedTable(const ks::GridModel& model) {
    tablePanel_->ShowTable(model, true);
    splitter_->handle(1)->setEnabled(true);
    SetTablePanelHeight(PeakGridPanel::kPanelHeight);
    ArrangeControls();
}

void MainWindow::AverageCommand() {
    Guarded(this, [&] {
        // A false result means there is nothing new to show, and the present table stays. The
        // averaged grid is taken from state_ only after success.
        if (ks::AverageTable(state_, prompts_)) ShowRecalculatedTable(ks::AveragedGrid(state_));
    });
}

void MainWindow::NormalizeCommand() {
    Guarded(this, [&] {
        if (ks::NormalizeTable(state_, prompts_)) ShowRecalculatedTable(ks::NormalisedGrid(state_));
    });
}

// Works only once a table has been built. The other panel is cancelled first, so the two are not
// open together.
void MainWindow::OpenRescalePanel(RescalePanel* panel) {
    Guarded(this, [&] {
        if (state_.viewMode != ks::ViewMode::TableBuilt) return;
        for (RescalePanel* other : {modifyPanel_, normalPanel_})
            if (other != panel && other->isVisible()) other->Cancel();
        // Centred across the window and 40 pixels below the height of the top row. In a window 900
        // wide a panel of 300 starts at x = 300.
        panel->move((width() - panel->width()) / 2, kTopRowHeight + 40);
        panel->Open();
    });
}

void MainWindow::ModifyCommand() {
    OpenRescalePanel(modifyPanel_);
}

void MainWindow::NormalConditionsCommand() {
    OpenRescalePanel(normalPanel_);
}

void MainWindow::TableDocumentCommand() {
    Guarded(this, [&] {
        // The document is written before the attempt to open it. If no program opens it, the file
        // still exists and the message can name it.
        const fs::path copy = ks::CopyTableDocument(state_);
        const QString where = FsText(copy);
        if (OpenDocument(copy)) {
            Confirm(U("Открыт документ ") + where);
            return;
        }
        Confirm(U("Документ не открыт: ") + where);
        prompts_.Info(
            Cp(U("Не удалось открыть документ программой просмотра. Таблица записана в файл ") +
               where));
    });
}

void MainWindow::HtmlButtonCommand() {
    Guarded(this, [&] {
        // Without a current file the comment is empty, and ReadComment is not called with an empty
        // path.
        const std::string comment = state_.currentFileName.empty()
                                        ? std::string()
                                        : ks::ReadComment(ks::FsPath(state_.currentFileName));
        // The rows come from the grid of the panel and not from state_.peaks, so an averaged or
        // rescaled table goes into the protocol with its recalculated values.
        const auto rows = ks::ProtocolRowsOfGrid(tablePanel_->Shown());
        if (ks::BuildHtmlProtocol(state_, rows, comment, prompts_)) OpenHtmlProtocolCommand();
    });
}

void MainWindow::ExcelButtonCommand() {
    Guarded(this, [&] {
        ks::SpreadsheetInputs in;
        // Joins the peaks kept in state_ with the grid of the panel. The comment and date are
        // added only when there is a current file to read them from.
        in.peaks = ks::SpreadsheetPeaks(state_.peaks, tablePanel_->Shown());
        in.fileName = state_.currentFileName;
        if (!in.fileName.empty()) {
            in.comment = ks::ReadComment(ks::FsPath(in.fileName));
            in.fileDate = ks::ShortFileDate(ks::FsPath(in.fileName));
        }
        // A factory handed to BuildExcelProtocol. The callback inside it receives the path of the
        // workbook and tries to open it; if that fails, the user is told where the book was
        // written.
        const ks::SpreadsheetStarter start = [this] {
            return ks::MakeXlsxApplication(state_.documentsFolder, [this](const fs::path& book) {
                const QString where = FsText(book);
                if (OpenDocument(book)) {
                    Confirm(U("Открыт документ ") + where);
                    return;
                }
                Confirm(U("Документ не открыт: ") + where);
                prompts_.Info(Cp(
                    U("Не удалось открыть книгу программой электронных таблиц. Протокол записан в "
                      "файл ") +
                    where));
            });
        };
        ks::BuildExcelProtocol(state_, in, start, prompts_);
    });
}

void MainWindow::OpenHtmlProtocolCommand() {
    Guarded(this, [&] {
        const fs::path page = ks::HtmlProtocolPath(state_);
        const QString where = FsText(page);
        // The command can be given before any protocol has been built, so a missing page gets a
        // message of its own and no attempt to open it.
        if (!fs::is_regular_file(page)) {
            prompts_.Info(Cp(U("Протокол еще не создан: ") + where));
            return;
        }
        if (OpenDocument(page)) {
            Confirm(U("Открыт документ ") + where);
            return;
        }
        Confirm(U("Документ не открыт: ") + where);
        prompts_.Info(
            Cp(U("Не удалось открыть документ программой просмотра. Протокол записан в файл ") +
               where));
    });
}

void MainWindow::HelpCommand() {
    Guarded(this, [&] {
        // The section shown follows state_.helpContext, which the program changes as it moves
        // between stages; start-up sets the first value.
        if (windows_) windows_->ShowHelp(state_.helpContext);
    });
}

void MainWindow::ShowPeakGrid() {
    tablePanel_->ShowTable(ks::PeakGrid(state_));
}

// Divides the present total anew. With 500 pixels in all and a height of 180 the view is asked to
// take 320; with a total of 100 the difference would be negative, so 0 is passed instead.
void MainWindow::SetTablePanelHeight(int height) {
    QList<int> sizes = splitter_->sizes();
    if (sizes.size() != 2) return;
    const int total = sizes[0] + sizes[1];
    splitter_->setSizes({std::max(0, total - height), height});
}

void MainWindow::PeakTableCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        tablePanel_->HideSubstanceList();
        // A build that breaks off may already have changed state_, so the commands are brought
        // into line with it before the exception goes on to Guarded, which shows the message.
        try {
            ks::PeakTableBuild(state_, prompts_);
        } catch (...) {
            ApplyCommandStates();
            throw;
        }
        // A series goes on with its next file, opened and processed by the
        // build: the window shows it as after opening.
        if (state_.viewMode != ks::ViewMode::TableBuilt) {
            // The current file may now be another one, so the title is renewed together with the
            // rest.
            setWindowTitle(BaseCaption() + U(" Файл ") + Q(state_.currentFileName));
            ShowLoadedState();
        }
        ApplyCommandStates();
    });
}

void MainWindow::ShowParametersCommand() {
    Guarded(this, [&] {
        if (!windows_) return;
        // Refreshed before it is shown, so that the window does not come up with old values.
        windows_->As<ParametersWindow>(WindowId::Parameters)->Refresh();
        windows_->Show(WindowId::Parameters);
    });
}

void MainWindow::ShowPassportCommand() {
    Guarded(this, [&] {
        if (!windows_ || !state_.chromatogramLoaded) return;
        windows_->As<PassportWindow>(WindowId::Passport)->Refresh();
        windows_->Show(WindowId::Passport);
    });
}

// Writes into the window's own comment field even when the file is only being looked at in the
// open dialog. OpenCommand therefore puts the current file's comment back after Cancel. A path
// that is not an ordinary file leaves the field as it is.
void MainWindow::ShowCommentOf(const QString& path) {
    Guarded(this, [&] {
        const fs::path file = ks::FsPath(Cp(path));
        std::error_code ec;
        if (!fs::is_regular_file(file, ec)) return;
        commentField_->setText(Q(ks::ReadComment(file)));
    });
}

std::optional<QStringList> MainWindow::RunOpenDialog(const QString& startFolder) {
    QFileDialog dialog(this, U("Загрузка хроматограмм"), startFolder, U("*.hrm (*.hrm *.HRM)"));
    // The dialog must be Qt's own: the code below looks up its child widgets "splitter" and
    // "listView" by name, and a native dialog does not have them.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The comment of the file under the selection, beside the list: the
    // dialog covers the comment line of the window.
    auto* preview = new QLabel(&dialog);
    preview->setObjectName("commentPreview");
    preview->setWordWrap(true);
    preview->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    preview->setMinimumWidth(160);
    preview->setFrameShape(QFrame::StyledPanel);
    if (auto* lists = dialog.findChild<QSplitter*>("splitter")) {
        lists->addWidget(preview);
        lists->setStretchFactor(lists->indexOf(preview), 0);
    }
    // The preview is cleared first, so a folder or an empty selection leaves it blank. For a file
    // the comment is read once, into the window's field, and copied from there.
    auto show = [this, preview](const QString& path) {
        std::error_code ec;
        preview->clear();
        if (path.isEmpty() || !fs::is_regular_file(ks::FsPath(Cp(path)), ec)) return;
        ShowCommentOf(path);
        preview->setText(commentField_->text());
    };
    connect(&dialog, &QFileDialog::currentChanged, preview, show);
    // A selection made without moving the current item (Space, the name
    // typed in) and the one the dialog opens with show their comment too.
    auto showSelected = [&dialog, show] {
        const QStringList selected = dialog.selectedFiles();
        show(selected.isEmpty() ? QString() : selected.front());
    };
    if (auto* list = dialog.findChild<QAbstractItemView*>("listView");
        list && list->selectionModel()) {
        QItemSelectionModel* selection = list->selectionModel();
        connect(selection, &QItemSelectionModel::selectionChanged, preview,
                [selection, showSelected] {
                    // The arrow keys go on from the file selected, not from the top.
                    if (!selection->currentIndex().isValid() && selection->hasSelection())
                        selection->setCurrentIndex(selection->selectedIndexes().front(),
                                                   QItemSelectionModel::NoUpdate);
                    showSelected();
                });
    }
    if (!state_.currentFileName.empty())
        dialog.selectFile(QFileInfo(Q(state_.currentFileName)).fileName());
    showSelected();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFiles();
}

// Asks for the files, then for the section under DATA, checks the section's name and only then
// starts to import. Leaving either dialog with Cancel ends the command before anything is written.
// When chooseImportFiles or chooseImportSeries is set, it is called in place of the dialog.
void MainWindow::ImportCommand() {
    Guarded(this, [&] {
        const fs::path data = ks::DataFolder(state_);
        std::optional<QStringList> files;
        if (chooseImportFiles) {
            files = chooseImportFiles();
        } else {
            QFileDialog dialog(this, Q("Импорт хроматограмм"_cp), FsText(data.parent_path()),
                               Q("Хроматограммы AIA и текст (*.cdf *.CDF *.csv *.CSV *.txt *.TXT);;"
                                 "Все файлы (*)"_cp));
            dialog.setFileMode(QFileDialog::ExistingFiles);
            if (dialog.exec() == QDialog::Accepted) files = dialog.selectedFiles();
        }
        if (!files || files->isEmpty()) return;

        QStringList folders;
        std::error_code ec;
        // If DATA cannot be opened, the error code keeps the constructor from throwing and the
        // list stays empty. The user can still type the name of a new section.
        for (const auto& entry : fs::directory_iterator(data, ec))
            if (entry.is_directory(ec)) folders << Q(ks::CpName(entry.path().filename()));
        folders.sort();
        const QString current = Q(state_.seriesFolder);
        std::optional<QString> folder;
        if (chooseImportSeries) {
            folder = chooseImportSeries(folders, current);
        } else {
            bool ok = false;
            // The list is editable, so a name not in it is accepted. indexOf gives -1 when the
            // current series is not among the folders, and the maximum turns that into 0, the
            // first entry.
            const QString chosen = QInputDialog::getItem(
                this, Q("Импорт хроматограмм"_cp),
                Q("Раздел в папке DATA (новый будет создан):"_cp), folders,
                std::max(0, static_cast<int>(folders.indexOf(current))), true, &ok);
            if (ok) folder = chosen;
        }
        // A name of nothing but spaces is treated like Cancel.
        if (!folder || folder->trimmed().isEmpty()) return;
        const std::string name = ks::ChosenFileName(folder->trimmed().toStdString());
        // The name is joined to the DATA path below, so it has to be one plain folder name.
        if (!ks::IsPlainFileName(name)) {
            prompts_.Info("Раздел "_cp + name + " не имя папки"_cp);
            return;
        }
        std::vector<fs::path> sources;
        for (const QString& f : *files)
            sources.push_back(ks::FsPath(ks::ChosenFileName(f.toStdString())));

        QProgressDialog progress(Q("Импорт хроматограмм"_cp), Q("Отмена"_cp), 0,
                                 static_cast<int>(sources.size()), this);
        progress.setWindowModality(Qt::WindowModal);
        // With several files the progress shows at once. With a single file it shows only if the
        // work is expected to take longer than a second.
        progress.setMinimumDuration(sources.size() > 1 ? 0 : 1000);
        const ks::ImportReport report =
            ks::ImportFiles(sources, ks::Join(data, name), 'a', [&](std::size_t k) {
                // processEvents lets a click on the cancel button arrive while the import holds
                // the thread. The returned false is what asks ImportFiles to stop.
                progress.setValue(static_cast<int>(k));
                QApplication::processEvents();
                return !progress.wasCanceled();
            });
        // Reaching the maximum makes QProgressDialog reset and hide itself, which is its default
        // behaviour, so it is gone before the report appears.
        progress.setValue(static_cast<int>(sources.size()));
        // The number of written files comes first, then each message of the import on a line of
        // its own. Files written before a cancel are counted too.
        std::string text = "Записано файлов: "_cp +
                           ks::IntText(static_cast<long long>(report.written.size())) +
                           " в DATA\\"_cp + name;
        for (const std::string& m : report.messages) text += "\n" + m;
        prompts_.Info(text);
    });
}

// Starts in the folder of the current series, or in DATA with a notice when that folder does not
// exist. Nothing in state_ is changed until the names have been chosen and converted.
void MainWindow::OpenCommand() {
    Guarded(this, [&] {
        QString start;
        std::error_code ec;
        const fs::path series = ks::SeriesFolderPath(state_);
        if (fs::is_directory(series, ec)) {
            start = FsText(series);
        } else {
            prompts_.Info("Нет папки "_cp + state_.seriesFolder);
            start = FsText(ks::DataFolder(state_));
        }
        // Before the first chromatogram the field is hidden. It is shown for the time of the
        // choice, because the comments of the files looked at are written into it.
        if (!state_.chromatogramLoaded) commentField_->show();

        const auto chosen = chooseFiles ? chooseFiles(start) : RunOpenDialog(start);
        std::vector<std::string> names;
        if (chosen) {
            // A name that cannot be carried is refused before anything changes.
            for (const QString& name : *chosen)
                names.push_back(ks::ChosenFileName(name.toStdString()));
        }
        if (!chosen || chosen->isEmpty()) {
            // Undoes what the preview did: the field is hidden again if nothing is loaded,
            // otherwise it gets back the comment of the file still open.
            if (!state_.chromatogramLoaded)
                commentField_->hide();
            else
                commentField_->setText(Q(ks::ReadComment(ks::FsPath(state_.currentFileName))));
            return;
        }
        toolPanel_->show();
        rulerPanel_->show();
        commentEditButton_->show();
        commentDwButton_->show();

        // Has to come before OpenCurrent, which takes the file from state_.currentFileName and not
        // from the list of names.
        ks::TakeChosenFiles(state_, names);
        OpenCurrent();
    });
}

// Opens and processes the file named in state_. It has its own guard, so an error is reported here
// and does not reach the guard of the calling command.
void MainWindow::OpenCurrent() {
    Guarded(this, [&] {
        setWindowTitle(BaseCaption() + U(" Файл ") + Q(state_.currentFileName));
        commentField_->setEnabled(false);
        // The widgets are brought into line on failure as well, since the opening may have changed
        // state_ before it broke off. The exception then goes on to be shown.
        try {
            ks::OpenSequence(state_, prompts_);
        } catch (...) {
            ShowLoadedState();
            throw;
        }
        ShowLoadedState();
    });
}

// Reads everything from state_ and takes no arguments, so it suits a finished opening, a failed
// one and the next file of a series alike.
void MainWindow::ShowLoadedState() {
    const bool loaded = state_.chromatogramLoaded;
    // The decorative picture goes with the first chromatogram.
    if (loaded) picture_->hide();
    tablePanel_->HideSubstanceList();
    if (loaded) tablePanel_->FitSideCommands(width());
    if (loaded) {
        commentField_->show();
        commentField_->setText(Q(ks::ReadComment(ks::FsPath(state_.currentFileName))));
    }
    // The table of another file is not this one's: the grid is emptied to
    // its headings (the same file opened again keeps its last table).
    if (loaded && tableFile_ && *tableFile_ != state_.currentFileName) {
        tablePanel_->ShowTable(ks::GridModel{});
        tablePanel_->SendButton()->hide();
        // Forgetting the name keeps the grid from being emptied again on later openings, until
        // another table is built.
        tableFile_.reset();
    }
    ShowEditControls();
    ArrangeControls();
    view_->Redraw();
}

void MainWindow::InvertCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        ks::InvertChromatogram(state_);
        // The file is opened anew, so that the view and the processing follow the inverted
        // chromatogram.
        OpenCurrent();
    });
}

void MainWindow::EditCommentCommand() {
    Guarded(this, [&] {
        // Editing is refused in any other mode, for example once a table has been built.
        if (state_.viewMode != ks::ViewMode::Viewing) return;
        commentField_->setEnabled(true);
        commentField_->setFocus();
    });
}

void MainWindow::SaveCommentCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        const QString text = commentField_->text();
        // Tested on the original text, before Cp: after the conversion a replaced character could
        // not be told from a question mark the user typed.
        const bool fits = ks::FitsCp1251(text.toStdString());
        const std::string comment = ks::Cut(Cp(text), 255);
        ks::SaveComment(state_, comment);
        // The field then shows exactly what was saved, with any replaced or cut characters.
        commentField_->setText(Q(comment));
        commentField_->setEnabled(false);
        if (!fits)
            prompts_.Info(
                "Знаки, которых нет в кодировке Windows-1251, записаны в комментарий как \"?\""_cp);
    });
}

void MainWindow::DosWinCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        // Converts what the field holds now, including edits not yet saved, and cuts it after the
        // conversion so that the limit applies to the stored text. The result is saved at once,
        // without Enter.
        const std::string comment =
            ks::Cut(ks::ConvertCommentDosWin(Cp(commentField_->text())), 255);
        commentField_->setText(Q(comment));
        ks::SaveComment(state_, comment);
        commentField_->setEnabled(false);
    });
}

// Serves the view, the comment field and, through the application, the keys of the whole window.
// Returning true ends the event here; what is not used goes on to QMainWindow.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && ViewMouseEvent(event)) return true;
    // The splitter sizes the view after the window's own resize: keep the
    // decorative picture centred on the view's final size.
    if (watched == view_ && event->type() == QEvent::Resize && !picture_->isHidden())
        picture_->move((view_->width() - picture_->width()) / 2,
                       (view_->height() - picture_->height()) / 2);
    // Enter in the comment field saves the comment; a window shortcut on
    // Enter must not take it away from the field.
    if (watched == commentField_ && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary key press
            // and not as a shortcut. The field then sends returnPressed, which saves the comment.
            event->accept();
            return true;
        }
    }
    // The application filter sees the key presses of other windows and dialogs too, so only
    // widgets of this window count. KeysGoToControl leaves the keys to a control that needs them
    // itself.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && !KeysGoToControl()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl and Alt make other keys (Ctrl+Z of a disabled undo is no Z).
        const bool chord = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        // A key that HandleViewKey does not use goes on to the focused control as usual.
        if (!chord && HandleViewKey(key->key(), key->text())) return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // A passport saved meanwhile changes what the current file stands for:
    // open and process it anew (the opening clears the flag).
    // Queued: the window being left hears of its deactivation only after
    // this activation, and the passport window must ask to save first.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && state_.passportChanged &&
        state_.chromatogramLoaded)
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Tested again because the call runs later: by then another opening may already
                // have cleared the flag, and the file would be processed twice.
                if (state_.passportChanged && state_.chromatogramLoaded) OpenCurrent();
            },
            Qt::QueuedConnection);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The floating controls are placed by hand, so every change of size has to place them anew.
    ArrangeControls();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The guard ends with this statement, so settings that cannot be written give a message but do
    // not keep the window from closing.
    Guarded(this, [&] { ks::WriteSettings(state_, &settingsRead_); });
    // The secondary windows are hidden along with this one, so that none stays open after the main
    // window has gone.
    if (windows_) windows_->HideAll();
    event->accept();
}

}  // namespace ui
