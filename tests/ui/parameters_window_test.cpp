#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/hooks.h"
#include "methods/methods.h"
#include "ui/guard.h"
#include "ui/parameters_window.h"
#include "support/hrm.h"
#include "support/words.h"

namespace fs = std::filesystem;

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The main window's part: the core's refresh requests reach the window.
struct WindowHooks : ks::Hooks {
    ui::ParametersWindow* window = nullptr;
    void ParametersRefreshed(ks::WorkState&) override {
        if (window) window->Refresh();
    }
};

// Scripted answers; an information box may take the focus away as a real
// one does.
struct FocusTakingPrompts : ks::ScriptedPrompts {
    QWidget* takesFocus = nullptr;
    void Info(const std::string& text) override {
        ScriptedPrompts::Info(text);
        if (!takesFocus) return;
        takesFocus->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(takesFocus));
    }
};

class ParametersWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("ks600_paramwin_" + std::to_string(rd()));
        fs::create_directories(root_ / "SPACE");
        state_.programFolder = root_;
        state_.params.methodName = "m0";
        state_.hooks = &hooks_;
        ui::ErrorSink() = [this](const QString& m) { errors_ << m; };
        window_ = std::make_unique<ui::ParametersWindow>(state_, prompts_);
        hooks_.window = window_.get();
        window_->resize(600, 700);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        table_ = window_->findChild<QTableWidget*>("parameters");
        ASSERT_NE(table_, nullptr);
    }
    void TearDown() override {
        window_.reset();
        ui::ErrorSink() = nullptr;
        fs::remove_all(root_);
    }

    std::string SpacePath(const std::string& name) const {
        return ks::CpName(root_ / "SPACE" / name);
    }
    QString Value(int row) const { return table_->item(row, 1)->text(); }
    QString Caption(int row) const { return table_->item(row, 0)->text(); }

    void ClickCell(QTableWidget* t, int row, int col) {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                          t->visualItemRect(t->item(row, col)).center());
    }
    // The open in-place editor of a row.
    QLineEdit* Editor(int row) { return qobject_cast<QLineEdit*>(table_->cellWidget(row, 1)); }
    void Type(QWidget* w, const QString& text) {
        for (QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    void WriteMethod(const std::string& name, const ks::ProcessingParameters& p) {
        ks::WriteLines(root_ / "SPACE" / name, ks::MethodLines(p));
    }

    fs::path root_;
    ks::WorkState state_;
    FocusTakingPrompts prompts_;
    WindowHooks hooks_;
    QStringList errors_;
    std::unique_ptr<ui::ParametersWindow> window_;
    QTableWidget* table_ = nullptr;
};

}  // namespace

