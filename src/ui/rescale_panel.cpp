/*
 * Builds a small two-input panel and carries its values between the file of its kind, the inputs
 * and the rescaling functions. The kind passed to the constructor fixes the captions, the button
 * order, the help context and the file for the panel's whole life. Open fills the inputs and shows
 * the panel; either button hides it and hands the inputs on, and Recalculate also emits the signal
 * that lets the grid follow.
 */
#include "ui/rescale_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/help_contexts.h"
#include "ui/guard.h"
#include "ui/qt_text.h"

namespace ui {

RescalePanel::RescalePanel(ks::Rescale kind, ks::WorkState& state, QWidget* parent)
    : QFrame(parent), kind_(kind), state_(state) {
    const bool modification = kind == ks::Rescale::Modification;
    setObjectName(modification ? "modifyPanel" : "normalPanel");
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    int row = 0;
    // The formula takes row 0 and moves the rest down: inputs in rows 1 and 2, buttons in row 3.
    // Without it they stand in rows 0, 1 and 2.
    if (modification)
        grid->addWidget(new QLabel(QStringLiteral("C'=a*C/b"), this), row++, 0, 1, 2,
                        Qt::AlignCenter);
    // Adds one captioned input in the current row and advances the row, so the order of the calls
    // is the order on the panel.
    auto input = [&](const char* caption, const char* name) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setFixedWidth(90);
        grid->addWidget(edit, row++, 1);
        return edit;
    };
    first_ = input(modification ? "a" : "N, кПа", "first");
    second_ = input(modification ? "b" : "t, C", "second");
    recalculate_ = new QPushButton(QString::fromUtf8("Пересчет"), this);
    recalculate_->setObjectName("recalculate");
    if (modification) recalculate_->setToolTip(QString::fromUtf8("таблицы пиков"));
    cancel_ = new QPushButton(QString::fromUtf8("Отмена"), this);
    cancel_->setObjectName("cancel");
    // "Нормальные условия" has "Отмена" first.
    grid->addWidget(modification ? recalculate_ : cancel_, row, 0);
    grid->addWidget(modification ? cancel_ : recalculate_, row, 1);
    connect(recalculate_, &QPushButton::clicked, this, [this] { Recalculate(); });
    connect(cancel_, &QPushButton::clicked, this, [this] { Cancel(); });
    adjustSize();
    hide();
}

// The file is read before anything else changes, so a failed read leaves the help context and the
// inputs as they were.
void RescalePanel::Open() {
    const ks::PanelValues shown = ks::ReadPanelFile(state_, kind_);
    savedHelpContext_ = state_.helpContext;
    state_.helpContext = kind_ == ks::Rescale::Modification ? ks::help::kModificationPanel
                                                            : ks::help::kNormalConditionsPanel;
    first_->setText(Q(ks::PanelText(shown.first)));
    second_->setText(Q(ks::PanelText(shown.second)));
    show();
    raise();
    first_->setFocus();
    first_->selectAll();
}

ks::PanelValues RescalePanel::Taken() const {
    return ks::TakePanelInputs(kind_, Cp(first_->text()), Cp(second_->text()));
}

void RescalePanel::Cancel() {
    Guarded(this, [&] {
        hide();
        ks::PanelCancel(state_, kind_, Taken());
        state_.helpContext = savedHelpContext_;
    });
}

// The inputs are taken once, so the file and the grid are rescaled with the same values. The
// signal comes last: if rescaling the file throws, the grid is not told to change.
void RescalePanel::Recalculate() {
    Guarded(this, [&] {
        hide();
        const ks::PanelValues values = Taken();
        ks::PanelRecalculate(state_, kind_, values);
        emit Recalculated(kind_, values);
    });
}

}  // namespace ui
