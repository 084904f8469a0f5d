/*
 * Edits a model chromatogram, a list of peaks, either as a curve worked with the mouse or as a
 * table of cells. model_ is the common state: FillTable copies it to the cells, TakeTable reads
 * them back, and Recompute derives the curve's points from it. While the table is shown its cells
 * may be newer than model_, so commands take them first. stage_ says what the next click or
 * command means: nothing loaded, shown, deleting, inserting or writing. Changes set modified_, and
 * leaving the window then offers to save.
 */
#include "ui/chromatogram_modelling_window.h"

#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "core/numbers.h"
#include "ui/canvas_widget.h"
#include "ui/guard.h"
#include "ui/qt_text.h"

namespace ui {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The folder as "Раздел" shows it, less the mark of a missing one.
std::string FolderOf(const QString& shown) {
    std::string name = Cp(shown.trimmed());
    // The length test comes first because size() - 3 would wrap round for a shorter name. "ABC!!!"
    // gives "ABC", and "!!!" alone gives an empty name.
    if (name.size() >= 3 && name.compare(name.size() - 3, 3, "!!!") == 0)
        name.resize(name.size() - 3);
    return name;
}

}  // namespace

ChromatogramModellingWindow::ChromatogramModellingWindow(ks::WorkState& state, ks::Prompts& prompts,
                                                         QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(U("Моделирование хроматограмм"));
    auto* tools = new QHBoxLayout;
    tools->setSpacing(2);
    struct Row {
        const char* name;
        const char* text;
        const char* hint;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"load", "F3", "Загрузить модель (F3)", [this] { LoadCommand(); }},
        {"save", "F2", "Сохранить модель (F2)", [this] { SaveCommand(); }},
        {"write", "F4", "Записать в виде хроматограммы (F4)", [this] { WriteCommand(); }},
        {"switch", "S", "Переключить (S)", [this] { SwitchCommand(); }},
        {"delete", "D", "Удалить пик (D)", [this] { DeleteCommand(); }},
        {"insert", "I", "Вставить пик (I)", [this] { InsertCommand(); }},
        {"magnify", "\u2191", "Больше в 2 раза", [this] { Magnify(true); }},
        {"reduce", "\u2193", "Меньше в 2 раза", [this] { Magnify(false); }},
        {"shiftUp", "\u25b2", "Сместить", [this] { Shift(true); }},
        {"shiftDown", "\u25bc", "Сместить", [this] { Shift(false); }},
        {"help", "?", "Помощь (F1)", [this] { emit HelpRequested(); }},
    };
    for (const Row& r : rows) {
        QToolButton* b = Button(r.name, U(r.text), U(r.hint));
        // The function is copied into the connection because rows is local to the constructor and
        // is gone when a button is clicked.
        connect(b, &QToolButton::clicked, this, [run = r.run] { run(); });
        tools->addWidget(b);
    }
    lengthPanel_ = new QWidget(this);
    lengthPanel_->setObjectName("lengthPanel");
    auto* lengthRow = new QHBoxLayout(lengthPanel_);
    lengthRow->setContentsMargins(6, 0, 0, 0);
    lengthRow->addWidget(new QLabel(U("Длина"), lengthPanel_));
    length_ = new QLineEdit(lengthPanel_);
    length_->setObjectName("length");
    length_->setToolTip(U("в минутах"));
    length_->setFixedWidth(70);
    length_->setEnabled(false);
    lengthRow->addWidget(length_);
    // A disabled field takes no click: its panel enables it.
    lengthPanel_->installEventFilter(this);
    tools->addWidget(lengthPanel_);
    tools->addStretch(1);

    writing_ = new QWidget(this);
    writing_->setObjectName("writingPanel");
    auto* writeRow = new QHBoxLayout(writing_);
    writeRow->setContentsMargins(0, 0, 0, 0);
    writeRow->addWidget(new QLabel(U("Раздел"), writing_));
    folder_ = new QComboBox(writing_);
    folder_->setObjectName("folder");
    folder_->setEditable(true);
    folder_->setToolTip(U("для размещения хроматограммы"));
    folder_->setMinimumWidth(120);
    writeRow->addWidget(folder_);
    writeRow->addWidget(new QLabel(U("Шум"), writing_));
    noise_ = new QLineEdit(writing_);
    noise_->setObjectName("noise");
    noise_->setToolTip(U("в милливольтах ампл."));
    noise_->setFixedWidth(70);
    writeRow->addWidget(noise_);
    writeRow->addStretch(1);
    writing_->hide();

    prompt_ = new QLabel(this);
    prompt_->setObjectName("prompt");
    prompt_->setStyleSheet("color: #800000");
    result_ = new QLabel(this);
    result_->setObjectName("result");

    stack_ = new QStackedWidget(this);
    curve_ = new CanvasWidget(stack_);
    curve_->setObjectName("curve");
    // The plot is built from the same magnification and shift as in Plot(), so a mouse position
    // converts back on the scale that was drawn.
    curve_->SetDraw([this](ks::Canvas& c, int w, int h) {
        ks::DrawModelView(c, ks::ModelPlotFor(w, h, magnification_, shift_), model_, points_);
    });
    curve_->SetOnPress([this](const CanvasMouse& m) { CurvePress(m.at); });
    curve_->SetOnRelease([this](const CanvasMouse& m) { CurveRelease(m.at); });
    table_ = new QTableWidget(0, ks::kModelColumns, stack_);
    table_->setObjectName("modelTable");
    QStringList headings;
    for (const std::string& h : ks::ModelHeadings()) headings << Q(h);
    table_->setHorizontalHeaderLabels(headings);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(table_, &QTableWidget::itemChanged, this, [this] {
        // Filling the table by code also emits itemChanged; the flag lets only the user's edits
        // count as changes.
        if (!filling_) modified_ = true;
    });
    stack_->addWidget(curve_);
    stack_->addWidget(table_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(tools);
    layout->addWidget(writing_);
    layout->addWidget(prompt_);
    layout->addWidget(stack_, 1);
    layout->addWidget(result_);

    connect(length_, &QLineEdit::returnPressed, this, [this] { LengthEntered(); });
    auto key = [this](QKeySequence k, std::function<void()> run) {
        auto* s = new QShortcut(k, this);
        connect(s, &QShortcut::activated, this, [run = std::move(run)] { run(); });
    };
    key(QKeySequence(Qt::Key_F1), [this] { emit HelpRequested(); });
    key(QKeySequence(Qt::Key_F2), [this] { SaveCommand(); });
    key(QKeySequence(Qt::Key_F3), [this] { LoadCommand(); });
    key(QKeySequence(Qt::Key_F4), [this] { WriteCommand(); });
    key(QKeySequence(Qt::Key_S), [this] { SwitchCommand(); });
    // D and I are keys of the curve; in the table only their buttons act.
    key(QKeySequence(Qt::Key_D), [this] {
        if (curveShown_) DeleteCommand();
    });
    key(QKeySequence(Qt::Key_I), [this] {
        if (curveShown_) InsertCommand();
    });
    key(QKeySequence(Qt::Key_Escape), [this] { EscapeCommand(); });
    resize(760, 480);
}

