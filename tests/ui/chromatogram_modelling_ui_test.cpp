// The chromatogram modelling window on a copy of the shipped workplace: Ctrl+L
// from the main window, the shipped model loaded (F3), the table and the
// curve (S), the checks, the length, deleting and inserting in the curve,
// saving (F2), writing the model as a chromatogram (F4 twice) and the
// question on leaving.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "model/chromatogram_model.h"
#include "ui/canvas_widget.h"
#include "ui/chromatogram_modelling_window.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/view_ui_fixture.h"
#include "ui/windows.h"

namespace {

namespace fs = std::filesystem;
using Window = ui::ChromatogramModellingWindow;

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class ChromatogramModellingUiTest : public viewtest::MainWindowFixture {
  protected:
    void SetUp() override {
        const fs::path shipped = fs::path(KS600_SOURCE_DIR) / "workplace";
        if (!fs::is_regular_file(shipped / "SPACE" / "demo.mod"))
            GTEST_SKIP() << "no shipped model";
        MakeRoot("ks_chrommodel_");
        fs::copy(shipped, root_, fs::copy_options::recursive);
        MoveIn();
        CreateWindows([](const QString&) -> std::optional<QStringList> { return std::nullopt; });
        ASSERT_TRUE(Activate());
        w_ = windows_->As<Window>(ui::WindowId::ChromatogramModelling);
        ASSERT_NE(w_, nullptr);
        w_->noiseSeed = [] { return 3u; };
        w_->chooseSaveFile = [this](const QString&, const QString&) { return saveAs_; };
    }
    // Ctrl+L in the main window, then the window has the keyboard.
    void OpenWindow() {
        QTest::keyClick(window_.get(), Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(w_->isVisible());
        QApplication::setActiveWindow(w_);
        ASSERT_TRUE(viewtest::WaitActive(w_));
    }
    void LoadDemo() {
        prompts_.files.push_back(ks::CpName(root_ / "SPACE" / "demo.mod"));
        QTest::keyClick(w_, Qt::Key_F3);
        ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
        ASSERT_EQ(w_->stage(), Window::Stage::Shown);
    }
    QPoint AtMinutes(double minutes, int dy = 0) const {
        const ks::ModelPlot p = w_->Plot();
        const double x = p.left + minutes * 60 / w_->model().length * (p.right - p.left);
        return QPoint(static_cast<int>(x), p.zeroY + dy);
    }
    Window* w_ = nullptr;
    std::optional<QString> saveAs_;
};

TEST_F(ChromatogramModellingUiTest, LoadShowAndSwitch) {
    OpenWindow();
    EXPECT_EQ(w_->windowTitle(), U("Моделирование хроматограмм"));
    EXPECT_EQ(state_->helpContext, 32);
    EXPECT_EQ(w_->stage(), Window::Stage::Empty);
    LoadDemo();
    ASSERT_EQ(prompts_.said.back().kind, 'F');
    EXPECT_EQ(prompts_.said.back().text,
              "Загрузка моделей"_cp + "|*.mod|" + ks::CpName(root_ / "SPACE"));
    EXPECT_EQ(state_->helpContext, 33);
    EXPECT_EQ(w_->modelName(), "demo.mod");
    EXPECT_EQ(w_->lengthField()->text(), " 25.000");
    EXPECT_EQ(w_->noiseField()->text(), "    0.0");
    ASSERT_EQ(w_->model().peaks.size(), 7u);
    // The curve is drawn: blue in the plot.
    int blue = 0;
    const QImage image = w_->curve()->LogicalImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) blue += image.pixel(x, y) == qRgb(0, 0, 255);
    EXPECT_GT(blue, 100);

    QTest::keyClick(w_, Qt::Key_S);
    EXPECT_FALSE(w_->curveShown());
    EXPECT_EQ(state_->helpContext, 34);
    // "?" asks for the section of the view shown.
    w_->findChild<QToolButton*>("help")->click();
    EXPECT_EQ(windows_->HelpSection(), 34);
    QTableWidget* t = w_->table();
    ASSERT_EQ(t->rowCount(), 7);
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), U(" t уд, мин"));
    EXPECT_EQ(t->item(0, 0)->text(), "     1");
    EXPECT_EQ(t->item(6, 1)->text(), "      15.000");  // toluene at 900 s
    // A zero in row 2 keeps the table.
    t->item(1, 4)->setText("0");
    EXPECT_TRUE(w_->modified());
    QTest::keyClick(w_, Qt::Key_S);
    EXPECT_FALSE(w_->curveShown());
    EXPECT_EQ(prompts_.said.back().text, "Исправьте строку 2 таблицы"_cp);
    t->item(1, 4)->setText("50");
    QTest::keyClick(w_, Qt::Key_S);
    EXPECT_TRUE(w_->curveShown());
    EXPECT_DOUBLE_EQ(w_->model().peaks[1].height, 50);
}

