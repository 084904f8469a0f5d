/*
 * Four windows edit the tables and settings behind the protocols: norms by medium, sample sums,
 * and the HTML and spreadsheet protocol settings. Their event() methods load the files when a
 * window is activated and call Leave() to save when it is deactivated. In between, edits live in
 * memory, or in the grid itself for the sample sums. Questions and file dialogs raise a busy
 * count, so that a window losing focus to its own dialog neither saves nor reloads. File work runs
 * inside Guarded, and texts pass through Q and Cp between Qt and the core.
 */
#include "ui/protocol_windows.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/fields.h"
#include "core/files.h"
#include "core/numbers.h"
#include "ui/guard.h"
#include "ui/qt_text.h"

namespace ui {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

QPushButton* Button(QWidget* parent, const char* caption, const char* name, const char* hint) {
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    // A null hint leaves the button without a tooltip.
    if (hint) b->setToolTip(U(hint));
    b->setAutoDefault(false);
    return b;
}

QLineEdit* NameInput(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Hidden until an "add" button asks for a name; Enter hides it again.
    e->hide();
    return e;
}

void F1(QWidget* w, const std::function<void()>& ask) {
    // The window owns the shortcut and is also the context of the connection, so both end with it.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), w);
    QObject::connect(f1, &QShortcut::activated, w, ask);
}

std::string CellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    // A cell that was never filled has no item at all and reads as empty text.
    return item ? Cp(item->text()) : std::string();
}

// A window that shows its files afresh when the analyst comes to it and saves
// them when the analyst leaves it; coming back from its own dialog (busy) is
// neither.
void FollowActivation(QEvent* e, int busy, bool& backFromOwnBox, const std::function<void()>& load,
                      const std::function<void()>& leave) {
    if (e->type() == QEvent::WindowActivate) {
        // Closing a dialog can bring the activation after the busy count is back to 0, so the
        // count alone is not enough. Example: a question opens with busy 1 and the deactivation
        // sets the flag; it closes, busy is 0, and the activation finds the flag and skips the
        // load, which would have overwritten unsaved edits. The flag is cleared at once, so the
        // next real return loads again.
        const bool fresh = busy == 0 && !backFromOwnBox;
        backFromOwnBox = false;
        if (fresh) load();
    } else if (e->type() == QEvent::WindowDeactivate) {
        if (busy > 0)
            backFromOwnBox = true;
        else
            leave();
    }
}

// The blank of a protocol chosen in the documents' "doc" folder: its plain
// name, or nullopt when none was chosen or one outside "doc" was (said so).
std::optional<std::string> ChooseDocBlank(ks::WorkState& state, ks::Prompts& prompts, int& busy,
                                          const std::string& current, const char* mask) {
    std::optional<std::string> path;
    {
        // The scope ends with the file dialog, before the chosen path is examined.
        const BusyScope scope(busy);
        const std::string start = ks::CpName(ks::DocFolder(state) / ks::FsPath(current));
        path = prompts.ChooseFile("Выбор бланка"_cp, mask, start);
    }
    // A cancelled dialog needs no message; the caller keeps its present blank.
    if (!path) return std::nullopt;
    std::string name = ks::BlankNameFromPath(*path);
    if (name.empty() || !ks::IsPlainFileName(name)) {
        prompts.Warning("Бланк протокола должен быть файлом папки doc: "_cp + *path);
        return std::nullopt;
    }
    return name;
}

// The extra row and column hold the names: row 0 the media, column 0 the substances. So
// table_.rows[k] stands in grid row k + 1 and its norms[m] in column m + 1; the third substance's
// norm for the first medium is at row 3, column 1.
constexpr int kNormRows = ks::kNormWindowSubstances + 1;
constexpr int kNormColumns = ks::kNormWindowMedia + 1;

}  // namespace

// ---------------------------------------------------------------------------

