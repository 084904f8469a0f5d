// Peak modelling from the main window on a copy of the shipped workplace: the
// table of the demo chromatogram built, L, a click near the unresolved pair,
// the sliders, "ok" writing the model's areas into the table and the grid,
// and closing the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "core/cp1251.h"
#include "core/fields.h"
#include "core/files.h"
#include "core/numbers.h"
#include "model/peak_model.h"
#include "quant/peak_row.h"
#include "ui/main_window.h"
#include "ui/peak_modelling_window.h"
#include "ui/qt_text.h"
#include "ui/view_ui_fixture.h"
#include "ui/view_widget.h"
#include "ui/windows.h"
#include "view/view_geometry.h"

namespace {

namespace fs = std::filesystem;

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class PeakModellingUiTest : public viewtest::MainWindowFixture {
  protected:
    void SetUp() override {
        const fs::path shipped = fs::path(KS600_SOURCE_DIR) / "workplace";
        if (!fs::is_regular_file(shipped / "SPACE" / "treat.dat"))
            GTEST_SKIP() << "no shipped workplace";
        MakeRoot("ks_peakmodel_");
        fs::copy(shipped, root_, fs::copy_options::recursive);
        MoveIn();
        CreateWindows([this](const QString&) -> std::optional<QStringList> {
            return QStringList{QString::fromStdString((root_ / "DATA/demo/H1A.hrm").string())};
        });
        ASSERT_TRUE(Activate());
        Find("open")->trigger();
        ASSERT_EQ(state_->viewMode, ks::ViewMode::Viewing);
        QTest::keyClick(window_.get(), Qt::Key_Return);
        ASSERT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
        ASSERT_TRUE(errors_.empty());
        for (int i = 1; i <= state_->peaks.markCount; ++i)
            if (state_->peaks[i].kind == 'B') group_ = i;
        ASSERT_GT(group_, 0) << "the demo has an unresolved pair";
    }
    ui::PeakModellingWindow* Modelling() const {
        return windows_->As<ui::PeakModellingWindow>(ui::WindowId::PeakModelling);
    }
    // A press in the view on the column of a point.
    void PressAtPoint(long long point) {
        const ks::ViewGeometry g = ks::ViewGeometry::Of(*state_);
        auto* view = Find<ui::ViewWidget>("view");
        QTest::mouseClick(view, Qt::LeftButton, {},
                          QPoint(static_cast<int>(g.ColumnOfPoint(point)), (g.top + g.bottom) / 2));
    }
    int TealPixels() const {
        const QImage image = Find<ui::ViewWidget>("view")->LogicalImage();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == qRgb(0xFF, 0x7F, 0x7F);
        return n;
    }
    int group_ = 0;
};

TEST_F(PeakModellingUiTest, ChooseAdjustAcceptAndClose) {
    ui::PeakModellingWindow* w = Modelling();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), U("Моделирование пиков"));
    ASSERT_TRUE(Find("peakModelling")->isVisible());
    // L starts it in the table state, as the button does.
    QTest::keyClick(window_.get(), Qt::Key_L);
    ASSERT_TRUE(w->isVisible());
    EXPECT_EQ(w->stage(), ui::PeakModellingWindow::Stage::Armed);
    EXPECT_EQ(w->promptLabel()->text(), U("Укажите первый пик группы"));
    // The demo's peaks tail to the right (K ass above 1 on average).
    EXPECT_EQ(w->directionLabel()->text(), ">1");
    EXPECT_EQ(w->directionLabel()->toolTip(), U("пики вытянуты вправо"));
    EXPECT_FALSE(w->okButton()->isVisible());
    EXPECT_GE(w->width(), w->sizeHint().width());
    // Its help section: "?" and F1.
    w->findChild<QPushButton*>("help")->click();
    EXPECT_EQ(windows_->HelpSection(), 37);

    const int before = TealPixels();
    const double areaOther = state_->peaks[1].area;
    PressAtPoint(state_->peaks[group_].start + 3);
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    ASSERT_EQ(w->stage(), ui::PeakModellingWindow::Stage::ModelShown);
    EXPECT_EQ(w->model().first, group_);
    EXPECT_EQ(w->promptLabel()->text(), U("2 пика(ов)"));
    EXPECT_EQ(w->peakLabel(0)->text(), QString::number(group_) + U(" пик"));
    EXPECT_EQ(w->peakLabel(1)->text(), QString::number(group_ + 1) + U(" пик"));
    EXPECT_TRUE(w->okButton()->isVisible());
    EXPECT_FALSE(w->directionLabel()->isVisible());
    // The sliders stand at the initial model, within their ranges.
    const auto ranges = ks::SliderRanges(w->model(), 1);
    for (int k = 0; k < ks::kModelSliders; ++k) {
        EXPECT_EQ(w->slider(0, k)->minimum(), ranges[k].minimum) << k;
        EXPECT_EQ(w->slider(0, k)->maximum(), ranges[k].maximum) << k;
        EXPECT_EQ(w->slider(0, k)->value(), ranges[k].position) << k;
        EXPECT_EQ(w->slider(0, k)->toolTip(), U(ks::kModelSliderHints[k]));
    }
    // Teal XOR over white is (FF, 7F, 7F): the curve is on the view.
    const int shown = TealPixels();
    EXPECT_GT(shown, before);

    // A slider moves its parameter and the curve with it; back again, the
    // same curve.
    QSlider* height = w->slider(1, 1);
    const int first = height->value();
    height->setValue(height->minimum());
    EXPECT_EQ(w->model().height1[2], height->minimum());
    EXPECT_NE(TealPixels(), shown);
    height->setValue(first);
    EXPECT_EQ(TealPixels(), shown);
    // The arrows do nothing with two members.
    w->rightButton()->click();
    EXPECT_EQ(w->model().pairOffset, 0);

    const ks::GroupModel model = w->model();
    w->okButton()->click();
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_EQ(w->stage(), ui::PeakModellingWindow::Stage::None);
    EXPECT_TRUE(w->isVisible());
    EXPECT_DOUBLE_EQ(state_->peaks[group_].area, ks::MemberArea(model, 1));
    EXPECT_DOUBLE_EQ(state_->peaks[group_ + 1].area, ks::MemberArea(model, 2));
    EXPECT_DOUBLE_EQ(state_->peaks[1].area, areaOther);
    // "tabl.txt" and the grid take the new areas.
    const auto lines = ks::ReadLines(root_ / "tabl.txt");
    const std::string row = lines[static_cast<std::size_t>(group_) + 3];
    EXPECT_EQ(ks::Field(row, 38, 9), ks::PeakRowOf(*state_, group_, std::nullopt).s);
    auto* grid = Find<QTableWidget>("peakGrid");
    EXPECT_EQ(ui::Cp(grid->item(group_, 5)->text()), ks::Field(row, 38, 9));

    w->close();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->promptLabel()->text(), U("Укажите первый пик группы"));
    EXPECT_TRUE(w->okButton()->isHidden());
}

