// The main window around its chromatogram view: the tool panel's view
// commands, the keyboard map, drags and clicks on the view, hand editing of
// the marking, overlay and subtraction, printing and pictures.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "core/chromatogram_file.h"
#include "core/files.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/parameters_window.h"
#include "ui/passport_window.h"
#include "ui/peak_grid.h"
#include "ui/picture_formats_panel.h"
#include "ui/pictures_window.h"
#include "ui/printing.h"
#include "ui/qt_text.h"
#include "ui/view_widget.h"
#include "ui/windows.h"
#include "view/key_map.h"
#include "view/overlay.h"
#include "view/window_layout.h"

namespace ui {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Short captions of the speed buttons; the hints are the commands' names.
const char* ButtonCaption(ks::ViewCommand command) {
    switch (command) {
        case ks::ViewCommand::Magnify:
            return "\u2191";
        case ks::ViewCommand::Reduce:
            return "\u2193";
        case ks::ViewCommand::OriginalScale:
            return "M";
        case ks::ViewCommand::WindowLeft:
            return "\u2190";
        case ks::ViewCommand::WindowRight:
            return "\u2192";
        case ks::ViewCommand::HorizontalOverview:
            return "O";
        case ks::ViewCommand::Fragment:
            return "F";
        case ks::ViewCommand::Tuning:
            return "W";
        case ks::ViewCommand::Invert:
            return "-";
        case ks::ViewCommand::TemperatureToggle:
            return "U";
    }
    return "?";
}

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
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return ks::ViewKeyOfChar(char('A' + (key - Qt::Key_A)));
    if (text.size() == 1 && text[0].unicode() < 128) return ks::ViewKeyOfChar(text[0].toLatin1());
    return ks::ViewKey::None;
}

// The prompts of the window with the second file's choice through the main
// window's dialog (or its test seam), which shows the comment of the file
// under the selection.
class SecondFilePrompts : public ks::Prompts {
  public:
    SecondFilePrompts(ks::Prompts& base, MainWindow& window,
                      const std::function<std::optional<QStringList>(const QString&)>& seam)
        : base_(base), window_(window), seam_(seam) {}
    void Info(const std::string& text) override { base_.Info(text); }
    void Warning(const std::string& text) override { base_.Warning(text); }
    bool Confirm(const std::string& text) override { return base_.Confirm(text); }
    std::optional<std::string> ChooseFile(const std::string& title, const std::string& mask,
                                          const std::string& folder) override {
        std::optional<QStringList> chosen;
        if (seam_) {
            chosen = seam_(Q(folder));
        } else {
            const QString m = Q(mask).trimmed();
            // The file system may tell the cases apart; the names may not.
            QFileDialog dialog(&window_, Q(title), Q(folder),
                               m + " (" + m + " " + m.toUpper() + ")");
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            dialog.setFileMode(QFileDialog::ExistingFile);
            QObject::connect(&dialog, &QFileDialog::currentChanged, &window_,
                             [this](const QString& path) { window_.ShowCommentOf(path); });
            if (dialog.exec() == QDialog::Accepted) chosen = dialog.selectedFiles();
        }
        if (!chosen || chosen->isEmpty()) return std::nullopt;
        return Cp(chosen->front());
    }

  private:
    ks::Prompts& base_;
    MainWindow& window_;
    const std::function<std::optional<QStringList>(const QString&)>& seam_;
};

}  // namespace

