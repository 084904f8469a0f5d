/*
 * Edits go into the shared WorkState and the cells are refilled from it, so the widgets hold no
 * settings of their own. Cell editors report through ParameterDelegate, the drop-down through
 * OnChoice, and the handlers do their work inside Run, which counts them in busy_. filling_
 * separates the window's own writes to cells from the analyst's edits, while enteringName_ turns
 * the method row into a name field until Enter or Escape. Leaving the window reprocesses a loaded
 * chromatogram whose table is not built, unless a handler, a reprocessing or a modal box is
 * active.
 */
#include "ui/parameters_window.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "road/opening.h"
#include "marking/parameter_proposal.h"
#include "methods/methods.h"
#include "ui/form_table.h"
#include "ui/guard.h"
#include "ui/qt_text.h"

namespace ui {

namespace {

// For the UTF-8 literals of this source only; texts exchanged with the ks modules go through Q and
// Cp.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

constexpr int kValueColumn = 1;

}  // namespace

// In-place editors of the value column: every change of the text is taken
// over at once; in the method row Enter gives the name to save under.
class ParameterDelegate : public QStyledItemDelegate {
  public:
    ParameterDelegate(ParametersWindow* window) : QStyledItemDelegate(window), window_(window) {}

    // The base class builds the editor and only a line edit gets wired here. The method row
    // reports once, on Enter; other rows report each change of the text, so the work state is
    // current even while the editor is still open.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        auto* line = qobject_cast<QLineEdit*>(editor);
        if (!line) return editor;
        const int row = index.row();
        if (row == ks::kMethodNameRow) {
            window_->nameEditor_ = line;
            QObject::connect(line, &QLineEdit::returnPressed, window_,
                             [w = window_, line] { w->OnNameEntered(line->text()); });
        } else {
            // The limit holds for the editor itself, so typed text longer than kSubstanceLength
            // does not reach OnEditorText.
            if (row == 6) line->setMaxLength(ks::kSubstanceLength);
            // The row is captured as a number because a model index is good only for the length of
            // this call. With window_ as the context object, the connection ends with the window.
            QObject::connect(line, &QLineEdit::textChanged, window_,
                             [w = window_, row](const QString& t) { w->OnEditorText(row, t); });
        }
        return editor;
    }

    // The view calls this after createEditor, when textChanged is already connected, and again if
    // the cell's data changes under an open editor.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // Putting the cell's own text into the editor is not an edit.
        const QSignalBlocker block(editor);
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        // The typed name is taken on Enter; the cell then shows the saved name.
        if (index.row() == ks::kMethodNameRow) return;
        // In the other rows this changes the item, so OnItemChanged hands over the text that the
        // editor has already reported; setting the same text twice is expected.
        QStyledItemDelegate::setModelData(editor, model, index);
    }

  private:
    ParametersWindow* window_;
};