NormsWindow::NormsWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(U("Обследуемые среды , ПДК или нормы"));
    medium_ = new QComboBox(this);
    medium_->setObjectName("medium");
    // The edit text, not the selected index, is the current medium, so a medium missing from the
    // table can be shown as well.
    medium_->setEditable(true);
    medium_->setToolTip(U("Установлена для текущих анализов"));
    medium_->setMinimumWidth(240);
    mediumName_ = NameInput(this, "mediumName");
    mediumName_->setMinimumWidth(240);
    addMedium_ = Button(this, "+", "addMedium", "Добавление среды (столбца)");
    deleteMedium_ = Button(this, "-", "deleteMedium", "Удаление среды (столбца)");
    help_ = Button(this, "?", "help", "Помощь");
    grid_ = new QTableWidget(kNormRows, kNormColumns, this);
    grid_->setObjectName("grid");
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setColumnWidth(0, 200);
    addSubstance_ = Button(this, "+", "addSubstance", "Добавление вещества (строки)");
    deleteSubstance_ = Button(this, "-", "deleteSubstance", "Удаление вещества (строки)");
    // One label serves both name inputs, the medium's above and the substance's below.
    nameLabel_ = new QLabel(this);
    nameLabel_->setObjectName("nameLabel");
    substanceName_ = NameInput(this, "substanceName");
    substanceName_->setMinimumWidth(240);

    auto* top = new QHBoxLayout;
    top->addWidget(medium_);
    // The name input sits beside the combo box and takes its place while a new medium is being
    // named.
    top->addWidget(mediumName_);
    top->addWidget(addMedium_);
    top->addWidget(deleteMedium_);
    top->addStretch(1);
    top->addWidget(help_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(addSubstance_);
    bottom->addWidget(deleteSubstance_);
    bottom->addWidget(nameLabel_);
    bottom->addWidget(substanceName_);
    bottom->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);

    // Qt sends activated for the user's choice and not for changes made by the program, so Fill()
    // does not set off ChooseMedium().
    connect(medium_, QOverload<int>::of(&QComboBox::activated), this,
            [this](int index) { ChooseMedium(index); });
    connect(addMedium_, &QPushButton::clicked, this, [this] { AddMediumAsked(); });
    connect(mediumName_, &QLineEdit::returnPressed, this, [this] { MediumNameEntered(); });
    connect(deleteMedium_, &QPushButton::clicked, this, [this] { DeleteMediumAsked(); });
    connect(addSubstance_, &QPushButton::clicked, this, [this] { AddSubstanceAsked(); });
    connect(substanceName_, &QLineEdit::returnPressed, this, [this] { SubstanceNameEntered(); });
    connect(deleteSubstance_, &QPushButton::clicked, this, [this] { DeleteSubstanceAsked(); });
    // Unlike activated, cellChanged also comes when the program sets items; filling_ keeps those
    // from counting as edits.
    connect(grid_, &QTableWidget::cellChanged, this,
            [this](int row, int column) { CellEdited(row, column); });
    connect(help_, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
    F1(this, [this] { emit HelpRequested(); });
}

void NormsWindow::Load() {
    Guarded(this, [&] {
        ks::EnsureProtocolTables(state_);
        table_ = ks::LoadNormTable(state_);
        // The current medium is kept in the HTML protocol settings and not in the norm table. A
        // missing file is parsed as an empty list of lines.
        const auto prot = ks::ReadLinesIfExists(ks::HtmlSettingsPath(state_));
        const ks::HtmlProtocolSettings s =
            ks::ParseHtmlSettings(prot ? *prot : std::vector<std::string>{});
        Fill();
        // Must follow Fill(), which puts back the text the combo box had before.
        medium_->setEditText(Q(s.medium));
        changed_ = false;
    });
}

