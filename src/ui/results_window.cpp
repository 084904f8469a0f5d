/*
 * Collects analysis results in theme tables and plots the trend of one substance. Activation reads
 * the settings, the theme and the current result again; deactivation offers to save the marks and
 * writes the settings, while busy_ and ownDialog_ keep the window's own dialogs from setting off
 * either. The table, the graph and the new-theme form are pages of one stack, and many commands
 * first check which is shown. GraphCommand prepares series_, ranges_ and fit_, DrawGraph derives
 * scales_ from them at paint time, and the mouse handlers need scales_ to turn pixels into data.
 */
#include "ui/results_window.h"

#include <QApplication>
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
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "core/numbers.h"
#include "ui/canvas_widget.h"
#include "ui/guard.h"
#include "ui/printing.h"
#include "ui/qt_text.h"
#include "view/picture_files.h"

namespace ui {

namespace {

// For the literals of this file, which are UTF-8. Text from the core is CP1251 and goes through Q
// instead; swapping the two garbles Cyrillic.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A null hint leaves the button without a tooltip. The object name is how a button can be found
// from outside, so it is kept apart from the caption.
QPushButton* Button(QWidget* parent, const char* caption, const char* name, const char* hint) {
    auto* b = new QPushButton(U(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    if (hint) b->setToolTip(U(hint));
    b->setAutoDefault(false);
    return b;
}

// The flags leave out ItemIsEditable, so the cell can be selected but not typed into. Red marks a
// row that is to be dropped.
QTableWidgetItem* Cell(const std::string& cp1251, bool marked = false) {
    auto* item = new QTableWidgetItem(Q(cp1251));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (marked) item->setForeground(QColor(Qt::red));
    return item;
}

// The hourglass while a picture is encoded.
class WaitCursor {
  public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. Tying the pair
    // to a scope keeps the balance when the encoding throws, and the deleted copies prevent a
    // second restore.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

constexpr const char* kThemePdfName = "theme.pdf";
constexpr const char* kTrendPdfName = "trend.pdf";

}  // namespace

// Only builds the controls. No file is read until the window is first activated, so settings_ and
// theme_ hold nothing from disk before that.
ResultsWindow::ResultsWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(U("Накопление данных по результатам анализов"));
    BuildControls();
    resize(760, 520);
}

// Creates the three pages and connects every control to a command method, so the commands can also
// be called directly, without a click. The canvas callbacks read the window's members when they
// run, not when they are set here.
void ResultsWindow::BuildControls() {
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(U("Тема"), this));
    themeName_ = new QLabel(this);
    themeName_->setObjectName("themeName");
    themeName_->setMinimumWidth(130);
    themeName_->setFrameShape(QFrame::Panel);
    themeName_->setFrameShadow(QFrame::Sunken);
    top->addWidget(themeName_);
    auto* choose = Button(this, "...", "chooseTheme", "Выбор темы (объекта наблюдения)");
    auto* create = Button(this, "N", "newTheme", "Открытие новой темы");
    auto* help = Button(this, "?", "help", "Подсказка");
    auto* add =
        Button(this, "A", "addResult", "Добабление текущего результата в таблицу активной темы");
    auto* del = Button(this, "D", "deleteRow", "Удаление строки таблицы");
    auto* print = Button(this, "Печать", "print", "Печать таблицы или изображения");
    auto* graph = Button(this, "График", "graph", nullptr);
    for (QPushButton* b : {choose, create, help, add, del}) {
        b->setFixedWidth(32);
        top->addWidget(b);
    }
    top->addWidget(print);
    top->addWidget(graph);
    top->addStretch();

    auto* info = new QGridLayout;
    substances_ = new QLabel(this);
    rows_ = new QLabel(this);
    file_ = new QLabel(this);
    comment_ = new QLabel(this);
    comment_->setObjectName("comment");
    date_ = new QLabel(this);
    substances_->setMinimumWidth(170);
    rows_->setMinimumWidth(170);
    date_->setMinimumWidth(90);
    info->addWidget(substances_, 0, 0);
    info->addWidget(rows_, 1, 0);
    info->addWidget(new QLabel(U("Текущий результат:"), this), 0, 1);
    info->addWidget(file_, 0, 2);
    info->addWidget(date_, 0, 3);
    info->addWidget(comment_, 1, 1, 1, 3);
    info->setColumnStretch(2, 1);

    pages_ = new QStackedWidget(this);
    grid_ = new QTableWidget(this);
    grid_->setObjectName("themeGrid");
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pages_->addWidget(grid_);

    graphPage_ = new QWidget(this);
    auto* graphLayout = new QVBoxLayout(graphPage_);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QGridLayout;
    substanceLabel_ = new QLabel(U("Вещество: "), graphPage_);
    substanceLabel_->setToolTip(U("Выбранное вещество"));
    auto* zoom = Button(graphPage_, "Прямоугольный фрагмент", "zoom", nullptr);
    auto* overview = Button(graphPage_, "Обзор ", "overview", nullptr);
    auto* save = Button(graphPage_, "Запись изображения в файл", "savePicture", nullptr);
    auto* back = Button(graphPage_, "Назад к таблице", "back", nullptr);
    const auto readout = [this](const char* name, const char* hint) {
        auto* l = new QLabel(graphPage_);
        l->setObjectName(QString::fromLatin1(name));
        l->setToolTip(U(hint));
        l->setMinimumWidth(80);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        return l;
    };
    readDate_ = readout("date", "Дата (примерно)");
    readTime_ = readout("time", "Дней от начала");
    readContent_ = readout("content", "%");
    readA_ = readout("a", "Наклон");
    readB_ = readout("b", "Начальное значение");
    readR_ = readout("r", "Коэффициент корреляции");
    panel->addWidget(substanceLabel_, 0, 0, 1, 2);
    panel->addWidget(zoom, 0, 2);
    panel->addWidget(overview, 0, 3);
    panel->addWidget(save, 0, 4);
    panel->addWidget(back, 0, 5);
    int col = 0;
    // Each pass takes two columns: the captions land in columns 0, 2 and 4 and their readouts in
    // 1, 3 and 5.
    for (const auto& [caption, label] :
         {std::pair{"Дата", readDate_}, std::pair{"Время", readTime_},
          std::pair{"Содерж.", readContent_}}) {
        panel->addWidget(new QLabel(U(caption), graphPage_), 1, col++);
        panel->addWidget(label, 1, col++);
    }
    auto* fitPanel = new QHBoxLayout;
    fitPanel->addWidget(new QLabel(U("Параметры спрямления"), graphPage_));
    for (const auto& [caption, label] :
         {std::pair{"a", readA_}, std::pair{"b", readB_}, std::pair{"r", readR_}}) {
        fitPanel->addWidget(new QLabel(U(caption), graphPage_));
        fitPanel->addWidget(label);
    }
    fitPanel->addStretch();
    canvas_ = new CanvasWidget(graphPage_);
    canvas_->setObjectName("trendGraph");
    canvas_->setMinimumSize(400, 250);
    canvas_->SetDraw([this](ks::Canvas& c, int w, int h) { DrawGraph(c, w, h); });
    canvas_->SetOnPress([this](const CanvasMouse& m) { GraphPressed(m); });
    canvas_->SetOnMove([this](const CanvasMouse& m) { GraphMoved(m); });
    canvas_->SetOnRelease([this](const CanvasMouse& m) { GraphReleased(m); });
    graphLayout->addLayout(panel);
    graphLayout->addLayout(fitPanel);
    graphLayout->addWidget(canvas_, 1);
    pages_->addWidget(graphPage_);

    newPage_ = new QWidget(this);
    auto* newLayout = new QHBoxLayout(newPage_);
    auto* form = new QVBoxLayout;
    form->addWidget(new QLabel(U("Вид результата:"), newPage_));
    kind_ = new QComboBox(newPage_);
    kind_->setObjectName("kind");
    kind_->addItems({U("Простой"), U("Сложный")});
    form->addWidget(kind_);
    step_ = new QLabel(newPage_);
    step_->setObjectName("step");
    step_->setWordWrap(true);
    form->addWidget(step_);
    name_ = new QLineEdit(newPage_);
    name_->setObjectName("themeNameInput");
    name_->setMaxLength(ks::kThemeNameLength);
    form->addWidget(name_);
    next_ = Button(newPage_, "Далее", "next", "Назвать тему, открыть файл");
    form->addWidget(next_);
    candidates_ = new QTableWidget(0, 2, newPage_);
    candidates_->setObjectName("candidates");
    candidates_->horizontalHeader()->hide();
    candidates_->verticalHeader()->hide();
    candidates_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    form->addWidget(candidates_, 1);
    newLayout->addLayout(form);
    pattern_ = new CanvasWidget(newPage_);
    pattern_->SetDraw([](ks::Canvas& c, int w, int h) { ks::DrawNewThemePattern(c, w, h); });
    newLayout->addWidget(pattern_, 1);
    pages_->addWidget(newPage_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(info);
    layout->addWidget(pages_, 1);

    connect(choose, &QPushButton::clicked, this, [this] { ChooseThemeCommand(); });
    connect(create, &QPushButton::clicked, this, [this] { NewThemeCommand(); });
    connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
    connect(add, &QPushButton::clicked, this, [this] { AddCurrentResultCommand(); });
    // With no current cell currentRow() is -1, which ToggleRowCommand turns away together with the
    // heading row.
    connect(del, &QPushButton::clicked, this, [this] { ToggleRowCommand(grid_->currentRow()); });
    connect(print, &QPushButton::clicked, this, [this] { PrintCommand(); });
    connect(graph, &QPushButton::clicked, this, [this] { GraphCommand(); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ToggleRowCommand(row); });
    connect(zoom, &QPushButton::clicked, this, [this] { ZoomCommand(); });
    connect(overview, &QPushButton::clicked, this, [this] { OverviewCommand(); });
    connect(save, &QPushButton::clicked, this, [this] { SaveGraphPictureCommand(); });
    connect(back, &QPushButton::clicked, this, [this] { BackToTableCommand(); });
    // activated fires only on a choice by the user, so the setCurrentIndex calls in Activated,
    // NewThemeCommand and ChooseKindCommand do not come back here as commands.
    connect(kind_, &QComboBox::activated, this, [this](int k) { ChooseKindCommand(k); });
    connect(candidates_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { ToggleCandidateCommand(row); });
    connect(next_, &QPushButton::clicked, this, [this] { NextCommand(); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { NextCommand(); });
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, [this] { EscapeCommand(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { emit HelpRequested(); });
}

// A box opened by a command deactivates this window while busy_ is above zero, which sets
// ownDialog_; when the box closes, the activation clears the flag and skips Activated. Without
// this, each question would read the theme again and drop the unsaved marks.
bool ResultsWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        // Back from one of our own dialogs: nothing to read again.
        if (!std::exchange(ownDialog_, false) && busy_ == 0) Activated();
    } else if (e->type() == QEvent::WindowDeactivate) {
        // The modal check covers a dialog that is open while none of this window's commands is
        // running.
        if (busy_ > 0 || QApplication::activeModalWidget())
            ownDialog_ = true;
        else
            Leaving();
    }
    return QWidget::event(e);
}

// Starts each visit on the table with zooming disarmed. The table page is shown before the
// reading, so a failed read still leaves the window on it. The cursor column is only a starting
// value, which DrawGraph clamps to the plot area.
void ResultsWindow::Activated() {
    const BusyScope busy(busy_);
    savedHelpContext_ = state_.helpContext;
    state_.helpContext = ks::help::kResultsDatabases;
    cursor_ = 100;
    zoomArmed_ = false;
    ShowTable();
    Guarded(this, [&] {
        settings_ = ks::ReadDatabaseSettings(state_);
        // Set only after the read has succeeded; WriteSettings relies on it to avoid overwriting
        // the file with defaults.
        settingsRead_ = true;
        themeName_->setText(Q(settings_.theme));
        // The selector has two entries, so a kind outside 0 to 1 is pulled to the nearer one: 5
        // selects entry 1 and -1 entry 0.
        kind_->setCurrentIndex(std::clamp(settings_.kind, 0, 1));
        LoadTheme();
        ShowCurrentResult();
    });
}

// The question about the theme comes before the settings are written, because LoadTheme after a
// save copies kind, time unit and the reserved field into settings_. The help context is put back
// only if it is still this window's, so a value set by another window meanwhile survives.
void ResultsWindow::Leaving() {
    const BusyScope busy(busy_);
    OfferToSave();
    Guarded(this, [&] { WriteSettings(); });
    if (state_.helpContext == ks::help::kResultsDatabases) state_.helpContext = savedHelpContext_;
}

// A refusal writes nothing and leaves changed_ as it is, so the question can come again. After a
// save the theme is read back, which makes the grid show what the file now holds and resets
// changed_.
void ResultsWindow::OfferToSave() {
    if (changed_ == 0) return;
    Guarded(this, [&] {
        if (!prompts_.Confirm("Файл темы изменен. Сохранить его?"_cp)) return;
        ks::WriteTheme(state_, settings_.theme, theme_);
        LoadTheme();
    });
}

void ResultsWindow::WriteSettings() {
    // Settings never read are not made up: "base.dat" comes with a theme.
    if (settingsRead_) ks::WriteDatabaseSettings(state_, settings_);
}

// Reads into a local first, so a read that throws leaves the theme, the grid and the count of
// changes untouched. The kind, time unit and reserved field of the theme override those in
// settings_. Unsaved marks are lost here, so callers that may have some call OfferToSave first.
void ResultsWindow::LoadTheme() {
    ks::Theme theme = ks::ReadTheme(state_, settings_.theme);
    theme_ = std::move(theme);
    settings_.kind = theme_.kind;
    settings_.timeUnit = theme_.timeUnit;
    settings_.reserved = theme_.reserved;
    changed_ = 0;
    FillGrid();
}

// Row 0 holds the substance names and column 0 the dates, so the grid is one larger than the theme
// both ways: 3 substances and 10 records give 4 columns and 11 rows. The value of record r and
// substance c sits at (r + 1, c + 1), a shift the row and graph commands undo.
void ResultsWindow::FillGrid() {
    grid_->clear();
    grid_->setColumnCount(static_cast<int>(theme_.substances.size()) + 1);
    grid_->setRowCount(static_cast<int>(theme_.rows.size()) + 1);
    for (std::size_t c = 0; c < theme_.substances.size(); ++c)
        grid_->setItem(0, static_cast<int>(c) + 1, Cell(theme_.substances[c]));
    for (std::size_t r = 0; r < theme_.rows.size(); ++r) {
        const ks::ThemeRow& row = theme_.rows[r];
        const int gr = static_cast<int>(r) + 1;
        grid_->setItem(gr, 0, Cell(ks::RowDateCell(row), !row.keep));
        for (std::size_t c = 0; c < row.values.size(); ++c)
            grid_->setItem(gr, static_cast<int>(c) + 1, Cell(row.values[c], !row.keep));
    }
    grid_->setColumnWidth(0, 110);
    substances_->setText(U("Веществ (столбцов): ") +
                         QString::number(static_cast<int>(theme_.substances.size())));
    rows_->setText(U("Записей (строк): ") + QString::number(static_cast<int>(theme_.rows.size())));
}

void ResultsWindow::ShowCurrentResult() {
    const ks::CurrentResult r = ks::ReadCurrentResult(state_);
    file_->setText(U("Файл ") + Q(r.name));
    comment_->setText(Q(r.comment));
    date_->setText(Q(r.date));
}

void ResultsWindow::ShowTable() {
    pages_->setCurrentWidget(grid_);
}

bool ResultsWindow::GraphShown() const {
    return pages_->currentWidget() == graphPage_;
}

bool ResultsWindow::NewThemeShown() const {
    return pages_->currentWidget() == newPage_;
}

// The callback puts the text that AddCurrentResult passes into the comment label. The theme is
// then read from its file again, so the grid comes from the stored table and not from a copy
// patched here.
void ResultsWindow::AddCurrentResultCommand() {
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        ks::AddCurrentResult(state_, prompts_, settings_.theme,
                             [this](const std::string& text) { comment_->setText(Q(text)); });
        LoadTheme();
        ShowTable();
    });
}

// Grid row 3 is theme_.rows[2]. Only the mark in memory changes; the file waits for OfferToSave.
// The row is recoloured in place instead of refilling the grid, which keeps the selection and the
// scroll position.
void ResultsWindow::ToggleRowCommand(int gridRow) {
    if (gridRow < 1 || pages_->currentWidget() != grid_) return;
    const auto index = static_cast<std::size_t>(gridRow - 1);
    // The result of ToggleRowMark is added up, and a sum of zero means there is nothing to ask
    // about on leaving.
    changed_ += ks::ToggleRowMark(theme_.rows, index);
    if (index < theme_.rows.size()) {
        const ks::ThemeRow& row = theme_.rows[index];
        for (int c = 0; c < grid_->columnCount(); ++c)
            if (QTableWidgetItem* item = grid_->item(gridRow, c))
                item->setForeground(row.keep ? QColor(Qt::black) : QColor(Qt::red));
        if (QTableWidgetItem* item = grid_->item(gridRow, 0))
            item->setText(Q(ks::RowDateCell(row)));
    }
}

// Changes to the old theme are offered for saving before the dialog opens, since a successful
// choice replaces them. Cancelling the dialog keeps the current theme.
void ResultsWindow::ChooseThemeCommand() {
    const BusyScope busy(busy_);
    OfferToSave();
    Guarded(this, [&] {
        const auto chosen = prompts_.ChooseFile("Выбор темы (объекта наблюдения)"_cp, "*.db",
                                                ks::CpName(ks::SettingsFolder(state_)));
        if (!chosen) return;
        std::string name = *chosen;
        // Reduces the path to the bare theme name: "/data/air.db" becomes "air.db" and then "air".
        // Only the last dot counts, so "a.b.db" gives "a.b". Both kinds of slash are accepted.
        const std::size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name = name.substr(slash + 1);
        const std::size_t dot = name.rfind('.');
        if (dot != std::string::npos) name.resize(dot);
        const std::string previous = settings_.theme;
        settings_.theme = ks::Cut(name, ks::kThemeNameLength);
        // LoadTheme reads the name from settings_, so the name must be set before the call. On
        // failure the old one returns, which keeps settings_.theme matching the table still in
        // memory; the error is then passed on.
        try {
            LoadTheme();
        } catch (...) {
            settings_.theme = previous;
            throw;
        }
        themeName_->setText(Q(settings_.theme));
        ShowTable();
    });
}

// Opens the form at step 0, where no kind is chosen and "Далее" is disabled. Step 1 is marking
// candidates, step 2 naming the theme. Selector index -1 shows an empty choice, so the analyst has
// to pick a kind.
void ResultsWindow::NewThemeCommand() {
    const BusyScope busy(busy_);
    OfferToSave();
    newKind_ = -1;
    newStep_ = 0;
    candidateRows_.clear();
    candidates_->setRowCount(0);
    kind_->setCurrentIndex(-1);
    step_->setText(QString());
    name_->clear();
    name_->hide();
    next_->setEnabled(false);
    pages_->setCurrentWidget(newPage_);
    kind_->setFocus();
}

void ResultsWindow::ChooseKindCommand(int kind) {
    if (!NewThemeShown() || kind < 0 || kind > 1) return;
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        // Read before the step and the kind are set: if the candidates cannot be read, the form
        // keeps its previous state.
        candidateRows_ = ks::ThemeCandidates(state_, kind);
        newKind_ = kind;
        newStep_ = 1;
        kind_->setCurrentIndex(kind);
        step_->setText(U("Отметьте двойным щелчком ненужные сторки"));
        candidates_->setRowCount(static_cast<int>(candidateRows_.size()));
        for (std::size_t r = 0; r < candidateRows_.size(); ++r) {
            candidates_->setItem(static_cast<int>(r), 0, Cell(candidateRows_[r].substance));
            candidates_->setItem(static_cast<int>(r), 1, Cell(candidateRows_[r].concentration));
        }
        next_->setEnabled(true);
    });
}

