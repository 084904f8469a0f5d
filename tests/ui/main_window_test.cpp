// The main window driven offscreen: start-up in a program folder of its own,
// opening through the dialog seam, the comment line, inversion, close and
// restart.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "core/chromatogram_file.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/help_contexts.h"
#include "road/settings.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"
#include "ui/view_widget.h"
#include "ui/windows.h"
#include "ui/view_ui_fixture.h"

namespace {

namespace fs = std::filesystem;

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A 1x1 GIF, enough for the picture area to show something.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00"
    ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
    43);

struct Hrm {
    int samples = 2000;
    std::string comment;  // CP1251 (or DOS) bytes
};

void WriteHrm(const fs::path& path, const Hrm& h) {
    viewtest::WriteHrm(path, h.samples, h.comment);
}

class MainWindowTest : public viewtest::MainWindowFixture {
  protected:
    void SetUp() override {
        MakeRoot("ks_main_");
        MoveIn();
    }

    // A working installation whose series folder is `series`.
    void Install(const std::string& series = "S1") {
        ks::WorkState s;
        s.programFolder = root_;
        ks::CreateMissingSettings(s);
        ks::ReadSettings(s);
        s.seriesFolder = series;
        ks::WriteSettings(s);
        fs::create_directories(root_ / "DATA" / series);
    }
    fs::path Series(const char* name, const char* series = "S1") const {
        return root_ / "DATA" / series / name;
    }
    QString Text(const fs::path& p) const { return QString::fromStdString(p.string()); }

    void Start() {
        CreateWindows([this](const QString& start) -> std::optional<QStringList> {
            startFolders_.push_back(start);
            return choice_;
        });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    void Open(const QStringList& files) {
        choice_ = files;
        Find("open")->trigger();
    }
    void Type(QWidget* w, const QString& text) {
        for (QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    std::optional<QStringList> choice_;
    std::vector<QString> startFolders_;
};

TEST_F(MainWindowTest, FreshInstallationIsCreatedAndAnnouncedOnce) {
    fs::create_directories(root_ / "doc");
    ks::WriteBytes(root_ / "doc" / "lab3.gif", kGif);
    ks::WriteBytes(root_ / "p24.gif", kGif);
    Start();

    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].kind, 'I');
    EXPECT_EQ(prompts_.said[0].text,
              "Созданы недостающие папки и файлы настроек: SPACE, DATA, part, pictfms, metod, "
              "treat.dat, grad.grd"_cp);
    for (const char* f : {"part", "pictfms", "metod", "treat.dat"})
        EXPECT_TRUE(fs::is_regular_file(root_ / "SPACE" / f)) << f;

    EXPECT_EQ(window_->windowTitle(), U("Кварсет-6.  версия ") + QString::fromUtf8(KS600_VERSION));
    EXPECT_EQ(state_->programFolder, root_);
    EXPECT_EQ(state_->helpContext, 10);
    EXPECT_EQ(state_->viewMode, ks::ViewMode::NoChromatogram);
    EXPECT_TRUE(fs::is_regular_file(root_ / "home" / "ksdoc" / "lab3.gif"));
    EXPECT_FALSE(Find<QLabel>("picture")->pixmap().isNull());
    EXPECT_FALSE(Find("invertFile")->isEnabled());
    EXPECT_TRUE(Find<QLineEdit>("commentField")->isHidden());

    // A second start finds everything in place and says nothing.
    window_->close();
    prompts_.said.clear();
    Start();
    EXPECT_TRUE(prompts_.said.empty());
}

TEST_F(MainWindowTest, UnreadableSettingsFileIsReportedAndTheWindowOpens) {
    Install();
    ks::WriteBytes(root_ / "SPACE" / "part", "GAZ1\r\n");
    fs::remove(root_ / "SPACE" / "metod");
    fs::create_directory(root_ / "SPACE" / "metod");
    Start();

    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].contains("metod")) << errors_[0].toStdString();
    EXPECT_TRUE(prompts_.said.empty());
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(state_->activeCalibrationName, "GAZ1");
    EXPECT_EQ(state_->seriesFolder, "");  // treat.dat comes after metod

    // What could not be read is not replaced by defaults at close.
    const std::string treat = ks::ReadBytes(root_ / "SPACE" / "treat.dat");
    state_->activeCalibrationName = "GAZ2";
    window_->close();
    EXPECT_EQ(ks::ReadBytes(root_ / "SPACE" / "treat.dat"), treat);
    EXPECT_EQ(ks::ReadBytes(root_ / "SPACE" / "part"), "GAZ2\r\n");
}

