/*
 * Shows a grid model as a Qt table with headings in row 0, lets the user edit the later columns or
 * pick a substance, and passes rows on to the calibration. ShowTable copies a model into the
 * caption, label and cells, and Shown reads the same widgets back, so user edits live in the cell
 * texts. SetCell colours cells by summary_ and white_, while chosenRow_ ties a click on a
 * substance cell to the later pick from the list. Picking and sending first ask TableIsCurrent,
 * because the shared work state can change while an old table is still on screen.
 */
#include "ui/peak_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <vector>

#include "calib/calibration.h"
#include "core/cp1251.h"
#include "road/table_build.h"
#include "ui/guard.h"
#include "ui/qt_text.h"
#include "view/window_layout.h"

namespace ui {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

constexpr int kSubstanceColumn = ks::kGridSubstanceColumn;
// Columns before this one are read-only in every row; SetCell gets editable = true only from here
// on, and never for row 0.
constexpr int kFixedColumns = ks::kGridFirstEditable;
constexpr int kButtonWidth = 70;
constexpr int kButtonHeight = 21;
constexpr int kListWidth = 200;

const QColor kSilver(192, 192, 192);

// The number cells keep their fixed-width texts (other windows read them
// back); on screen the padding blanks would only push the digits out of the
// narrow columns, so they are drawn trimmed and right-aligned.
class CellDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Row 0 is left out so that the headings keep their normal alignment. Only the style
        // option is changed: the item keeps its padded text, which Shown and SendToCalibration
        // read.
        if (index.row() > 0 && index.column() < kSubstanceColumn) {
            option->text = option->text.trimmed();
            option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        }
    }
};

QToolButton* Button(QWidget* parent, const char* text, const char* hint) {
    auto* b = new QToolButton(parent);
    b->setText(U(text));
    b->setToolTip(U(hint));
    return b;
}

}  // namespace

PeakGridPanel::PeakGridPanel(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent)
    : QFrame(parent), state_(state), prompts_(prompts) {
    setFrameShape(QFrame::StyledPanel);
    setMinimumHeight(kGridTop + 24);

    caption_ = new QLabel(this);
    label_ = new QLabel(this);

    grid_ = new QTableWidget(1, ks::kGridColumns, this);
    grid_->setItemDelegate(new CellDelegate(grid_));
    QFont small = grid_->font();
    small.setPointSize(8);
    grid_->setFont(small);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setDefaultSectionSize(64);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    const ks::GridRow headings = ks::GridHeadings();
    for (int c = 0; c < ks::kGridColumns; ++c)
        SetCell(0, c, headings[static_cast<std::size_t>(c)], false);
    // The status column keeps room for its heading and "Расчет" whatever
    // width it is given: the 45 pixels of the start-up are too few at some
    // fonts.
    const QFontMetrics metrics(grid_->font());
    // The wider of the two texts plus the cell margins. With a focus margin of 2 the addition is 2
    // * (2 + 1) + 2 = 8 pixels.
    const int statusWidth = std::max(metrics.horizontalAdvance(Q(headings[ks::kGridStatusColumn])),
                                     metrics.horizontalAdvance(U("Расчет"))) +
                            2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 2;
    // Setting the width inside the handler raises sectionResized again, but then width equals
    // statusWidth, the test fails and the recursion ends after one step.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this, statusWidth](int column, int, int width) {
                if (column == ks::kGridStatusColumn && width < statusWidth)
                    grid_->setColumnWidth(column, statusWidth);
            });
    grid_->setColumnWidth(ks::kGridStatusColumn, statusWidth);
    // The grid is disabled until the panel is clicked; its texts must stay
    // readable meanwhile.
    QPalette p = grid_->palette();
    p.setColor(QPalette::Disabled, QPalette::Text, Qt::black);
    grid_->setPalette(p);
    grid_->setEnabled(false);
    connect(grid_, &QTableWidget::cellClicked, this,
            [this](int row, int column) { CellClicked(row, column); });

    send_ = Button(this, "St", "Обращение в градуировку");
    send_->hide();
    connect(send_, &QToolButton::clicked, this, [this] { SendToCalibration(); });
    // Printing and the protocols are carried out by the main window, which
    // connects to the buttons.
    print_ = Button(this, "Печать", "Печать таблицы и паспорта");
    html_ = Button(this, "HTML", "Создание протокола в HTML");
    excel_ = Button(this, "Excel", "Экспорт в Excel");

    substances_ = new QListWidget(this);
    substances_->setToolTip(U("Выберите вещество"));
    substances_->hide();
    // One click or key press can raise both itemClicked and itemActivated. The first call hides
    // the list, so the visibility test drops the second.
    auto choose = [this](QListWidgetItem* item) {
        if (substances_->isVisible()) SubstanceChosen(substances_->row(item));
    };
    connect(substances_, &QListWidget::itemClicked, this, choose);
    connect(substances_, &QListWidget::itemActivated, this, choose);
    Arrange();
}

