#include "ui/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/opening.h"
#include "core/settings.h"
#include "marking/marking.h"
#include "quant/peak_table.h"
#include "quant/table_files.h"
#include "ui/guard.h"
#include "ui/parameters_window.h"
#include "ui/passport_window.h"
#include "ui/peak_grid.h"
#include "ui/qt_text.h"
#include "ui/signal_plot.h"
#include "ui/windows.h"

namespace ui {

namespace fs = std::filesystem;

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QString FsText(const fs::path& path) {
    return QString::fromStdString(path.string());
}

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
    state_.hooks = this;
    BuildWidgets();
    BuildMenu();
    StartUp();
}

MainWindow::~MainWindow() {
    if (state_.hooks == this) state_.hooks = nullptr;
}

void MainWindow::AttachWindows(SecondaryWindows* windows) {
    windows_ = windows;
}

QWidget* MainWindow::ToolPanel() const {
    return toolPanel_;
}

void MainWindow::BuildWidgets() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    toolPanel_ = new QToolBar(central);
    peakTableAction_ = toolPanel_->addAction(U("Таблица пиков (Enter)"));
    peakTableAction_->setToolTip(U("Таблица пиков (Enter)"));
    editCommentAction_ = toolPanel_->addAction(U("Редактирование комментария"));
    dosWinAction_ = toolPanel_->addAction(U("D/W"));
    dosWinAction_->setToolTip(U("Конвертирование текста DOS/Win"));
    editMarkingAction_ = toolPanel_->addAction(U("Редактирование разметки (K)"));
    tuningAction_ = toolPanel_->addAction(U("Настройка (W)"));
    overlayAction_ = toolPanel_->addAction(U("Наложение (N)"));
    subtractAction_ = toolPanel_->addAction(U("Вычитание (S)"));
    peakModelAction_ = toolPanel_->addAction(U("Моделирование неразделенных пиков (L)"));
    connect(peakTableAction_, &QAction::triggered, this, [this] { PeakTableCommand(); });
    enterKeyAction_ = new QAction(this);
    enterKeyAction_->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    enterKeyAction_->setEnabled(false);
    addAction(enterKeyAction_);
    connect(enterKeyAction_, &QAction::triggered, this, [this] { PeakTableCommand(); });
    passportAction_ = toolPanel_->addAction(U("Паспорт (T)"));
    passportAction_->setShortcut(QKeySequence(Qt::Key_T));
    // The key works while the tool panel is hidden too.
    addAction(passportAction_);
    connect(passportAction_, &QAction::triggered, this, [this] { ShowPassportCommand(); });
    for (QAction* a : {editCommentAction_, dosWinAction_, editMarkingAction_, tuningAction_})
        a->setEnabled(false);
    overlayAction_->setVisible(false);
    subtractAction_->setVisible(false);
    peakModelAction_->setVisible(false);
    toolPanel_->hide();
    layout->addWidget(toolPanel_);

    // The view above, the table panel below; the splitter between them
    // moves only once a table has been built.
    splitter_ = new QSplitter(Qt::Vertical, central);
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_, 1);
    auto* viewArea = new QWidget(splitter_);
    auto* viewLayout = new QVBoxLayout(viewArea);
    viewLayout->setContentsMargins(0, 0, 0, 0);
    viewLayout->setSpacing(2);
    viewArea->setMinimumHeight(100);

    picture_ = new QLabel(viewArea);
    picture_->setAlignment(Qt::AlignCenter);
    viewLayout->addWidget(picture_, 1);
    plot_ = new SignalPlot(state_, viewArea);
    plot_->hide();
    plot_->installEventFilter(this);
    viewLayout->addWidget(plot_, 1);

    rulerPanel_ = new QLabel(U("Измерено линейкой"), viewArea);
    rulerPanel_->hide();
    viewLayout->addWidget(rulerPanel_);

    commentField_ = new QLineEdit(viewArea);
    commentField_->setEnabled(false);
    commentField_->setMaxLength(255);
    commentField_->setStyleSheet("QLineEdit { background: white; }");
    commentField_->hide();
    viewLayout->addWidget(commentField_);

    tablePanel_ = new PeakGridPanel(state_, prompts_, splitter_);
    peakGrid_ = tablePanel_->Grid();
    splitter_->addWidget(viewArea);
    splitter_->addWidget(tablePanel_);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->handle(1)->setEnabled(false);

    setCentralWidget(central);
    resize(900, 640);

    connect(editCommentAction_, &QAction::triggered, this, [this] { EditCommentCommand(); });
    connect(dosWinAction_, &QAction::triggered, this, [this] { DosWinCommand(); });
    connect(commentField_, &QLineEdit::returnPressed, this, [this] { SaveCommentCommand(); });
    commentField_->installEventFilter(this);
}