ParametersWindow::ParametersWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(U("Параметры обработки"));

    parameters_ = NewFormTable(ks::kParameterRows, "parameters", this);
    auto* delegate = new ParameterDelegate(this);
    // The table does not own a column delegate; the window does, as its parent.
    parameters_->setItemDelegateForColumn(kValueColumn, delegate);
    // Escape in the name editor gives up saving.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                // Only Escape closes an editor with RevertModelCache. After Enter, OnNameEntered
                // has already cleared enteringName_. Losing the focus leaves it set, so the name
                // is still awaited and a click on the method row opens the editor again.
                if (!enteringName_ || editor != nameEditor_ ||
                    hint != QAbstractItemDelegate::RevertModelCache)
                    return;
                enteringName_ = false;
                Refresh();
            });
    // Refresh uses the items without checking for null, so each cell must have one before its
    // first call. itemChanged is connected further down, so this setup reaches no handler.
    for (int row = 0; row < ks::kParameterRows; ++row)
        for (int col = 0; col < 2; ++col) parameters_->setItem(row, col, new QTableWidgetItem);
    parameters_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    parameters_->horizontalHeader()->setStretchLastSection(true);

    // A child of the viewport, not of the table, because visualItemRect gives viewport coordinates
    // and OnParameterClicked uses them as the list's geometry.
    choice_ = new QComboBox(parameters_->viewport());
    choice_->setObjectName("choice");
    choice_->setToolTip(U("Выберите"));
    choice_->hide();

    auto* save = new QPushButton(U("Записать методику"), this);
    save->setObjectName("saveMethod");
    propose_ = new QPushButton(U("Подобрать параметры"), this);
    propose_->setObjectName("proposeParameters");
    propose_->setToolTip(U("Тф и Up min по шуму базовой линии и самому узкому пику"));
    auto* help = new QPushButton(U("?"), this);
    help->setObjectName("help");

    auto* channelsTitle = new QLabel(U("Привязка методик обработки по каналам"), this);
    channels_ = new QTableWidget(4, 2, this);
    channels_->setObjectName("channels");
    channels_->horizontalHeader()->hide();
    channels_->verticalHeader()->hide();
    // Cells here are not typed into: a click on a row asks for a method file in OnChannelClicked.
    channels_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const char* letters[4] = {"A", "B", "C", "D"};
    for (int row = 0; row < 4; ++row) {
        channels_->setItem(row, 0, new QTableWidgetItem(U(letters[row])));
        channels_->setItem(row, 1, new QTableWidgetItem);
    }
    channels_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    channels_->horizontalHeader()->setStretchLastSection(true);

    bind_ = new QPushButton(U("Привязать"), this);
    bind_->setObjectName("bind");
    bind_->setToolTip(U("Привязка согласно таблицы внизу"));
    bind_->setCheckable(true);

    auto* chooseCalibration = new QPushButton(U("Выбор файла градуировок"), this);
    chooseCalibration->setObjectName("chooseCalibration");
    auto* calibrationTitle = new QLabel(U("Активный файл градуировок"), this);
    calibrationName_ = new QLabel(this);
    calibrationName_->setObjectName("calibrationName");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(save);
    buttons->addWidget(propose_);
    buttons->addStretch();
    buttons->addWidget(help);
    auto* calibration = new QHBoxLayout;
    calibration->addWidget(calibrationTitle);
    calibration->addWidget(calibrationName_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(parameters_, 3);
    layout->addLayout(buttons);
    layout->addWidget(channelsTitle);
    layout->addWidget(channels_, 1);
    layout->addWidget(bind_);
    layout->addWidget(chooseCalibration);
    layout->addLayout(calibration);

    connect(parameters_, &QTableWidget::cellClicked, this,
            [this](int row, int) { OnParameterClicked(row); });
    connect(parameters_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { OnItemChanged(item); });
    // Pressing on another row changes the current cell before cellClicked arrives, so the old list
    // is gone by the time a new one is opened. For the row the list stands over, it stays.
    connect(parameters_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (row != choiceRow_) HideChoice();
    });
    // The list stands over one cell; it must not stay behind when the rows move.
    connect(parameters_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { HideChoice(); });
    connect(choice_, &QComboBox::activated, this, [this](int index) { OnChoice(index); });
    connect(save, &QPushButton::clicked, this, [this] { OnSaveMethod(); });
    connect(propose_, &QPushButton::clicked, this, [this] { OnProposeParameters(); });
    connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
    connect(channels_, &QTableWidget::cellClicked, this,
            [this](int row, int) { OnChannelClicked(row); });
    connect(bind_, &QPushButton::toggled, this, [this](bool on) { OnBindToggled(on); });
    connect(chooseCalibration, &QPushButton::clicked, this, [this] { OnChooseCalibration(); });

    // Needs both tables, the bind and propose buttons and the calibration label, so it comes after
    // all of them are created.
    Refresh();
    resize(FittingWidth(), sizeHint().height());
}

