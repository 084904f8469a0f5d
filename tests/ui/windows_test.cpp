// The secondary windows as the analyst meets them beside the main window:
// whose they are, the sizes they open at and keep, where their boxes stand
// and where the keyboard goes afterwards; the open dialog's comment preview.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/cp1251.h"
#include "core/prompts.h"
#include "methods/methods.h"
#include "ui/parameters_window.h"
#include "ui/qt_prompts.h"
#include "ui/qt_text.h"
#include "ui/view_ui_fixture.h"
#include "ui/windows.h"

namespace {

namespace fs = std::filesystem;
using viewtest::U;
using viewtest::WaitActive;

// What a message box showed before it was answered.
struct BoxSeen {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
};

// Answers the next modal message box with `button` once it is up.
void AnswerNextBox(QMessageBox::StandardButton button, std::optional<BoxSeen>& seen) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, button, &seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer->stop();
        timer->deleteLater();
        seen = BoxSeen{box->icon(), box->parentWidget()};
        box->button(button)->click();
    });
    timer->start();
}

// Runs `check` on the next modal file dialog, then cancels it.
void OnNextFileDialog(std::function<void(QFileDialog*)> check) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        check(dialog);
        dialog->reject();
    });
    timer->start();
}

class WindowsTest : public viewtest::ViewUiTest {
  protected:
    // The windows as the program makes them: each with message boxes of its own.
    void OwnPrompts() {
        window_->AttachWindows(nullptr);
        windows_ = ui::CreateSecondaryWindows(*state_, window_.get());
        window_->AttachWindows(windows_.get());
    }
    QWidget* Window(ui::WindowId id) const { return windows_->Get(id); }
};

TEST_F(WindowsTest, SecondaryWindowsAreWindowsOfTheMainWindow) {
    Start();
    for (int i = 0; i < ui::kWindowCount; ++i) {
        const auto id = static_cast<ui::WindowId>(i);
        QWidget* w = Window(id);
        EXPECT_EQ(w->parentWidget(), window_.get()) << i;
        // Not a tool window: those lend their keys to the main window's
        // shortcuts.
        EXPECT_EQ(w->windowType(), Qt::Window) << i;
        windows_->Show(id);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << i;
        // Kept above the main window by the window system.
        EXPECT_EQ(w->windowHandle()->transientParent(), window_->windowHandle()) << i;
        w->hide();
    }
}

TEST_F(WindowsTest, KeysTypedInASecondaryWindowRunNoMainWindowCommand) {
    StartWithChromatogram();
    QWidget* w = Window(ui::WindowId::Pictures);
    windows_->Show(ui::WindowId::Pictures);
    ASSERT_TRUE(WaitActive(w));
    // "t" is the passport key, Enter the table's, "k" the editing key.
    for (Qt::Key key : {Qt::Key_T, Qt::Key_Return, Qt::Key_K}) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : w, key);
    }
    EXPECT_FALSE(Window(ui::WindowId::Passport)->isVisible());
    EXPECT_EQ(state_->viewMode, ks::ViewMode::Viewing);
}

TEST_F(WindowsTest, EveryWindowKeepsTheSizeTheAnalystGaveIt) {
    Start();
    for (int i = 0; i < ui::kWindowCount; ++i) {
        const auto id = static_cast<ui::WindowId>(i);
        QWidget* w = Window(id);
        windows_->Show(id);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << i;
        // Dragged by its frame: the window system resizes it, not the program.
        const QSize given = w->size() + QSize(41, 27);
        w->windowHandle()->resize(given);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w->size() == given; })) << i;
        w->hide();
        windows_->Show(id);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w)) << i;
        EXPECT_EQ(w->size(), given) << i;
        w->hide();
    }
}

TEST_F(WindowsTest, ParametersWindowOpensWithBothColumnsWhole) {
    Start();
    // Every row shown, with its longest caption and values at their widest.
    state_->params.criterion = ks::IdentCriterion::RelativeTime;
    state_->params.quantMethod = ks::QuantMethod::InternalStandard;
    state_->params.areaMethod = static_cast<ks::AreaMethod>(1);
    state_->params.standardA = 1234.5;
    state_->params.standardB = 1234.5;
    state_->params.methodName = "METOD1234567";
    state_->params.referenceSubstance = "Метилциклопентан"_cp;
    state_->bindingOn = true;
    window_->ShowParametersCommand();
    QWidget* w = Window(ui::WindowId::Parameters);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    auto* table = w->findChild<QTableWidget*>("parameters");
    ASSERT_NE(table, nullptr);
    const QFontMetrics metrics(table->font());
    const int padding = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    for (int col = 0; col < 2; ++col)
        for (int row = 0; row < ks::kParameterRows; ++row) {
            const QString text = table->item(row, col)->text();
            ASSERT_FALSE(text.isEmpty()) << row << "," << col;
            EXPECT_LE(metrics.horizontalAdvance(text) + padding, table->columnWidth(col))
                << text.toStdString();
        }
    // Both columns within the visible part of the table.
    EXPECT_LE(table->columnViewportPosition(1) + table->columnWidth(1), table->viewport()->width());
}