void MainWindow::BuildMenu() {
    QMenu* file = menuBar()->addMenu(U("Файл"));
    openAction_ = file->addAction(U("Открыть"));
    openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    openAction_->setStatusTip(U("Загрузить файл хроматограммы"));
    openAction_->setToolTip(U("Загрузить файл хроматограммы"));
    connect(openAction_, &QAction::triggered, this, [this] { OpenCommand(); });

    invertAction_ = file->addAction(U("Инвертировать"));
    invertAction_->setEnabled(false);
    connect(invertAction_, &QAction::triggered, this, [this] { InvertCommand(); });

    parametersAction_ = file->addAction(U("Параметры обработки"));
    parametersAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    parametersAction_->setStatusTip(U("Параметры и методики"));
    parametersAction_->setToolTip(U("Параметры и методики"));
    connect(parametersAction_, &QAction::triggered, this, [this] { ShowParametersCommand(); });
}

void MainWindow::StartUp() {
    setWindowTitle(BaseCaption() + U(" версия ") + QString::fromUtf8(KS600_VERSION));

    std::error_code ec;
    state_.programFolder = fs::current_path(ec);
    state_.documentsFolder = ks::DefaultDocumentsFolder();

    const QPixmap p24(FsText(state_.programFolder / "p24.gif"));
    if (!p24.isNull()) picture_->setPixmap(p24);

    bool read = false;
    Guarded(this, [&] {
        // A fresh installation has no settings yet: start from defaults
        // rather than refusing, and say once what was made.
        const auto created = ks::CreateMissingSettings(state_);
        if (!created.empty())
            prompts_.Info("Созданы недостающие папки и файлы настроек: "_cp + JoinNames(created));
        ks::ReadSettings(state_, &settingsRead_);
        read = true;
    });
    // After a settings error the window opens with what was read.
    if (!read) return;

    for (auto [column, width] : {std::pair{0, 30}, {3, 45}, {4, 37}, {5, 65}, {8, 100}, {9, 45}})
        peakGrid_->setColumnWidth(column, width);

    Guarded(this, [&] { ks::CreateDocumentsFolder(state_); });

    state_.helpContext = 10;
    state_.chromatogramLoaded = false;
    state_.viewMode = ks::ViewMode::NoChromatogram;
    ReadPrinterResolution();
}

void MainWindow::ReadPrinterResolution() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) {
        state_.printerDpiX = state_.printerDpiY = 600;
        return;
    }
    QPrinter printer(info, QPrinter::HighResolution);
    state_.printerDpiX = printer.logicalDpiX() > 0 ? printer.logicalDpiX() : 600;
    state_.printerDpiY = printer.logicalDpiY() > 0 ? printer.logicalDpiY() : 600;
}

void MainWindow::ParametersRefreshed(ks::WorkState&) {
    if (windows_ && windows_->parameters) windows_->parameters->Refresh();
}

void MainWindow::PassportRefreshed(ks::WorkState&) {
    if (windows_ && windows_->passport) windows_->passport->RefreshIfShown();
}

void MainWindow::RedrawView(ks::WorkState&) {
    plot_->update();
}

void MainWindow::TableBuildStarted(ks::WorkState&) {
    splitter_->handle(1)->setEnabled(true);
}

void MainWindow::TableBuilt(ks::WorkState& state, bool series) {
    for (QAction* a : {editCommentAction_, dosWinAction_, editMarkingAction_, tuningAction_})
        a->setEnabled(false);
    overlayAction_->setVisible(false);
    subtractAction_->setVisible(false);
    peakModelAction_->setVisible(true);
    commentField_->setEnabled(false);
    // The internal-standard build rewrites the comment.
    commentField_->setText(Q(ks::ReadComment(ks::FsPath(state.currentFileName))));
    if (series)
        tablePanel_->ShowTable(ks::SummaryTable(state));
    else
        ShowPeakGrid();
    SetTablePanelHeight(PeakGridPanel::kPanelHeight);
    UpdateEnterKey();
    plot_->update();
}

void MainWindow::ShowPeakGrid() {
    tablePanel_->ShowTable(ks::PeakGrid(state_));
}

void MainWindow::SetTablePanelHeight(int height) {
    QList<int> sizes = splitter_->sizes();
    if (sizes.size() != 2) return;
    const int total = sizes[0] + sizes[1];
    splitter_->setSizes({std::max(0, total - height), height});
}

void MainWindow::UpdateEnterKey() {
    const auto mode = state_.viewMode;
    enterKeyAction_->setEnabled(state_.chromatogramLoaded && mode != ks::ViewMode::NoChromatogram &&
                                mode != ks::ViewMode::TableBuilt);
}