// Measures texts rather than the table's present contents, so the width does not depend on the
// method loaded when the window opens.
int ParametersWindow::FittingWidth() const {
    // Every caption, the one of the bound method and those of the rows shown
    // only for some methods among them; every value at its widest: the item
    // texts, a method name of 12 characters, C st as two numbers of 7.
    auto all = std::make_unique<ks::WorkState>();
    // A scratch state, so that asking for the rows of these two settings leaves the analyst's own
    // parameters alone.
    all->params.criterion = ks::IdentCriterion::RelativeTime;
    all->params.quantMethod = ks::QuantMethod::InternalStandard;
    const QFontMetrics metrics(parameters_->font());
    int captions = 0;
    // Two numbers of 7 characters and one between them: 7 + 1 + 7 = 15.
    int values = metrics.horizontalAdvance(QString(15, QLatin1Char('0')));
    values = std::max(values, metrics.horizontalAdvance(QString(12, QLatin1Char('W'))));
    // The captions differ with binding on and off, so the widest is taken over both.
    for (bool bound : {false, true}) {
        all->bindingOn = bound;
        for (const ks::ParameterRow& r : ks::ParameterTable(*all))
            captions = std::max(captions, metrics.horizontalAdvance(Q(r.caption)));
    }
    for (int row = 0; row < ks::kParameterRows; ++row)
        if (ks::IsChoiceRow(row))
            for (const std::string& item : ks::ParameterItems(row))
                values = std::max(values, metrics.horizontalAdvance(Q(item)));
    // The cell's padding and grid line, the table's frame and scroll bar,
    // the window's margins.
    const int cell = 2 * parameters_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    const int table = 2 * parameters_->frameWidth() +
                      parameters_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const QMargins margins = layout()->contentsMargins();
    return captions + values + 2 * cell + table + margins.left() + margins.right();
}

