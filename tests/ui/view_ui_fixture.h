// A main window in a program folder of its own with one small chromatogram
// opened, for the tests that drive the view with keys, buttons and the mouse.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableWidget>
#include <QDir>
#include <QImage>
#include <QTest>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/chromatogram_file.h"
#include "core/files.h"
#include "road/settings.h"
#include "core/work_state.h"
#include "ui/guard.h"
#include "ui/main_window.h"
#include "ui/peak_grid.h"
#include "ui/picture_formats_panel.h"
#include "ui/view_widget.h"
#include "ui/windows.h"
#include "view/canvas.h"
#include "view/marking_edit.h"
#include "view/view_commands.h"
#include "support/words.h"
#include "view/view_geometry.h"

namespace viewtest {

namespace fs = std::filesystem;

inline QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// 20 header words (16 Hz), a slow triangle of `samples` samples, the
// comment, the final word.
inline void WriteHrm(const fs::path& path, int samples, const std::string& comment = "",
                     int amplitude = 100) {
    ks::ChromatogramRecord r;
    r.header[0] = 16;
    r.header[13] = 4;
    for (int i = 0; i < samples; ++i)
        r.samples.push_back(
            static_cast<std::int16_t>(amplitude * (i % 400 < 200 ? i % 400 : 400 - i % 400)));
    r.comment = ks::CommentWords(comment);
    r.finalWord = 500;
    r.CountWords();
    ks::WriteBytes(path, ks::ChromatogramBytes(r));
}

// The window is the application's active one. QTest's wait for an active
// window also holds for the main window while one of its own windows is
// active, and the other way round.
inline bool WaitActive(QWidget* w) {
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
}

inline QRgb Rgb(ks::Color c) {
    return qRgb(c.r, c.g, c.b);
}

// A main window with its secondary windows in a temporary program folder,
// with HOME and the current folder inside it; the guard's messages are
// collected in errors_.
class MainWindowFixture : public ::testing::Test {
  protected:
    // The folder `prefix` + a random number in the system's temporary folder,
    // with an empty "home" in it.
    void MakeRoot(const char* prefix) {
        std::random_device rd;
        root_ = fs::temp_directory_path() / (prefix + std::to_string(rd()));
        fs::create_directories(root_ / "home");
    }
    void MoveIn() {
        oldHome_ = qgetenv("HOME");
        qputenv("HOME", QByteArray::fromStdString((root_ / "home").string()));
        oldDir_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(root_.string()));
        ui::ErrorSink() = [this](const QString& m) { errors_.push_back(m); };
    }
    void TearDown() override {
        window_.reset();
        windows_.reset();
        ui::ErrorSink() = nullptr;
        if (root_.empty()) return;  // skipped before the folder was made
        QDir::setCurrent(oldDir_);
        qputenv("HOME", oldHome_);
        fs::remove_all(root_);
    }