// The table takes ownership of the new item and deletes the one it replaces, so no item pointer
// may be kept across a call. The background depends on summary_ and white_, which must be set
// before the cells are filled.
void PeakGridPanel::SetCell(int row, int column, const std::string& cp1251Text, bool editable) {
    auto* item = new QTableWidgetItem(Q(cp1251Text));
    item->setForeground(QColor(Qt::black));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    item->setBackground(summary_ || white_ ? QColor(Qt::white) : kSilver);
    grid_->setItem(row, column, item);
}

void PeakGridPanel::ShowTable(const ks::GridModel& model, bool white) {
    // Both flags are stored first because SetCell reads them for every cell below.
    summary_ = model.summary;
    white_ = white;
    // An open list belongs to a row of the old table; hiding it also clears chosenRow_, so a pick
    // cannot land in the new one.
    HideSubstanceList();
    caption_->setText(Q(model.caption));
    label_->setText(Q(model.label));
    send_->setVisible(!summary_);

    grid_->clearContents();
    // Row 0 carries the headings even when the model has no rows at all.
    const int rows = std::max<int>(1, static_cast<int>(model.rows.size()));
    grid_->setRowCount(rows);
    const ks::GridRow headings = ks::GridHeadings();
    for (int r = 0; r < rows; ++r) {
        // With an empty model rows is 1, and r = 0 is not below 0, so the headings are used.
        // Otherwise row 0 comes from the model like the others.
        const ks::GridRow& cells = r < static_cast<int>(model.rows.size())
                                       ? model.rows[static_cast<std::size_t>(r)]
                                       : headings;
        for (int c = 0; c < ks::kGridColumns; ++c)
            SetCell(r, c, cells[static_cast<std::size_t>(c)], r > 0 && c >= kFixedColumns);
    }
    QPalette p = grid_->palette();
    // Base paints the part of the grid not covered by cells, so it has to follow the same colour
    // rule as SetCell.
    p.setColor(QPalette::Base, summary_ || white_ ? QColor(Qt::white) : kSilver);
    grid_->setPalette(p);
    // The new caption may be wider, which moves the label.
    Arrange();
}

ks::GridModel PeakGridPanel::Shown() const {
    ks::GridModel g;
    g.caption = Cp(caption_->text());
    g.label = Cp(label_->text());
    g.summary = summary_;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        ks::GridRow row;
        // A cell without an item stays an empty string. Texts are returned with their padding,
        // since the trimming is done only while drawing.
        for (int c = 0; c < ks::kGridColumns; ++c)
            if (const QTableWidgetItem* item = grid_->item(r, c))
                row[static_cast<std::size_t>(c)] = Cp(item->text());
        g.rows.push_back(row);
    }
    return g;
}

bool PeakGridPanel::TableIsCurrent() const {
    // A summary is refused even when a table is built, because its rows do not stand for the peaks
    // of the loaded chromatogram.
    return !summary_ && state_.chromatogramLoaded && state_.viewMode == ks::ViewMode::TableBuilt;
}

void PeakGridPanel::StopEditing() {
    grid_->setEnabled(false);
    HideSubstanceList();
}

void PeakGridPanel::HideSubstanceList() {
    substances_->hide();
    // Row 0 holds the headings, so 0 can serve as "no row chosen".
    chosenRow_ = 0;
}

void PeakGridPanel::CellClicked(int row, int column) {
    Guarded(this, [&] {
        if (row < 1 || column != kSubstanceColumn || !TableIsCurrent()) {
            HideSubstanceList();
            return;
        }
        const std::vector<std::string> items = ks::SubstanceChoices(state_);
        substances_->clear();
        for (const std::string& name : items) substances_->addItem(Q(name));
        // Cell texts may be padded with blanks, so the text is trimmed before the exact comparison
        // with the list. If nothing matches, the list opens without a current item.
        const QString current = grid_->item(row, column) ? grid_->item(row, column)->text() : "";
        const auto found = substances_->findItems(current.trimmed(), Qt::MatchExactly);
        substances_->setCurrentItem(found.isEmpty() ? nullptr : found.front());
        chosenRow_ = row;
        substances_->show();
        substances_->raise();
    });
}