TEST_F(MainWindowTest, SecondaryWindowsInCreationOrder) {
    Install();
    Start();
    const char* captions[] = {"Подсказка",
                              "Параметры обработки",
                              "Паспорт хроматограммы",
                              "Архив градуировок",
                              "Градуировочные графики для актуальных компонентов",
                              "Поверка хроматографа по методу X",
                              "Поверка хроматографа по методу Y",
                              "Накопление данных по результатам анализов",
                              "Протоколы HTML",
                              "Обследуемые среды , ПДК или нормы",
                              "Выборочные суммы",
                              "Моделирование хроматограмм",
                              "Изображения",
                              "Моделирование пиков",
                              "Протоколы в Excel"};
    ASSERT_EQ(static_cast<std::size_t>(ui::kWindowCount), std::size(captions));
    auto window = [&](std::size_t i) { return windows_->Get(static_cast<ui::WindowId>(i)); };
    for (std::size_t i = 0; i < std::size(captions); ++i) {
        EXPECT_EQ(window(i)->windowTitle(), U(captions[i])) << i;
        EXPECT_TRUE(window(i)->isHidden()) << i;
        EXPECT_FALSE(window(i)->testAttribute(Qt::WA_QuitOnClose)) << i;
    }
    EXPECT_TRUE(windows_->Get(ui::WindowId::Help)->windowFlags() & Qt::WindowStaysOnTopHint);

    Find("parameters")->trigger();
    EXPECT_TRUE(window(1)->isVisible());
    EXPECT_EQ(Find("parameters")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    Find("databases")->trigger();
    EXPECT_TRUE(windows_->Get(ui::WindowId::ResultsDatabases)->isVisible());
    EXPECT_EQ(Find("databases")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
}

TEST_F(MainWindowTest, EveryHelpRequestShowsTheHelpWindowOnItsSection) {
    Install();
    fs::copy_file(fs::path(KS600_SOURCE_DIR) / "workplace" / "ks600.hlp", root_ / "ks600.hlp");
    Start();
    QWidget* help = windows_->Get(ui::WindowId::Help);
    const struct {
        const char* name;
        ui::WindowId id;
        int section;
        bool f1;  // F1 instead of the "?" button
    } cases[] = {
        {"parameters", ui::WindowId::Parameters, ks::help::kParameters, false},
        {"passport", ui::WindowId::Passport, ks::help::kPassport, false},
        {"pictures", ui::WindowId::Pictures, ks::help::kPictures, false},
        {"pictures F1", ui::WindowId::Pictures, ks::help::kPictures, true},
        {"results databases", ui::WindowId::ResultsDatabases, ks::help::kResultsDatabases, false},
        {"results databases F1", ui::WindowId::ResultsDatabases, ks::help::kResultsDatabases, true},
        {"calibration graphs F1", ui::WindowId::CalibrationGraphs, ks::help::kCalibrationGraphs,
         true},
        {"calibration graphs", ui::WindowId::CalibrationGraphs, ks::help::kCalibrationGraphs,
         false},
        {"calibration archive", ui::WindowId::CalibrationArchive, ks::help::kCalibrationArchive,
         false},
        {"calibration archive F1", ui::WindowId::CalibrationArchive, ks::help::kCalibrationArchive,
         true},
    };
    for (const auto& c : cases) {
        help->hide();
        QWidget* w = windows_->Get(c.id);
        windows_->Show(c.id);
        ASSERT_TRUE(viewtest::WaitActive(w)) << c.name;
        if (c.f1) {
            QTest::keyClick(w, Qt::Key_F1);
        } else {
            auto* button = w->findChild<QPushButton*>("help");
            ASSERT_TRUE(button) << c.name;
            button->click();
        }
        EXPECT_TRUE(help->isVisible()) << c.name;
        EXPECT_EQ(windows_->HelpSection(), c.section) << c.name;
        w->hide();
    }
}

// The CP1251 form of such a name is another file ("H2?A.hrm"): nothing is
// opened, and that other file is not touched either.
TEST_F(MainWindowTest, ANameCp1251CannotCarryIsRefused) {
    Install();
    WriteHrm(Series("H2?A.hrm"), {2000, "другой"_cp});
    Start();
    choice_ = QStringList{Text(Series("H2A.hrm")).replace(U("H2A"), U("H2\U0001F600A"))};
    window_->OpenCommand();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(errors_[0].startsWith(U("Имя файла содержит знаки, которых нет в кодировке")))
        << errors_[0].toStdString();
    EXPECT_EQ(state_->viewMode, ks::ViewMode::NoChromatogram);
    EXPECT_FALSE(state_->chromatogramLoaded);
    EXPECT_EQ(state_->currentFileName, "");
}

// "Градуировки": "Архив" at any time, "Графики" once a chromatogram is open;
// each by its key from the main window.
TEST_F(MainWindowTest, CalibrationMenuShowsTheArchiveAlwaysAndTheGraphsWithAChromatogram) {
    Install();
    WriteHrm(Series("H1A.hrm"), {2000, ""});
    Start();
    auto* menu = window_->findChild<QMenu*>("calibrationMenu");
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), U("Градуировки"));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0], Find("calibrationArchive"));
    EXPECT_EQ(menu->actions()[1], Find("calibrationGraphs"));
    EXPECT_EQ(Find("calibrationArchive")->text(), U("Архив"));
    EXPECT_EQ(Find("calibrationGraphs")->text(), U("Графики"));
    EXPECT_EQ(Find("calibrationArchive")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(Find("calibrationGraphs")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    EXPECT_TRUE(Find("calibrationArchive")->isEnabled());
    EXPECT_FALSE(Find("calibrationGraphs")->isEnabled());

    QWidget* archive = windows_->Get(ui::WindowId::CalibrationArchive);
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(viewtest::WaitActive(archive));
    EXPECT_EQ(archive->windowTitle(),
              U("Архив градуировок. Активный файл ") + ui::Q(state_->activeCalibrationName));
    EXPECT_EQ(state_->helpContext, ks::help::kCalibrationArchive);
    archive->hide();

    Open({Text(Series("H1A.hrm"))});
    ASSERT_EQ(state_->viewMode, ks::ViewMode::Viewing);
    EXPECT_TRUE(Find("calibrationGraphs")->isEnabled());
    QWidget* graphs = windows_->Get(ui::WindowId::CalibrationGraphs);
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_G, Qt::ControlModifier);
    ASSERT_TRUE(viewtest::WaitActive(graphs));
    EXPECT_EQ(state_->helpContext, ks::help::kCalibrationGraphs);
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
}