// Candidate rows have no heading, so the row number is the index into candidateRows_ without a
// shift. Both items of the row exist because ChooseKindCommand fills them for every candidate.
void ResultsWindow::ToggleCandidateCommand(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= candidateRows_.size()) return;
    ks::ThemeCandidate& c = candidateRows_[static_cast<std::size_t>(row)];
    c.keep = !c.keep;
    const QColor colour = c.keep ? QColor(Qt::black) : QColor(Qt::red);
    candidates_->item(row, 0)->setText(Q(ks::CandidateNameCell(c)));
    for (int k = 0; k < 2; ++k) candidates_->item(row, k)->setForeground(colour);
}

// One button serves two steps: the first press only reveals the name input, the second creates the
// theme. At step 0 it does nothing, which also covers Enter in the name input.
void ResultsWindow::NextCommand() {
    if (!NewThemeShown() || newStep_ == 0) return;
    if (newStep_ == 1) {
        newStep_ = 2;
        step_->setText(U("Назовите тему"));
        name_->show();
        name_->setFocus();
        return;
    }
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        const ks::CreateOutcome out = ks::CreateTheme(state_, prompts_, settings_,
                                                      Cp(name_->text()), newKind_, candidateRows_);
        // Too many substances: the list stays for the analyst to mark more.
        if (out == ks::CreateOutcome::TooManySubstances) return;
        // The new theme has given settings_ real content, so writing is allowed even if no
        // settings could be read on activation. They are written before LoadTheme, so a failure to
        // read the theme back does not lose them.
        settingsRead_ = true;
        WriteSettings();
        themeName_->setText(Q(settings_.theme));
        ShowTable();
        LoadTheme();
        ShowCurrentResult();
    });
}