void MainWindow::BuildViewCommands() {
    for (const ks::ViewCommandEntry& entry : ks::ViewCommandTable()) {
        QAction* action = nullptr;
        if (entry.command == ks::ViewCommand::Tuning) {
            action = tuningAction_;
            toolPanel_->addAction(action);
        } else {
            action = new QAction(U(entry.hint), this);
            action->setIconText(U(ButtonCaption(entry.command)));
            // Inversion in memory and the temperature trace stand on the
            // extra panel; the other commands on the tool panel.
            if (entry.command != ks::ViewCommand::Invert &&
                entry.command != ks::ViewCommand::TemperatureToggle)
                toolPanel_->addAction(action);
        }
        action->setToolTip(U(entry.hint));
        const ks::ViewCommand command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] { RunViewCommand(command); });
        viewActions_.emplace_back(command, action);
    }

    savePictureAction_ = toolPanel_->addAction(U("Запись изображения в файл (Z)"));
    savePictureAction_->setIconText(U("Z"));
    connect(savePictureAction_, &QAction::triggered, this, [this] { SavePictureCommand(); });
    printImageAction_ = toolPanel_->addAction(U("Печать изображения"));
    printImageAction_->setIconText(U("П"));
    connect(printImageAction_, &QAction::triggered, this, [this] { PrintImageCommand(); });

    connect(editMarkingAction_, &QAction::triggered, this, [this] { EditMarkingCommand(); });
    connect(overlayAction_, &QAction::triggered, this, [this] { OverlayCommand(); });
    connect(subtractAction_, &QAction::triggered, this, [this] { SubtractCommand(); });
    for (QAction* a : toolPanel_->actions())
        if (a->toolTip().isEmpty()) a->setToolTip(a->text());

    extraPanel_ = new QToolBar(topRow_);
    extraPanel_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    extraPanel_->addAction(ViewAction(ks::ViewCommand::Invert));
    QAction* printer = extraPanel_->addAction(U("Настройка принера"));
    printer->setIconText(U("Пр"));
    printer->setToolTip(U("Настройка принера"));
    connect(printer, &QAction::triggered, this, [this] { PrinterSettingsCommand(); });
    extraPanel_->addAction(ViewAction(ks::ViewCommand::TemperatureToggle));
    extraPanel_->adjustSize();
    extraPanel_->hide();
    extraPicture_ = new QLabel(topRow_);
    extraPicture_->setFixedSize(60, kTopRowHeight - 2);
    extraPicture_->hide();
}

void MainWindow::BuildEditPanel() {
    auto* panel = new QFrame(topRow_);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    auto add = [&](const char* caption, const char* hint) {
        auto* action = new QAction(U(caption), this);
        action->setToolTip(U(hint));
        auto* button = new QToolButton(panel);
        button->setDefaultAction(action);
        button->setFixedSize(26, 24);
        row->addWidget(button);
        return action;
    };
    const struct {
        ks::EditCommand command;
        const char* caption;
        const char* hint;
    } commands[] = {{ks::EditCommand::Reference, "A", "Указать опорный пик"},
                    {ks::EditCommand::Delete, "D", "Удалить"},
                    {ks::EditCommand::Insert, "I", "Вставить"},
                    {ks::EditCommand::Correct, "C", "Исправить границы"}};
    for (const auto& c : commands) {
        QAction* action = add(c.caption, c.hint);
        const ks::EditCommand command = c.command;
        connect(action, &QAction::triggered, this, [this, command] { EditCommandChosen(command); });
        editActions_.emplace_back(command, action);
    }
    groupsAction_ = add("G", "Группы неразделенных пиков");
    connect(groupsAction_, &QAction::triggered, this, [this] { EnterGroupsCommand(); });
    undoAction_ = add("\u21b6", "Отменить");
    undoAction_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace));
    connect(undoAction_, &QAction::triggered, this, [this] { UndoEditCommand(); });
    redoAction_ = add("\u21b7", "Повторить");
    redoAction_->setShortcut(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace));
    connect(redoAction_, &QAction::triggered, this, [this] { RedoEditCommand(); });
    // The keys work while the panel is hidden (groups entered by G).
    addAction(undoAction_);
    addAction(redoAction_);
    panel->adjustSize();
    panel->hide();
    editPanel_ = panel;
}

QWidget* MainWindow::ExtraPanel() const {
    return extraPanel_;
}

QAction* MainWindow::ViewAction(ks::ViewCommand command) const {
    for (const auto& [c, a] : viewActions_)
        if (c == command) return a;
    return nullptr;
}

QAction* MainWindow::EditAction(ks::EditCommand command) const {
    for (const auto& [c, a] : editActions_)
        if (c == command) return a;
    return nullptr;
}