TEST_F(MainWindowTest, OpensOneFileAndShowsCurveAndComment) {
    Install();
    WriteHrm(Series("H1A.hrm"), {2000, "проба 1"_cp});
    Start();
    // The shortcut reaches the command once the window is active.
    choice_ = QStringList{Text(Series("H1A.hrm"))};
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_T, Qt::ControlModifier);

    ASSERT_EQ(startFolders_.size(), 1u);
    EXPECT_EQ(startFolders_[0], Text(root_ / "DATA" / "S1"));
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_EQ(window_->windowTitle(), U("Кварсет-6.  Файл ") + Text(Series("H1A.hrm")));
    EXPECT_EQ(state_->viewMode, ks::ViewMode::Viewing);
    EXPECT_EQ(state_->seriesFolder, "S1");
    EXPECT_EQ(state_->batchCount, 1);
    EXPECT_EQ(state_->helpContext, 12);
    EXPECT_EQ(state_->pointCount, 250);

    EXPECT_EQ(Find<QLineEdit>("commentField")->text(), U("проба 1"));
    EXPECT_TRUE(Find<QLineEdit>("commentField")->isVisible());
    EXPECT_FALSE(Find<QLineEdit>("commentField")->isEnabled());
    EXPECT_TRUE(Find<QWidget>("toolPanel")->isVisible());
    EXPECT_TRUE(Find("editComment")->isEnabled());
    EXPECT_TRUE(Find("dosWin")->isEnabled());
    EXPECT_EQ(Find("dosWin")->toolTip(), U("Конвертирование текста DOS/Win"));
    EXPECT_TRUE(Find("invertFile")->isEnabled());
    EXPECT_TRUE(Find<QLabel>("picture")->isHidden());

    // The curve is drawn: dark pixels on the white plot.
    ASSERT_TRUE(Find<ui::ViewWidget>("view")->isVisible());
    const QImage image = Find<ui::ViewWidget>("view")->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, image.width());
}