// Leaves only the new-theme form; on the table or the graph Escape has no effect. The choices made
// stay in memory until NewThemeCommand clears them.
void ResultsWindow::EscapeCommand() {
    if (NewThemeShown()) ShowTable();
}

// Finds a label by its object name, such as "date" or "r". An unknown name gives an empty string,
// the same as a label without text.
QString ResultsWindow::Readout(const char* name) const {
    const auto* l = findChild<QLabel*>(QString::fromLatin1(name));
    return l ? l->text() : QString();
}

// Checks everything the graph needs before changing the page. Each later refusal drops series_, so
// drawing and printing cannot pick up a half-prepared graph.
void ResultsWindow::GraphCommand() {
    const int column = grid_->currentColumn();
    if (column < 1 || NewThemeShown()) return;
    const BusyScope busy(busy_);
    const auto c = static_cast<std::size_t>(column);
    if (c > theme_.substances.size()) return;
    // TrendSeriesOf takes the grid column, counted from 1, while the name below is at c - 1:
    // column 3 is substances[2].
    series_ = ks::TrendSeriesOf(theme_, c);
    if (!series_) {
        prompts_.Info(theme_.rows.empty()
                          ? "Мало точек"_cp
                          : "Первое значение вещества равно 0: график не строится"_cp);
        ShowTable();
        return;
    }
    ranges_ = ks::RangesOf(*series_);
    // The time range must span at least 1: from 0 to 0.5 is refused, from 0 to 1 is accepted.
    // Written as a negated comparison, the test also refuses a range that is not a number.
    if (!(ranges_.xTo - ranges_.xFrom >= 1)) {
        prompts_.Info("Мало точек"_cp);
        series_.reset();
        ShowTable();
        return;
    }
    fit_ = ks::FitTrend(*series_);
    if (!fit_) {
        prompts_.Info(
            "Все строки отмечены для удаления или точки лежат на одной вертикали: "
            "прямая не определена, график не строится"_cp);
        series_.reset();
        ShowTable();
        return;
    }
    substance_ = ks::Cut(theme_.substances[c - 1], 32);
    unit_ = ks::TimeUnitOf(settings_.timeUnit);
    zoomed_ = false;
    zoomArmed_ = false;
    substanceLabel_->setText(Q(substance_));
    readA_->setText(Q(ks::FitText(fit_->a)));
    readB_->setText(Q(ks::FitText(fit_->b)));
    readR_->setText(Q(ks::FitText(fit_->r)));
    // The page must be current before the redraw, because DrawGraph draws nothing while another
    // page is shown.
    pages_->setCurrentWidget(graphPage_);
    canvas_->Redraw();
}

