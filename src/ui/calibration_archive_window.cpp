/*
 * Lets the analyst view and edit the tables of the active calibration file in one window. Load
 * reads the file, lists its blocks in items_ and copies the selected one into table_ and
 * attributes_. Edits in the grids go into those copies and raise blockModified_; deleting a block
 * marks its item and raises fileModified_. Save turns both into one list of block actions, writes
 * the file and calls Load again. The rows, the mode and the input box all work on that one
 * selected block, so it must be saved or given up before another takes its place.
 */
#include "ui/calibration_archive_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "methods/methods.h"
#include "methods/passport.h"
#include "ui/form_table.h"
#include "ui/guard.h"
#include "ui/qt_text.h"

namespace ui {

namespace {

// For the UTF-8 literals of this file; the prompts take their texts through the _cp suffix
// instead.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The order is shared with kWidths and kHeadings, and kColumns counts the columns. FillEntries
// loops from kTime to kConcentration to right-align the numbers, so these three must stay first
// and adjacent.
enum Column { kTime, kArea, kConcentration, kSubstance, kStatus, kColumns };
constexpr int kWidths[kColumns] = {46, 86, 66, 86, 46};
const char* const kHeadings[kColumns] = {"t,мин", "S,мВ.с", "C,1/мл", "Вещество", "Статус"};

QPushButton* Button(const char* text, const char* hint, const char* name, QWidget* parent) {
    auto* b = new QPushButton(U(text), parent);
    b->setObjectName(name);
    b->setToolTip(U(hint));
    // With auto-default off, Enter typed in a dialog does not press the button by accident.
    b->setAutoDefault(false);
    return b;
}

// Setting the flags replaces the defaults of a table item, which include editing, so a cell made
// with editable false can be selected but not typed into.
QTableWidgetItem* Cell(const QString& text, bool editable) {
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

}  // namespace

CalibrationArchiveWindow::CalibrationArchiveWindow(ks::WorkState& state, ks::Prompts& prompts,
                                                   QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(U("Архив градуировок"));

    auto* help = Button("?", "Подсказка", "help", this);
    auto* chooseFile = Button("", "Выбор файла градуировок", "chooseFile", this);
    const QIcon open = QIcon::fromTheme("document-open");
    // An icon theme may lack this icon; the dots then keep the button from being blank.
    if (open.isNull())
        chooseFile->setText(U("..."));
    else
        chooseFile->setIcon(open);

    blocks_ = new QTableWidget(0, 2, this);
    blocks_->setObjectName("blocks");
    blocks_->horizontalHeader()->hide();
    blocks_->verticalHeader()->hide();
    blocks_->setSelectionBehavior(QAbstractItemView::SelectRows);
    blocks_->setSelectionMode(QAbstractItemView::SingleSelection);
    blocks_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    blocks_->setColumnWidth(0, 120);
    blocks_->setColumnWidth(1, 60);
    blocks_->setMinimumWidth(200);
    auto* deleteBlock = Button("D", "Удалить таблицу", "deleteBlock", this);
    limits_ = new QLabel(this);
    limits_->setObjectName("limits");
    limits_->setWordWrap(true);
    limits_->hide();

    entries_ = new QTableWidget(0, kColumns, this);
    entries_->setObjectName("entries");
    entries_->verticalHeader()->hide();
    entries_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Numbers wider than their column keep their digits in sight: the
    // leading blanks go, not the end.
    entries_->setTextElideMode(Qt::ElideNone);
    for (int c = 0; c < kColumns; ++c) {
        entries_->setHorizontalHeaderItem(c, new QTableWidgetItem(U(kHeadings[c])));
        entries_->setColumnWidth(c, kWidths[c]);
    }
    // The five widths add up to 46 + 86 + 66 + 86 + 46 = 330; the further 24 pixels leave some
    // room beside the columns.
    entries_->setMinimumWidth(kWidths[0] + kWidths[1] + kWidths[2] + kWidths[3] + kWidths[4] + 24);

    attributesGrid_ = NewFormTable(ks::kAttributeRows, "attributes", this);
    for (int row = 0; row < ks::kAttributeRows; ++row) {
        attributesGrid_->setItem(row, 0, Cell({}, false));
        // Rows 4 to 9 are typed in directly. OnAttributeChanged tests the same range, so the two
        // must be changed together.
        attributesGrid_->setItem(row, 1, Cell({}, row >= 4 && row <= 9));
    }
    attributesGrid_->setColumnWidth(0, 150);
    attributesGrid_->horizontalHeader()->setStretchLastSection(true);
    attributesGrid_->setMinimumWidth(300);
    // A child of the viewport, not of the grid, so that the cell rectangle from visualItemRect can
    // be used as its geometry without conversion.
    choice_ = new QComboBox(attributesGrid_->viewport());
    choice_->setObjectName("choice");
    choice_->hide();

    commandRow_ = new QWidget(this);
    commandRow_->setObjectName("commandRow");
    auto* commands = new QHBoxLayout(commandRow_);
    commands->setContentsMargins(0, 0, 0, 0);
    struct Command {
        const char* text;
        const char* hint;
        const char* name;
        char command;
    };
    // The last field is the character OnRowCommand switches on; a new button needs a case there,
    // or its click does nothing.
    const Command rowCommands[] = {
        {"M", "\"Выравнивание\" по стандарту", "align", 'M'},
        {"S*", "Коэффициент для площади", "scaleArea", 'S'},
        {"C*", "Коэффициент для концентрации", "scaleConcentration", 'C'},
        {"K", "Значения коэффициентов", "coefficients", 'K'},
        {"R", "Пропорциональный пересчет", "proportional", 'R'},
        {"I", "Добавить строку", "insertRow", 'I'},
        {"-", "Выключение строки", "switchOff", '-'},
        {"+", "Включение строки", "switchOn", '+'},
        {"D", "Удаление строки", "deleteRow", 'D'},
    };
    for (const Command& c : rowCommands) {
        auto* b = Button(c.text, c.hint, c.name, commandRow_);
        b->setFixedWidth(32);
        commands->addWidget(b);
        // The entry is captured by value because rowCommands is a local array that is gone when
        // the button is clicked.
        connect(b, &QPushButton::clicked, this, [this, c] { OnRowCommand(c.command); });
    }
    commands->addStretch();
    inputLabel_ = new QLabel(U("Введите:"), this);
    input_ = new QLineEdit(this);
    input_->setObjectName("input");
    input_->setToolTip(U("значение коэффициента"));
    input_->setFixedWidth(120);
    inputLabel_->hide();
    input_->hide();
    back_ = Button("Возврат", "Возврат", "back", this);
    back_->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(help);
    top->addWidget(chooseFile);
    top->addStretch();
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(U("Таблицы файла"), this));
    left->addWidget(blocks_, 1);
    left->addWidget(limits_);
    left->addWidget(deleteBlock, 0, Qt::AlignLeft);
    auto* middle = new QVBoxLayout;
    middle->addWidget(new QLabel(U("Выбранная таблица"), this));
    middle->addWidget(entries_, 1);
    middle->addWidget(commandRow_);
    auto* inputRow = new QHBoxLayout;
    inputRow->addWidget(inputLabel_);
    inputRow->addWidget(input_);
    inputRow->addWidget(back_);
    inputRow->addStretch();
    middle->addLayout(inputRow);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(U("Атрибуты"), this));
    right->addWidget(attributesGrid_, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(middle, 1);
    columns->addLayout(right);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(columns, 1);
    resize(1000, 460);

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { emit HelpRequested(); });
    connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
    connect(chooseFile, &QPushButton::clicked, this, [this] { OnChooseFile(); });
    connect(deleteBlock, &QPushButton::clicked, this, [this] { OnDeleteBlock(); });
    connect(blocks_, &QTableWidget::cellClicked, this,
            [this](int row, int) { OnBlockClicked(row); });
    // Connected after the grid has been set up; from here on, changes made by the code itself must
    // be covered by filling_.
    connect(entries_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { OnEntryChanged(item); });
    // A double click moves the standard mark; cells are edited by a click on
    // the selected cell, F2 or typing.
    entries_->setEditTriggers(QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    connect(entries_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        // The coefficient view is for reading only, so the standard row cannot be moved in it.
        if (mode_ == Mode::Coefficients) return;
        ks::SetStandardRow(table_, row);
        // The mark leaves one row for another, so the status of the whole table is written again,
        // not just that of the clicked row.
        for (int r = 0; r < entries_->rowCount(); ++r) SetRowStatus(r);
    });
    connect(attributesGrid_, &QTableWidget::cellClicked, this,
            [this](int row, int column) { OnAttributeClicked(row, column); });
    connect(attributesGrid_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { OnAttributeChanged(item); });
    connect(choice_, &QComboBox::activated, this, [this](int index) { OnChoice(index); });
    connect(input_, &QLineEdit::returnPressed, this, [this] { OnInput(); });
    connect(back_, &QPushButton::clicked, this, [this] { OnBack(); });
}