TEST_F(ChromatogramModellingUiTest, LengthDeleteInsertAndSave) {
    OpenWindow();
    LoadDemo();
    // The length field opens by a click on its panel.
    EXPECT_FALSE(w_->lengthField()->isEnabled());
    QTest::mouseClick(w_->findChild<QWidget*>("lengthPanel"), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_TRUE(w_->lengthField()->isEnabled());
    w_->lengthField()->setText("50");
    QTest::keyClick(w_->lengthField(), Qt::Key_Return);
    EXPECT_EQ(w_->model().length, 3000);
    EXPECT_NEAR(w_->model().peaks[6].time, 30.0, 1e-9);
    EXPECT_FALSE(w_->lengthField()->isEnabled());

    // D, then a click near the second peak.
    QTest::keyClick(w_, Qt::Key_D);
    EXPECT_EQ(w_->stage(), Window::Stage::Deleting);
    EXPECT_EQ(w_->promptLabel()->text(), U("Укажите удаляемый пик"));
    const double ethanol = w_->model().peaks[1].time;
    QTest::mouseClick(w_->curve(), Qt::LeftButton, {}, AtMinutes(ethanol));
    ASSERT_EQ(w_->model().peaks.size(), 6u);
    EXPECT_NE(w_->model().peaks[1].time, ethanol);
    EXPECT_EQ(w_->stage(), Window::Stage::Shown);

    // I, then a rectangle drawn from the zero line up at 20 minutes.
    QTest::keyClick(w_, Qt::Key_I);
    EXPECT_EQ(w_->promptLabel()->text(), U("Обозначте новый пик построением"));
    QTest::mousePress(w_->curve(), Qt::LeftButton, {}, AtMinutes(19.5));
    QTest::mouseRelease(w_->curve(), Qt::LeftButton, {}, AtMinutes(20.5, -40));
    ASSERT_EQ(w_->model().peaks.size(), 7u);
    const auto& p = w_->model().peaks[4];  // before benzene, now at 21.3 minutes
    EXPECT_NEAR(p.time, 20, 0.2);
    EXPECT_DOUBLE_EQ(p.asymmetry, 1);
    EXPECT_DOUBLE_EQ(p.height, 40 * 0.78125);
    EXPECT_TRUE(w_->modified());

    // F2 saves where the dialog says, ".mod" appended, with the noise shown.
    w_->noiseField()->setText("0.5");
    saveAs_ = QString::fromStdString((root_ / "SPACE" / "long").string());
    QTest::keyClick(w_, Qt::Key_F2);
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_FALSE(w_->modified());
    EXPECT_EQ(w_->modelName(), "long.mod");
    const ks::ChromatogramModel back = ks::ReadModelFile(root_ / "SPACE" / "long.mod");
    EXPECT_EQ(back.length, 3000);
    EXPECT_EQ(back.peaks.size(), 7u);
    EXPECT_DOUBLE_EQ(back.noise, 0.5);
}

TEST_F(ChromatogramModellingUiTest, WritesTheModelAsAChromatogram) {
    OpenWindow();
    LoadDemo();
    QTest::keyClick(w_, Qt::Key_F4);
    EXPECT_EQ(w_->stage(), Window::Stage::Writing);
    EXPECT_TRUE(w_->writingPanel()->isVisible());
    EXPECT_EQ(state_->helpContext, 35);
    EXPECT_EQ(w_->folderChoice()->currentText(), "model");
    // Esc leaves the panel; F4 shows it again.
    QTest::keyClick(w_, Qt::Key_Escape);
    EXPECT_FALSE(w_->writingPanel()->isVisible());
    QTest::keyClick(w_, Qt::Key_F4);
    w_->noiseField()->setText("0");
    QTest::keyClick(w_, Qt::Key_F4);
    ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_EQ(w_->stage(), Window::Stage::Shown);
    EXPECT_FALSE(w_->writingPanel()->isVisible());
    const fs::path file = root_ / "DATA" / "model" / "H2A.HRM";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(w_->resultLabel()->text(), U("Записана хроматограмма DATA/model/H2A.HRM"));
    // Noise 0: the curve itself, four samples a point, from the same rules.
    const ks::ChromatogramRecord r = ks::ReadChromatogramRecord(file);
    ks::ChromatogramModel m = ks::ReadModelFile(root_ / "SPACE" / "demo.mod");
    ks::FitPointPeriod(m);
    m.noise = 0;
    const ks::ChromatogramRecord expected =
        ks::ModelChromatogram(m, ks::ReadModelSettings(*state_), 3);
    EXPECT_EQ(r.header, expected.header);
    EXPECT_EQ(r.samples, expected.samples);
    EXPECT_EQ(ks::CommentText(r.comment), "Модель"_cp);
    EXPECT_EQ(r.finalWord, 250);
}

TEST_F(ChromatogramModellingUiTest, AFolderThatIsNotThereWritesNothing) {
    ks::WriteLines(root_ / "SPACE" / "rsv.dat", std::vector<std::string>(18, "none"));
    OpenWindow();
    LoadDemo();
    QTest::keyClick(w_, Qt::Key_F4);
    EXPECT_EQ(w_->folderChoice()->currentText(), "none!!!");
    QTest::keyClick(w_, Qt::Key_F4);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_.front().contains("none"));
    EXPECT_FALSE(fs::exists(root_ / "DATA" / "none"));
    EXPECT_EQ(w_->stage(), Window::Stage::Writing);
}