QToolButton* ChromatogramModellingWindow::Button(const char* name, const QString& text,
                                                 const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setMinimumWidth(28);
    return b;
}

// The present scale of the curve, used to turn clicks into minutes and rectangles into peaks. It
// is computed for each use, so it cannot lag behind a resize, a magnification or a shift.
ks::ModelPlot ChromatogramModellingWindow::Plot() const {
    return ks::ModelPlotFor(curve_->width(), curve_->height(), magnification_, shift_);
}

// The context depends on stage_ and, outside the empty and writing stages, on which view is shown.
// It has to be called after either of them changes.
void ChromatogramModellingWindow::SetHelp() {
    if (stage_ == Stage::Empty)
        state_.helpContext = ks::help::kModellingEmpty;
    else if (stage_ == Stage::Writing)
        state_.helpContext = ks::help::kModellingWrite;
    else
        state_.helpContext = curveShown_ ? ks::help::kModellingCurve : ks::help::kModellingTable;
}

void ChromatogramModellingWindow::Activated() {
    // Back from a box of its own the context is still the window's.
    if (state_.helpContext < ks::help::kModellingEmpty ||
        state_.helpContext > ks::help::kModellingWrite)
        savedHelpContext_ = state_.helpContext;
    SetHelp();
    const BusyScope busy(busy_);
    // Said once a showing: the activation after the box would say it again.
    if (settingsReported_) {
        try {
            settings_ = ks::ReadModelSettings(state_);
            settingsRead_ = true;
        } catch (const ks::IoError&) {
        }
        return;
    }
    Guarded(this, [&] {
        // The period of a fresh window; a loaded model keeps the one of its file.
        if (stage_ == Stage::Empty) model_.pointPeriod = 250;
        // The last used name is only a proposal for saving; a name already held is kept.
        if (name_.empty()) name_ = ks::ReadLastModelName(state_);
        settingsRead_ = false;
        // The flag goes up before the read and down after it. If the read throws, it stays up and
        // later activations take the quiet path above.
        settingsReported_ = true;
        settings_ = ks::ReadModelSettings(state_);
        settingsRead_ = true;
        settingsReported_ = false;
        // Clearing and refilling the list changes the edited text, so a folder already entered is
        // kept aside and put back. The one from the settings is shown only when the field was
        // empty.
        const QString keep = folder_->currentText();
        folder_->clear();
        for (const std::string& n : ks::SeriesFolderChoices(state_)) folder_->addItem(Q(n));
        folder_->setCurrentText(
            keep.isEmpty() ? Q(ks::SeriesFolderShown(state_, settings_.seriesFolder)) : keep);
    });
}