// Reads everything anew: the passport lists first, because Load needs them to describe the blocks
// and their attributes, then the captions and the title, then the file. The selected block is kept
// by its index, or the first is taken when none was selected.
void CalibrationArchiveWindow::Reload() {
    Guarded(this, [&] {
        for (int list = 0; list < 5; ++list)
            lists_.lines[static_cast<std::size_t>(list)] =
                ks::ReadPassportList(state_, static_cast<ks::PassportList>(list));
        const ks::Passport passport = ks::RefreshPassport(state_);
        filling_ = true;
        // Caption 1 has no row in this grid: row 0 takes caption 0, row 1 takes caption 2, row 4
        // takes caption 5.
        for (int row = 0; row < ks::kAttributeRows; ++row)
            attributesGrid_->item(row, 0)->setText(
                Q(passport.captions[static_cast<std::size_t>(row == 0 ? 0 : row + 1)]));
        filling_ = false;
        setWindowTitle(U("Архив градуировок. Активный файл ") + Q(state_.activeCalibrationName));
        Load(selected_ < 0 ? 0 : selected_);
    });
}

// Replaces the whole content of the window with the active file and drops unsaved edits, so
// callers ask or save beforehand. The index is taken by value, which lets a caller pass selected_
// although it is reset to -1 here.
void CalibrationArchiveWindow::Load(int block) {
    HideChoice();
    file_ = {};
    items_.clear();
    table_ = {};
    attributes_ = {};
    selected_ = -1;
    blockModified_ = fileModified_ = false;
    // Has to come before the tables are filled, since FillEntries chooses between areas and
    // coefficients by mode_.
    NormalMode();
    // Whatever fails below, the window shows no block of another file.
    FillBlocks();
    FillEntries();
    FillAttributes();
    file_ = ks::ReadArchiveFile(state_, state_.activeCalibrationName);
    const std::string conditions = ks::ReadConditionsLine(state_);
    // Items are added in file order without gaps, so items_[i] always describes file_.blocks[i];
    // Save and OnBlockClicked rely on it. Blocks past the limit stay in file_ but get no item.
    for (const ks::ArchiveBlock& b : file_.blocks) {
        if (static_cast<int>(items_.size()) >= ks::kArchiveBlockLimit) break;
        items_.push_back(ks::BlockItemOf(b, conditions, lists_));
    }
    if (!items_.empty()) {
        // An index past the end falls back to the last block: with 3 items, a request for 4
        // selects 2. An empty file leaves selected_ at -1, which turns off the editing commands.
        selected_ = std::clamp(block, 0, static_cast<int>(items_.size()) - 1);
        const ks::ArchiveBlock& b = file_.blocks[static_cast<std::size_t>(selected_)];
        table_ = ks::ArchiveTableOf(b);
        attributes_ = ks::AttributesOf(b.header, lists_);
    }
    FillBlocks();
    FillEntries();
    FillAttributes();
}