TEST_F(WindowsTest, BoxesStandOverTheWindowThatAskedAndQuestionsAreQuestions) {
    Start();
    OwnPrompts();
    QWidget* w = Window(ui::WindowId::Parameters);
    ui::QtPrompts prompts(w);
    const struct {
        const char* name;
        std::function<void()> ask;
        QMessageBox::StandardButton answer;
        QMessageBox::Icon icon;
    } cases[] = {
        {"info", [&] { prompts.Info("i"); }, QMessageBox::Ok, QMessageBox::Information},
        {"warning", [&] { prompts.Warning("w"); }, QMessageBox::Ok, QMessageBox::Warning},
        {"confirm", [&] { EXPECT_FALSE(prompts.Confirm("c")); }, QMessageBox::Cancel,
         QMessageBox::Question},
    };
    for (const auto& c : cases) {
        std::optional<BoxSeen> seen;
        AnswerNextBox(c.answer, seen);
        c.ask();
        ASSERT_TRUE(seen) << c.name;
        EXPECT_EQ(seen->parent, w) << c.name;
        EXPECT_EQ(seen->icon, c.icon) << c.name;
    }
}

TEST_F(WindowsTest, MethodNameTypedAfterTheInvitationStaysInTheParametersWindow) {
    StartWithChromatogram();
    OwnPrompts();
    auto* w = windows_->As<ui::ParametersWindow>(ui::WindowId::Parameters);
    windows_->Show(ui::WindowId::Parameters);
    ASSERT_TRUE(WaitActive(w));

    std::optional<BoxSeen> seen;
    AnswerNextBox(QMessageBox::Ok, seen);
    QTest::mouseClick(w->findChild<QPushButton*>("saveMethod"), Qt::LeftButton);
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->parent, w);

    // The analyst types where the keyboard is: "t" is the main window's
    // passport key, "o" and "k" its view and editing keys.
    ASSERT_TRUE(WaitActive(w));
    for (Qt::Key key : {Qt::Key_T, Qt::Key_O, Qt::Key_K, Qt::Key_Return})
        QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_FALSE(Window(ui::WindowId::Passport)->isVisible());
    EXPECT_EQ(state_->viewMode, ks::ViewMode::Viewing);
    EXPECT_EQ(state_->params.methodName, "tok");
    EXPECT_TRUE(fs::is_regular_file(root_ / "SPACE" / "tok.trp"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(WindowsTest, OpenDialogShowsTheCommentBesideTheListInRussian) {
    viewtest::WriteHrm(Series("H2A.hrm"), 2000, "second");
    StartWithChromatogram();  // H1A.hrm, "first"
    window_->chooseFiles = nullptr;
    bool checked = false;
    OnNextFileDialog([&](QFileDialog* dialog) {
        checked = true;
        auto* preview = dialog->findChild<QWidget*>("commentPreview");
        // The list of files in whichever view the dialog shows.
        QAbstractItemView* list = nullptr;
        for (const char* name : {"listView", "treeView"})
            if (auto* v = dialog->findChild<QAbstractItemView*>(name); v && !v->isHidden())
                list = v;
        ASSERT_NE(preview, nullptr);
        ASSERT_NE(list, nullptr);
        // The file the dialog opens with.
        EXPECT_EQ(preview->property("text").toString(), U("first"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && preview->isVisible(); }));
        const QRect l(list->mapTo(dialog, QPoint()), list->size());
        const QRect p(preview->mapTo(dialog, QPoint()), preview->size());
        EXPECT_GE(p.left(), l.right());
        EXPECT_LT(p.top(), l.bottom());
        // A file chosen by keyboard.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return list->model()->rowCount(list->rootIndex()) == 2 &&
                   list->selectionModel()->hasSelection();
        }));
        list->setFocus();
        // The arrow key goes on from the file the dialog opened with.
        QTest::keyClick(list, Qt::Key_Down);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return preview->property("text").toString() == U("second"); }));
        // Qt's own texts in Russian.
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text().remove('&'), U("Отмена"));
    });
    Find("open")->trigger();
    EXPECT_TRUE(checked);
    EXPECT_EQ(state_->currentFileName, ks::CpName(Series("H1A.hrm")));
}

}  // namespace