void MainWindow::ArrangeControls() {
    const int w = width();
    const ks::MainWindowLayout l = ks::MainWindowLayoutFor(w, isMaximized());
    const bool started = toolPanel_->isVisible() || state_.chromatogramLoaded;

    // The tool panel ends where the panel beside it begins.
    const int toolRight = (editPanel_->isHidden() ? l.rulerPanelX : l.editPanelX) - 4;
    toolPanel_->setGeometry(0, 0, std::max(40, toolRight), 30);
    rulerPanel_->move(l.rulerPanelX, 1);
    editPanel_->move(l.editPanelX, 1);
    extraPanel_->move(l.rulerPanelX - extraPanel_->width() - 4, 1);
    extraPicture_->move(extraPanel_->x() - extraPicture_->width() - 4, 1);
    extraPanel_->setVisible(l.extraShown && started);
    extraPicture_->setVisible(l.extraShown && started);
    if (!extraPanel_->isHidden())
        toolPanel_->setGeometry(0, 0, std::max(40, extraPicture_->x() - 4), 30);

    commentField_->setGeometry(8, kCommentTop, std::max(40, w - 80), 22);
    commentEditButton_->move(w - 65, kCommentTop);
    commentDwButton_->move(w - 40, kCommentTop);

    if (!picture_->isHidden()) {
        picture_->adjustSize();
        picture_->move((view_->width() - picture_->width()) / 2,
                       (view_->height() - picture_->height()) / 2);
    }

    // The drawing area ends 14 pixels above the table panel.
    const int panelTop = tablePanel_->geometry().top() - view_->geometry().top();
    const int bottom = panelTop - 14;
    if (bottom > 0 && bottom != lastAreaBottom_) {
        lastAreaBottom_ = bottom;
        view_->SetAreaBottom(bottom);
    }
    promptLine_->move(8, ks::PromptLineY(state_.view.drawingArea));
    promptLine_->resize(std::max(100, w / 2), 18);
    if (state_.chromatogramLoaded) {
        const bool room = ks::TableButtonsShown(w, peakGrid_->width());
        tablePanel_->PrintButton()->setVisible(room);
        tablePanel_->HtmlButton()->setVisible(room);
    }
}

void MainWindow::ShowEditControls() {
    const ks::MarkingEditControls c = ks::MarkingEditControlsOf(state_);
    const bool started = !toolPanel_->isHidden();
    editPanel_->setVisible(c.panelVisible);
    rulerPanel_->setVisible(started && !c.panelVisible);
    EditAction(ks::EditCommand::Reference)->setVisible(c.referenceButton);
    EditAction(ks::EditCommand::Delete)->setVisible(c.deleteButton);
    EditAction(ks::EditCommand::Insert)->setVisible(c.insertButton);
    EditAction(ks::EditCommand::Correct)->setVisible(c.correctButton);
    groupsAction_->setVisible(c.groupsButton);
    undoAction_->setEnabled(ks::MarkingEditCanUndo(state_));
    redoAction_->setEnabled(ks::MarkingEditCanRedo(state_));
    editPanel_->adjustSize();
    promptLine_->setText(Q(ks::MarkingEditPrompt(state_)));
    promptLine_->move(8, ks::PromptLineY(state_.view.drawingArea));
    promptLine_->setVisible(c.promptVisible);
    UpdateEnterKey();
    ArrangeControls();
}

bool MainWindow::KeysGoToControl() const {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return true;
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    if (focus == commentField_ && commentField_->isEnabled()) return true;
    // An open cell editor of the grid keeps its keys.
    return focus != peakGrid_ && peakGrid_->isAncestorOf(focus);
}

bool MainWindow::HandleViewKey(int key, const QString& text) {
    const ks::ViewKey viewKey = ViewKeyOf(key, text);
    // Enter and T are the window's shortcuts.
    if (viewKey == ks::ViewKey::None || viewKey == ks::ViewKey::Enter || viewKey == ks::ViewKey::T)
        return false;
    bool acted = false;
    Guarded(this, [&] {
        const ks::KeyResult r = ks::KeyPress(state_, viewKey);
        acted = r.action != ks::KeyAction::None;
        switch (r.action) {
            case ks::KeyAction::None:
                break;
            case ks::KeyAction::Escape:
                EscapeCommand();
                break;
            case ks::KeyAction::Passport:
                ShowPassportCommand();
                break;
            case ks::KeyAction::SavePicture:
                SavePictureCommand();
                break;
            case ks::KeyAction::PeakModelling:
                peakModelAction_->trigger();
                break;
            case ks::KeyAction::BuildTable:
                PeakTableCommand();
                break;
            case ks::KeyAction::Overlay:
                OverlayCommand();
                break;
            case ks::KeyAction::Subtract:
                SubtractCommand();
                break;
            case ks::KeyAction::EditMarking:
                EditMarkingCommand();
                break;
            case ks::KeyAction::EnterGroups:
                EnterGroupsCommand();
                break;
            case ks::KeyAction::AlignReference:
                EditCommandChosen(ks::EditCommand::Reference);
                break;
            case ks::KeyAction::DeletePeak:
            case ks::KeyAction::DissolveGroup:
                EditCommandChosen(ks::EditCommand::Delete);
                break;
            case ks::KeyAction::InsertPeak:
            case ks::KeyAction::FormGroup:
                EditCommandChosen(ks::EditCommand::Insert);
                break;
            case ks::KeyAction::CorrectBounds:
                EditCommandChosen(ks::EditCommand::Correct);
                break;
            default:
                // A view command, already carried out by the key map.
                if (r.outcome == ks::ViewOutcome::Reopened) AfterReopening();
                break;
        }
    });
    return acted;
}