// Undoes what OnCoefficients and OpenInput change on the screen, including the two column
// headings. It does not refill the cells; the caller does that afterwards.
void CalibrationArchiveWindow::NormalMode() {
    mode_ = Mode::Normal;
    inputLabel_->hide();
    input_->hide();
    input_->setToolTip(U("значение коэффициента"));
    back_->hide();
    commandRow_->show();
    entries_->horizontalHeaderItem(kArea)->setText(U(kHeadings[kArea]));
    entries_->horizontalHeaderItem(kConcentration)->setText(U(kHeadings[kConcentration]));
}

// Draws the block list and the notes on what is not shown. It reads both file_ and table_, so it
// must run after either has changed.
void CalibrationArchiveWindow::FillBlocks() {
    const QSignalBlocker block(blocks_);
    blocks_->setRowCount(static_cast<int>(items_.size()));
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const auto& item = items_[static_cast<std::size_t>(i)];
        blocks_->setItem(i, 0, Cell(Q(item.label), false));
        blocks_->setItem(i, 1, Cell(Q(ks::BlockStatusText(item)), false));
    }
    if (selected_ >= 0) blocks_->selectRow(selected_);
    QStringList limits;
    if (file_.blocks.size() > items_.size())
        limits << U("Показаны первые %1 таблиц из %2; остальные сохраняются без изменений.")
                      .arg(items_.size())
                      .arg(file_.blocks.size());
    // The total is the shown rows plus those beyond: 40 rows with 5 beyond are reported as 40 of
    // 45.
    if (!table_.beyond.empty())
        limits << U("Показаны первые %1 строк таблицы из %2; остальные сохраняются без изменений.")
                      .arg(table_.rows.size())
                      .arg(table_.rows.size() + table_.beyond.size());
    limits_->setText(limits.join("\n"));
    limits_->setVisible(!limits.isEmpty());
}