// Runs on every redraw and computes the scales from the size it is given, so resizing needs no
// extra code. The cursor is clamped to the new area, and the readouts are refreshed last because
// they depend on both.
void ResultsWindow::DrawGraph(ks::Canvas& canvas, int width, int height) {
    if (!series_ || !GraphShown()) return;
    const ks::PlotFrame area = ks::TrendArea(width, height);
    scales_ = ks::ChooseTrendScales(area, ranges_);
    if (!scales_) return;
    cursor_ = scales_->area.ClampColumn(cursor_);
    ks::TrendStyle style;
    style.xTitle = "t-to," + unit_.label;
    // The fitted line is passed only for the full view; a zoomed graph shows the series without
    // it. The outer frame ends at width - 1 and height - 1, the last pixels of the canvas.
    ks::DrawTrendGraph(canvas, *series_, *scales_, zoomed_ ? std::nullopt : fit_, cursor_, style,
                       ks::PlotFrame::Of(0, 0, width - 1, height - 1, 0, 1, 0, 1));
    ShowReadouts();
}

void ResultsWindow::ShowReadouts() {
    if (!series_ || !scales_) return;
    const ks::TrendReadout r = ks::ReadoutAt(*series_, *scales_, unit_, cursor_);
    readTime_->setText(Q(r.time));
    readContent_->setText(Q(r.content));
    readDate_->setText(Q(r.date));
}

