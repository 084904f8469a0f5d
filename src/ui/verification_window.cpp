/*
 * Shows one of two verification tables and recomputes it when the window is activated from
 * outside. Activation leads through event to Recompute, which hands the result to Show; printing
 * is a separate command that reports in the status line. Both commands hold busy_ while they run,
 * so that event can tell their own dialogs from a real change of window. The help context in the
 * shared work state is borrowed while the window is active.
 */
#include "ui/verification_window.h"

#include <QEvent>
#include <algorithm>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/help_contexts.h"
#include "ui/guard.h"
#include "ui/printing.h"
#include "ui/qt_text.h"

namespace ui {

VerificationWindow::VerificationWindow(Method method, ks::WorkState& state, ks::Prompts& prompts,
                                       QWidget* parent)
    : QWidget(parent), method_(method), state_(state), prompts_(prompts) {
    const bool y = method == Method::Y;
    setWindowTitle(QString::fromUtf8(y ? "Поверка хроматографа по методу Y"
                                       : "Поверка хроматографа по методу X"));
    title_ = new QLabel(this);
    title_->setObjectName("title");
    title_->setVisible(!y);
    grid_ = new QTableWidget(this);
    grid_->setObjectName("grid");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    auto* labelRow = new QVBoxLayout;
    // The number of labels is fixed here; Show fills these and ignores any further texts of a
    // result.
    for (int k = 0; k < (y ? 3 : 2); ++k) {
        auto* label = new QLabel(this);
        label->setObjectName(QString("deviation%1").arg(k));
        labelRow->addWidget(label);
        labels_.push_back(label);
    }
    print_ = new QPushButton(QString::fromUtf8("Печать"), this);
    print_->setObjectName("print");
    print_->setToolTip(QString::fromUtf8("Печать протокола поверки"));
    help_ = new QPushButton(QStringLiteral("?"), this);
    help_->setObjectName("help");
    help_->setToolTip(QString::fromUtf8("Подсказка (F1)"));
    help_->setFixedWidth(30);
    status_ = new QLabel(this);
    status_->setObjectName("status");
    status_->setWordWrap(true);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(print_);
    buttons->addWidget(status_, 1);
    buttons->addWidget(help_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(grid_, 1);
    layout->addLayout(labelRow);
    layout->addLayout(buttons);

    connect(print_, &QPushButton::clicked, this, [this] { PrintProtocol(); });
    connect(help_, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, [this] { emit HelpRequested(); });
    // An empty input gives the window its layout before the first activation. This comes last
    // because Show writes to the title, the grid and the labels made above.
    Show(y ? ks::VerificationYOf({}) : ks::VerificationXOf({}));
}

QSize VerificationWindow::sizeHint() const {
    // Every column and a dozen rows without scrolling.
    int width = 40;
    // Show has already fitted the columns to their contents, so the sum follows the current table:
    // six columns of 100 give 640, three give 340 and are raised to 480.
    for (int c = 0; c < grid_->columnCount(); ++c) width += grid_->columnWidth(c);
    return {std::max(width, 480), 520};
}

int VerificationWindow::HelpContext() const {
    return method_ == Method::Y ? ks::help::kVerificationY : ks::help::kVerificationX;
}

void VerificationWindow::Recompute() {
    const BusyScope busy(busy_);
    status_->clear();
    // Stays false when the computation or Show is cut short inside Guarded, which selects the
    // empty table below.
    bool done = false;
    Guarded(this, [&] {
        Show(method_ == Method::Y ? ks::VerifyMethodY(state_, prompts_)
                                  : ks::VerifyMethodX(state_, prompts_));
        done = true;
    });
    // A table that cannot be read leaves nothing of an earlier one shown.
    if (!done) Show(method_ == Method::Y ? ks::VerificationYOf({}) : ks::VerificationXOf({}));
}

void VerificationWindow::PrintProtocol() {
    // Held for the whole command, so that coming back from a dialog opened during printing does
    // not recompute the table.
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        status_->setText(PrintVerificationCommand(state_, prompts_, method_ == Method::Y));
    });
}

// Row 0 of the grid holds the headings, so 13 rows make 12 table rows and row r lands in table row
// r - 1. The heading row sets the column count, and every later row must have at least that many
// cells. An empty grid leaves a table with no rows or columns. Labels without a text are blanked,
// so nothing of an earlier result remains.
void VerificationWindow::Show(const ks::Verification& v) {
    title_->setText(Q(v.title));
    const auto& rows = v.grid;
    const int columns = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    grid_->clear();
    grid_->setColumnCount(columns);
    grid_->setRowCount(rows.empty() ? 0 : static_cast<int>(rows.size()) - 1);
    QStringList headings;
    for (int c = 0; c < columns; ++c) headings << Q(rows[0][static_cast<std::size_t>(c)]);
    grid_->setHorizontalHeaderLabels(headings);
    for (std::size_t r = 1; r < rows.size(); ++r)
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem(Q(rows[r][static_cast<std::size_t>(c)]).trimmed());
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(static_cast<int>(r) - 1, c, item);
        }
    grid_->resizeColumnsToContents();
    for (std::size_t k = 0; k < labels_.size(); ++k)
        labels_[k]->setText(k < v.labels.size() ? Q(v.labels[k]) : QString());
}

bool VerificationWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        savedHelpContext_ = state_.helpContext;
        state_.helpContext = HelpContext();
        // The flag is read before it is cleared: it excuses one activation only, and the next one
        // from outside recomputes again.
        const bool fresh = busy_ == 0 && !backFromOwnBox_;
        backFromOwnBox_ = false;
        if (fresh) Recompute();
    } else if (e->type() == QEvent::WindowDeactivate) {
        if (busy_ > 0) backFromOwnBox_ = true;
        // Restored only while the context is still this window's own; a value set by someone else
        // in the meantime is kept.
        if (state_.helpContext == HelpContext()) state_.helpContext = savedHelpContext_;
    }
    return QWidget::event(e);
}

}  // namespace ui