// Rebuilds the combo box and the grid from table_, which holds the data; the grid is only its
// view. Every change to the table's shape must be followed by this call, or grid rows and table
// indexes no longer match.
void NormsWindow::Fill() {
    filling_ = true;
    // Clearing the combo box and adding items changes its text, so the text is kept here and put
    // back after the loop.
    const QString current = medium_->currentText();
    medium_->clear();
    for (const std::string& m : table_.media) medium_->addItem(Q(m));
    medium_->setEditText(current);
    grid_->clearContents();
    auto put = [this](int r, int c, const std::string& text, bool editable) {
        auto* item = new QTableWidgetItem(Q(text));
        if (!editable) {
            // Enabled without the editable flag: the cell can be seen but not typed into. This is
            // used for row 0, because media are added and deleted with the buttons.
            item->setFlags(Qt::ItemIsEnabled);
            item->setBackground(palette().window());
        }
        grid_->setItem(r, c, item);
    };
    put(0, 0, {}, false);
    for (int j = 1; j < kNormColumns; ++j) {
        const auto k = static_cast<std::size_t>(j - 1);
        put(0, j, k < table_.media.size() ? table_.media[k] : std::string(), false);
    }
    for (int r = 1; r < kNormRows; ++r) {
        const auto k = static_cast<std::size_t>(r - 1);
        // The grid has a fixed size while the table may be smaller, and a row may hold fewer norms
        // than there are media. Both bounds are checked, and what is missing shows as an empty
        // cell.
        const bool has = k < table_.rows.size();
        put(r, 0, has ? table_.rows[k].name : std::string(), true);
        for (int j = 1; j < kNormColumns; ++j) {
            const auto m = static_cast<std::size_t>(j - 1);
            const bool cell = has && m < table_.rows[k].norms.size();
            put(r, j, cell ? table_.rows[k].norms[m] : std::string(), true);
        }
    }
    // Fitting to the contents can make columns very narrow, so minimum widths are applied
    // afterwards: a first column fitted to 150 becomes 200, one fitted to 260 stays.
    grid_->resizeColumnsToContents();
    grid_->setColumnWidth(0, std::max(grid_->columnWidth(0), 200));
    // Room to type a norm into a column of no medium yet too.
    for (int j = 1; j < kNormColumns; ++j)
        grid_->setColumnWidth(j, std::max(grid_->columnWidth(j), 90));
    filling_ = false;
}

void NormsWindow::CellEdited(int row, int column) {
    // Skips the signals of Fill() and the row of media names, which has no substance behind it.
    if (filling_ || row < 1 || column < 0) return;
    const auto k = static_cast<std::size_t>(row - 1);
    const std::string text = CellText(grid_, row, column);
    // Typing below the last substance makes rows up to it.
    if (k >= table_.rows.size()) {
        // Clearing a cell below the table makes no rows. With 3 substances, text typed in grid row
        // 6 gives k = 5, and three rows are added, each with an empty norm for every medium.
        if (text.empty()) return;
        while (table_.rows.size() <= k)
            table_.rows.push_back({{}, std::vector<std::string>(table_.media.size())});
    }
    ks::NormRow& r = table_.rows[k];
    if (column == 0) {
        r.name = text;
    } else {
        const auto m = static_cast<std::size_t>(column - 1);
        if (m >= table_.media.size()) return;
        // A row may have come with fewer norms than media; it is brought to one per medium before
        // index m is written.
        r.norms.resize(table_.media.size());
        r.norms[m] = text;
    }
    changed_ = true;
}

// The current medium is saved at once, without waiting for the question about the table in
// Leave(). The signal comes after the save, so it is not sent when saving throws. Both callers run
// this inside Guarded.
void NormsWindow::SetCurrent(const std::string& medium) {
    medium_->setEditText(Q(medium));
    ks::SaveCurrentMedium(state_, medium);
    emit MediumChanged(ks::Cut(medium, ks::kMediumLength));
}