namespace {

// Drawing the same outline twice restores the picture beneath it. The canvas leaves out the last
// pixel of a line, so at each corner one side ends short where the next begins and the corner is
// not inverted twice. The pen goes back to Copy so that later drawing is not affected.
void XorRectangle(ks::Canvas& c, int x1, int y1, int x2, int y2) {
    c.SetPenColor(ks::colors::kRed);
    c.SetPenMode(ks::PenMode::Xor);
    c.MoveTo(x1, y1);
    c.LineTo(x2, y1);
    c.LineTo(x2, y2);
    c.LineTo(x1, y2);
    c.LineTo(x1, y1);
    c.SetPenMode(ks::PenMode::Copy);
}

}  // namespace

// A press starts the zoom rectangle when zooming is armed and otherwise moves the cursor. The
// start and end corners begin equal, so the first move has a valid old rectangle to remove.
void ResultsWindow::GraphPressed(const CanvasMouse& m) {
    if (!scales_ || m.button != Qt::LeftButton) return;
    if (zoomArmed_) {
        dragging_ = true;
        dragX_ = dragToX_ = m.at.x();
        dragY_ = dragToY_ = m.at.y();
        return;
    }
    const ks::TrendScales s = *scales_;
    const int old = cursor_;
    cursor_ = s.area.ClampColumn(m.at.x());
    // The cursor is drawn at its old column and then at the new one over the existing picture,
    // which avoids drawing the whole graph again.
    canvas_->DrawOver([&](ks::Canvas& c) {
        ks::DrawTrendCursor(c, s, old);
        ks::DrawTrendCursor(c, s, cursor_);
    });
    ShowReadouts();
}