TEST_F(MainWindowTest, SeveralFilesOpenLastListedFirst) {
    Install();
    for (const char* n : {"H1A.hrm", "H2A.hrm", "H3A.hrm"}) WriteHrm(Series(n), {});
    Start();
    Open({Text(Series("H1A.hrm")), Text(Series("H2A.hrm")), Text(Series("H3A.hrm"))});

    EXPECT_EQ(state_->batchCount, 3);
    EXPECT_EQ(state_->batchIndex, 1);
    EXPECT_EQ(state_->batchList[1], ks::CpName(Series("H3A.hrm")));
    EXPECT_EQ(state_->batchList[3], ks::CpName(Series("H1A.hrm")));
    EXPECT_EQ(window_->windowTitle(), U("Кварсет-6.  Файл ") + Text(Series("H3A.hrm")));
}

TEST_F(MainWindowTest, MissingSeriesFolderAndCancel) {
    Install("NOPE");
    fs::remove_all(root_ / "DATA" / "NOPE");
    Start();
    Open(QStringList{});  // the analyst cancels

    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].text, "Нет папки NOPE"_cp);
    ASSERT_EQ(startFolders_.size(), 1u);
    EXPECT_EQ(startFolders_[0], Text(root_ / "DATA"));
    EXPECT_TRUE(Find<QLineEdit>("commentField")->isHidden());
    EXPECT_TRUE(Find<QWidget>("toolPanel")->isHidden());
    EXPECT_FALSE(state_->chromatogramLoaded);
    EXPECT_EQ(window_->windowTitle().left(16), U("Кварсет-6.  верс"));
}

TEST_F(MainWindowTest, DialogPreviewsCommentsAndCancelRestoresTheCurrentOne) {
    Install();
    WriteHrm(Series("H1A.hrm"), {2000, "первый"_cp});
    WriteHrm(Series("H2A.hrm"), {2000, "второй"_cp});
    Start();
    Open({Text(Series("H1A.hrm"))});

    QString previewed;
    window_->chooseFiles = [&](const QString&) -> std::optional<QStringList> {
        window_->ShowCommentOf(Text(Series("H2A.hrm")));
        window_->ShowCommentOf(Text(root_ / "DATA" / "S1"));  // a folder: no change
        previewed = Find<QLineEdit>("commentField")->text();
        return std::nullopt;
    };
    Find("open")->trigger();
    EXPECT_EQ(previewed, U("второй"));
    EXPECT_EQ(Find<QLineEdit>("commentField")->text(), U("первый"));
    EXPECT_TRUE(Find<QLineEdit>("commentField")->isVisible());
    EXPECT_EQ(state_->currentFileName, ks::CpName(Series("H1A.hrm")));
}