TEST_F(ParametersWindowTest, EditingACellTakesTheValueOverAtOnce) {
    EXPECT_EQ(window_->windowTitle(), U("Параметры обработки"));
    EXPECT_EQ(Caption(1), U("Наименьший пик Up min, мВ"));
    EXPECT_EQ(Value(1), U("    0.10"));
    EXPECT_EQ(Value(11), U("m0"));

    table_->setCurrentCell(1, 1);
    table_->editItem(table_->item(1, 1));
    QLineEdit* editor = Editor(1);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(state_.params.methodName, "m0");  // opening the editor is no change
    editor->selectAll();
    Type(editor, "0.7");
    EXPECT_DOUBLE_EQ(state_.params.upMin, 0.7);
    Type(editor, "5");
    EXPECT_DOUBLE_EQ(state_.params.upMin, 0.75);
    EXPECT_EQ(state_.params.methodName, "?");
    EXPECT_EQ(Value(11), U("?"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Value(1) == U("0.75"); }));
    EXPECT_DOUBLE_EQ(state_.params.upMin, 0.75);

    // Row 9 is split at the first "/".
    state_.params.quantMethod = ks::QuantMethod::InternalStandard;
    window_->Refresh();
    EXPECT_EQ(Value(9), U("   0.00/   0.00"));
    table_->item(9, 1)->setText("1.5/2");
    EXPECT_DOUBLE_EQ(state_.params.standardA, 1.5);
    EXPECT_DOUBLE_EQ(state_.params.standardB, 2.0);
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(ParametersWindowTest, DropDownListStoresTheChosenItem) {
    EXPECT_EQ(Caption(5), QString());
    EXPECT_EQ(Caption(6), QString());
    EXPECT_FALSE(table_->item(6, 1)->flags() & Qt::ItemIsEditable);

    ClickCell(table_, 3, 1);
    auto* choice = window_->findChild<QComboBox*>("choice");
    ASSERT_NE(choice, nullptr);
    ASSERT_TRUE(choice->isVisible());
    EXPECT_EQ(choice->toolTip(), U("Выберите"));
    ASSERT_EQ(choice->count(), 2);
    EXPECT_EQ(choice->itemText(0), U("t абс"));
    EXPECT_EQ(choice->currentIndex(), 0);

    choice->setCurrentIndex(1);
    emit choice->activated(1);
    EXPECT_FALSE(choice->isVisible());
    EXPECT_EQ(state_.params.criterion, ks::IdentCriterion::RelativeTime);
    EXPECT_EQ(Value(3), U("t отн"));
    EXPECT_EQ(Caption(5), U("Номер опорного пика N опор"));
    EXPECT_EQ(Value(11), U("?"));

    // The reference substance, now shown, takes Cyrillic text typed in.
    table_->setCurrentCell(6, 1);
    table_->editItem(table_->item(6, 1));
    ASSERT_NE(Editor(6), nullptr);
    Type(Editor(6), U("Метан"));
    EXPECT_EQ(state_.params.referenceSubstance, "Метан"_cp);
}

TEST_F(ParametersWindowTest, SavingUnderANewAndAnExistingName) {
    state_.params.filterTimeConstant = 250;
    window_->Refresh();
    QTest::mouseClick(window_->findChild<QPushButton*>("saveMethod"), Qt::LeftButton);
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].kind, 'I');
    EXPECT_EQ(prompts_.said[0].text, "Ведите имя в графе \"Методика\", нажмите Enter"_cp);
    QLineEdit* editor = Editor(11);
    ASSERT_NE(editor, nullptr);
    Type(editor, U("Газ1"));
    QTest::keyClick(editor, Qt::Key_Return);
    const fs::path file = root_ / "SPACE" / U("Газ1.trp").toStdString();
    ASSERT_TRUE(fs::exists(file));
    const std::string saved = ks::ReadBytes(file);
    EXPECT_EQ(saved.substr(0, 10), "250\r\n250\r\n");
    EXPECT_EQ(state_.params.methodName, "Газ1"_cp);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Value(11) == U("Газ1"); }));

    // The same name again, answered with Cancel.
    state_.params.filterTimeConstant = 300;
    prompts_.answers = {false};
    QTest::mouseClick(window_->findChild<QPushButton*>("saveMethod"), Qt::LeftButton);
    ASSERT_NE(Editor(11), nullptr);
    Type(Editor(11), U("Газ1"));
    QTest::keyClick(Editor(11), Qt::Key_Return);
    ASSERT_EQ(prompts_.said.size(), 3u);
    EXPECT_EQ(prompts_.said[2].kind, 'C');
    EXPECT_EQ(ks::ReadBytes(file), saved);
    EXPECT_EQ(state_.params.methodName, "?");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Value(11) == U("?"); }));

    // Escape gives up: nothing is written and a click on the row chooses a
    // method again.
    state_.params.methodName = "m0";
    QTest::mouseClick(window_->findChild<QPushButton*>("saveMethod"), Qt::LeftButton);
    ASSERT_NE(Editor(11), nullptr);
    Type(Editor(11), U("x"));
    QTest::keyClick(Editor(11), Qt::Key_Escape);
    EXPECT_EQ(Value(11), U("m0"));
    EXPECT_FALSE(fs::exists(root_ / "SPACE" / "x.trp"));
    prompts_.said.clear();
    ClickCell(table_, 11, 1);
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].kind, 'F');
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(ParametersWindowTest, ChoosingAMethodAndACalibration) {
    ks::ProcessingParameters p;
    p.filterTimeConstant = 120;
    p.upMin = 2.5;
    WriteMethod("m2.trp", p);

    prompts_.files = {SpacePath("m2.trp")};
    ClickCell(table_, 11, 1);
    ASSERT_FALSE(prompts_.said.empty());
    EXPECT_EQ(prompts_.said.back().text,
              "Методики обработки|*.trp|"_cp + ks::CpName(root_ / "SPACE"));
    EXPECT_EQ(Value(11), U("m2"));
    EXPECT_EQ(Value(0), U("     120"));
    EXPECT_EQ(Value(1), U("    2.50"));

    // A method file that is not there: the error is shown, the window stays usable.
    prompts_.files = {SpacePath("none.trp")};
    ClickCell(table_, 11, 1);
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains("none.trp"));
    EXPECT_EQ(Value(11), U("none"));

    prompts_.files = {SpacePath("natgas2024.grd")};
    QTest::mouseClick(window_->findChild<QPushButton*>("chooseCalibration"), Qt::LeftButton);
    EXPECT_EQ(prompts_.said.back().text,
              "Файлы градуировок|*.grd|"_cp + ks::CpName(root_ / "SPACE"));
    EXPECT_EQ(state_.activeCalibrationName, "natgas20");
    EXPECT_EQ(window_->findChild<QLabel*>("calibrationName")->text(), U("natgas20"));
}

