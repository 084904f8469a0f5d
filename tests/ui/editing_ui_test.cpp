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
        std::vector<int> apexes;
        for (const Peak& pk : peaks) {
            const double centre = (pk.start + pk.end) / 2.0, width = (pk.end - pk.start) / 6.0;
            for (int p = pk.start; p <= pk.end; ++p)
                state_->workSignal[p] = static_cast<std::int16_t>(
                    10000 * std::exp(-0.5 * std::pow((p - centre) / width, 2)));
            apexes.push_back(static_cast<int>(std::lround(centre)));
        }
        SetMarks(peaks, apexes);
    }
    // A signal of Gaussian bells, independent of the marking.
    struct Bell {
        double centre, sigma, height;
    };
    void SetSignal(const std::vector<Bell>& bells) {
        for (int p = 1; p <= state_->pointCount; ++p) {
            double v = 0;
            for (const Bell& b : bells)
                v += b.height * std::exp(-0.5 * std::pow((p - b.centre) / b.sigma, 2));
            state_->workSignal[p] = static_cast<std::int16_t>(std::lround(v));
        }
    }
    // The marking alone, with the signal left as it is; apexes as given.
    void SetMarks(const std::vector<Peak>& peaks, const std::vector<int>& apexes = {}) {
        auto& t = state_->peaks;
        t.markCount = static_cast<int>(peaks.size());
        for (int i = 0; i < t.markCount; ++i) {
            t[i + 1].start = static_cast<std::uint16_t>(peaks[i].start);
            t[i + 1].end = static_cast<std::uint16_t>(peaks[i].end);
            t[i + 1].kind = peaks[i].kind;
            t[i + 1].apex = static_cast<std::uint16_t>(i < static_cast<int>(apexes.size())
                                                           ? apexes[i]
                                                           : (peaks[i].start + peaks[i].end) / 2);
        }
        state_->view.temperatureShown = false;
        View()->Redraw();
    }
    // "start-end kind" of every peak, for readable failures.
    std::string Marking() const {
        std::string m;
        for (int i = 1; i <= state_->peaks.markCount; ++i) {
            if (!m.empty()) m += ' ';
            m += std::to_string(state_->peaks[i].start) + '-' +
                 std::to_string(state_->peaks[i].end) + state_->peaks[i].kind;
        }
        return m;
    }
    // Clicks the column of point p, which must give back exactly p.
    void ClickExactly(long long p) {
        const int x = static_cast<int>(Geometry().ColumnOfPoint(p));
        ASSERT_EQ(Geometry().ClickPoint(x), p) << "column " << x;
        Press(x);
    }
    // The edit just finished is undone by the key and redone by the key:
    // the marking goes back exactly to `before` and forth to `after`.
    void ExpectUndoRedo(const std::string& before, const std::string& after) {
        ASSERT_TRUE(Find("undo")->isEnabled());
        Key(Qt::Key_Backspace, Qt::AltModifier);
        EXPECT_EQ(Marking(), before) << "after undo";
        ASSERT_TRUE(Find("redo")->isEnabled());
        Key(Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier);
        EXPECT_EQ(Marking(), after) << "after redo";
        EXPECT_FALSE(Find("redo")->isEnabled());
    }
    std::string Kinds() const {
        std::string k;
        for (int i = 1; i <= state_->peaks.markCount; ++i) k += state_->peaks[i].kind;
        return k;
    }
    QString Prompt() const { return Find<QLabel>("promptLine")->text(); }
    bool Shown(QWidget* w) const { return !w->isHidden(); }
};

// Six peaks of 20 points with gaps between them.
const std::vector<Peak> kSix = {{20, 40}, {60, 80}, {100, 120}, {140, 160}, {180, 200}, {220, 240}};