TEST_F(MainWindowTest, OpenDialogStartsInTheSeriesFolderOnTheCurrentFile) {
    Install();
    WriteHrm(Series("H1A.hrm"), {2000, "один"_cp});
    Start();
    window_->chooseFiles = nullptr;  // the real dialog
    state_->currentFileName = "H1A.hrm";

    struct Seen {
        QString title, directory, comment;
        QStringList filters, selected;
        QFileDialog::FileMode mode = QFileDialog::AnyFile;
    } seen;
    bool accept = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        poll.stop();
        seen = {dialog->windowTitle(),
                dialog->directory().absolutePath(),
                Find<QLineEdit>("commentField")->text(),
                dialog->nameFilters(),
                dialog->selectedFiles(),
                dialog->fileMode()};
        if (accept)
            static_cast<QDialog*>(dialog)->accept();
        else
            dialog->reject();
    });

    poll.start(10);
    Find("open")->trigger();
    EXPECT_EQ(seen.title, U("Загрузка хроматограмм"));
    EXPECT_EQ(seen.directory, Text(root_ / "DATA" / "S1"));
    EXPECT_EQ(seen.mode, QFileDialog::ExistingFiles);
    ASSERT_EQ(seen.filters.size(), 1);
    EXPECT_TRUE(seen.filters[0].startsWith(U("*.hrm ("))) << seen.filters[0].toStdString();
    // Files written as "A.HRM" are chromatograms too.
    EXPECT_TRUE(seen.filters[0].contains(U("*.HRM"))) << seen.filters[0].toStdString();
    ASSERT_EQ(seen.selected.size(), 1);
    EXPECT_EQ(seen.selected[0], Text(Series("H1A.hrm")));
    EXPECT_FALSE(state_->chromatogramLoaded);

    // OK on the preselected file opens it.
    accept = true;
    poll.start(10);
    Find("open")->trigger();
    EXPECT_EQ(state_->currentFileName, ks::CpName(Series("H1A.hrm")));
    EXPECT_EQ(state_->viewMode, ks::ViewMode::Viewing);
    EXPECT_EQ(Find<QLineEdit>("commentField")->text(), U("один"));
}

TEST_F(MainWindowTest, EmptyFileLeavesNothingLoaded) {
    Install();
    WriteHrm(Series("H1A.hrm"), {50, ""});
    Start();
    Open({Text(Series("H1A.hrm"))});
    ASSERT_FALSE(prompts_.said.empty());
    EXPECT_EQ(prompts_.said.back().text, "Файл пустой"_cp);
    EXPECT_FALSE(state_->chromatogramLoaded);
    EXPECT_FALSE(Find("invertFile")->isEnabled());
    EXPECT_FALSE(Find<QLabel>("picture")->isHidden());
}

TEST_F(MainWindowTest, EditedCommentIsSavedOnEnter) {
    Install();
    WriteHrm(Series("H1A.hrm"), {2000, "old"});
    Start();
    Open({Text(Series("H1A.hrm"))});
    QLineEdit* field = Find<QLineEdit>("commentField");

    // Only while viewing.
    state_->viewMode = ks::ViewMode::TableBuilt;
    Find("editComment")->trigger();
    EXPECT_FALSE(field->isEnabled());
    state_->viewMode = ks::ViewMode::Viewing;
    Find("editComment")->trigger();
    ASSERT_TRUE(field->isEnabled());

    // Enter belongs to the field although it builds the peak table
    // everywhere else in the window.
    QApplication::setActiveWindow(window_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));

    field->clear();
    Type(field, U("Смесь №3"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(state_->viewMode, ks::ViewMode::Viewing);
    EXPECT_FALSE(fs::exists(root_ / "tabl.txt"));
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_EQ(ks::ReadComment(Series("H1A.hrm")), "Смесь №3"_cp);
    EXPECT_FALSE(field->isEnabled());
    EXPECT_TRUE(prompts_.said.empty());

    // A character CP1251 lacks is written as "?" and the analyst is told.
    Find("editComment")->trigger();
    field->clear();
    Type(field, U("a☺b"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(ks::ReadComment(Series("H1A.hrm")), "a?b");
    EXPECT_EQ(field->text(), U("a?b"));
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].kind, 'I');
}

TEST_F(MainWindowTest, DosWinConvertsShowsAndSaves) {
    Install();
    // "Привет" in the DOS Cyrillic code page.
    WriteHrm(Series("H1A.hrm"), {2000, "\x8f\xe0\xa8\xa2\xa5\xe2"});
    Start();
    Open({Text(Series("H1A.hrm"))});
    Find("dosWin")->trigger();
    EXPECT_EQ(Find<QLineEdit>("commentField")->text(), U("Привет"));
    EXPECT_EQ(ks::ReadComment(Series("H1A.hrm")), "Привет"_cp);
}

TEST_F(MainWindowTest, InvertNegatesTheFileAndReopensIt) {
    Install();
    WriteHrm(Series("H1A.hrm"), {2000, "c"});
    Start();
    Open({Text(Series("H1A.hrm"))});
    const auto before = ks::FileWords(Series("H1A.hrm"));
    const auto signal = state_->workSignal;
    state_->viewMode = ks::ViewMode::TableBuilt;

    Find("invertFile")->trigger();
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    const auto after = ks::FileWords(Series("H1A.hrm"));
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 20; i < 2020; ++i)
        ASSERT_EQ(after[i], static_cast<std::int16_t>(-before[i])) << i;
    EXPECT_EQ(state_->viewMode, ks::ViewMode::Viewing);
    EXPECT_EQ(state_->workSignal[100], -signal[100]);
    EXPECT_EQ(Find<QLineEdit>("commentField")->text(), U("c"));
}

