/*
 * Builds the checker's window and runs the whole check inside the constructor. The table is laid
 * out first, then RunCheck returns its rows, which are copied into the cells, and the outcome goes
 * either to the caption as a verdict or, if the check stopped early, to the message function.
 * Neither the result nor the message function is kept as a member, so the table and the caption
 * are what remains of the check.
 */
#include "check_window.h"

#include <QHeaderView>
#include <QMessageBox>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "install_check.h"

namespace instcheck {

namespace {

// Widths in pixels, in the same column order as Headings() and the cells array in the constructor;
// a change to one needs the other two changed as well.
constexpr int kColumnWidths[6] = {50, 90, 50, 50, 24, 65};
constexpr int kRowHeight = 16;
constexpr int kRowsShown = 24;

QStringList Headings() {
    return {QString::fromUtf8("Папка"),     QString::fromUtf8("Имя файла"),
            QString::fromUtf8("Д.б.,байт"), QString::fromUtf8("Есть, байт"),
            QString::fromUtf8("Усл."),      QString::fromUtf8("Резюме")};
}

void SetCell(QTableWidget* table, int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);
    // Leaving out Qt::ItemIsEditable makes the cell read-only, though it can still be selected.
    // The table takes ownership of the item in setItem.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    table->setItem(row, column, item);
}

}  // namespace

QString ApplicationTitle() {
    return QString::fromUtf8("Проверка");
}
QString WindowCaption() {
    return QString::fromUtf8("Проверка файлов");
}

CheckWindow::CheckWindow(const QString& startFolder, MessageFn message, QWidget* parent)
    : QWidget(parent), table_(new QTableWidget(this)) {
    if (!message) {
        // Shown once the event loop runs, over the window with the rows filled so far.
        message = [this](const QString& text) {
            // A direct call would block in the box before the constructor returned and the window
            // could be shown. The text is captured by value because it is used later, and with
            // `this` as context the queued call is dropped if the window is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, text] { QMessageBox::critical(this, ApplicationTitle(), text); },
                Qt::QueuedConnection);
        };
    }
    setWindowTitle(WindowCaption());

    table_->setColumnCount(6);
    table_->setHorizontalHeaderLabels(Headings());
    table_->verticalHeader()->hide();
    // A style's own minimum section size may exceed these rows, so it is lowered to let the
    // 16-pixel height take effect. The header below gets a minimum of 1 for its 24-pixel column.
    table_->verticalHeader()->setMinimumSectionSize(kRowHeight);
    table_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = table_->horizontalHeader();
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setFixedHeight(kRowHeight);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    for (int c = 0; c < 6; ++c) table_->setColumnWidth(c, kColumnWidths[c]);
    // The grid's small font of the shipped program, so that the narrow columns hold their text;
    // headings read from the left as in a plain grid.
    QFont font = table_->font();
    font.setPointSize(8);
    table_->setFont(font);
    header->setFont(font);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Narrow columns clip their text, as a plain grid does, rather than eliding it.
    table_->setTextElideMode(Qt::ElideNone);
    header->setTextElideMode(Qt::ElideNone);
    table_->setWordWrap(false);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A permanent scroll bar keeps the space for the columns constant, and its width is counted in
    // the window width below.
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);

    int width = 2 * table_->frameWidth() + table_->verticalScrollBar()->sizeHint().width();
    for (int w : kColumnWidths) width += w;
    // The extra row is the heading line, which has the same height: 25 times 16 gives 400 pixels
    // plus the frame.
    resize(width, 2 * table_->frameWidth() + kRowHeight * (kRowsShown + 1));

    const CheckResult result = RunCheck(startFolder);
    // The row count must be set before the cells are filled, because setItem does not add rows.
    table_->setRowCount(static_cast<int>(result.rows.size()));
    for (int r = 0; r < static_cast<int>(result.rows.size()); ++r) {
        const CheckRow& row = result.rows[static_cast<std::size_t>(r)];
        const QString cells[6] = {row.folder, row.name,      row.expected,
                                  row.actual, row.condition, row.verdict};
        for (int c = 0; c < 6; ++c) SetCell(table_, r, c, cells[c]);
    }
    // Rows gathered before the failure are already in the table. The caption stays without a
    // verdict, since an unfinished check can claim neither outcome. A message function given by
    // the caller runs here, before the constructor returns.
    if (result.Stopped()) {
        message(result.error);
        return;
    }
    setWindowTitle(WindowCaption() +
                   QString::fromUtf8(result.mismatch ? ": несоответствие." : ": порядок."));
}

}  // namespace instcheck