// findChildren searches the whole tree, so it also covers the delegate, the scroll bars and the
// list inside the table's viewport.
ParametersWindow::~ParametersWindow() {
    // The child widgets outlive this part of the object and still signal
    // while they are torn down; none of that may reach the handlers.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

// Rewrites the cells, flags and buttons from state_ as it stands, without recalculating anything;
// RefreshAll does that first. Safe to call from inside another fill.
void ParametersWindow::Refresh() {
    // The old value is put back at the end instead of false, so a nested fill does not lift the
    // guard of the outer one. setText and setFlags both emit itemChanged, which OnItemChanged
    // ignores while filling_ is set.
    const bool wasFilling = filling_;
    filling_ = true;
    const auto table = ks::ParameterTable(state_);
    for (int row = 0; row < ks::kParameterRows; ++row) {
        const ks::ParameterRow& r = table[row];
        QTableWidgetItem* caption = parameters_->item(row, 0);
        QTableWidgetItem* value = parameters_->item(row, kValueColumn);
        caption->setText(Q(r.caption));
        caption->setFlags(Qt::ItemIsEnabled);
        const bool naming = row == ks::kMethodNameRow && enteringName_;
        // While a name is awaited, the cell belongs to the analyst and the current method's name
        // must not overwrite it.
        if (!naming) value->setText(Q(r.value));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // A text row is editable only while it applies to the current method. The method row
        // becomes editable only during naming; at other times a click on it chooses a file.
        if ((r.shown && ks::IsTextRow(row)) || naming) flags |= Qt::ItemIsEditable;
        value->setFlags(flags);
    }
    for (int row = 0; row < 4; ++row)
        channels_->item(row, 1)->setText(Q(state_.channelMethods[row]));
    {
        // Without the blocker a changed state would emit toggled, and OnBindToggled would start a
        // full refresh from within this one.
        const QSignalBlocker block(bind_);
        bind_->setChecked(state_.bindingOn);
    }
    calibrationName_->setText(Q(state_.activeCalibrationName));
    // The proposal reads the signal: nothing to read without a chromatogram.
    propose_->setEnabled(state_.chromatogramLoaded);
    filling_ = wasFilling;
}

// For changes that affect other rows too: the parameters are brought up to date in state_ before
// the cells are filled from it.
void ParametersWindow::RefreshAll() {
    ks::RefreshParameters(state_);
    Refresh();
}

// An edit can change which method name is shown, so this one cell is rewritten. A full Refresh is
// avoided while the analyst is typing in another cell.
void ParametersWindow::ShowMethodName() {
    if (enteringName_) return;
    const bool wasFilling = filling_;
    filling_ = true;
    parameters_->item(ks::kMethodNameRow, kValueColumn)->setText(Q(state_.params.methodName));
    filling_ = wasFilling;
}

// Every handler: errors go to the one message box, and while it runs (and
// shows its dialogs) leaving the window is not a deactivation to act on.
template <class F>
void ParametersWindow::Run(F&& handler) {
    // A counter and not a flag, because handlers nest: OnParameterClicked calls OnChooseMethod,
    // which calls Run again, and the window must stay busy until the outermost one ends.
    const BusyScope busy(busy_);
    Guarded(this, std::forward<F>(handler));
}

void ParametersWindow::OnEditorText(int row, const QString& text) {
    Run([&] {
        ks::SetParameterText(state_, row, Cp(text));
        ShowMethodName();
    });
}

// Takes edits that arrive through the item. Fills by the window itself, the caption column, and
// rows that are not text or not shown are dropped.
void ParametersWindow::OnItemChanged(QTableWidgetItem* item) {
    if (filling_ || item->column() != kValueColumn) return;
    const int row = item->row();
    if (!ks::IsTextRow(row) || !ks::ParameterRowOf(state_, row).shown) return;
    OnEditorText(row, item->text());
}

void ParametersWindow::OnParameterClicked(int row) {
    Run([&] {
        if (ks::IsChoiceRow(row)) {
            // Remembered for OnChoice, which receives only the index in the list, and for the
            // check that hides the list when another row becomes current.
            choiceRow_ = row;
            const QSignalBlocker block(choice_);
            choice_->clear();
            for (const std::string& item : ks::ParameterItems(row)) choice_->addItem(Q(item));
            choice_->setCurrentIndex(ks::ParameterItemIndex(state_, row));
            choice_->setGeometry(parameters_->visualItemRect(parameters_->item(row, kValueColumn)));
            choice_->show();
            choice_->raise();
            choice_->setFocus();
            return;
        }
        HideChoice();
        if (row != ks::kMethodNameRow) return;
        // The name editor was closed without Enter or Escape; go on with the naming instead of
        // offering a file.
        if (enteringName_) {
            parameters_->editItem(parameters_->item(row, kValueColumn));
            return;
        }
        OnChooseMethod();
    });
}

void ParametersWindow::OnChoice(int index) {
    // Copied first, because HideChoice sets choiceRow_ to -1.
    const int row = choiceRow_;
    HideChoice();
    Run([&] { ks::ChooseParameterItem(state_, row, index); });
    // A separate Run, so the rows are refreshed even when the choice above ended in an error.
    Run([&] { RefreshAll(); });
}

void ParametersWindow::HideChoice() {
    choiceRow_ = -1;
    choice_->hide();
}

void ParametersWindow::OnChooseMethod() {
    Run([&] {
        const std::optional<std::string> chosen = prompts_.ChooseFile(
            "Методики обработки"_cp, "*.trp", ks::CpName(ks::SettingsFolder(state_)));
        if (!chosen) return;
        // On a failed load the values read so far stay; show them all the same.
        Run([&] { ks::ChooseMethod(state_, *chosen); });
        Refresh();
    });
}

// Only prepares the naming; the saving is done by OnNameEntered. enteringName_ must be set before
// Refresh, which then makes the method cell editable, and editItem would open nothing without that
// flag.
void ParametersWindow::OnSaveMethod() {
    Run([&] {
        HideChoice();
        prompts_.Info(ks::SaveMethodInvitation());
        enteringName_ = true;
        Refresh();
        QTableWidgetItem* name = parameters_->item(ks::kMethodNameRow, kValueColumn);
        {
            // Emptying the cell is not an edit, and filling_ is already back to its former value
            // after Refresh.
            const QSignalBlocker block(parameters_);
            name->setText(QString());
        }
        parameters_->setCurrentItem(name);
        parameters_->setFocus();
        parameters_->editItem(name);
    });
}

void ParametersWindow::OnNameEntered(const QString& text) {
    if (!enteringName_) return;
    // Cleared before saving, so that Refresh below shows the method's name again and locks the
    // cell, whether the saving succeeded or not.
    enteringName_ = false;
    Run([&] { ks::SaveMethodAs(state_, prompts_, Cp(text)); });
    Refresh();
}

void ParametersWindow::OnProposeParameters() {
    Run([&] {
        HideChoice();
        // The button's state dates from the last Refresh, so the condition is checked again here.
        if (!state_.chromatogramLoaded) return;
        const ks::ParameterProposal proposal = ks::ProposeParameters(state_);
        if (!proposal.valid) {
            prompts_.Info(ks::ProposalRefusal());
            return;
        }
        // Nothing in state_ is changed by this handler until the analyst agrees; a refusal leaves
        // the rows as they are.
        if (!prompts_.Confirm(ks::ProposalQuestion(state_, proposal))) return;
        ks::ApplyProposal(state_, proposal);
        RefreshAll();
    });
}

void ParametersWindow::OnChannelClicked(int row) {
    Run([&] {
        const std::optional<std::string> chosen = prompts_.ChooseFile(
            "Методики обработки"_cp, "*.trp", ks::CpName(ks::SettingsFolder(state_)));
        if (!chosen) return;
        // The row is the channel's index: 0 for A up to 3 for D, the same order in which Refresh
        // reads channelMethods.
        ks::BindChannel(state_, row, *chosen);
        Refresh();
    });
}

void ParametersWindow::OnBindToggled(bool on) {
    Run([&] {
        state_.bindingOn = on;
        // Binding changes the captions and can change the parameters in force, so a plain Refresh
        // is not enough.
        RefreshAll();
    });
}

void ParametersWindow::OnChooseCalibration() {
    Run([&] {
        const std::optional<std::string> chosen = prompts_.ChooseFile(
            "Файлы градуировок"_cp, "*.grd", ks::CpName(ks::SettingsFolder(state_)));
        if (!chosen) return;
        ks::ChooseActiveCalibration(state_, *chosen);
        Refresh();
    });
}

bool ParametersWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        Guarded(this, [&] {
            state_.helpContext = ks::help::kParameters;
            // Not while a handler runs, since closing its dialog activates the window again in the
            // middle of its work, and not while a name is awaited.
            if (busy_ == 0 && !enteringName_) RefreshAll();
        });
    } else if (e->type() == QEvent::WindowDeactivate) {
        // Leaving the window with a chromatogram whose table is not built
        // yet: process it again with the parameters as they now stand. The
        // window's own dialogs and modal boxes of others do not count.
        if (busy_ == 0 && !reprocessing_ && !QApplication::activeModalWidget() &&
            state_.chromatogramLoaded && state_.viewMode != ks::ViewMode::TableBuilt) {
            // Reprocessing may show dialogs of its own, and the window changes they cause must not
            // start it a second time.
            reprocessing_ = true;
            Guarded(this, [&] { ks::OpenSequence(state_, prompts_); });
            reprocessing_ = false;
        }
    }
    // The base class gets the event in every case; the work above is only added to it.
    return QWidget::event(e);
}

}  // namespace ui