// Rebuilds the rows from table_. In coefficient mode the area column shows the coefficients, the
// concentration stays blank and no cell can be edited, so a coefficient cannot be taken for an
// area.
void CalibrationArchiveWindow::FillEntries() {
    // Placing and aligning items sends itemChanged. Without this flag OnEntryChanged would take
    // the filling for typing and mark the block as modified.
    filling_ = true;
    const int rows = static_cast<int>(table_.rows.size());
    entries_->setRowCount(rows);
    const bool k = mode_ == Mode::Coefficients;
    const std::vector<std::string> coefficients =
        k ? ks::CoefficientTexts(table_) : std::vector<std::string>{};
    for (int r = 0; r < rows; ++r) {
        const ks::ArchiveRow& row = table_.rows[static_cast<std::size_t>(r)];
        entries_->setItem(r, kTime, Cell(Q(row.time), !k));
        entries_->setItem(r, kArea,
                          Cell(Q(k ? coefficients[static_cast<std::size_t>(r)] : row.area), !k));
        entries_->setItem(r, kConcentration, Cell(k ? QString() : Q(row.concentration), !k));
        for (int c = kTime; c <= kConcentration; ++c)
            entries_->item(r, c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        entries_->setItem(r, kSubstance, Cell(Q(row.substance), !k));
        entries_->setItem(r, kStatus, Cell({}, false));
        SetRowStatus(r);
    }
    filling_ = false;
    // The note about rows beyond the limit depends on table_, so the block side is redrawn along
    // with the rows.
    FillBlocks();
}

void CalibrationArchiveWindow::SetRowStatus(int row) {
    if (QTableWidgetItem* item = entries_->item(row, kStatus)) {
        // The former value is put back instead of false because FillEntries calls this in the
        // middle of its own filling; clearing the flag there would expose the rows that follow to
        // OnEntryChanged.
        const bool was = filling_;
        filling_ = true;
        item->setText(Q(ks::RowStatusText(table_, row)));
        filling_ = was;
    }
}

void CalibrationArchiveWindow::FillAttributes() {
    filling_ = true;
    for (int row = 0; row < ks::kAttributeRows; ++row)
        attributesGrid_->item(row, 1)->setText(Q(attributes_[static_cast<std::size_t>(row)]));
    filling_ = false;
}

// Gives -1 when no cell is current or the current row has no counterpart in table_, so the result
// must be tested before it is used as an index.
int CalibrationArchiveWindow::CurrentRow() const {
    const int row = entries_->currentRow();
    return row >= 0 && row < static_cast<int>(table_.rows.size()) ? row : -1;
}

void CalibrationArchiveWindow::Changed() {
    if (selected_ >= 0) blockModified_ = true;
}

// Copies a typed cell into table_ as text, without checking that it is a number. Changes made by
// the code, the coefficient view and the status column are passed over.
void CalibrationArchiveWindow::OnEntryChanged(QTableWidgetItem* item) {
    if (filling_ || mode_ == Mode::Coefficients) return;
    const int r = item->row();
    if (r < 0 || r >= static_cast<int>(table_.rows.size())) return;
    ks::ArchiveRow& row = table_.rows[static_cast<std::size_t>(r)];
    const std::string text = Cp(item->text());
    switch (item->column()) {
        case kTime:
            row.time = text;
            break;
        case kArea:
            row.area = text;
            break;
        case kConcentration:
            row.concentration = text;
            break;
        case kSubstance:
            row.substance = text;
            break;
        default:
            return;
    }
    Changed();
}

// M, I, -, + and D change table_ at once and refill the grid; S, C and R only open the input box,
// and K switches the view. Nothing reaches the file before Save.
void CalibrationArchiveWindow::OnRowCommand(char command) {
    if (selected_ < 0 || mode_ == Mode::Coefficients) return;
    const int r = CurrentRow();
    switch (command) {
        case 'M':
            ks::AlignToStandard(table_);
            break;
        case 'S':
            OpenInput(Mode::ScaleArea);
            return;
        case 'C':
            OpenInput(Mode::ScaleConcentration);
            return;
        case 'R':
            OpenInput(Mode::Total);
            return;
        case 'K':
            OnCoefficients();
            return;
        case 'I':
            // The new row is empty and goes to the end of the shown rows, wherever the current
            // cell is.
            table_.rows.emplace_back();
            break;
        case '-':
        case '+':
        case 'D': {
            if (r < 0) return;
            ks::ArchiveRow& row = table_.rows[static_cast<std::size_t>(r)];
            if (command == '-') {
                row.off = true;
                row.deleted = false;
            } else if (command == '+') {
                // A deleted row is not brought back by "+" alone. After D, "-" clears the deletion
                // and leaves the row off, and a following "+" then switches it on.
                if (!row.deleted) row.off = false;
            } else {
                row.deleted = true;
            }
            break;
        }
        default:
            return;
    }
    Changed();
    FillEntries();
    // Refilling replaced the items, so the row is made current again for the next command. The
    // status column is chosen because it cannot be edited.
    if (r >= 0 && r < entries_->rowCount()) entries_->setCurrentCell(r, kStatus);
}

void CalibrationArchiveWindow::OpenInput(Mode mode) {
    mode_ = mode;
    // The row is fixed when the box opens, so clicking elsewhere before Enter does not change
    // which row the factor is applied with. Without a current row it is the first.
    inputRow_ = std::max(0, CurrentRow());
    input_->setToolTip(mode == Mode::Total ? U("суммарную концентрацию")
                                           : U("значение коэффициента"));
    input_->clear();
    inputLabel_->show();
    input_->show();
    input_->setFocus();
}

// Runs on Enter. The mode set by OpenInput decides what the number does; on success the box closes
// and the grid shows the new values, on refusal mode and box stay for another try.
void CalibrationArchiveWindow::OnInput() {
    const double v = ks::ArchiveInputValue(Cp(input_->text()));
    bool done = false;
    switch (mode_) {
        case Mode::ScaleArea:
            done = ks::MultiplyArea(table_, inputRow_, v);
            break;
        case Mode::ScaleConcentration:
            done = ks::MultiplyConcentration(table_, inputRow_, v);
            break;
        case Mode::Total:
            done = ks::ProportionalConcentrations(table_, v);
            break;
        default:
            break;
    }
    // A value of 0 (or one that gives no numbers) keeps the box open.
    if (!done) return;
    Changed();
    // NormalMode is not needed here, as the input modes leave the headings and the command row as
    // they were.
    mode_ = Mode::Normal;
    input_->setToolTip(U("значение коэффициента"));
    inputLabel_->hide();
    input_->hide();
    FillEntries();
}

void CalibrationArchiveWindow::OnCoefficients() {
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        // Asked before the view changes, because OnBack rereads the file and edits not saved by
        // then are gone. Save ends in normal mode, so the coefficient mode must be set after it.
        if (Modified() && prompts_.Confirm("Файл изменен. Сохранить его?"_cp)) Save();
        mode_ = Mode::Coefficients;
        inputLabel_->hide();
        input_->hide();
        entries_->horizontalHeaderItem(kArea)->setText(U("           K"));
        entries_->horizontalHeaderItem(kConcentration)->setText(QString());
        commandRow_->hide();
        back_->show();
        FillEntries();
    });
}