    // A fresh state and windows, shown; `choose` answers the open dialog.
    void CreateWindows(std::function<std::optional<QStringList>(const QString&)> choose) {
        // The windows of an earlier start go before the state they use.
        window_.reset();
        windows_.reset();
        // Every opening writes the passport from its captions and lists (a
        // fresh installation without SPACE stays so).
        for (const char* file :
             {"regn.txt", "SPACE/detect", "SPACE/gas", "SPACE/kolon", "SPACE/temp", "SPACE/sm"}) {
            const fs::path p = root_ / file;
            if (fs::is_directory(p.parent_path()) && !fs::exists(p)) ks::WriteBytes(p, "");
        }
        state_ = std::make_unique<ks::WorkState>();
        window_ = std::make_unique<ui::MainWindow>(*state_, prompts_);
        windows_ = ui::CreateSecondaryWindows(*state_, prompts_, window_.get());
        window_->AttachWindows(windows_.get());
        window_->chooseFiles = std::move(choose);
        window_->show();
    }
    // A control of the main window by its object name.
    template <class T = QAction>
    T* Find(const char* name) const {
        T* found = window_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QAction* ViewAction(ks::ViewCommand command) const {
        static const std::map<ks::ViewCommand, const char*> names = {
            {ks::ViewCommand::Magnify, "magnify"},
            {ks::ViewCommand::Reduce, "reduce"},
            {ks::ViewCommand::OriginalScale, "originalScale"},
            {ks::ViewCommand::WindowLeft, "windowLeft"},
            {ks::ViewCommand::WindowRight, "windowRight"},
            {ks::ViewCommand::HorizontalOverview, "horizontalOverview"},
            {ks::ViewCommand::Fragment, "fragment"},
            {ks::ViewCommand::Tuning, "tuning"},
            {ks::ViewCommand::Invert, "invert"},
            {ks::ViewCommand::TemperatureToggle, "temperatureToggle"}};
        return Find(names.at(command));
    }
    QAction* EditAction(ks::EditCommand command) const {
        static const std::map<ks::EditCommand, const char*> names = {
            {ks::EditCommand::Reference, "editReference"},
            {ks::EditCommand::Delete, "editDelete"},
            {ks::EditCommand::Insert, "editInsert"},
            {ks::EditCommand::Correct, "editCorrect"}};
        return Find(names.at(command));
    }
    bool Activate() {
        QApplication::setActiveWindow(window_.get());
        return WaitActive(window_.get());
    }

    fs::path root_;
    QByteArray oldHome_;
    QString oldDir_;
    std::vector<QString> errors_;
    ks::ScriptedPrompts prompts_;
    std::unique_ptr<ks::WorkState> state_;
    std::unique_ptr<ui::MainWindow> window_;
    std::unique_ptr<ui::Windows> windows_;
};

class ViewUiTest : public MainWindowFixture {
  protected:
    void SetUp() override {
        MakeRoot("ks_view_");
        MoveIn();

        ks::WorkState s;
        s.programFolder = root_;
        ks::CreateMissingSettings(s);
        ks::ReadSettings(s);
        s.seriesFolder = "S1";
        ks::WriteSettings(s);
        fs::create_directories(root_ / "DATA" / "S1");
    }

    fs::path Series(const char* name) const { return root_ / "DATA" / "S1" / name; }
    static QString Text(const fs::path& p) { return QString::fromStdString(p.string()); }

    void Start() {
        CreateWindows([this](const QString& folder) -> std::optional<QStringList> {
            folders_.push_back(folder);
            if (choices_.empty()) return std::nullopt;
            auto c = choices_.front();
            choices_.erase(choices_.begin());
            return c;
        });
        ASSERT_TRUE(Activate());
    }

    // Starts the window and opens H1A.hrm (2000 samples, 250 points).
    void StartWithChromatogram(int samples = 2000) {
        WriteHrm(Series("H1A.hrm"), samples, "first");
        Start();
        Choose({Series("H1A.hrm")});
        Find("open")->trigger();
        ASSERT_TRUE(state_->chromatogramLoaded);
        ASSERT_TRUE(errors_.empty()) << errors_.front().toStdString();
    }
    void Choose(const std::vector<fs::path>& files) {
        QStringList list;
        for (const auto& f : files) list << Text(f);
        choices_.push_back(list);
    }

    ui::ViewWidget* View() const { return Find<ui::ViewWidget>("view"); }
    const QImage& Image() const { return View()->image(); }
    ks::ViewGeometry Geometry() const { return ks::ViewGeometry::Of(*state_); }
    const ks::PixelArea& Frame() const { return state_->view.plotFrame; }

    // A key as the analyst types it: to whatever control has the focus.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : static_cast<QWidget*>(window_.get()), key, modifiers);
    }
    void Press(int x, int y = -1) {
        if (y < 0) y = (Frame().top + Frame().bottom) / 2;
        QTest::mousePress(View(), Qt::LeftButton, {}, QPoint(x, y));
        QTest::mouseRelease(View(), Qt::LeftButton, {}, QPoint(x, y));
    }
    // Clicks the view where the ruler falls on point p.
    void ClickPoint(long long p) { Press(static_cast<int>(Geometry().ColumnOfPoint(p))); }

    // A flat signal so that the curve is one row.
    void FlatSignal(std::int16_t value) {
        for (int p = 1; p <= state_->pointCount; ++p) state_->workSignal[p] = value;
        state_->peaks.markCount = 0;
        View()->Redraw();
    }

    int CountColour(QRgb colour, QRect area) const {
        int n = 0;
        const QImage& im = Image();
        area &= im.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += (im.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
        return n;
    }

    std::vector<QStringList> choices_;
    std::vector<QString> folders_;  // where each file dialog started
};

}  // namespace viewtest
