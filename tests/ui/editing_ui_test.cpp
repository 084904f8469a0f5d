// Hand editing of the marking through the main window: the mode keys and
// buttons, the edit panel and the prompt line, clicks on the view at the
// columns of chosen points, undo and redo.
#include <QAction>
#include <QLabel>
#include <cmath>
#include <string>
#include <vector>

#include "core/cp1251.h"
#include "ui/qt_text.h"
#include "view/marking_edit.h"
#include "view_ui_fixture.h"

namespace {

using namespace viewtest;
using ks::ViewMode;

struct Peak {
    int start, end;
    char kind = 'M';
};

class EditingUiTest : public ViewUiTest {
  protected:
    // A signal of separate bell-shaped peaks, marked as given.
    void SetMarking(const std::vector<Peak>& peaks) {
        for (int p = 1; p <= state_->pointCount; ++p) state_->workSignal[p] = 0;
        auto& t = state_->peaks;
        t.markCount = static_cast<int>(peaks.size());
        for (int i = 0; i < t.markCount; ++i) {
            const Peak& pk = peaks[i];
            const double centre = (pk.start + pk.end) / 2.0, width = (pk.end - pk.start) / 6.0;
            for (int p = pk.start; p <= pk.end; ++p)
                state_->workSignal[p] = static_cast<std::int16_t>(
                    10000 * std::exp(-0.5 * std::pow((p - centre) / width, 2)));
            t.start[i + 1] = static_cast<std::uint16_t>(pk.start);
            t.end[i + 1] = static_cast<std::uint16_t>(pk.end);
            t.kind[i + 1] = pk.kind;
            t.apex[i + 1] = static_cast<std::uint16_t>(std::lround(centre));
        }
        state_->view.temperatureShown = false;
        View()->Redraw();
    }
    std::string Kinds() const {
        std::string k;
        for (int i = 1; i <= state_->peaks.markCount; ++i) k += state_->peaks.kind[i];
        return k;
    }
    QString Prompt() const { return window_->PromptLine()->text(); }
    bool Shown(QWidget* w) const { return !w->isHidden(); }
};

// Six peaks of 20 points with gaps between them.
const std::vector<Peak> kSix = {{20, 40}, {60, 80}, {100, 120}, {140, 160}, {180, 200}, {220, 240}};

TEST_F(EditingUiTest, EditModeSwapsTheRulerPanelForTheEditPanel) {
    StartWithChromatogram();
    SetMarking(kSix);
    EXPECT_TRUE(Shown(window_->RulerPanel()));
    EXPECT_FALSE(Shown(window_->EditPanel()));
    EXPECT_FALSE(Shown(window_->PromptLine()));

    window_->EditMarkingAction()->trigger();
    EXPECT_EQ(state_->viewMode, ViewMode::MarkingCorrection);
    EXPECT_TRUE(Shown(window_->EditPanel()));
    EXPECT_FALSE(Shown(window_->RulerPanel()));
    EXPECT_TRUE(Shown(window_->PromptLine()));
    EXPECT_EQ(Prompt(), U("Исправление разметки"));
    EXPECT_EQ(window_->PromptLine()->y(), state_->view.drawingArea.bottom - 20);
    EXPECT_TRUE(window_->PromptLine()->font().bold());
    struct {
        ks::EditCommand command;
        const char* hint;
    } buttons[] = {{ks::EditCommand::Reference, "Указать опорный пик"},
                   {ks::EditCommand::Delete, "Удалить"},
                   {ks::EditCommand::Insert, "Вставить"},
                   {ks::EditCommand::Correct, "Исправить границы"}};
    for (const auto& b : buttons) {
        EXPECT_EQ(window_->EditAction(b.command)->toolTip(), U(b.hint));
        EXPECT_TRUE(window_->EditAction(b.command)->isVisible()) << b.hint;
    }
    EXPECT_EQ(window_->GroupsAction()->toolTip(), U("Группы неразделенных пиков"));
    EXPECT_EQ(window_->UndoAction()->toolTip(), U("Отменить"));
    EXPECT_EQ(window_->RedoAction()->toolTip(), U("Повторить"));

    // Groups from the panel: A, C and G go, D and I stay.
    window_->GroupsAction()->trigger();
    EXPECT_EQ(state_->viewMode, ViewMode::GroupEditing);
    EXPECT_EQ(Prompt(), U("Группы пиков"));
    EXPECT_FALSE(window_->EditAction(ks::EditCommand::Reference)->isVisible());
    EXPECT_FALSE(window_->EditAction(ks::EditCommand::Correct)->isVisible());
    EXPECT_FALSE(window_->GroupsAction()->isVisible());
    EXPECT_TRUE(window_->EditAction(ks::EditCommand::Delete)->isVisible());
    EXPECT_TRUE(Shown(window_->EditPanel()));

    // The button leaves editing from groups; G typed in Viewing enters
    // groups with the panel and the prompt hidden.
    window_->EditMarkingAction()->trigger();
    EXPECT_EQ(state_->viewMode, ViewMode::Viewing);
    EXPECT_TRUE(Shown(window_->RulerPanel()));
    Key(Qt::Key_G);
    EXPECT_EQ(state_->viewMode, ViewMode::GroupEditing);
    EXPECT_FALSE(Shown(window_->EditPanel()));
    EXPECT_FALSE(Shown(window_->PromptLine()));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(EditingUiTest, DeletingTheOnlyPeakLeavesNoMarks) {
    StartWithChromatogram();
    SetMarking({{100, 120}});
    const QRect plot(Frame().left + 1, Frame().top + 1, Frame().right - Frame().left - 2,
                     Frame().bottom - Frame().top - 2);
    ASSERT_GT(CountColour(qRgb(255, 0, 0), plot), 0);  // the start mark

    Key(Qt::Key_K);
    Key(Qt::Key_D);
    EXPECT_EQ(Prompt(), U("Укажите пик"));
    ClickPoint(104);
    EXPECT_EQ(state_->peaks.markCount, 0);
    EXPECT_EQ(Prompt(), U("Исправление разметки"));
    EXPECT_EQ(CountColour(qRgb(255, 0, 0), plot), 0);
    EXPECT_EQ(CountColour(qRgb(0, 128, 0), plot), 0);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(EditingUiTest, PeakInsertedBeforeTheFirstBecomesNumberOne) {
    StartWithChromatogram();
    SetMarking({{100, 120}, {140, 160}});
    Key(Qt::Key_K);
    window_->EditAction(ks::EditCommand::Insert)->trigger();
    EXPECT_EQ(Prompt(), U("Укажите место"));
    ClickPoint(50);
    EXPECT_EQ(Prompt(), U("Левая граница"));
    ClickPoint(40);
    EXPECT_EQ(Prompt(), U("Правая граница"));
    ClickPoint(60);

    ASSERT_EQ(state_->peaks.markCount, 3);
    EXPECT_EQ(state_->peaks.start[1], 40);
    EXPECT_EQ(state_->peaks.end[1], 60);
    EXPECT_EQ(state_->peaks.start[2], 100);
    EXPECT_EQ(state_->peaks.start[3], 140);
    EXPECT_EQ(Kinds(), "MMM");
    EXPECT_EQ(Prompt(), U("Исправление разметки"));
}

TEST_F(EditingUiTest, GroupOfPeaksThreeToSixIsFormedAndDissolved) {
    StartWithChromatogram();
    SetMarking(kSix);
    window_->EditMarkingAction()->trigger();
    window_->GroupsAction()->trigger();
    Key(Qt::Key_I);
    EXPECT_EQ(Prompt(), U("Укажите первый пик"));
    ClickPoint(110);
    EXPECT_EQ(Prompt(), U("Укажите последний пик"));
    ClickPoint(230);
    EXPECT_EQ(Kinds(), "MMBGGE");
    EXPECT_EQ(Prompt(), U("Группы пиков"));

    // Dissolving from the first peak of the group.
    Key(Qt::Key_D);
    EXPECT_EQ(Prompt(), U("Укажите первый пик"));
    ClickPoint(105);
    EXPECT_EQ(Kinds(), "MMMMMM");
    EXPECT_TRUE(errors_.empty());
}

TEST_F(EditingUiTest, InsertionAbandonedByEscapeLeavesTheMarking) {
    StartWithChromatogram();
    SetMarking(kSix);
    const ks::MarkingSnapshot before = ks::MarkingSnapshotOf(state_->peaks);
    Key(Qt::Key_K);
    Key(Qt::Key_I);
    ClickPoint(90);
    ClickPoint(85);
    EXPECT_EQ(Prompt(), U("Правая граница"));
    Key(Qt::Key_Escape);

    EXPECT_EQ(state_->viewMode, ViewMode::Viewing);
    EXPECT_TRUE(ks::MarkingSnapshotOf(state_->peaks).SameMarking(before));
    EXPECT_FALSE(Shown(window_->PromptLine()));
    EXPECT_FALSE(Shown(window_->EditPanel()));
    EXPECT_TRUE(Shown(window_->RulerPanel()));
    // Clicks in Viewing edit nothing.
    ClickPoint(30);
    EXPECT_EQ(state_->peaks.markCount, 6);
}

TEST_F(EditingUiTest, UndoAndRedoByKeysAndButtons) {
    StartWithChromatogram();
    SetMarking(kSix);
    Key(Qt::Key_K);
    EXPECT_FALSE(window_->UndoAction()->isEnabled());
    Key(Qt::Key_D);
    ClickPoint(62);
    ASSERT_EQ(state_->peaks.markCount, 5);
    EXPECT_EQ(state_->peaks.start[2], 100);
    EXPECT_TRUE(window_->UndoAction()->isEnabled());
    EXPECT_FALSE(window_->RedoAction()->isEnabled());

    Key(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(state_->peaks.markCount, 6);
    EXPECT_EQ(state_->peaks.start[2], 60);
    EXPECT_TRUE(window_->RedoAction()->isEnabled());

    Key(Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(state_->peaks.markCount, 5);
    EXPECT_EQ(state_->peaks.start[2], 100);

    window_->UndoAction()->trigger();
    EXPECT_EQ(state_->peaks.markCount, 6);
    window_->RedoAction()->trigger();
    EXPECT_EQ(state_->peaks.markCount, 5);
    EXPECT_EQ(Prompt(), U("Исправление разметки"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(EditingUiTest, TableBuiltFromAnEditingModeLeavesIt) {
    StartWithChromatogram();
    SetMarking(kSix);
    Key(Qt::Key_K);
    Key(Qt::Key_D);
    window_->PeakTableAction()->trigger();
    EXPECT_EQ(state_->viewMode, ViewMode::TableBuilt);
    EXPECT_FALSE(Shown(window_->EditPanel()));
    EXPECT_FALSE(Shown(window_->PromptLine()));
    EXPECT_TRUE(Shown(window_->RulerPanel()));
    // The marking can no longer be edited: clicks and edit keys do nothing.
    Key(Qt::Key_K);
    Key(Qt::Key_D);
    ClickPoint(30);
    EXPECT_EQ(state_->peaks.markCount, 6);
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
}

}  // namespace