// Puts back the help context and offers to save a changed model. Declining leaves modified_ set,
// so the question returns at the next leaving. A bad row or a cancelled save dialog ends the step
// before the last model name is written.
void ChromatogramModellingWindow::Deactivated() {
    if (state_.helpContext >= ks::help::kModellingEmpty &&
        state_.helpContext <= ks::help::kModellingWrite)
        state_.helpContext = savedHelpContext_;
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        if (modified_) {
            // Edits made in the cells are not yet in model_, and both the check and the save work
            // on model_.
            if (!curveShown_) TakeTable();
            if (prompts_.Confirm("Модель "_cp + name_ + " изменена. Сохранить ее?"_cp)) {
                if (!Check()) return;
                if (!SaveAs(name_)) return;
            }
        }
        if (!name_.empty()) ks::WriteLastModelName(state_, name_);
    });
}

bool ChromatogramModellingWindow::event(QEvent* e) {
    // The dialogs of a command deactivate and reactivate the window. Without this test each of
    // them would bring up the save question or reread the settings.
    if (busy_ == 0) {
        if (e->type() == QEvent::WindowActivate) Activated();
        if (e->type() == QEvent::WindowDeactivate) Deactivated();
    }
    return QWidget::event(e);
}

void ChromatogramModellingWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // The next showing may report a failed read of the settings once more.
    settingsReported_ = false;
}

bool ChromatogramModellingWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == lengthPanel_ && e->type() == QEvent::MouseButtonPress &&
        stage_ != Stage::Empty) {
        // The field must be enabled first, since a disabled widget does not accept the focus.
        // Returning true then ends the handling of the press.
        length_->setEnabled(true);
        length_->setFocus();
        length_->selectAll();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// Needed after any change of the peaks, because points_ is a stored result. Magnify and Shift
// change only the scale and redraw without it.
void ChromatogramModellingWindow::Recompute() {
    points_ = ks::ModelCurve(model_);
    curve_->Redraw();
}

void ChromatogramModellingWindow::FillTable() {
    filling_ = true;
    table_->setRowCount(static_cast<int>(model_.peaks.size()));
    for (int r = 1; r <= static_cast<int>(model_.peaks.size()); ++r) {
        // Model rows count from 1 and table rows from 0, so model row 1 goes to table row 0.
        const ks::ModelRow cells = ks::ModelTableRow(model_, r);
        for (int c = 0; c < ks::kModelColumns; ++c) {
            auto* item = new QTableWidgetItem(Q(cells[static_cast<std::size_t>(c)]));
            // The first column cannot be edited.
            if (c == 0) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            table_->setItem(r - 1, c, item);
        }
    }
    filling_ = false;
}

// Rebuilds all the peaks from the cells. The new list is completed before it replaces the old one,
// so an exception in between leaves model_ as it was. Calling it while the curve is shown would
// bring back the cells of the last filling.
bool ChromatogramModellingWindow::TakeTable() {
    std::vector<ks::ModelPeak> peaks;
    for (int r = 0; r < table_->rowCount(); ++r) {
        ks::ModelRow cells;
        for (int c = 0; c < ks::kModelColumns; ++c)
            if (const QTableWidgetItem* item = table_->item(r, c))
                cells[static_cast<std::size_t>(c)] = Cp(item->text());
        peaks.push_back(ks::ModelPeakOfCells(cells));
    }
    model_.peaks = std::move(peaks);
    return true;
}

bool ChromatogramModellingWindow::Check() {
    // A result of 0 means that no row is bad; any other value is the row named in the message.
    if (const int row = ks::FirstBadRow(model_)) {
        prompts_.Info(ks::BadRowMessage(row));
        return false;
    }
    return true;
}

// Brings both views and the fields in line with model_. The table is refilled even when hidden,
// and cell edits not taken before the call are lost.
void ChromatogramModellingWindow::ShowModel() {
    length_->setText(Q(ks::LengthText(model_)));
    noise_->setText(Q(ks::NoiseText(model_)));
    FillTable();
    Recompute();
    stack_->setCurrentWidget(curveShown_ ? static_cast<QWidget*>(curve_) : table_);
    SetHelp();
}

void ChromatogramModellingWindow::LoadCommand() {
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        const auto chosen = prompts_.ChooseFile("Загрузка моделей"_cp, "*.mod",
                                                ks::CpName(ks::SettingsFolder(state_)));
        if (!chosen) return;
        // Reading into a local model keeps the present one, its name and its modified flag intact
        // if the file cannot be read.
        ks::ChromatogramModel m = ks::ReadModelFile(ks::FsPath(*chosen));
        ks::FitPointPeriod(m);
        model_ = std::move(m);
        name_ = ks::CpName(ks::FsPath(*chosen).filename());
        modified_ = false;
        // Only the empty stage changes; a load made while the writing panel is open leaves that
        // panel in use.
        if (stage_ == Stage::Empty) stage_ = Stage::Shown;
        ShowModel();
    });
}