TEST_F(ParametersWindowTest, BoundMethodIsLoadedForItsChannel) {
    ks::ProcessingParameters p;
    p.filterTimeConstant = 700;
    p.markingMethod = ks::MarkingMethod::Archive;
    WriteMethod("chanA.trp", p);

    auto* channels = window_->findChild<QTableWidget*>("channels");
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->item(0, 0)->text(), U("A"));
    prompts_.files = {SpacePath("chanA.trp")};
    ClickCell(channels, 0, 1);
    EXPECT_EQ(state_.channelMethods[0], "chanA.trp");
    EXPECT_EQ(channels->item(0, 1)->text(), U("chanA.trp"));

    auto* bind = window_->findChild<QPushButton*>("bind");
    EXPECT_EQ(bind->toolTip(), U("Привязка согласно таблицы внизу"));
    EXPECT_EQ(Caption(11), U("Методика"));
    QTest::mouseClick(bind, Qt::LeftButton);
    EXPECT_TRUE(state_.bindingOn);
    EXPECT_EQ(Caption(11), U("Методика ЖЕСТКО"));

    ks::ApplyChannelBinding(state_, "H1A.hrm");
    EXPECT_EQ(Value(11), U("chanA"));
    EXPECT_EQ(Value(0), U("     700"));
    EXPECT_EQ(Value(2), U("Архив"));

    QTest::mouseClick(bind, Qt::LeftButton);
    EXPECT_FALSE(state_.bindingOn);
    EXPECT_EQ(Caption(11), U("Методика"));
}

namespace {

// A flat chromatogram of 300 samples at 16 Hz without marks.
void WriteFlatChromatogram(const fs::path& path) {
    fs::create_directories(path.parent_path());
    ks::WriteBytes(path, ks::Hrm(16, ks::Words(300, 0)).Bytes());
}

}  // namespace