void NormsWindow::ChooseMedium(int index) {
    Guarded(this, [&] {
        // Items are added in table order, so the combo index is also the index in table_.media.
        // Enter in an editable combo box can append the typed text as a new item; its index lies
        // past the table and is ignored here.
        if (index < 0 || index >= static_cast<int>(table_.media.size())) return;
        SetCurrent(ks::Cut(table_.media[static_cast<std::size_t>(index)], ks::kMediumLength));
    });
}

// Only swaps the combo box for the name input; the table changes when Enter brings
// MediumNameEntered().
void NormsWindow::AddMediumAsked() {
    medium_->hide();
    mediumName_->clear();
    mediumName_->show();
    mediumName_->setFocus();
    nameLabel_->setText(U("Назовите:"));
}

void NormsWindow::MediumNameEntered() {
    const std::string name = Cp(mediumName_->text());
    mediumName_->hide();
    nameLabel_->clear();
    medium_->show();
    // The input is already closed here, so Enter on an empty name simply cancels.
    if (name.empty()) return;
    ks::AddMedium(table_, name);
    // The new column is only in memory so far; Leave() asks before the file is written.
    changed_ = true;
    Fill();
}

void NormsWindow::DeleteMediumAsked() {
    Guarded(this, [&] {
        // The column to delete is the one named in the combo box, not the one with the grid's
        // cursor.
        const std::string name = Cp(medium_->currentText());
        bool yes = false;
        {
            // Held only while the question is open, so that the deactivation it causes does not
            // run Leave().
            const BusyScope busy(busy_);
            yes = prompts_.Confirm("Удалить столбец \""_cp + name + "\" из таблицы?"_cp);
        }
        if (!yes) return;
        std::string current;
        // False means that the table was left as it was, so nothing is marked or redrawn.
        // Otherwise current receives the medium to go on with.
        if (!ks::DeleteMedium(table_, name, current)) return;
        changed_ = true;
        Fill();
        // Comes after Fill(), which would put the deleted medium's name back into the combo box.
        SetCurrent(current);
    });
}

void NormsWindow::AddSubstanceAsked() {
    substanceName_->clear();
    substanceName_->show();
    substanceName_->setFocus();
    nameLabel_->setText(U("Назовите:"));
}

void NormsWindow::SubstanceNameEntered() {
    const std::string name = Cp(substanceName_->text());
    substanceName_->hide();
    nameLabel_->clear();
    if (name.empty()) return;
    // The current row is -1 when no cell is chosen and 0 on the media names; both become 1, so the
    // substance goes in at table index 0. With the cursor in grid row 4 the index is 3.
    const int row = std::max(1, grid_->currentRow());
    ks::InsertSubstance(table_, static_cast<std::size_t>(row - 1), name);
    changed_ = true;
    Fill();
}

void NormsWindow::DeleteSubstanceAsked() {
    Guarded(this, [&] {
        const int row = grid_->currentRow();
        // Nothing to delete with no current cell, on the media names, or in the empty rows below
        // the last substance.
        if (row < 1 || static_cast<std::size_t>(row - 1) >= table_.rows.size()) return;
        const std::string name =
            ks::SubstanceQuestionName(table_.rows[static_cast<std::size_t>(row - 1)].name);
        bool yes = false;
        {
            const BusyScope busy(busy_);
            yes = prompts_.Confirm("Удалить строку \""_cp + name + "\" из таблицы?"_cp);
        }
        // The deletion is tried only after a yes, and a refused one leaves the grid and the
        // changed mark alone.
        if (!yes || !ks::DeleteSubstance(table_, static_cast<std::size_t>(row - 1))) return;
        changed_ = true;
        Fill();
    });
}

void NormsWindow::Leave() {
    Guarded(this, [&] {
        // Without edits the window closes or loses focus with no question and no write.
        if (!changed_) return;
        bool yes = false;
        {
            const BusyScope busy(busy_);
            yes = prompts_.Confirm("Таблица изменена. Сохранить ее?"_cp);
        }
        // After a no the edits stay in memory, still marked as changed, until the next Load()
        // replaces them with the file.
        if (!yes) return;
        ks::SaveNormTable(state_, table_);
        // Cleared only once the save has returned, so after a failed save the question is asked
        // again.
        changed_ = false;
    });
}