void CalibrationArchiveWindow::OnBack() {
    Guarded(this, [&] { Load(selected_); });
}

// Turns the marks and edits into one action for each listed block and writes them together. Only
// the selected block can hold edited cells, since OnBlockClicked settles them before switching;
// other blocks are either deleted or left at the default action.
void CalibrationArchiveWindow::Save() {
    std::vector<ks::BlockSave> saves(items_.size());
    int kept = selected_;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].deleted) {
            saves[i].how = ks::BlockSave::How::Delete;
            // Follows the selection to its place after the deletions. With block 3 selected and
            // blocks 1 and 3 deleted, kept goes from 3 to 1, which is the former block 2.
            if (static_cast<int>(i) <= selected_) --kept;
        }
    }
    // Deletion wins over editing: a block marked as deleted is not rewritten, even when its cells
    // were changed.
    if (blockModified_ && selected_ >= 0 && !items_[static_cast<std::size_t>(selected_)].deleted) {
        ks::BlockSave& s = saves[static_cast<std::size_t>(selected_)];
        s.how = ks::BlockSave::How::Rewrite;
        s.header = ks::RewrittenHeader(file_.blocks[static_cast<std::size_t>(selected_)].header,
                                       attributes_, lists_);
        s.entries = ks::ArchiveEntryLines(table_);
    }
    ks::SaveCalibrationFile(state_, state_.activeCalibrationName, saves);
    // Cleared only once the write has returned; if it throws, the edits still count as unsaved.
    // The reload then brings the indices in line with the new file.
    blockModified_ = fileModified_ = false;
    Load(std::max(kept, 0));
}