TEST_F(EditingUiTest, EditModeSwapsTheRulerPanelForTheEditPanel) {
    StartWithChromatogram();
    SetMarking(kSix);
    EXPECT_TRUE(Shown(Find<QWidget>("rulerPanel")));
    EXPECT_FALSE(Shown(Find<QWidget>("editPanel")));
    EXPECT_FALSE(Shown(Find<QLabel>("promptLine")));

    Find("editMarking")->trigger();
    EXPECT_EQ(state_->viewMode, ViewMode::MarkingCorrection);
    EXPECT_TRUE(Shown(Find<QWidget>("editPanel")));
    EXPECT_FALSE(Shown(Find<QWidget>("rulerPanel")));
    EXPECT_TRUE(Shown(Find<QLabel>("promptLine")));
    EXPECT_EQ(Prompt(), U("Исправление разметки"));
    EXPECT_EQ(Find<QLabel>("promptLine")->y(), state_->view.drawingArea.bottom - 20);
    EXPECT_TRUE(Find<QLabel>("promptLine")->font().bold());
    struct {
        ks::EditCommand command;
        const char* hint;
    } buttons[] = {{ks::EditCommand::Reference, "Указать опорный пик"},
                   {ks::EditCommand::Delete, "Удалить"},
                   {ks::EditCommand::Insert, "Вставить"},
                   {ks::EditCommand::Correct, "Исправить границы"}};
    for (const auto& b : buttons) {
        EXPECT_EQ(EditAction(b.command)->toolTip(), U(b.hint));
        EXPECT_TRUE(EditAction(b.command)->isVisible()) << b.hint;
    }
    EXPECT_EQ(Find("groups")->toolTip(), U("Группы неразделенных пиков"));
    // The hints name the keys.
    EXPECT_EQ(Find("undo")->toolTip(), U("Отменить (Alt+Backspace, Ctrl+Z)"));
    EXPECT_EQ(Find("redo")->toolTip(), U("Повторить (Shift+Alt+Backspace, Ctrl+Shift+Z)"));

    // Groups from the panel: A, C and G go, D and I stay.
    Find("groups")->trigger();
    EXPECT_EQ(state_->viewMode, ViewMode::GroupEditing);
    EXPECT_EQ(Prompt(), U("Группы пиков"));
    EXPECT_FALSE(EditAction(ks::EditCommand::Reference)->isVisible());
    EXPECT_FALSE(EditAction(ks::EditCommand::Correct)->isVisible());
    EXPECT_FALSE(Find("groups")->isVisible());
    EXPECT_TRUE(EditAction(ks::EditCommand::Delete)->isVisible());
    EXPECT_TRUE(Shown(Find<QWidget>("editPanel")));

    // The button leaves editing from groups; G typed in Viewing enters
    // groups with the panel and the prompt hidden.
    Find("editMarking")->trigger();
    EXPECT_EQ(state_->viewMode, ViewMode::Viewing);
    EXPECT_TRUE(Shown(Find<QWidget>("rulerPanel")));
    Key(Qt::Key_G);
    EXPECT_EQ(state_->viewMode, ViewMode::GroupEditing);
    EXPECT_FALSE(Shown(Find<QWidget>("editPanel")));
    EXPECT_FALSE(Shown(Find<QLabel>("promptLine")));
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
    EditAction(ks::EditCommand::Insert)->trigger();
    EXPECT_EQ(Prompt(), U("Укажите место"));
    ClickPoint(50);
    EXPECT_EQ(Prompt(), U("Левая граница"));
    ClickPoint(40);
    EXPECT_EQ(Prompt(), U("Правая граница"));
    ClickPoint(60);

    ASSERT_EQ(state_->peaks.markCount, 3);
    EXPECT_EQ(state_->peaks[1].start, 40);
    EXPECT_EQ(state_->peaks[1].end, 60);
    EXPECT_EQ(state_->peaks[2].start, 100);
    EXPECT_EQ(state_->peaks[3].start, 140);
    EXPECT_EQ(Kinds(), "MMM");
    EXPECT_EQ(Prompt(), U("Исправление разметки"));
}