bool NormsWindow::event(QEvent* e) {
    FollowActivation(
        e, busy_, backFromOwnBox_, [this] { Load(); }, [this] { Leave(); });
    return QWidget::event(e);
}

// ---------------------------------------------------------------------------

SampleSumsWindow::SampleSumsWindow(ks::WorkState& state, ks::Prompts&, QWidget* parent)
    : QWidget(parent), state_(state) {
    setWindowTitle(U("Выборочные суммы"));
    grid_ = new QTableWidget(ks::kMaskPeaks, ks::kSampleSums + 1, this);
    grid_->setObjectName("grid");
    grid_->setHorizontalHeaderLabels({U("№ п."), "EC1", "EC2", "EC3", "EC4", "EC5", "EC6"});
    grid_->verticalHeader()->hide();
    for (int c = 0; c <= ks::kSampleSums; ++c) grid_->setColumnWidth(c, 52);
    auto* help = Button(this, "?", "help", "Помощь");
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(row);
    connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
    F1(this, [this] { emit HelpRequested(); });
}

void SampleSumsWindow::Load() {
    // Reset before reading, so a load that fails part-way leaves it false and Leave() does not
    // save.
    loaded_ = false;
    Guarded(this, [&] {
        ks::EnsureProtocolTables(state_);
        const ks::SampleSumMask mask = ks::LoadSampleSumMask(state_);
        for (int k = 0; k < ks::kMaskPeaks; ++k) {
            // Peak numbers count from 1 while the mask counts from 0. The cell cannot be edited,
            // and Leave() does not read this column.
            auto* n = new QTableWidgetItem(Q(ks::RightAlign(ks::IntText(k + 1), 3)));
            n->setFlags(Qt::ItemIsEnabled);
            grid_->setItem(k, 0, n);
            for (int j = 0; j < ks::kSampleSums; ++j) {
                const char ch = mask[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)];
                // A blank in the mask shows as an empty cell; Leave() turns it back into a blank.
                grid_->setItem(k, j + 1, new QTableWidgetItem(ch == ' ' ? QString() : Q({ch})));
            }
        }
        loaded_ = true;
    });
}

void SampleSumsWindow::Leave() {
    // A grid that could not be loaded is not written over the file.
    if (!loaded_) return;
    Guarded(this, [&] {
        ks::SampleSumMask mask;
        for (int k = 0; k < ks::kMaskPeaks; ++k) {
            std::string line;
            for (int j = 1; j <= ks::kSampleSums; ++j) {
                const std::string cell = CellText(grid_, k, j);
                // Only the first character of a cell counts: "12" is saved as '1'. An empty cell
                // gives a blank, so each line has exactly kSampleSums characters and a mark's
                // position tells its sum.
                line += cell.empty() ? ' ' : cell[0];
            }
            mask[static_cast<std::size_t>(k)] = line;
        }
        ks::SaveSampleSumMask(state_, mask);
    });
}

bool SampleSumsWindow::event(QEvent* e) {
    // No busy count is needed, since this window opens no question or file dialog of its own. Each
    // deactivation after a successful load writes the mask, changed or not.
    if (e->type() == QEvent::WindowActivate) Load();
    if (e->type() == QEvent::WindowDeactivate) Leave();
    return QWidget::event(e);
}

// ---------------------------------------------------------------------------