void CalibrationArchiveWindow::OnBlockClicked(int row) {
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        if (row < 0 || row >= static_cast<int>(items_.size())) return;
        // A click on the block already shown must not copy it from file_ again, as that would
        // discard its edits.
        if (row == selected_) return;
        if (blockModified_ && prompts_.Confirm("Таблица файла изменена. Сохранить ее?"_cp)) {
            // A save rereads the file; the clicked block keeps its place
            // unless blocks before it were deleted.
            int target = row;
            // With blocks 0 and 1 deleted, a click on block 3 gives target 1, its index after the
            // save. This has to be counted before Save, which rebuilds items_ without the marks.
            for (int i = 0; i < row; ++i)
                if (items_[static_cast<std::size_t>(i)].deleted) --target;
            if (items_[static_cast<std::size_t>(row)].deleted) target = 0;
            Save();
            row = std::max(target, 0);
        }
        HideChoice();
        selected_ = row;
        const ks::ArchiveBlock& b = file_.blocks[static_cast<std::size_t>(row)];
        table_ = ks::ArchiveTableOf(b);
        attributes_ = ks::AttributesOf(b.header, lists_);
        blockModified_ = false;
        // Leaves an open input box or the coefficient view, which belonged to the block before,
        // ahead of filling the rows.
        NormalMode();
        FillEntries();
        FillAttributes();
    });
}

// Only marks the block; it stays in the list, so the indices still match file_.blocks until Save
// removes it and rereads the file.
void CalibrationArchiveWindow::OnDeleteBlock() {
    if (selected_ < 0) return;
    items_[static_cast<std::size_t>(selected_)].deleted = true;
    fileModified_ = true;
    FillBlocks();
}

void CalibrationArchiveWindow::OnChooseFile() {
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        if (Modified() && prompts_.Confirm("Файл изменен. Сохранить его?"_cp)) Save();
        const std::optional<std::string> chosen = prompts_.ChooseFile(
            "Файлы градуировок"_cp, "*.grd", ks::CpName(ks::SettingsFolder(state_)));
        // Cancelling keeps the current file on the screen; a save agreed to before the dialog has
        // already been done.
        if (!chosen) return;
        // Must precede the title and Load, which both take the file from
        // state_.activeCalibrationName.
        ks::ChooseActiveCalibration(state_, *chosen);
        setWindowTitle(U("Архив градуировок. Активный файл ") + Q(state_.activeCalibrationName));
        Load(0);
    });
}

