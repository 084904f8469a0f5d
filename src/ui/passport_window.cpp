/*
 * Shows the passport from rows_, a working copy that RefreshPassport fills from the work state.
 * Typing changes only this copy, while a drop-down choice goes through ChoosePassportEntry
 * together with the state. Activating the window reloads the copy; leaving it with passportChanged
 * set offers to save it. filling_ keeps the window's own cell writes from being taken as edits,
 * and busy_ keeps its own dialogs from counting as leaving or returning.
 */
#include "ui/passport_window.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

#include "core/cp1251.h"
#include "core/help_contexts.h"
#include "ui/form_table.h"
#include "ui/guard.h"
#include "ui/qt_text.h"

namespace ui {

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

constexpr int kValueColumn = 1;
constexpr int kLastClickRow = 14;  // clicks on rows 0..14 mark the passport changed

}  // namespace

// In-place editors take every change of the text over at once, so that
// leaving the window with an editor open saves what is typed.
class PassportDelegate : public QStyledItemDelegate {
  public:
    explicit PassportDelegate(PassportWindow* window)
        : QStyledItemDelegate(window), window_(window) {}

    // Each change of the text goes to OnText at once, without waiting for the editor to close. The
    // row is captured by value, since the index is good only during this call.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const int row = index.row();
            if (row == ks::kCommentRow) line->setMaxLength(255);
            QObject::connect(line, &QLineEdit::textChanged, window_,
                             [w = window_, row](const QString& t) { w->OnText(row, t); });
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // textChanged is connected by now, and loading the cell's text must not count as typing.
        const QSignalBlocker block(editor);
        QStyledItemDelegate::setEditorData(editor, index);
    }

  private:
    PassportWindow* window_;
};

PassportWindow::PassportWindow(ks::WorkState& state, ks::Prompts& prompts, QWidget* parent)
    : QWidget(parent), state_(state), prompts_(prompts) {
    setWindowTitle(U("Паспорт хроматограммы"));

    table_ = NewFormTable(ks::kPassportRows, "passport", this);
    table_->setItemDelegateForColumn(kValueColumn, new PassportDelegate(this));
    // Captions can be neither selected nor edited. The flags of the value cells depend on the row
    // alone, so they are set once here and Fill changes only texts.
    for (int row = 0; row < ks::kPassportRows; ++row) {
        auto* caption = new QTableWidgetItem;
        caption->setFlags(Qt::ItemIsEnabled);
        table_->setItem(row, 0, caption);
        auto* value = new QTableWidgetItem;
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (ks::IsPassportTextRow(row)) flags |= Qt::ItemIsEditable;
        value->setFlags(flags);
        table_->setItem(row, kValueColumn, value);
    }
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);

    // Lives in the viewport, whose coordinates visualItemRect returns.
    choice_ = new QComboBox(table_->viewport());
    choice_->setObjectName("choice");
    choice_->hide();

    auto* makeModel = new QPushButton(U("Сделать образцовым"), this);
    makeModel->setObjectName("makeModel");
    auto* applyModel = new QPushButton(U("Переписать по образцовому"), this);
    applyModel->setObjectName("applyModel");
    auto* help = new QPushButton(U("?"), this);
    help->setObjectName("help");
    help->setToolTip(U("Подсказка"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(makeModel);
    buttons->addWidget(applyModel);
    buttons->addStretch();
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(560, 520);

    connect(table_, &QTableWidget::cellClicked, this,
            [this](int row, int column) { OnCellClicked(row, column); });
    connect(table_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { OnItemChanged(item); });
    connect(table_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (row != choiceRow_) HideChoice();
    });
    // The list stands over one cell; it must not stay behind when the rows move.
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { HideChoice(); });
    connect(choice_, &QComboBox::activated, this, [this](int index) { OnChoice(index); });
    connect(makeModel, &QPushButton::clicked, this, [this] { OnMakeModel(); });
    connect(applyModel, &QPushButton::clicked, this, [this] { OnApplyModel(); });
    connect(help, &QPushButton::clicked, this, [this] { emit HelpRequested(); });
}

// Replaces rows_ entirely, so typed text that was not saved is lost. The list is hidden because
// its entries may belong to the former chromatogram.
void PassportWindow::Refresh() {
    Guarded(this, [&] {
        rows_ = ks::RefreshPassport(state_);
        HideChoice();
        Fill();
    });
}

void PassportWindow::RefreshIfShown() {
    if (isVisible()) Refresh();
}