TEST_F(ParametersWindowTest, LeavingTheWindowProcessesTheChromatogramAgain) {
    QWidget other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    EXPECT_EQ(state_.helpContext, 11);

    const fs::path hrm = root_ / "DATA" / "S1" / "H1A.hrm";
    WriteFlatChromatogram(hrm);
    state_.currentFileName = ks::CpName(hrm);
    state_.seriesFolder = "S1";
    state_.chromatogramLoaded = true;
    state_.samplingFrequency = 16;
    state_.pointCount = 0;
    // An empty active calibration: processing identifies nothing.
    ks::WriteLines(root_ / "SPACE" / "cal.grd", {"#"});
    state_.activeCalibrationName = "cal";
    // The opening writes the passport from its captions and lists.
    for (const char* file :
         {"regn.txt", "SPACE/detect", "SPACE/gas", "SPACE/kolon", "SPACE/temp", "SPACE/sm"})
        ks::WriteBytes(root_ / file, "");

    // With the table built, leaving changes nothing.
    state_.viewMode = ks::ViewMode::TableBuilt;
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(state_.pointCount, 0);
    EXPECT_EQ(state_.viewMode, ks::ViewMode::TableBuilt);

    state_.viewMode = ks::ViewMode::MarkingCorrection;
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();
    EXPECT_EQ(state_.viewMode, ks::ViewMode::Viewing);
    EXPECT_GT(state_.pointCount, 0);

    // The window's own message box taking the focus is no leaving.
    state_.viewMode = ks::ViewMode::MarkingCorrection;
    state_.pointCount = 0;
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    prompts_.takesFocus = &other;
    QTest::mouseClick(window_->findChild<QPushButton*>("saveMethod"), Qt::LeftButton);
    EXPECT_EQ(prompts_.said.back().kind, 'I');
    EXPECT_EQ(state_.pointCount, 0);
    EXPECT_EQ(state_.viewMode, ks::ViewMode::MarkingCorrection);
}

// "Подобрать параметры": absent a chromatogram it cannot be pressed; with one
// the proposal is asked about first, Cancel keeps the parameters and OK
// takes Tf and Up min over into the table. "Авто+" is the fifth marking item.
TEST_F(ParametersWindowTest, ProposedParametersAreAskedAboutThenApplied) {
    auto* propose = window_->findChild<QPushButton*>("proposeParameters");
    ASSERT_NE(propose, nullptr);
    EXPECT_EQ(propose->text(), U("Подобрать параметры"));
    EXPECT_FALSE(propose->isEnabled());

    // 4000 points at 10 Hz, Tf 100 ms: noise of 4 units, peaks 400 units high
    // and 24 points wide at half height.
    state_.chromatogramLoaded = true;
    state_.samplingFrequency = 10;
    state_.decimationWidth = 1;
    state_.pointCount = 4000;
    state_.durationSeconds = 400;
    state_.params.filterTimeConstant = 100;
    state_.params.upMin = 1.0;
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0.0, 4.0);
    for (int i = 1; i <= 4000; ++i) {
        double v = noise(gen);
        for (int at : {800, 1600, 2400}) v += 400 * std::exp(-0.5 * std::pow((i - at) / 10.19, 2));
        state_.workSignal[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v));
    }
    window_->Refresh();
    ASSERT_TRUE(propose->isEnabled());

    prompts_.answers = {false};
    QTest::mouseClick(propose, Qt::LeftButton);
    ASSERT_FALSE(prompts_.said.empty());
    EXPECT_EQ(prompts_.said.back().kind, 'C');
    EXPECT_NE(prompts_.said.back().text.find("Предлагается: Тф = 300 мс"_cp), std::string::npos)
        << ks::Utf8(prompts_.said.back().text);
    EXPECT_EQ(state_.params.filterTimeConstant, 100);
    EXPECT_EQ(state_.params.upMin, 1.0);
    EXPECT_EQ(Value(11), U("m0"));

    prompts_.answers = {true};
    QTest::mouseClick(propose, Qt::LeftButton);
    EXPECT_EQ(state_.params.filterTimeConstant, 300);
    EXPECT_NEAR(state_.params.upMin, 40 * 10000.0 / 2097152.0, 0.04);
    EXPECT_EQ(Value(0), U("     300"));
    EXPECT_EQ(Value(11), U("?"));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join("\n").toStdString();

    ClickCell(table_, 2, 1);
    auto* choice = window_->findChild<QComboBox*>("choice");
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->count(), 5);
    EXPECT_EQ(choice->itemText(4), U("Авто+"));
    emit choice->activated(4);
    EXPECT_EQ(state_.params.markingMethod, ks::MarkingMethod::AutoPlus);
    EXPECT_EQ(Value(2), U("Авто+"));
}