void PeakGridPanel::SubstanceChosen(int item) {
    Guarded(this, [&] {
        // The row must be copied before HideSubstanceList sets chosenRow_ to 0; otherwise the row
        // < 1 test below would reject every pick.
        const int row = chosenRow_;
        QListWidgetItem* chosen = substances_->item(item);
        HideSubstanceList();
        if (!chosen || row < 1 || !TableIsCurrent()) return;
        const QString name = chosen->text();
        if (QTableWidgetItem* cell = grid_->item(row, kSubstanceColumn)) cell->setText(name);
        // The build refills the grid through the window.
        ks::ApplyChosenSubstance(state_, prompts_, row, Cp(name));
    });
}

void PeakGridPanel::SendToCalibration() {
    Guarded(this, [&] {
        // After another file was opened the grid no longer matches the
        // peaks whose apexes the entries take.
        if (!TableIsCurrent()) return;
        // The whole grid is copied, headings included, so that index r means the same row in shown
        // and in state_.peaks.
        std::vector<ks::GridRow> shown(static_cast<std::size_t>(grid_->rowCount()));
        for (int r = 0; r < grid_->rowCount(); ++r)
            for (int c = 0; c < ks::kGridColumns; ++c)
                if (const QTableWidgetItem* cell = grid_->item(r, c))
                    shown[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
                        Cp(cell->text());
        std::vector<ks::CalibrationRow> rows;
        for (int r : ks::RowsForCalibration(shown, state_.peaks.markCount)) {
            const ks::GridRow& cells = shown[static_cast<std::size_t>(r)];
            // The apex comes from the work state, but area, concentration and substance come from
            // the cells, so what the user typed there is what gets sent.
            rows.push_back({state_.peaks[static_cast<std::size_t>(r)].apex,
                            cells[ks::kGridAreaColumn], cells[ks::kGridConcentrationColumn],
                            cells[ks::kGridSubstanceColumn]});
        }
        ks::AppendCalibrationBlock(state_, rows);
    });
}

void PeakGridPanel::FitSideCommands(int windowWidth) {
    // The answer depends on the grid's present width, which Arrange sets, so call this after the
    // layout. "St" is not touched here: ShowTable decides whether it is visible.
    const bool room = ks::TableButtonsShown(windowWidth, grid_->width());
    print_->setVisible(room);
    html_->setVisible(room);
    excel_->setVisible(room);
}

void PeakGridPanel::mousePressEvent(QMouseEvent* event) {
    // Presses on the grid while it is disabled arrive here too.
    grid_->setEnabled(true);
    QFrame::mousePressEvent(event);
}

void PeakGridPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    Arrange();
}

void PeakGridPanel::Arrange() {
    caption_->setGeometry(8, 4, std::max(caption_->sizeHint().width(), 200), 24);
    // With the minimum caption width the caption covers 8 to 207, so the label starts at 207 + 16
    // = 223.
    label_->setGeometry(caption_->geometry().right() + 16, 4, 300, 24);

    int columns = 0;
    for (int c = 0; c < ks::kGridColumns; ++c) columns += grid_->columnWidth(c);
    const int want =
        columns + 2 * grid_->frameWidth() + grid_->verticalScrollBar()->sizeHint().width();
    // Space left for the grid beside the buttons and the list, with 24 pixels for gaps. A panel
    // 700 wide leaves 700 - 70 - 200 - 24 = 406.
    const int room = width() - kButtonWidth - kListWidth - 24;
    // The grid is as wide as its columns need, but no wider than the room and never below 100. A
    // panel 300 wide gives room = 6, so the grid gets 100 and the list runs past the right edge.
    grid_->setGeometry(0, kGridTop, std::max(100, std::min(want, room)),
                       std::max(0, height() - kGridTop));

    const int x = grid_->geometry().right() + 8;
    int y = kGridTop;
    // The tops are 32, 54, 76 and 98, so the last button ends at 119, inside kPanelHeight. A
    // hidden button keeps its slot and the others do not move up.
    for (QToolButton* b : {send_, print_, html_, excel_}) {
        b->setGeometry(x, y, kButtonWidth, kButtonHeight);
        y += kButtonHeight + 1;
    }
    substances_->setGeometry(x + kButtonWidth + 8, 4, kListWidth, std::max(24, height() - 8));
}

}  // namespace ui