TEST_F(ChromatogramModellingUiTest, LeavingAModifiedModelAsksToSaveIt) {
    OpenWindow();
    LoadDemo();
    QTest::keyClick(w_, Qt::Key_S);
    w_->table()->item(0, 4)->setText("41");
    prompts_.answers.push_back(false);
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(viewtest::WaitActive(window_.get()));
    ASSERT_FALSE(prompts_.said.empty());
    EXPECT_EQ(prompts_.said.back().kind, 'C');
    EXPECT_EQ(prompts_.said.back().text, "Модель demo.mod изменена. Сохранить ее?"_cp);
    EXPECT_EQ(state_->helpContext, 10);
    // The last model's name stays in its own file.
    EXPECT_EQ(ks::ReadLines(root_ / "SPACE" / "modl.dat"), std::vector<std::string>{"demo.mod"});
    EXPECT_EQ(ks::ReadModelFile(root_ / "SPACE" / "demo.mod").peaks[0].height, 40);
    // Still changed: asked again at the next leaving, and OK saves it.
    EXPECT_TRUE(w_->modified());
    saveAs_ = QString::fromStdString((root_ / "SPACE" / "demo.mod").string());
    QApplication::setActiveWindow(w_);
    ASSERT_TRUE(viewtest::WaitActive(w_));
    const std::size_t asked = prompts_.said.size();
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(viewtest::WaitActive(window_.get()));
    ASSERT_GT(prompts_.said.size(), asked);
    EXPECT_EQ(prompts_.said.back().kind, 'C');
    EXPECT_FALSE(w_->modified());
    EXPECT_EQ(ks::ReadModelFile(root_ / "SPACE" / "demo.mod").peaks[0].height, 41);
}

TEST_F(ChromatogramModellingUiTest, MissingSettingsAreReported) {
    fs::remove(root_ / "SPACE" / "regim.dat");
    OpenWindow();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_.front().contains("regim.dat")) << errors_.front().toStdString();
    // The activation that follows the box says it no more while the window
    // stays open (it would else come back after every box); shown anew, it
    // says it again.
    ASSERT_TRUE(Activate());
    QApplication::setActiveWindow(w_);
    ASSERT_TRUE(viewtest::WaitActive(w_));
    EXPECT_EQ(errors_.size(), 1u);
    w_->hide();
    ASSERT_TRUE(Activate());
    OpenWindow();
    EXPECT_EQ(errors_.size(), 2u);
    // Without its settings the window still loads a model and writes none.
    errors_.clear();
    LoadDemo();
    QTest::keyClick(w_, Qt::Key_F4);
    QTest::keyClick(w_, Qt::Key_F4);
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_EQ(w_->stage(), Window::Stage::Writing);
}

}  // namespace