void MainWindow::PeakTableCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        tablePanel_->HideSubstanceList();
        try {
            ks::PeakTableBuild(state_, prompts_);
        } catch (...) {
            UpdateEnterKey();
            throw;
        }
        // A series goes on with its next file, opened and processed by the
        // build: the window shows it as after opening.
        if (state_.viewMode != ks::ViewMode::TableBuilt) {
            setWindowTitle(BaseCaption() + U(" Файл ") + Q(state_.currentFileName));
            ShowLoadedState();
        }
        UpdateEnterKey();
    });
}

void MainWindow::ShowParametersCommand() {
    Guarded(this, [&] {
        if (!windows_ || !windows_->parameters) return;
        windows_->parameters->Refresh();
        windows_->parameters->show();
        windows_->parameters->raise();
        windows_->parameters->activateWindow();
    });
}

void MainWindow::ShowPassportCommand() {
    Guarded(this, [&] {
        if (!windows_ || !windows_->passport || !state_.chromatogramLoaded) return;
        windows_->passport->Refresh();
        windows_->passport->show();
        windows_->passport->raise();
        windows_->passport->activateWindow();
    });
}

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
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    if (!state_.currentFileName.empty())
        dialog.selectFile(QFileInfo(Q(state_.currentFileName)).fileName());
    connect(&dialog, &QFileDialog::currentChanged, this,
            [this](const QString& path) { ShowCommentOf(path); });
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.selectedFiles();
}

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
        if (!state_.chromatogramLoaded) commentField_->show();

        const auto chosen = chooseFiles ? chooseFiles(start) : RunOpenDialog(start);
        if (!chosen || chosen->isEmpty()) {
            if (!state_.chromatogramLoaded)
                commentField_->hide();
            else
                commentField_->setText(Q(ks::ReadComment(ks::FsPath(state_.currentFileName))));
            return;
        }
        toolPanel_->show();
        rulerPanel_->show();
        editCommentAction_->setVisible(true);
        dosWinAction_->setVisible(true);

        std::vector<std::string> names;
        for (const QString& name : *chosen) names.push_back(Cp(name));
        ks::TakeChosenFiles(state_, names);
        OpenCurrent();
    });
}

void MainWindow::OpenCurrent() {
    Guarded(this, [&] {
        for (QAction* a : {editCommentAction_, dosWinAction_, editMarkingAction_, tuningAction_})
            a->setEnabled(true);
        peakModelAction_->setVisible(false);
        overlayAction_->setVisible(true);
        subtractAction_->setVisible(true);
        setWindowTitle(BaseCaption() + U(" Файл ") + Q(state_.currentFileName));
        picture_->hide();
        commentField_->setEnabled(false);
        try {
            ks::OpenSequence(state_, prompts_);
        } catch (...) {
            ShowLoadedState();
            throw;
        }
        ShowLoadedState();
    });
}

void MainWindow::ShowLoadedState() {
    const bool loaded = state_.chromatogramLoaded;
    invertAction_->setEnabled(loaded);
    plot_->setVisible(loaded);
    picture_->setVisible(!loaded);
    tablePanel_->HideSubstanceList();
    if (loaded) tablePanel_->FitSideCommands(width());
    UpdateEnterKey();
    if (loaded) {
        commentField_->show();
        commentField_->setText(Q(ks::ReadComment(ks::FsPath(state_.currentFileName))));
    }
    plot_->update();
}

void MainWindow::InvertCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        ks::InvertChromatogram(state_);
        OpenCurrent();
    });
}

void MainWindow::EditCommentCommand() {
    Guarded(this, [&] {
        if (state_.viewMode != ks::ViewMode::Viewing) return;
        commentField_->setEnabled(true);
        commentField_->setFocus();
    });
}

void MainWindow::SaveCommentCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        const QString text = commentField_->text();
        const bool fits = ks::FitsCp1251(text.toStdString());
        const std::string comment = ks::Cut(Cp(text), 255);
        ks::SaveComment(state_, comment);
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
        const std::string comment =
            ks::Cut(ks::ConvertCommentDosWin(Cp(commentField_->text())), 255);
        commentField_->setText(Q(comment));
        ks::SaveComment(state_, comment);
        commentField_->setEnabled(false);
    });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // A press in the view takes the grid out of editing.
    if (watched == plot_ && event->type() == QEvent::MouseButtonPress && state_.chromatogramLoaded)
        tablePanel_->StopEditing();
    // Enter in the comment field saves the comment; a window shortcut on
    // Enter must not take it away from the field.
    if (watched == commentField_ && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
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
                if (state_.passportChanged && state_.chromatogramLoaded) OpenCurrent();
            },
            Qt::QueuedConnection);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (state_.chromatogramLoaded) tablePanel_->FitSideCommands(width());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    Guarded(this, [&] { ks::WriteSettings(state_, &settingsRead_); });
    if (windows_)
        for (QWidget* w : windows_->all) w->hide();
    event->accept();
}

}  // namespace ui