HtmlProtocolsWindow::HtmlProtocolsWindow(ks::WorkState& state, ks::Prompts& prompts,
                                         QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(U("Протоколы HTML"));
    blankButton_ = Button(this, "Бланк", "blank", "Выбор готового бланка");
    blank_ = new QLabel(this);
    blank_->setObjectName("blankName");
    mediaButton_ = Button(this, "Среда", "media", "Обследуемые среды, таблица ПДК (норм)");
    medium_ = new QLabel(this);
    medium_->setObjectName("mediumName");
    medium_->setToolTip(U("Среда, для которой рассматриваются ПДК"));
    sumsButton_ = Button(this, "Суммы", "sums", "Таблица выборочных сумм");
    help_ = Button(this, "?", "help", "Подсказка");
    operator_ = new QLineEdit(this);
    operator_->setObjectName("operator");
    operator_->setToolTip(U("Подпись под протоколом"));
    // Stops over-long typing early; the text is still cut to the same length when it is taken.
    operator_->setMaxLength(static_cast<int>(ks::kOperatorLength));
    number_ = new QLineEdit(this);
    number_->setObjectName("number");

    auto* grid = new QGridLayout(this);
    grid->addWidget(blankButton_, 0, 0);
    grid->addWidget(blank_, 0, 1);
    grid->addWidget(help_, 0, 2);
    grid->addWidget(mediaButton_, 1, 0);
    grid->addWidget(medium_, 1, 1);
    grid->addWidget(sumsButton_, 2, 0);
    grid->addWidget(new QLabel(U("Оператор"), this), 3, 0);
    grid->addWidget(operator_, 3, 1);
    grid->addWidget(new QLabel(U("Номер"), this), 4, 0);
    grid->addWidget(number_, 4, 1);
    grid->setColumnStretch(1, 1);

    connect(blankButton_, &QPushButton::clicked, this, [this] { ChooseBlank(); });
    connect(mediaButton_, &QPushButton::clicked, this, [this] { emit MediaRequested(); });
    connect(sumsButton_, &QPushButton::clicked, this, [this] { emit SumsRequested(); });
    connect(help_, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
    // Enter takes the name; leaving the input does too, so a typed name is
    // not lost when the analyst goes on without Enter.
    connect(operator_, &QLineEdit::editingFinished, this, [this] {
        settings_.operatorName = ks::Cut(Cp(operator_->text()), ks::kOperatorLength);
    });
    connect(number_, &QLineEdit::editingFinished, this, [this] { TakeNumber(); });
    F1(this, [this] { emit HelpRequested(); });
}

void HtmlProtocolsWindow::Load() {
    Guarded(this, [&] {
        const auto lines = ks::ReadLinesIfExists(ks::HtmlSettingsPath(state_));
        // With no settings file the parser gets no lines, and the inputs show what it returns for
        // that.
        settings_ = ks::ParseHtmlSettings(lines ? *lines : std::vector<std::string>{});
        blank_->setText(Q(settings_.blank));
        medium_->setText(Q(settings_.medium));
        operator_->setText(Q(settings_.operatorName));
        number_->setText(Q(ks::IntText(settings_.number)));
    });
}

void HtmlProtocolsWindow::TakeNumber() {
    const long long n = ks::ReadInt(Cp(number_->text()));
    // Numbers run from 0 to 65535, and whatever lies outside becomes 0: 123 stays 123, while 70000
    // and -5 give 0. The input keeps the typed text until the next Load().
    settings_.number = n >= 0 && n <= 65535 ? static_cast<unsigned>(n) : 0;
}

void HtmlProtocolsWindow::Leave() {
    // The window can be deactivated before the input reports that editing is finished, so the
    // number is read once more before saving.
    TakeNumber();
    Guarded(this, [&] { ks::SaveHtmlSettings(state_, settings_); });
}

void HtmlProtocolsWindow::ShowMedium(const std::string& medium) {
    // Changes only the settings in memory and the label; the file is written by Leave().
    settings_.medium = ks::Cut(medium, ks::kMediumLength);
    medium_->setText(Q(settings_.medium));
}

void HtmlProtocolsWindow::ChooseBlank() {
    Guarded(this, [&] {
        const auto name = ChooseDocBlank(state_, prompts_, busy_, settings_.blank, "*.htm");
        if (!name) return;
        // The choice is in memory until Leave() saves it. Coming back from the file dialog must
        // not reload the settings, or the old blank would replace it; FollowActivation sees to
        // that.
        settings_.blank = *name;
        blank_->setText(Q(*name));
    });
}

bool HtmlProtocolsWindow::event(QEvent* e) {
    FollowActivation(
        e, busy_, backFromOwnBox_, [this] { Load(); }, [this] { Leave(); });
    return QWidget::event(e);
}

// ---------------------------------------------------------------------------

SpreadsheetProtocolsWindow::SpreadsheetProtocolsWindow(ks::WorkState& state, ks::Prompts& prompts,
                                                       QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(U("Протоколы в Excel"));
    blankButton_ = Button(this, "Бланк", "blank", "Выбор готового бланка");
    blank_ = new QLabel(this);
    blank_->setObjectName("blankName");
    auto* help = Button(this, "?", "help", "Подсказка");
    // The inputs of this window have no signals connected: settings_ keeps the loaded operator and
    // number until Leave() reads both inputs.
    operator_ = new QLineEdit(this);
    operator_->setObjectName("operator");
    operator_->setToolTip(U("Подпись под протоколом"));
    operator_->setMaxLength(static_cast<int>(ks::kOperatorLength));
    number_ = new QLineEdit(this);
    number_->setObjectName("number");
    auto* grid = new QGridLayout(this);
    grid->addWidget(blankButton_, 0, 0);
    grid->addWidget(blank_, 0, 1);
    grid->addWidget(help, 0, 2);
    grid->addWidget(new QLabel(U("Оператор"), this), 1, 0);
    grid->addWidget(operator_, 1, 1);
    grid->addWidget(new QLabel(U("Номер"), this), 2, 0);
    grid->addWidget(number_, 2, 1);
    grid->setColumnStretch(1, 1);
    connect(blankButton_, &QPushButton::clicked, this, [this] { ChooseBlank(); });
    connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
    F1(this, [this] { emit HelpRequested(); });
}

void SpreadsheetProtocolsWindow::Load() {
    Guarded(this, [&] {
        // These settings have a file of their own, so the blank, operator and number are separate
        // from those of the HTML protocols.
        const auto lines = ks::ReadLinesIfExists(ks::ExcelSettingsPath(state_));
        settings_ = ks::ParseExcelSettings(lines ? *lines : std::vector<std::string>{});
        blank_->setText(Q(settings_.blank));
        operator_->setText(Q(settings_.operatorName));
        number_->setText(Q(ks::IntText(settings_.number)));
    });
}

void SpreadsheetProtocolsWindow::Leave() {
    const long long n = ks::ReadInt(Cp(number_->text()));
    // The same range as for the HTML protocols: 65535 is kept and 65536 becomes 0.
    settings_.number = n >= 0 && n <= 65535 ? static_cast<unsigned>(n) : 0;
    settings_.operatorName = ks::Cut(Cp(operator_->text()), ks::kOperatorLength);
    Guarded(this, [&] { ks::SaveExcelSettings(state_, settings_); });
}

void SpreadsheetProtocolsWindow::ChooseBlank() {
    Guarded(this, [&] {
        // A cancelled dialog or a refused file gives no name, and the present blank stays.
        const auto name = ChooseDocBlank(state_, prompts_, busy_, settings_.blank, "*.xlsx *.xls");
        if (!name) return;
        settings_.blank = *name;
        blank_->setText(Q(*name));
    });
}

bool SpreadsheetProtocolsWindow::event(QEvent* e) {
    // The base class still gets the event after the load or save.
    FollowActivation(
        e, busy_, backFromOwnBox_, [this] { Load(); }, [this] { Leave(); });
    return QWidget::event(e);
}

}  // namespace ui