void CalibrationArchiveWindow::OnAttributeClicked(int row, int column) {
    if (selected_ < 0) return;
    Changed();
    if (column != 1) {
        HideChoice();
        return;
    }
    const auto list = ks::ListOfAttributeRow(row);
    if (!list) {
        HideChoice();
        return;
    }
    choiceRow_ = row;
    const QSignalBlocker block(choice_);
    choice_->clear();
    const auto& lines = lists_.lines[static_cast<std::size_t>(*list)];
    for (std::size_t i = 0; i < lines.size() && i < static_cast<std::size_t>(ks::kMaxListEntries);
         ++i)
        choice_->addItem(Q(lines[i]));
    // A value that is not in the list gives index -1, so the box opens with nothing chosen and
    // attributes_ keeps the old text until an item is picked.
    choice_->setCurrentIndex(choice_->findText(Q(attributes_[static_cast<std::size_t>(row)])));
    choice_->setGeometry(attributesGrid_->visualItemRect(attributesGrid_->item(row, 1)));
    choice_->show();
    choice_->raise();
    choice_->setFocus();
}

void CalibrationArchiveWindow::OnChoice(int index) {
    // Row and text are copied first because HideChoice sets choiceRow_ to -1.
    const int row = choiceRow_;
    const QString text = choice_->itemText(index);
    HideChoice();
    if (row < 0 || index < 0) return;
    attributes_[static_cast<std::size_t>(row)] = Cp(text);
    Changed();
    FillAttributes();
}

void CalibrationArchiveWindow::OnAttributeChanged(QTableWidgetItem* item) {
    if (filling_ || item->column() != 1) return;
    const int row = item->row();
    if (row < 4 || row > 9) return;
    attributes_[static_cast<std::size_t>(row)] = Cp(item->text());
    Changed();
}

void CalibrationArchiveWindow::HideChoice() {
    choiceRow_ = -1;
    choice_->hide();
}

// Offers to save when the window is left or closed. The flags are cleared after a refusal too, so
// a close followed by a loss of focus does not ask the same question twice.
void CalibrationArchiveWindow::AskOnLeave() {
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        if (Modified() && prompts_.Confirm("Файл градуировок изменен. Сохранить его?"_cp)) Save();
    });
    blockModified_ = fileModified_ = false;
}

bool CalibrationArchiveWindow::event(QEvent* e) {
    // Only a window the analyst really left is read anew on coming back: the
    // window's own questions and dialogs take the focus too, and the edits
    // must outlive them.
    if (e->type() == QEvent::WindowActivate) {
        // Remembers the context of the window before, but not this window's own: a second
        // activation would otherwise save it over the real one, and leaving could not restore it.
        if (state_.helpContext != ks::help::kCalibrationArchive)
            savedHelpContext_ = state_.helpContext;
        state_.helpContext = ks::help::kCalibrationArchive;
        if (left_ && busy_ == 0) {
            left_ = false;
            Reload();
        }
    } else if (e->type() == QEvent::Hide) {
        // A hidden window also counts as left, so the file is reread when it is shown and
        // activated again.
        left_ = true;
    } else if (e->type() == QEvent::WindowDeactivate && busy_ == 0 &&
               !QApplication::activeModalWidget()) {
        AskOnLeave();
        left_ = true;
        // Put back only while it is still ours; a context set meanwhile by another window is kept.
        if (state_.helpContext == ks::help::kCalibrationArchive)
            state_.helpContext = savedHelpContext_;
    }
    return QWidget::event(e);
}

void CalibrationArchiveWindow::closeEvent(QCloseEvent* e) {
    // While one of the window's own questions is open, closing does not ask another on top of it.
    if (busy_ == 0) AskOnLeave();
    if (state_.helpContext == ks::help::kCalibrationArchive) state_.helpContext = savedHelpContext_;
    QWidget::closeEvent(e);
}

}  // namespace ui
