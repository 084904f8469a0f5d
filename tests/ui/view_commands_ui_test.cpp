// The view commands of the main window driven as the analyst does: keys in
// every view mode, the tool buttons, rectangles dragged with the mouse, the
// ruler, the double click; what the view shows afterwards.
#include <QAction>
#include <QIcon>
#include <QStandardPaths>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <functional>

#include "core/files.h"
#include "ui/parameters_window.h"
#include "ui/passport_window.h"
#include "ui/peak_grid.h"
#include "ui/picture_formats_panel.h"
#include "ui/pictures_window.h"
#include "ui/printing.h"
#include "ui/qt_text.h"
#include "view/key_map.h"
#include "view/marking_edit.h"
#include "view/redraw_view.h"
#include "view/view_commands.h"
#include "view_ui_fixture.h"

namespace {

using namespace viewtest;
using ks::ViewMode;

// The enumerator's value is the bit position, so a mode of value 2 gives 4. The values must stay
// below the width of unsigned.
constexpr unsigned Bit(ViewMode m) {
    return 1u << static_cast<unsigned>(m);
}
// NoChromatogram is left out; the keys in that state have a test of their own.
constexpr unsigned kLoadedModes = Bit(ViewMode::Viewing) | Bit(ViewMode::MarkingCorrection) |
                                  Bit(ViewMode::GroupEditing) | Bit(ViewMode::TableBuilt);

class ViewCommandsUiTest : public ViewUiTest {
  protected:
    // Puts the window into a mode the way the analyst gets there (the table
    // build is stood in for by the mode itself) with a neutral view.
    void EnterMode(ViewMode mode) {
        // Editing is left before the mode is overwritten, so that what the previous case began
        // does not reach into the next one. The call is made whatever the mode is.
        ks::MarkingEditLeave(*state_);
        state_->viewMode = ViewMode::Viewing;
        auto& v = state_->view;
        // Starting from 2 makes each scale key visible: up gives 4, down gives 1, and the original
        // scale gives 1. From 1 the last one would change nothing and could not be told from a key
        // that was ignored.
        v.magnification = 2;
        // Both flags are cleared because the F and W cases look just at the flag afterwards; one
        // left over from an earlier case would pass for an action.
        v.fragmentArmed = v.tuningArmed = false;
        v.temperatureShown = false;
        // Group editing is entered through marking correction, so both modes trigger the first
        // command and the groups command follows.
        if (mode == ViewMode::MarkingCorrection || mode == ViewMode::GroupEditing)
            Find("editMarking")->trigger();
        if (mode == ViewMode::GroupEditing) Find("groups")->trigger();
        if (mode == ViewMode::TableBuilt) state_->viewMode = ViewMode::TableBuilt;
        // If the mode was not reached, this ends the helper with a failure that names the two
        // modes.
        ASSERT_EQ(state_->viewMode, mode);
    }
};

TEST_F(ViewCommandsUiTest, EachKeyActsOnlyInItsModes) {
    StartWithChromatogram();
    // A case holds a key, the mask of modes in which it may act, and a test that compares the
    // state before and after. The same test serves both ways: it must be true in the modes of the
    // mask and false in the others.
    struct Case {
        Qt::Key key;
        unsigned modes;
        const char* what;
        std::function<bool(const ks::WorkState& before, const ks::WorkState& after)> acted;
    };
    const Case cases[] = {
        {Qt::Key_Up, kLoadedModes, "magnify",
         [](auto& b, auto& a) { return a.view.magnification == 2 * b.view.magnification; }},
        {Qt::Key_Down, kLoadedModes, "reduce",
         [](auto& b, auto& a) { return a.view.magnification == b.view.magnification / 2; }},
        {Qt::Key_M, kLoadedModes, "original scale",
         [](auto&, auto& a) { return a.view.magnification == 1; }},
        {Qt::Key_U, kLoadedModes, "temperature",
         [](auto& b, auto& a) { return a.view.temperatureShown != b.view.temperatureShown; }},
        {Qt::Key_F, kLoadedModes, "fragment", [](auto&, auto& a) { return a.view.fragmentArmed; }},
        {Qt::Key_W, Bit(ViewMode::Viewing), "tuning",
         [](auto&, auto& a) { return a.view.tuningArmed; }},
        {Qt::Key_Minus, Bit(ViewMode::Viewing), "invert",
         [](auto& b, auto& a) { return a.workSignal[100] == -b.workSignal[100]; }},
        {Qt::Key_K, Bit(ViewMode::Viewing), "edit marking",
         [](auto& b, auto& a) {
             // The mode before is compared too, because in marking correction the state already
             // has the wanted mode and an ignored key would look like an action.
             return b.viewMode != a.viewMode && a.viewMode == ViewMode::MarkingCorrection;
         }},
        {Qt::Key_G, Bit(ViewMode::Viewing) | Bit(ViewMode::MarkingCorrection), "groups",
         [](auto& b, auto& a) {
             // For the same reason a G pressed while groups are being edited does not count as
             // acting.
             return b.viewMode != ViewMode::GroupEditing && a.viewMode == ViewMode::GroupEditing;
         }},
        {Qt::Key_Escape, Bit(ViewMode::MarkingCorrection) | Bit(ViewMode::GroupEditing),
         "leave editing",
         [](auto& b, auto& a) {
             // Esc in viewing leaves the mode as it was and must not count; with the table built
             // it must not lead back to viewing.
             return b.viewMode != ViewMode::Viewing && a.viewMode == ViewMode::Viewing;
         }},
    };
    // The inversion is recognised by this sample changing its sign. A zero would equal its own
    // negative and the case would seem to act in each mode.
    ASSERT_NE(state_->workSignal[100], 0);
    for (const Case& c : cases) {
        for (ViewMode mode : {ViewMode::Viewing, ViewMode::MarkingCorrection,
                              ViewMode::GroupEditing, ViewMode::TableBuilt}) {
            // The state is shared by the ten keys in four modes, forty runs in all, so each run
            // starts by setting up its mode again.
            EnterMode(mode);
            // The key changes *state_ in place, so the comparison needs a copy of its own.
            const auto before = std::make_unique<ks::WorkState>(*state_);
            Key(c.key);
            // For W the mask has just the viewing bit: expected is true there and false in the
            // other three modes.
            const bool expected = (c.modes & Bit(mode)) != 0;
            EXPECT_EQ(c.acted(*before, *state_), expected)
                << c.what << " in mode " << static_cast<int>(mode);
        }
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(ViewCommandsUiTest, NothingActsBeforeAChromatogramIsOpened) {
    Start();
    // The value is remembered rather than written out, as what matters is that the keys leave it
    // alone.
    const double magnification = state_->view.magnification;
    for (Qt::Key k : {Qt::Key_Up, Qt::Key_Left, Qt::Key_M, Qt::Key_F, Qt::Key_W, Qt::Key_K,
                      Qt::Key_Minus, Qt::Key_Z, Qt::Key_Escape})
        Key(k);
    EXPECT_EQ(state_->viewMode, ViewMode::NoChromatogram);
    EXPECT_EQ(state_->view.magnification, magnification);
    EXPECT_FALSE(state_->view.fragmentArmed);
    EXPECT_TRUE(errors_.empty());
    // With nothing opened the picture label is still in place of a chromatogram.
    EXPECT_FALSE(Find<QLabel>("picture")->isHidden());
}

TEST_F(ViewCommandsUiTest, ToolButtonsCarryTheirHints) {
    StartWithChromatogram();
    // The loop runs over the command table itself, so a command added there without an action in
    // the window fails here.
    for (const ks::ViewCommandEntry& e : ks::ViewCommandTable()) {
        QAction* a = ViewAction(e.command);
        ASSERT_NE(a, nullptr) << e.hint;
        // A button showing its picture names its letter in the hint.
        if (a->icon().isNull() || QString::fromUtf8(e.hint).contains("(" + a->iconText() + ")"))
            EXPECT_EQ(a->toolTip(), U(e.hint));
        else
            EXPECT_EQ(a->toolTip(), U(e.hint) + " (" + a->iconText() + ")");
        // The status tip is the bare hint, while the tooltip may add the key: "Больше в 2 раза" in
        // the status line, the same with an arrow in brackets on the button.
        EXPECT_EQ(a->statusTip(), U(e.hint));
    }
    // Inversion in memory and the temperature trace are on the extra panel,
    // which only the maximized window shows.
    EXPECT_TRUE(
        Find<QWidget>("extraPanel")->actions().contains(ViewAction(ks::ViewCommand::Invert)));
    // The window is not maximized in this test, so the panel holds its actions but stays hidden.
    EXPECT_TRUE(Find<QWidget>("extraPanel")->isHidden());
    EXPECT_EQ(Find("savePicture")->toolTip(), U("Запись изображения в файл (Z)"));
    EXPECT_TRUE(Find("printImage")->toolTip().startsWith(U("Печать изображения")));
}

TEST_F(ViewCommandsUiTest, ToolButtonsShowPicturesFromTheIconTheme) {
    // The theme that scripts/deps.sh installs.
    if (QStandardPaths::locate(QStandardPaths::GenericDataLocation, "icons/Adwaita/index.theme")
            .isEmpty())
        GTEST_SKIP() << "no Adwaita icon theme installed";
    StartWithChromatogram();
    // The letter is the action's icon text, which the button does not show while it has a picture;
    // the hint is then the place where the key can be read. The table button is the exception, its
    // hint naming Enter and not its short caption.
    const struct {
        const char* name;
        const char* letter;
        const char* hint;
    } buttons[] = {
        {"peakTable", "Табл", "Таблица пиков (Enter)"},
        {"editMarking", "K", "Редактирование разметки (K)"},
        {"overlay", "N", "Наложение (N)"},
        {"subtract", "S", "Вычитание (S)"},
        {"passport", "T", "Паспорт (T)"},
        {"magnify", "\u2191", "Больше в 2 раза (\u2191)"},
        {"reduce", "\u2193", "Меньше в 2 раза (\u2193)"},
        {"originalScale", "M", "Исходный масштаб (M)"},
        {"windowLeft", "\u2190", "Окно влево (\u2190)"},
        {"windowRight", "\u2192", "Окно вправо (\u2192)"},
        {"horizontalOverview", "O", "Обзор по горизонтали (O)"},
        {"fragment", "F", "Прямоугольный фрагмент (F)"},
        {"tuning", "W", "Настройка (W)"},
        {"savePicture", "Z", "Запись изображения в файл (Z)"},
        {"printImage", "П", "Печать изображения (П)"},
    };
    auto* panel = Find<QToolBar>("toolPanel");
    // With this style a button without an icon would have no picture to show, which is why the
    // icons are checked one by one below.
    EXPECT_EQ(panel->toolButtonStyle(), Qt::ToolButtonIconOnly);
    for (const auto& b : buttons) {
        QAction* a = Find(b.name);
        EXPECT_FALSE(a->icon().isNull()) << b.name;
        EXPECT_EQ(a->iconText(), U(b.letter)) << b.name;
        EXPECT_EQ(a->toolTip(), U(b.hint)) << b.name;
        // The tool bar makes the button for an action itself. The result is null if the action is
        // not on this panel, so the check also proves where the command stands.
        auto* button = qobject_cast<QToolButton*>(panel->widgetForAction(a));
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_FALSE(button->icon().isNull()) << b.name;
    }
    // These two are not in the list above, so their icons are checked by themselves.
    EXPECT_FALSE(Find("undo")->icon().isNull());
    EXPECT_FALSE(Find("redo")->icon().isNull());
}

TEST_F(ViewCommandsUiTest, MagnificationStaysWithinItsLimits) {
    StartWithChromatogram();
    QAction* more = ViewAction(ks::ViewCommand::Magnify);
    QAction* less = ViewAction(ks::ViewCommand::Reduce);
    // From 1, twelve doublings would reach 4096. The limit is 1024, reached after ten, and the
    // last two must change nothing.
    for (int i = 0; i < 12; ++i) more->trigger();
    EXPECT_EQ(state_->view.magnification, 1024);
    // One step back gives 512 at once, so the presses beyond the limit were not counted up.
    less->trigger();
    EXPECT_EQ(state_->view.magnification, 512);
    // Ten halvings lead from 512 to 0.5 and the last two must have no effect.
    for (int i = 0; i < 12; ++i) Key(Qt::Key_Down);
    EXPECT_EQ(state_->view.magnification, 0.5);
    // The axis is labelled every 100 mV at 0.5: the label text is drawn.
    EXPECT_GT(CountColour(Rgb(ks::colors::kNavy),
                          QRect(Frame().right + 5, Frame().top, 30, Frame().bottom - Frame().top)),
              0);
}

TEST_F(ViewCommandsUiTest, WindowMovesLeftNotBeforeZeroAndRightWithoutLimit) {
    StartWithChromatogram();
    // The view opens with a window of 125 s; the O key below has to come back to the same range.
    EXPECT_EQ(state_->view.windowEnd, 125);
    // The window is 300 wide but starts at 100, so a whole step to the left would begin at -200.
    // The move has to stop at 0 and keep the width, which gives 0 to 300 and not 0 to 100.
    state_->view.windowStart = 100;
    state_->view.windowEnd = 400;
    Key(Qt::Key_Left);
    EXPECT_EQ(state_->view.windowStart, 0);
    EXPECT_EQ(state_->view.windowEnd, 300);
    // To the right the step is the whole width: the new start, 300, is the old end.
    ViewAction(ks::ViewCommand::WindowRight)->trigger();
    EXPECT_EQ(state_->view.windowStart, 300);
    EXPECT_EQ(state_->view.windowEnd, 600);
    // Past the recording the frame stays and no curve is drawn.
    EXPECT_EQ(CountColour(Rgb(ks::colors::kBlue), QRect(Frame().left + 1, Frame().top + 20,
                                                        Frame().right - Frame().left - 2,
                                                        Frame().bottom - Frame().top - 21)),
              0);
    // The overview is checked from a place beyond the recording, where no part of the curve is in
    // sight.
    Key(Qt::Key_O);
    EXPECT_EQ(state_->view.windowStart, 0);
    EXPECT_EQ(state_->view.windowEnd, 125);
}

TEST_F(ViewCommandsUiTest, FragmentTenPixelsHighOnA301PixelPlotMagnifiesThirtyTimes) {
    StartWithChromatogram();
    // Size the window so that the plot is 301 pixels high.
    const int h = Frame().bottom - Frame().top;
    // The window grows by what the plot lacks: with a plot of 251 pixels it becomes 50 higher.
    // This counts on the other parts of the window keeping their height.
    window_->resize(window_->width(), window_->height() + 301 - h);
    // The layout follows the resize through events, so the frame is read again until it has the
    // new height.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Frame().bottom - Frame().top == 301; }));

    Key(Qt::Key_F);
    ASSERT_TRUE(state_->view.fragmentArmed);
    // The ruler normally follows a press, so its place is noted before the drag to show that an
    // armed fragment keeps it still.
    const int rulerX = state_->view.rulerX;
    const int l = Frame().left, w = Frame().right - Frame().left;
    // The rectangle runs from a quarter to half of the plot's width and is ten pixels high in the
    // end.
    const int x0 = l + w / 4, x1 = l + w / 2, y0 = Frame().top + 100;
    // A deep copy is taken, so drawing the band cannot change the picture it is compared with.
    const QImage before = Image().copy();
    QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(x0, y0));
    QTest::mouseMove(View(), QPoint(x1, y0 + 10));
    // The rubber band is drawn over the picture...
    EXPECT_NE(Image(), before);
    // The point lies on the left edge of the band, halfway down. The mask drops the alpha byte, so
    // only the colour is compared.
    EXPECT_EQ(Image().pixel(x0, y0 + 5) & 0xffffff, qRgb(255, 0, 0) & 0xffffff);
    // The pointer goes on to 20 pixels and returns to 10. The height at the release must count, as
    // 20 would give a magnification of about 15, and the band drawn at 20 must be gone from the
    // picture.
    QTest::mouseMove(View(), QPoint(x1, y0 + 20));
    QTest::mouseMove(View(), QPoint(x1, y0 + 10));
    QTest::mouseRelease(View(), Qt::LeftButton, {}, QPoint(x1, y0 + 10));

    // 301 / 10 is 30.1, and the expected scale is the whole number 30.
    EXPECT_DOUBLE_EQ(state_->view.magnification, 30);
    // The fragment is drawn anew: the time axis, no rubber band left.
    EXPECT_GT(CountColour(Rgb(ks::colors::kNavy),
                          QRect(Frame().left, Frame().top - 16, Frame().right - Frame().left, 14)),
              0);
    // This is the column where the band's left edge was found red above, without its corners.
    EXPECT_EQ(CountColour(qRgb(255, 0, 0), QRect(x0, y0 + 1, 1, 8)), 0);
    EXPECT_FALSE(state_->view.fragmentArmed);
    EXPECT_TRUE(state_->view.fragmentShown);
    // The ruler stayed where it was during the drag.
    EXPECT_EQ(state_->view.rulerX, rulerX);
    // 125 s across the plot; the rectangle covers its second quarter.
    EXPECT_EQ(state_->view.windowStart, std::lround((x0 - l) * 125.0 / w));
    // Pixels become whole seconds. On a plot 800 wide the edges lie 200 and 400 pixels in, which
    // is 31.25 and 62.5 s; std::lround makes them 31 and 63, a half going away from zero.
    EXPECT_EQ(state_->view.windowEnd, std::lround((x1 - l) * 125.0 / w));

    // A press now moves the ruler again.
    Press(x1);
    // The fragment was disarmed by the release, so the press has its usual meaning again.
    EXPECT_EQ(state_->view.rulerX, x1);
}

TEST_F(ViewCommandsUiTest, RulerMovedAwayAndBackRestoresThePixelsAndReadout) {
    StartWithChromatogram();
    const int x1 = Frame().left + 100, x2 = Frame().left + 300;
    Press(x1);
    // The picture with the ruler at x1 is kept as a deep copy, since the moves that follow draw
    // over it.
    const QImage atFirst = Image().copy();
    const QString time = Find<QLabel>("rulerTime")->text();
    EXPECT_EQ(time, ui::Q(ks::RulerReadoutOf(*state_).time));
    // Both labels are compared with the readout computed from the state, so the test holds for
    // whatever signal the fixture recorded.
    EXPECT_EQ(Find<QLabel>("rulerSignal")->text(), ui::Q(ks::RulerReadoutOf(*state_).signal));
    // The ruler is drawn by XOR: white ffffff with red ff0000 gives 00ffff. Drawing it a second
    // time in the same place brings back the old pixels, which is how it can leave no trace.
    EXPECT_EQ(atFirst.pixel(x1, Frame().top + 5) & 0xffffff, 0x00ffff);  // red XOR white
    Press(x2);
    EXPECT_NE(Image(), atFirst);
    EXPECT_NE(Find<QLabel>("rulerTime")->text(), time);
    Press(x1);
    // The whole picture is compared, so a trace of the ruler left at x2 would fail here as well.
    EXPECT_EQ(Image(), atFirst);
    EXPECT_EQ(Find<QLabel>("rulerTime")->text(), time);
    // Presses outside the plot keep the ruler on the frame.
    Press(2);
    // The press at 2 lies left of the plot, so the ruler goes to the nearest edge and does not
    // stay at x1.
    EXPECT_EQ(state_->view.rulerX, Frame().left);
}

TEST_F(ViewCommandsUiTest, CurveColourAndDoubleClickPutsTheRulerPointOnTheZeroLine) {
    StartWithChromatogram();
    // With one value in the whole signal the curve is a level line, and its row can be computed
    // for any x.
    FlatSignal(3000);
    // The geometry is taken before the double click. The row computed from it is where the curve
    // was, and the checks after the click need that old place.
    const ks::ViewGeometry g = Geometry();
    const int row = static_cast<int>(std::lround(g.RowOfValue(3000)));
    // The two rows must lie clearly apart, or the curve could not be seen to leave one for the
    // other.
    ASSERT_LT(row, g.zeroLevelY - 10);
    for (int x : {Frame().left + 50, Frame().left + 200, Frame().right - 40})
        EXPECT_EQ(Image().pixel(x, row) & 0xffffff, Rgb(ks::colors::kBlue) & 0xffffff) << x;

    const int x = Frame().left + 150;
    QTest::mouseDClick(View(), Qt::LeftButton, {}, QPoint(x, row));
    // The offset is added to the signal: 3000 - 3000 = 0, the value of the zero line.
    EXPECT_EQ(state_->view.offset, -3000);
    // The pixel is taken 40 to the right of the click, because in the clicked column the ruler
    // would change the colour.
    EXPECT_EQ(Image().pixel(x + 40, g.zeroLevelY) & 0xffffff, Rgb(ks::colors::kBlue) & 0xffffff);
    EXPECT_NE(Image().pixel(x + 40, row) & 0xffffff, Rgb(ks::colors::kBlue) & 0xffffff);
    // The original scale takes the offset away again.
    Key(Qt::Key_M);
    EXPECT_EQ(state_->view.offset, 0);
    EXPECT_EQ(Image().pixel(x + 40, row) & 0xffffff, Rgb(ks::colors::kBlue) & 0xffffff);
}

TEST_F(ViewCommandsUiTest, InversionInMemoryLeavesTheFileAndTemperatureToggles) {
    StartWithChromatogram();
    // The file's bytes are read before the command, so the comparison shows that the change stays
    // in memory.
    const std::string file = ks::ReadBytes(Series("H1A.hrm"));
    const std::int16_t p = state_->workSignal[50];
    ViewAction(ks::ViewCommand::Invert)->trigger();
    EXPECT_EQ(state_->workSignal[50], -p);
    EXPECT_EQ(ks::ReadBytes(Series("H1A.hrm")), file);
    EXPECT_EQ(state_->viewMode, ViewMode::Viewing);

    // The old value is read first, as the test asks for a change and not for a certain starting
    // state.
    const bool shown = state_->view.temperatureShown;
    ViewAction(ks::ViewCommand::TemperatureToggle)->trigger();
    EXPECT_EQ(state_->view.temperatureShown, !shown);
}

TEST_F(ViewCommandsUiTest, TuningRectangleReopensTheChromatogram) {
    StartWithChromatogram();
    Key(Qt::Key_W);
    ASSERT_TRUE(state_->view.tuningArmed);
    // The scale is moved away from 1 so that the reset to 1 further down proves the chromatogram
    // was opened anew.
    state_->view.magnification = 4;
    const int l = Frame().left, w = Frame().right - Frame().left;
    // 40 s of width: Tf = 40 x 25 ms.
    const int x0 = l + 100;
    // The plot shows 125 s, so 40 s take 40 * w / 125 pixels, 256 on a plot 800 wide.
    const int x1 = x0 + static_cast<int>(std::lround(40.0 * w / 125));
    QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(x0, Frame().top + 50));
    QTest::mouseMove(View(), QPoint(x1, Frame().top + 80));
    QTest::mouseRelease(View(), Qt::LeftButton, {}, QPoint(x1, Frame().top + 80));
    EXPECT_FALSE(state_->view.tuningArmed);
    // 40 x 25 gives 1000. The tolerance takes up the rounding to whole pixels: on a plot 800 wide
    // one pixel is about 0.16 s, which changes the result by about 4.
    EXPECT_NEAR(state_->params.filterTimeConstant, 1000, 10);
    // Opened again and drawn (the time axis): the initial view, the caption
    // and the comment.
    EXPECT_GT(CountColour(Rgb(ks::colors::kNavy),
                          QRect(Frame().left, Frame().top - 16, Frame().right - Frame().left, 14)),
              0);
    EXPECT_EQ(state_->view.magnification, 1);
    EXPECT_EQ(state_->viewMode, ViewMode::Viewing);
    EXPECT_EQ(window_->windowTitle(), U("Кварсет-6.  Файл ") + Text(Series("H1A.hrm")));
    // The comment is the one stored in the file, so the line was filled again by the opening.
    EXPECT_EQ(Find<QLineEdit>("commentField")->text(), U("first"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(ViewCommandsUiTest, PicturesOfTheViewFromTheTableBuildAndTheZKey) {
    StartWithChromatogram();
    const fs::path docs = state_->documentsFolder;
    ASSERT_TRUE(fs::is_directory(docs));
    // The flags stand for bmp, jpg and gif in that order, as the files below show: the middle one
    // is off and no fig.jpg may appear.
    state_->pictureFormats = {true, false, true};

    // The table build saves the view as it is shown.
    Key(Qt::Key_Return);
    ASSERT_EQ(state_->viewMode, ViewMode::TableBuilt);
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    ASSERT_TRUE(fs::is_regular_file(docs / "fig.bmp"));
    EXPECT_TRUE(fs::is_regular_file(docs / "fig.gif"));
    EXPECT_FALSE(fs::exists(docs / "fig.jpg"));
    QImage fig(Text(docs / "fig.bmp"));
    const auto& area = state_->view.drawingArea;
    // The picture takes the height of the drawing area, not of the whole view, and is 16 pixels
    // narrower than the view.
    EXPECT_EQ(fig.size(), QSize(View()->width() - 16, area.bottom - area.top));

    // Z in any mode with a chromatogram: the next running numbers.
    ks::WriteBytes(docs / "7.bmp", "x");
    Key(Qt::Key_Z);
    EXPECT_TRUE(fs::is_regular_file(docs / "8.bmp"));
    // Both formats of one picture share the number.
    EXPECT_TRUE(fs::is_regular_file(docs / "8.gif"));
    Find("savePicture")->trigger();
    // The button goes on from the number the key used.
    EXPECT_TRUE(fs::is_regular_file(docs / "9.bmp"));
    EXPECT_TRUE(errors_.empty());

    // Without a printer both printouts go to PDF files there.
    if (!ui::HavePrinter()) {
        // This part runs only where no printer is found; with one the printouts would not go to
        // these files.
        Find("printImage")->trigger();
        EXPECT_TRUE(fs::is_regular_file(docs / ui::kImagePdfName));
        Find<ui::PeakGridPanel>("tablePanel")->PrintButton()->click();
        EXPECT_TRUE(fs::is_regular_file(docs / ui::kTablePdfName));
        EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    }
}

TEST_F(ViewCommandsUiTest, StatusLineShowsTheModeTheArmedCommandHintsAndConfirmations) {
    Start();
    // The helpers look the label up at each call, so they give the text of the moment and not the
    // one at the start of the test.
    auto mode = [this] { return Find<QLabel>("statusMode")->text(); };
    auto armed = [this] { return Find<QLabel>("statusArmed")->text(); };
    EXPECT_EQ(mode(), QString());  // nothing opened yet
    // The choice is just a path at this point. The file has to be written before the open command
    // reads it.
    Choose({Series("H1A.hrm")});
    WriteHrm(Series("H1A.hrm"), 2000);
    Find("open")->trigger();
    ASSERT_TRUE(state_->chromatogramLoaded);
    EXPECT_EQ(mode(), U("Просмотр"));
    EXPECT_EQ(armed(), QString());

    // A rectangle command waits for its drag, by key or by button.
    Key(Qt::Key_W);
    EXPECT_EQ(armed(), U("Настройка (W)"));
    EXPECT_TRUE(Find<QLabel>("statusArmed")->isVisible());
    // Arming the fragment while the tuning waits replaces it: the line names one command, the
    // last.
    Find("fragment")->trigger();
    EXPECT_EQ(armed(), U("Прямоугольный фрагмент (F)"));
    const int x0 = Frame().left + 50, y0 = Frame().top + 50;
    QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(x0, y0));
    QTest::mouseMove(View(), QPoint(x0 + 40, y0 + 30));
    QTest::mouseRelease(View(), Qt::LeftButton, {}, QPoint(x0 + 40, y0 + 30));
    // The release uses the command up, and the label is then hidden as well as emptied.
    EXPECT_EQ(armed(), QString());
    EXPECT_FALSE(Find<QLabel>("statusArmed")->isVisible());

    // The order matters, as each key starts from the mode the one before it left: K from viewing,
    // G from marking correction, Esc back to viewing, and Return from there to the table.
    const struct {
        Qt::Key key;
        const char* mode;
    } modes[] = {{Qt::Key_K, "Исправление разметки"},
                 {Qt::Key_G, "Группы пиков"},
                 {Qt::Key_Escape, "Просмотр"},
                 {Qt::Key_Return, "Таблица пиков"}};
    for (const auto& m : modes) {
        Key(m.key);
        EXPECT_EQ(mode(), U(m.mode));
    }

    // Menu and button hints show there.
    QAction* magnify = ViewAction(ks::ViewCommand::Magnify);
    EXPECT_EQ(magnify->statusTip(), U("Больше в 2 раза"));
    EXPECT_EQ(Find("savePicture")->statusTip(), U("Запись изображения в файл (Z)"));
    // This sends the hint to the window as hovering over the menu entry would, without moving a
    // mouse.
    magnify->showStatusText(window_.get());
    EXPECT_EQ(window_->statusBar()->currentMessage(), U("Больше в 2 раза"));

    // What a command wrote: the picture's names, the printout's file.
    state_->pictureFormats = {true, false, true};
    Key(Qt::Key_Z);
    // No numbered picture exists yet, so the count starts at 1, and both written files are named.
    EXPECT_EQ(Find<QLabel>("statusConfirmation")->text(), U("Записано изображение: 1.bmp, 1.gif"));
    // A temporary message covers the ordinary labels of a status bar, so the hint shown before has
    // to be gone for the confirmation to be read.
    EXPECT_EQ(window_->statusBar()->currentMessage(), QString());
    if (!ui::HavePrinter()) {
        Find("printImage")->trigger();
        // The path is made absolute because the label shows the full place of the file, however
        // the documents folder is given.
        EXPECT_EQ(Find<QLabel>("statusConfirmation")->text(),
                  U("Печать записана в файл ") +
                      Text(fs::absolute(state_->documentsFolder / ui::kImagePdfName)));
    }
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
}

TEST_F(ViewCommandsUiTest, PrinterSettingsHideTheRulerPanelOutsideTheMaximizedLayout) {
    StartWithChromatogram();
    ASSERT_FALSE(window_->isMaximized());
    auto* ruler = Find<QWidget>("rulerPanel");
    ASSERT_TRUE(ruler->isVisible());
    // The substitute returns false at once, so no dialog opens to hold the test.
    ui::PrinterSeamsForTests().dialog = [](QPrinter&, QWidget*) { return false; };
    Find("printer")->trigger();
    // The seam outlives the test, so it is emptied as soon as the command has run.
    ui::PrinterSeamsForTests().dialog = nullptr;
    // The panel goes although the substitute returned false.
    EXPECT_FALSE(ruler->isVisible());
    EXPECT_FALSE(Find<QToolBar>("extraPanel")->isVisible());
    // The next mode change shows it again.
    Key(Qt::Key_K);
    // K and Esc change the mode twice and end in viewing, where the ruler panel was visible at the
    // start.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(ruler->isVisible());
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
}

TEST_F(ViewCommandsUiTest, SetupMenuAndPicturesWindow) {
    StartWithChromatogram();
    // "Картинка": the formats panel, closed by Esc.
    Find("pictureFormats")->trigger();
    EXPECT_TRUE(Find<ui::PictureFormatsPanel>("formatsPanel")->isVisible());
    // The first Esc closes the panel over the view, with the chromatogram still open for the steps
    // that follow.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Find<ui::PictureFormatsPanel>("formatsPanel")->isVisible());
    // Ctrl+I shows "Изображения".
    EXPECT_EQ(Find("pictures")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    Find("pictures")->trigger();
    EXPECT_TRUE(windows_->Get(ui::WindowId::Pictures)->isVisible());
    EXPECT_EQ(Find("printer")->text(), U("Принтер"));

    // Esc hides the parameters and passport windows as well.
    window_->ShowPassportCommand();
    Find("parameters")->trigger();
    ASSERT_TRUE(windows_->Get(ui::WindowId::Parameters)->isVisible());
    // The last window shown has the activation, so the main window takes it back before the key is
    // pressed.
    ASSERT_TRUE(Activate());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(windows_->Get(ui::WindowId::Parameters)->isVisible());
    EXPECT_FALSE(windows_->Get(ui::WindowId::Passport)->isVisible());
}

TEST_F(ViewCommandsUiTest, ControlsStandWhereTheWindowWidthPutsThem) {
    StartWithChromatogram();
    // A scale of 2 lets the loop show that resizing keeps the scale, which a scale of 1 could not
    // tell from a reset.
    Key(Qt::Key_Up);
    // The zero line is put near the top, far from its usual place, so that its return can be seen.
    state_->view.zeroLine = Frame().top + 10;
    for (int width : {1000, 500}) {
        window_->resize(width, 640);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window_->width() == width; }));
        // The panel keeps 240 pixels from the right edge but never goes left of 392: a width of
        // 1000 gives 760, and at 500 the 260 is raised to 392.
        EXPECT_EQ(Find<QWidget>("rulerPanel")->x(), std::max(width - 240, 392)) << width;
        EXPECT_EQ(Find<QLineEdit>("commentField")->width(), width - 80) << width;
        EXPECT_TRUE(Find<QWidget>("extraPanel")->isHidden());
        // The drawing area ends 14 pixels above the table panel.
        const int panelTop =
            Find<ui::PeakGridPanel>("tablePanel")->geometry().top() - View()->geometry().top();
        // The table panel's top is first turned into the view's own coordinates, as the drawing
        // area is measured in them.
        EXPECT_EQ(state_->view.drawingArea.bottom, panelTop - 14) << width;
        // The zero line goes back to 3/4 of the plot; the scale stays.
        EXPECT_EQ(state_->view.zeroLine, ks::ZeroLevelFor(Frame())) << width;
        EXPECT_EQ(state_->view.magnification, 2);
    }
    Find("editMarking")->trigger();
    // The window is still 500 wide from the last round, so the editing panel stands at the same
    // lower limit.
    EXPECT_EQ(Find<QWidget>("editPanel")->x(), 392);

    window_->showMaximized();
    // The window system maximizes in its own time, so the state and then the extra panel are
    // waited for before the positions are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->isMaximized(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Find<QWidget>("extraPanel")->isHidden(); }));
    EXPECT_EQ(Find<QWidget>("editPanel")->x(), window_->width() - 240);
}

TEST_F(ViewCommandsUiTest, KeysStayWithTheCommentLineAndTheCellEditor) {
    StartWithChromatogram();
    Find("editComment")->trigger();
    ASSERT_TRUE(Find<QLineEdit>("commentField")->hasFocus());
    // M and the up arrow are both view keys, so either would show in the magnification if the line
    // let it through.
    Key(Qt::Key_M);
    Key(Qt::Key_Up);
    EXPECT_EQ(state_->view.magnification, 1);
    // A key click without Shift types a small letter. The fixture's comment, "first", has no m of
    // its own, so this one was typed.
    EXPECT_TRUE(Find<QLineEdit>("commentField")->text().contains('m'));

    // With the table built, an open cell editor keeps its keys too.
    QTest::keyClick(Find<QLineEdit>("commentField"), Qt::Key_Return);
    // Return ends the editing and disables the line, which gives the keys back to the view.
    ASSERT_FALSE(Find<QLineEdit>("commentField")->isEnabled());
    Find("peakTable")->trigger();
    ASSERT_EQ(state_->viewMode, ViewMode::TableBuilt);
    QTableWidget* grid = Find<QTableWidget>("peakGrid");
    // The click on the panel beside the grid comes first because the grid must be enabled before a
    // cell can be edited.
    QTest::mouseClick(Find<ui::PeakGridPanel>("tablePanel"), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(grid->isEnabled());
    QTableWidgetItem* editable = nullptr;
    // The search starts at row 1 and stops at the first cell that exists and is editable; both
    // loops test the pointer, so the inner hit ends the outer one too.
    for (int r = 1; r < grid->rowCount() && !editable; ++r)
        for (int c = 0; c < grid->columnCount() && !editable; ++c)
            if (grid->item(r, c) && (grid->item(r, c)->flags() & Qt::ItemIsEditable))
                editable = grid->item(r, c);
    ASSERT_NE(editable, nullptr);
    grid->setFocus();
    grid->editItem(editable);
    // The editor is a child widget that opens inside the grid. Keys sent before it has the focus
    // would go to the grid, and the view would take them.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return QApplication::focusWidget() != grid &&
               grid->isAncestorOf(QApplication::focusWidget());
    }));
    Key(Qt::Key_Up);
    Key(Qt::Key_M);
    // The scale is still 1 after both keys. Up alone would have made it 2, though M could have set
    // it back.
    EXPECT_EQ(state_->view.magnification, 1);
    Key(Qt::Key_Escape);  // closes the editor
    // Esc must close the editor and hand the focus to the grid itself, or the last key would again
    // go into a cell.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == static_cast<QWidget*>(grid); }));
    // Back in the grid, not editing: the view takes the arrows again.
    Key(Qt::Key_Up);
    EXPECT_EQ(state_->view.magnification, 2);
}

}  // namespace