// Asks for a file and writes model_ to it. It returns false only when the choice is cancelled; a
// failed write leaves by exception. The name and the cleared modified_ come after the write, so a
// failure keeps the model marked as changed.
bool ChromatogramModellingWindow::SaveAs(const std::string& proposed) {
    const QString folder = Q(ks::CpName(ks::SettingsFolder(state_)));
    std::optional<QString> chosen;
    // When set, chooseSaveFile replaces the file dialog; it receives the same folder and proposed
    // name.
    if (chooseSaveFile) {
        chosen = chooseSaveFile(folder, Q(proposed));
    } else {
        const QString path = QFileDialog::getSaveFileName(
            this, U("Сохранение модели"), folder + "/" + Q(proposed), "*.mod (*.mod)");
        if (!path.isEmpty()) chosen = path;
    }
    if (!chosen) return false;
    const std::string name = ks::ModelFileName(ks::ChosenFileName(chosen->toStdString()));
    ks::WriteModelFile(ks::FsPath(name), model_);
    name_ = ks::CpName(ks::FsPath(name).filename());
    modified_ = false;
    return true;
}

void ChromatogramModellingWindow::SaveCommand() {
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        if (stage_ == Stage::Empty) return;
        // Only the visible table can be newer than the model. While the curve is shown, the model
        // already holds the latest peaks.
        if (!curveShown_) TakeTable();
        if (!Check()) return;
        // The noise field is read only on saving and on writing; typing in it does not touch the
        // model.
        model_.noise = ks::ReadReal(Cp(noise_->text()));
        SaveAs(name_);
    });
}

void ChromatogramModellingWindow::WriteCommand() {
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        if (stage_ == Stage::Empty) return;
        // The command works in two steps: the first call opens the panel for folder and noise, the
        // second one writes with what was entered there.
        if (stage_ != Stage::Writing) {
            stage_ = Stage::Writing;
            writing_->show();
            SetHelp();
            return;
        }
        if (!curveShown_) TakeTable();
        if (!Check()) return;
        model_.noise = ks::ReadReal(Cp(noise_->text()));
        // Covers a failed read on activation. Here a failure is not dropped: it ends the command
        // before anything is written.
        if (!settingsRead_) {
            settings_ = ks::ReadModelSettings(state_);
            settingsRead_ = true;
        }
        // A seed from noiseSeed makes the noise repeatable; otherwise the low 32 bits of the clock
        // are used, so it differs from one run to another.
        const std::uint32_t seed =
            noiseSeed ? noiseSeed()
                      : static_cast<std::uint32_t>(
                            std::chrono::steady_clock::now().time_since_epoch().count());
        const std::string folder = FolderOf(folder_->currentText());
        const std::filesystem::path file =
            ks::WriteModelChromatogram(state_, model_, settings_, folder, seed);
        result_->setText(U("Записана хроматограмма ") + Q("DATA/" + folder + "/") +
                         Q(ks::CpName(file.filename())));
        // The panel closes only after the file is written. An exception above leaves the stage at
        // Writing, so the command can be repeated with another folder.
        writing_->hide();
        stage_ = Stage::Shown;
        SetHelp();
    });
}