void ResultsWindow::GraphMoved(const CanvasMouse& m) {
    if (!dragging_) return;
    canvas_->DrawOver([&](ks::Canvas& c) {
        // Erases the outline at the old corner, so it must come before dragToX_ and dragToY_
        // change; the second call draws the new one.
        XorRectangle(c, dragX_, dragY_, dragToX_, dragToY_);
        dragToX_ = m.at.x();
        dragToY_ = m.at.y();
        XorRectangle(c, dragX_, dragY_, dragToX_, dragToY_);
    });
}

// Zooming is armed for one drag only, so the next press moves the cursor again.
void ResultsWindow::GraphReleased(const CanvasMouse& m) {
    if (!dragging_ || !scales_) return;
    dragging_ = false;
    zoomArmed_ = false;
    dragToX_ = m.at.x();
    dragToY_ = m.at.y();
    // The new ranges are tried before they are stored, so a refused zoom leaves ranges_ and
    // zoomed_ alone. Either way the redraw wipes the outline left by the drag.
    const ks::DataRanges zoom = ks::ZoomRanges(*scales_, dragX_, dragY_, dragToX_, dragToY_);
    if (!ks::ChooseTrendScales(scales_->area, zoom)) {
        // Narrower than a day: the graph stays as it was.
        canvas_->Redraw();
        return;
    }
    ranges_ = zoom;
    zoomed_ = true;
    canvas_->Redraw();
}