void MainWindow::RunViewCommand(ks::ViewCommand command) {
    Guarded(this, [&] {
        if (ks::ViewCommandRun(state_, command) == ks::ViewOutcome::Reopened) AfterReopening();
    });
}

void MainWindow::AfterReopening() {
    setWindowTitle(BaseCaption() + U(" Файл ") + Q(state_.currentFileName));
    ShowLoadedState();
}

bool MainWindow::ViewMouseEvent(QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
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
                if (mouse->button() == Qt::LeftButton) ks::DragPress(state_, at.x(), at.y());
                break;
            case QEvent::MouseMove:
                if (state_.view.dragging)
                    view_->DrawOver(
                        [&](ks::Canvas& c) { ks::DragMove(state_, c, at.x(), at.y()); });
                break;
            case QEvent::MouseButtonRelease:
                if (state_.view.dragging) {
                    ks::ViewOutcome outcome = ks::ViewOutcome::None;
                    view_->DrawOver([&](ks::Canvas& c) {
                        outcome = ks::DragRelease(state_, c, at.x(), at.y(), prompts_);
                    });
                    if (outcome == ks::ViewOutcome::Reopened) AfterReopening();
                    view_->SetRulerFollowsPress(!ks::RectangleArmed(state_));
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

void MainWindow::ViewPressed() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        // A press in the view takes the grid out of editing.
        tablePanel_->StopEditing();
        if (state_.view.dragging) return;
        tablePanel_->HideSubstanceList();
        const auto mode = state_.viewMode;
        if (mode != ks::ViewMode::MarkingCorrection && mode != ks::ViewMode::GroupEditing) return;
        try {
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

void MainWindow::EscapeCommand() {
    Guarded(this, [&] {
        if (windows_)
            for (WindowId id : {WindowId::Help, WindowId::Parameters, WindowId::Passport})
                windows_->Get(id)->hide();
        formatsPanel_->hide();
        ks::MarkingEditLeave(state_);
        ShowEditControls();
    });
}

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
    ShowEditControls();
}

// --- Overlay and subtraction -------------------------------------------------

void MainWindow::OverlayCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded || state_.viewMode != ks::ViewMode::Viewing) return;
        SecondFilePrompts prompts(prompts_, *this, chooseFiles);
        view_->DrawOver([&](ks::Canvas& c) { ks::OverlayCommand(state_, prompts, c); });
        // The comment line shows the file that is current now.
        commentField_->setText(Q(ks::ReadComment(ks::FsPath(state_.currentFileName))));
    });
}

void MainWindow::SubtractCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded || state_.viewMode != ks::ViewMode::Viewing) return;
        SecondFilePrompts prompts(prompts_, *this, chooseFiles);
        std::optional<ks::RulerReadout> readout;
        try {
            view_->DrawOver(
                [&](ks::Canvas& c) { readout = ks::SubtractionCommand(state_, prompts, c); });
        } catch (...) {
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
    SavePictureOfView(view_->image(), state);
}

void MainWindow::SavePictureCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        SaveNumberedPictureOfView(view_->image(), state_);
    });
}

void MainWindow::PrintImageCommand() {
    Guarded(this, [&] {
        if (!state_.chromatogramLoaded) return;
        ui::PrintImageCommand(state_, prompts_);
    });
}

void MainWindow::PrintTableCommand() {
    Guarded(this, [&] { ui::PrintTableCommand(state_, prompts_, tablePanel_->ShowsSummary()); });
}

void MainWindow::PrinterSettingsCommand() {
    Guarded(this, [&] {
        ui::PrinterSettingsCommand(this, state_, prompts_);
        // The extra panel belongs to the maximized layout only.
        ArrangeControls();
    });
}

void MainWindow::PictureFormatsCommand() {
    Guarded(this, [&] {
        formatsPanel_->move((width() - formatsPanel_->width()) / 2, kTopRowHeight + 40);
        formatsPanel_->Open();
        formatsPanel_->raise();
    });
}

void MainWindow::ShowPicturesCommand() {
    Guarded(this, [&] {
        if (windows_) windows_->Show(WindowId::Pictures);
    });
}

}  // namespace ui