TEST_F(EditingUiTest, GroupOfPeaksThreeToSixIsFormedAndDissolved) {
    StartWithChromatogram();
    SetMarking(kSix);
    Find("editMarking")->trigger();
    Find("groups")->trigger();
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
    EXPECT_FALSE(Shown(Find<QLabel>("promptLine")));
    EXPECT_FALSE(Shown(Find<QWidget>("editPanel")));
    EXPECT_TRUE(Shown(Find<QWidget>("rulerPanel")));
    // Clicks in Viewing edit nothing.
    ClickPoint(30);
    EXPECT_EQ(state_->peaks.markCount, 6);
}

TEST_F(EditingUiTest, UndoAndRedoByKeysAndButtons) {
    StartWithChromatogram();
    SetMarking(kSix);
    Key(Qt::Key_K);
    EXPECT_FALSE(Find("undo")->isEnabled());
    // With nothing to undo the chord is not the key Z ("Запись изображения").
    state_->pictureFormats = {true, false, false};
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(fs::exists(state_->documentsFolder / "1.bmp"));
    Key(Qt::Key_D);
    ClickPoint(62);
    ASSERT_EQ(state_->peaks.markCount, 5);
    EXPECT_EQ(state_->peaks[2].start, 100);
    EXPECT_TRUE(Find("undo")->isEnabled());
    EXPECT_FALSE(Find("redo")->isEnabled());

    struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers undo, redo;
    } keys[] = {
        {"Alt+Backspace", Qt::Key_Backspace, Qt::AltModifier, Qt::AltModifier | Qt::ShiftModifier},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, Qt::ControlModifier | Qt::ShiftModifier},
    };
    for (const auto& k : keys) {
        Key(k.key, k.undo);
        EXPECT_EQ(state_->peaks.markCount, 6) << k.name;
        EXPECT_EQ(state_->peaks[2].start, 60) << k.name;
        EXPECT_TRUE(Find("redo")->isEnabled()) << k.name;

        Key(k.key, k.redo);
        EXPECT_EQ(state_->peaks.markCount, 5) << k.name;
        EXPECT_EQ(state_->peaks[2].start, 100) << k.name;
    }

    Find("undo")->trigger();
    EXPECT_EQ(state_->peaks.markCount, 6);
    Find("redo")->trigger();
    EXPECT_EQ(state_->peaks.markCount, 5);
    EXPECT_EQ(Prompt(), U("Исправление разметки"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(EditingUiTest, TableBuiltFromAnEditingModeLeavesIt) {
    StartWithChromatogram();
    SetMarking(kSix);
    Key(Qt::Key_K);
    Key(Qt::Key_D);
    Find("peakTable")->trigger();
    EXPECT_EQ(state_->viewMode, ViewMode::TableBuilt);
    EXPECT_FALSE(Shown(Find<QWidget>("editPanel")));
    EXPECT_FALSE(Shown(Find<QLabel>("promptLine")));
    EXPECT_TRUE(Shown(Find<QWidget>("rulerPanel")));
    // The marking can no longer be edited: clicks and edit keys do nothing.
    Key(Qt::Key_K);
    Key(Qt::Key_D);
    ClickPoint(30);
    EXPECT_EQ(state_->peaks.markCount, 6);
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
}

TEST_F(EditingUiTest, InsertedPeakWithRightBoundaryLeftOfTheLeftIsTwoPointsWide) {
    StartWithChromatogram();
    SetMarking({{100, 120}, {140, 160}});
    const std::string before = Marking();
    Key(Qt::Key_K);
    Key(Qt::Key_I);
    ClickExactly(130);  // between the two peaks
    ClickExactly(132);
    EXPECT_EQ(Prompt(), U("Правая граница"));
    ClickExactly(125);

    const std::string after = "100-120M 132-134M 140-160M";
    EXPECT_EQ(Marking(), after);
    EXPECT_EQ(Prompt(), U("Исправление разметки"));
    ExpectUndoRedo(before, after);
    EXPECT_TRUE(errors_.empty());
}

// Peak 2 is moved so that it starts one point after peak 1 ends; the
// finish step groups the two unless the valley between them lies below
// the line from the first start to the last end.
TEST_F(EditingUiTest, PeaksCorrectedToTouchAreRegrouped) {
    struct {
        const char* name;
        std::vector<Bell> signal;
        std::vector<Peak> marks;
        int left, right;
        std::string after;
    } cases[] = {
        {"shallow valley",
         {{110, 4, 10000}, {130, 4, 10000}},
         {{96, 118}, {126, 146}},
         119,
         146,
         "96-118B 119-146E"},
        {"valley below the line",
         {{110, 4, 10000}, {140, 4, 10000}},
         {{104, 125}, {130, 146}},
         126,
         146,
         "104-125M 126-146M"},
    };
    StartWithChromatogram();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetSignal(c.signal);
        SetMarks(c.marks);
        const std::string before = Marking();
        Key(Qt::Key_K);
        ASSERT_EQ(state_->viewMode, ViewMode::MarkingCorrection);
        Key(Qt::Key_C);
        EXPECT_EQ(Prompt(), U("Укажите пик"));
        ClickExactly(c.marks[1].start + 1);  // nearest start: peak 2
        EXPECT_EQ(Prompt(), U("Левая граница"));
        ClickExactly(c.left);
        EXPECT_EQ(Prompt(), U("Правая граница"));
        ClickExactly(c.right);

        EXPECT_EQ(Marking(), c.after);
        EXPECT_EQ(state_->peaks[2].apex, static_cast<int>(c.signal[1].centre));
        EXPECT_EQ(Prompt(), U("Исправление разметки"));
        // Undo restores the boundaries and the kinds as they were.
        ExpectUndoRedo(before, c.after);
        Key(Qt::Key_Escape);
        ASSERT_EQ(state_->viewMode, ViewMode::Viewing);
    }
    EXPECT_TRUE(errors_.empty());
}

// Dissolving turns the clicked peak and every peak after it into single
// peaks up to the first last-of-group 'E'; earlier members stay.
TEST_F(EditingUiTest, GroupDissolvedFromTheClickedPeakOn) {
    const std::vector<Peak> grouped = {{20, 40, 'B'},   {60, 80, 'E'},   {100, 120, 'M'},
                                       {140, 160, 'B'}, {180, 200, 'G'}, {220, 240, 'E'}};
    struct {
        int click;
        std::string kinds;
    } cases[] = {
        {30, "MMMBGE"},   // first peak of the first group: the next group stays
        {190, "BEMBMM"},  // a middle peak: the first member keeps 'B'
        {230, "BEMBGM"},  // the last peak alone
        {110, "BEMMMM"},  // a single peak: on through the next group
        {90, "BEMBGE"},   // between peaks: nothing
    };
    StartWithChromatogram();
    SetMarking(grouped);
    Key(Qt::Key_K);
    Find("groups")->trigger();
    ASSERT_EQ(state_->viewMode, ViewMode::GroupEditing);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.click);
        SetMarks(grouped);
        const std::string before = Marking();
        Key(Qt::Key_D);
        EXPECT_EQ(Prompt(), U("Укажите первый пик"));
        ClickExactly(c.click);
        EXPECT_EQ(Kinds(), c.kinds);
        EXPECT_EQ(Prompt(), U("Группы пиков"));
        if (c.kinds != "BEMBGE") ExpectUndoRedo(before, Marking());
    }
    EXPECT_TRUE(errors_.empty());
}