void ChromatogramModellingWindow::SwitchCommand() {
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        if (stage_ == Stage::Empty) return;
        if (!curveShown_) {
            TakeTable();
            // A bad row keeps the table in view, where it can be corrected, and no curve is
            // computed from it.
            if (!Check()) return;
            curveShown_ = true;
            Recompute();
            stack_->setCurrentWidget(curve_);
        } else {
            // Picking a peak or drawing one needs the curve, so a pending request is dropped
            // before the table appears. An open writing panel stays.
            if (stage_ == Stage::Deleting || stage_ == Stage::Inserting) EscapeCommand();
            curveShown_ = false;
            FillTable();
            stack_->setCurrentWidget(table_);
        }
        SetHelp();
    });
}

// On the curve this only sets the stage, and CurvePress removes the peak at the next click. In the
// table the current row goes at once.
void ChromatogramModellingWindow::DeleteCommand() {
    if (stage_ == Stage::Empty) return;
    if (curveShown_) {
        stage_ = Stage::Deleting;
        prompt_->setText(U("Укажите удаляемый пик"));
        return;
    }
    const int row = table_->currentRow();
    if (row < 0) return;
    // Cell edits are taken before the removal, since FillTable afterwards would overwrite them.
    // The table row, counted from 0, is directly the index in peaks. The curve is not recomputed
    // here; SwitchCommand does that when it is shown again.
    TakeTable();
    model_.peaks.erase(model_.peaks.begin() + row);
    modified_ = true;
    FillTable();
}

void ChromatogramModellingWindow::InsertCommand() {
    if (stage_ == Stage::Empty) return;
    if (curveShown_) {
        stage_ = Stage::Inserting;
        prompt_->setText(U("Обозначте новый пик построением"));
        return;
    }
    const int row = table_->currentRow();
    if (row < 0) return;
    TakeTable();
    // The model function counts rows from 1, hence row + 1: table row 2 is model row 3. The change
    // is noted only if a row was really added.
    if (ks::DuplicateModelRow(model_, row + 1)) modified_ = true;
    FillTable();
}

// Ends whatever is pending and returns to the shown stage. CurvePress and CurveRelease also call
// it to finish a deletion or an insertion, so it must not touch the model. With no model loaded
// the stage stays empty.
void ChromatogramModellingWindow::EscapeCommand() {
    if (stage_ == Stage::Writing) writing_->hide();
    if (stage_ == Stage::Writing || stage_ == Stage::Deleting || stage_ == Stage::Inserting)
        stage_ = Stage::Shown;
    pressed_ = false;
    prompt_->clear();
    SetHelp();
}

void ChromatogramModellingWindow::Magnify(bool up) {
    magnification_ =
        up ? ks::DoubledMagnification(magnification_) : ks::HalvedMagnification(magnification_);
    curve_->Redraw();
}

void ChromatogramModellingWindow::Shift(bool up) {
    // The shift has no limits and adds up: three steps up and one down give 40.
    shift_ += up ? 20 : -20;
    curve_->Redraw();
}

void ChromatogramModellingWindow::LengthEntered() {
    Guarded(this, [&] {
        // ShowModel refills the table below, so cell edits have to reach the model first.
        if (!curveShown_) TakeTable();
        ks::ChangeLength(model_, ks::ReadReal(Cp(length_->text())));
        // The field locks again after each entry, and ShowModel replaces the typed text with the
        // length the model now has.
        length_->setEnabled(false);
        modified_ = true;
        ShowModel();
    });
}

void ChromatogramModellingWindow::CurvePress(QPoint at) {
    if (stage_ == Stage::Deleting) {
        // The horizontal position alone selects the peak, converted to minutes on the drawn scale.
        // The deleting stage ends after this one click even if no peak was removed.
        if (ks::DeleteNearestPeak(model_, Plot().MinutesAt(model_, at.x()))) modified_ = true;
        EscapeCommand();
        FillTable();
        Recompute();
    } else if (stage_ == Stage::Inserting) {
        // The press only remembers the first corner; the peak is made on release.
        pressAt_ = at;
        pressed_ = true;
    }
}

void ChromatogramModellingWindow::CurveRelease(QPoint at) {
    // Without pressed_ a release whose press came before the insert command would build a peak
    // from an old corner.
    if (stage_ != Stage::Inserting || !pressed_) return;
    const ks::ModelPeak p =
        Plot().PeakOfRectangle(model_, pressAt_.x(), pressAt_.y(), at.x(), at.y());
    // A click without a rectangle gives a peak of no width: nothing to insert.
    if (p.width > 0 && p.height != 0 && ks::InsertModelPeak(model_, p)) modified_ = true;
    EscapeCommand();
    FillTable();
    Recompute();
}

}  // namespace ui