void PassportWindow::Fill() {
    // Restored rather than cleared at the end, so that a fill inside another keeps the guard up.
    const bool was = filling_;
    filling_ = true;
    for (int row = 0; row < ks::kPassportRows; ++row) {
        const auto r = static_cast<std::size_t>(row);
        table_->item(row, 0)->setText(Q(rows_.captions[r]));
        table_->item(row, kValueColumn)->setText(Q(rows_.values[r]));
    }
    filling_ = was;
}

void PassportWindow::OnText(int row, const QString& text) {
    // The range check protects the indexing of rows_.values below.
    if (filling_ || row < 0 || row >= ks::kPassportRows) return;
    rows_.values[static_cast<std::size_t>(row)] = Cp(text);
}

// Covers changes that reach the item itself, including the commit of an editor; that repeats the
// last text OnText received and does no harm.
void PassportWindow::OnItemChanged(QTableWidgetItem* item) {
    if (filling_ || item->column() != kValueColumn || !ks::IsPassportTextRow(item->row())) return;
    OnText(item->row(), item->text());
}

void PassportWindow::OnCellClicked(int row, int column) {
    Guarded(this, [&] {
        if (column != kValueColumn) {
            HideChoice();
            return;
        }
        // Set by the click itself, before any new value is entered, so the question on leaving can
        // appear even if nothing was altered.
        if (row <= kLastClickRow) state_.passportChanged = true;
        if (!ks::IsPassportChoiceRow(row)) {
            HideChoice();
            return;
        }
        // Read before the list is touched: if this throws, choiceRow_ and the list stay as they
        // were.
        const auto entries = ks::PassportChoices(state_, row);
        choiceRow_ = row;
        const QSignalBlocker block(choice_);
        choice_->clear();
        for (const std::string& e : entries) choice_->addItem(Q(e));
        const int index = ks::PassportIndex(state_, row);
        // The passport counts entries from 1, the list from 0: entry 3 selects item 2. An index of
        // 0 or beyond the last entry gives -1, which shows no selection.
        choice_->setCurrentIndex(index >= 1 && index <= choice_->count() ? index - 1 : -1);
        choice_->setGeometry(table_->visualItemRect(table_->item(row, kValueColumn)));
        choice_->show();
        choice_->raise();
        choice_->setFocus();
    });
}

void PassportWindow::OnChoice(int index) {
    // HideChoice resets choiceRow_ to -1, so the row is kept first.
    const int row = choiceRow_;
    HideChoice();
    Guarded(this, [&] {
        // Back to counting from 1: the first item, 0, is entry 1. The whole table is filled again,
        // since rows_ is passed along and may change in more than one row.
        ks::ChoosePassportEntry(state_, rows_, row, index + 1);
        Fill();
    });
}

void PassportWindow::HideChoice() {
    choiceRow_ = -1;
    choice_->hide();
}

void PassportWindow::OnMakeModel() {
    const BusyScope busy(busy_);
    Guarded(this, [&] { ks::MakeModelPassport(state_); });
}

void PassportWindow::OnApplyModel() {
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        ks::ApplyModelPassport(state_);
        // The model has been written to the state, so the working copy is taken from there again
        // before it is shown.
        rows_ = ks::RefreshPassport(state_);
        Fill();
    });
}

void PassportWindow::AskToSave() {
    // What is saved is what the analyst saw on leaving: the question's own
    // events may already reopen the chromatogram behind it.
    const ks::Passport rows = rows_;
    const ks::ChromatogramHeader header = state_.header;
    const BusyScope busy(busy_);
    Guarded(this, [&] {
        if (!prompts_.Confirm(ks::SavePassportQuestion())) return;
        // The saving works on state_, so the header kept from before the question stands in for
        // the current one during the call. This happens only after a yes; a no leaves state_
        // untouched.
        ks::ChromatogramHeader now = std::exchange(state_.header, header);
        try {
            ks::SavePassport(state_, prompts_, rows);
        } catch (...) {
            // Put back on failure too, so that an error does not leave an old header with the
            // chromatogram now open; Guarded then reports it.
            state_.header = std::move(now);
            throw;
        }
        state_.header = std::move(now);
    });
}

bool PassportWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) {
        state_.helpContext = ks::help::kPassport;
        // Closing the window's own question activates it again, and a reload then would replace
        // rows_ while the handler is still running.
        if (busy_ == 0) Refresh();
    } else if (e->type() == QEvent::WindowDeactivate) {
        // A modal box taking the focus is not leaving the window, and without a loaded
        // chromatogram there is nothing to save the passport to.
        if (busy_ == 0 && !QApplication::activeModalWidget() && state_.passportChanged &&
            state_.chromatogramLoaded)
            AskToSave();
    }
    return QWidget::event(e);
}

}  // namespace ui