// The recording runs 10% slower than the marking expects: the reference
// peak 2 is marked at point 1000 while its maximum lies at 1100.
TEST_F(EditingUiTest, AlignmentOnTheReferencePeakStretchesTheMarking) {
    StartWithChromatogram(16000);
    ASSERT_GE(state_->pointCount, 1600);
    state_->params.criterion = ks::IdentCriterion::RelativeTime;
    state_->params.referencePeak = 2;
    SetSignal({{605, 8, 8000}, {1100, 8, 12000}, {1485, 8, 6000}});
    SetMarks({{500, 600}, {950, 1050}, {1300, 1400}}, {550, 1000, 1350});
    const std::string before = Marking();

    Key(Qt::Key_K);
    Key(Qt::Key_A);
    EXPECT_EQ(Prompt(), U("Укажите опорный пик"));
    // Any click within a quarter of the way to the neighbouring apexes
    // finds the maximum at 1100.
    ClickPoint(1090);

    const std::string after = "550-660M 1045-1155M 1430-1540M";
    EXPECT_EQ(Marking(), after);
    // The finish step takes the apexes and levels from the new boundaries.
    EXPECT_EQ(state_->peaks[1].apex, 605);
    EXPECT_EQ(state_->peaks[2].apex, 1100);
    EXPECT_EQ(state_->peaks[3].apex, 1485);
    EXPECT_EQ(state_->peaks[2].startLevel, state_->workSignal[1045]);
    EXPECT_EQ(state_->peaks[3].endLevel, state_->workSignal[1540]);
    EXPECT_EQ(Prompt(), U("Исправление разметки"));
    ExpectUndoRedo(before, after);
    EXPECT_EQ(state_->peaks[2].apex, 1100);
    EXPECT_TRUE(errors_.empty());

    // Without the criterion "t отн" the command is not available.
    state_->params.criterion = ks::IdentCriterion::AbsoluteTime;
    Key(Qt::Key_A);
    EXPECT_EQ(Prompt(), U("Исправление разметки"));
    ClickPoint(1200);
    EXPECT_EQ(Marking(), after);
}