void ResultsWindow::ZoomCommand() {
    if (GraphShown()) zoomArmed_ = true;
}

// Takes the ranges from the whole series again, so one call undoes any number of nested zooms.
void ResultsWindow::OverviewCommand() {
    if (!GraphShown() || !series_) return;
    ranges_ = ks::RangesOf(*series_);
    zoomed_ = false;
    zoomArmed_ = false;
    canvas_->Redraw();
}

void ResultsWindow::SaveGraphPictureCommand() {
    if (!GraphShown()) return;
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        // The fixed 32-bit format gives every pixel the same layout without transparency, whatever
        // the canvas uses, before the colours are copied one by one.
        const QImage image = canvas_->LogicalImage().convertToFormat(QImage::Format_RGB32);
        ks::RgbImage picture(image.width(), image.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                picture.Set(x, y,
                            ks::Color{static_cast<std::uint8_t>(qRed(c)),
                                      static_cast<std::uint8_t>(qGreen(c)),
                                      static_cast<std::uint8_t>(qBlue(c))});
            }
        WaitCursor wait;
        ks::SaveTrendPicture(state_, picture);
    });
}

// The series and the fit stay in memory, but a drag in progress is dropped, so a later move over
// the graph draws no outline.
void ResultsWindow::BackToTableCommand() {
    zoomArmed_ = false;
    dragging_ = false;
    ShowTable();
}

// Prints the graph when it is shown and complete, otherwise the theme table, even from the
// new-theme form. The graph gets the series and the fit but not ranges_, so a zoom on the screen
// is not handed to the printout.
void ResultsWindow::PrintCommand() {
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        if (GraphShown() && series_ && fit_) {
            const ks::TrendSeries series = *series_;
            const ks::TrendFit fit = *fit_;
            PrintPagesCommand(state_, prompts_, kTrendPdfName, [&](PrintJob& job) {
                ks::PrintTrendGraph(job.Page(), job.PageWidth(), job.PageHeight(), series, fit,
                                    settings_.theme, substance_);
            });
            return;
        }
        PrintPagesCommand(state_, prompts_, kThemePdfName, [&](PrintJob& job) {
            ks::PrintThemeTable(job, theme_, settings_.theme, state_.printerDpiX,
                                state_.printerDpiY, job.PageHeight());
        });
    });
}

}  // namespace ui