TEST_F(MainWindowTest, ShippedWorkplaceOpensAndClosesWithSettingsUnchanged) {
    const fs::path shipped = fs::path(KS600_SOURCE_DIR) / "workplace";
    if (!fs::is_regular_file(shipped / "SPACE" / "treat.dat"))
        GTEST_SKIP() << "no shipped workplace";
    fs::copy(shipped, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string treat = ks::ReadBytes(root_ / "SPACE" / "treat.dat");
    const std::string metod = ks::ReadBytes(root_ / "SPACE" / "metod");
    Start();
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_TRUE(prompts_.said.empty());

    const fs::path first =
        root_ / "DATA" / state_->seriesFolder / ks::FsPath(state_->currentFileName);
    ASSERT_TRUE(fs::is_regular_file(first)) << first;
    Open({Text(first)});
    EXPECT_EQ(state_->viewMode, ks::ViewMode::Viewing);
    window_->close();
    EXPECT_EQ(ks::ReadBytes(root_ / "SPACE" / "treat.dat"), treat);
    EXPECT_EQ(ks::ReadBytes(root_ / "SPACE" / "metod"), metod);
}

TEST_F(MainWindowTest, ActivationAfterAPassportEditReopensTheFile) {
    Install();
    WriteHrm(Series("H1A.hrm"), {});
    Start();
    Open({Text(Series("H1A.hrm"))});
    // Some other window holds the focus meanwhile.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    state_->passportChanged = true;
    state_->viewMode = ks::ViewMode::TableBuilt;
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state_->passportChanged; }));
    EXPECT_EQ(state_->viewMode, ks::ViewMode::Viewing);

    // Without a passport edit, activation changes nothing.
    state_->viewMode = ks::ViewMode::TableBuilt;
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    EXPECT_EQ(state_->viewMode, ks::ViewMode::TableBuilt);
}

TEST_F(MainWindowTest, CloseWritesSettingsThatTheNextStartReads) {
    Install();
    WriteHrm(Series("H7B.hrm"), {});
    Start();
    Open({Text(Series("H7B.hrm"))});
    state_->params.filterTimeConstant = 800;
    state_->params.markingMethod = ks::MarkingMethod::Archive;
    state_->params.upMin = 0.25;
    state_->channelMethods = {"a.trp", "b.trp", "c.trp", "d.trp"};
    state_->activeCalibrationName = "GAZ1";
    window_->close();
    EXPECT_TRUE(errors_.empty()) << errors_.front().toStdString();
    EXPECT_EQ(ks::ReadLines(root_ / "SPACE" / "treat.dat").at(17), "H7B.hrm");

    Start();
    EXPECT_EQ(state_->params.filterTimeConstant, 800);
    EXPECT_EQ(state_->params.markingMethod, ks::MarkingMethod::Archive);
    EXPECT_DOUBLE_EQ(state_->params.upMin, 0.25);
    const std::array<std::string, 4> bindings = {"a.trp", "b.trp", "c.trp", "d.trp"};
    EXPECT_EQ(state_->channelMethods, bindings);
    EXPECT_EQ(state_->activeCalibrationName, "GAZ1");
    EXPECT_EQ(state_->seriesFolder, "S1");
    EXPECT_EQ(state_->currentFileName, "H7B.hrm");
}

}  // namespace