// With the reference peak first the search for the maximum reaches one
// point left of the click; with it last, one point right.
TEST_F(EditingUiTest, AlignmentSearchReachesOnePointBeyondAnEndPeak) {
    struct {
        const char* name;
        int reference;
        std::vector<Peak> marks;
        std::vector<int> apexes;
        Bell real;  // where the reference peak really is
        int click;
        std::string after;
    } cases[] = {
        {"first, maximum 1 left",
         1,
         {{90, 110}, {180, 200}},
         {100, 190},
         {110, 3, 10000},
         111,
         "99-121M 198-220M"},  // factor 110/100
        {"first, maximum 2 left",
         1,
         {{90, 110}, {180, 200}},
         {100, 190},
         {110, 3, 10000},
         112,
         "100-122M 200-222M"},  // only 111 is reached: 111/100
        {"last, maximum 1 right",
         2,
         {{90, 110}, {190, 210}},
         {100, 200},
         {220, 3, 10000},
         219,
         "99-121M 209-231M"},  // 220/200
        {"last, maximum 2 right",
         2,
         {{90, 110}, {190, 210}},
         {100, 200},
         {220, 3, 10000},
         218,
         "99-120M 208-230M"},  // only 219 is reached: 219/200
    };
    StartWithChromatogram();
    state_->params.criterion = ks::IdentCriterion::RelativeTime;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state_->params.referencePeak = c.reference;
        SetSignal({c.real});
        SetMarks(c.marks, c.apexes);
        const std::string before = Marking();
        Key(Qt::Key_K);
        ASSERT_EQ(state_->viewMode, ViewMode::MarkingCorrection);
        Key(Qt::Key_A);
        ASSERT_EQ(Prompt(), U("Укажите опорный пик"));
        ClickExactly(c.click);
        ASSERT_EQ(ks::EditClickAtRuler(*state_).alignPoint, c.click);
        EXPECT_EQ(Marking(), c.after);
        ExpectUndoRedo(before, c.after);
        Key(Qt::Key_Escape);
    }
    EXPECT_TRUE(errors_.empty());
}

}  // namespace