TEST_F(PeakModellingUiTest, ClosingTakesTheCurveOffTheView) {
    ui::PeakModellingWindow* w = Modelling();
    Find("peakModelling")->trigger();
    const int before = TealPixels();
    PressAtPoint(state_->peaks[group_].start);
    ASSERT_EQ(w->stage(), ui::PeakModellingWindow::Stage::ModelShown);
    ASSERT_GT(TealPixels(), before);
    w->close();
    EXPECT_EQ(w->stage(), ui::PeakModellingWindow::Stage::None);
    EXPECT_EQ(TealPixels(), before);
    // Without a start a click chooses nothing.
    PressAtPoint(state_->peaks[group_].start);
    EXPECT_EQ(w->stage(), ui::PeakModellingWindow::Stage::None);
}

TEST_F(PeakModellingUiTest, ANewTableDropsTheModel) {
    ui::PeakModellingWindow* w = Modelling();
    Find("peakModelling")->trigger();
    const int before = TealPixels();
    PressAtPoint(state_->peaks[group_].start);
    ASSERT_EQ(w->stage(), ui::PeakModellingWindow::Stage::ModelShown);
    // The file opened again and its table built anew, the window still open.
    Find("open")->trigger();
    ASSERT_EQ(state_->viewMode, ks::ViewMode::Viewing);
    QTest::keyClick(window_.get(), Qt::Key_Return);
    ASSERT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
    EXPECT_EQ(w->stage(), ui::PeakModellingWindow::Stage::None);
    EXPECT_TRUE(w->okButton()->isHidden());
    EXPECT_EQ(TealPixels(), before);
    w->Accept();  // nothing to accept
    EXPECT_TRUE(errors_.empty());
}

}  // namespace
