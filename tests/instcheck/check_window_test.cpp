/*
 * Builds a CheckWindow on a small installation folder and reads back its table, caption and
 * messages. The constructor runs the whole check, so each test first writes files and list through
 * ListFixture, then creates the window and only looks at the result. Failures arrive through the
 * callback that Messages supplies. Qt needs a QApplication to exist before any of these windows is
 * created.
 */
#include "check_window.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTableWidget>

#include "install_check.h"
#include "list_fixture.h"

namespace instcheck {
namespace {

using testing::Entry;
using testing::ListFixture;
using testing::U;

QString Cell(const QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// Collects the texts the window would show. The function from Fn keeps a pointer to this object,
// so a Messages must be declared before its window and must not be moved while the window lives.
struct Messages {
    QStringList shown;
    CheckWindow::MessageFn Fn() {
        return [this](const QString& text) { shown.append(text); };
    }
};

TEST(CheckWindow, ShowsTheTableOfTheListAndTheVerdictInTheCaption) {
    ListFixture dir;
    dir.MakeFile(QStringLiteral("ks600.hlp"), 40);
    dir.MakeFile(QStringLiteral("SPACE/treat.dat"), 70);
    // The folder line applies to the entries after it, so treat.dat and pics are looked for in
    // SPACE. Only pics causes the mismatch: treat.dat has 70 bytes where at least 50 are asked
    // for.
    dir.WriteList({Entry(QStringLiteral("ks600.hlp"), 40, '1'), QByteArray("\\SPACE"),
                   Entry(QStringLiteral("treat.dat"), 50, '0'),
                   Entry(QStringLiteral("pics"), 9, '0')});
    Messages messages;
    CheckWindow window(dir.Folder(), messages.Fn());
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(window.windowTitle(), U("Проверка файлов: несоответствие."));

    const QTableWidget* table = window.Table();
    ASSERT_EQ(table->columnCount(), 6);
    const char* headings[] = {"Папка", "Имя файла", "Д.б.,байт", "Есть, байт", "Усл.", "Резюме"};
    const int widths[] = {50, 90, 50, 50, 24, 65};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(table->horizontalHeaderItem(c)->text(), U(headings[c]));
        EXPECT_EQ(table->columnWidth(c), widths[c]);
    }
    EXPECT_FALSE(table->verticalHeader()->isVisible() && window.isVisible());
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    EXPECT_EQ(table->horizontalHeader()->height(), 16);
    EXPECT_EQ(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    ASSERT_EQ(table->rowCount(), 3);
    // The required size appears as in the list, padded to eight characters, while the actual size
    // is a plain number. A missing file has neither an actual size nor a condition.
    const char* expected[3][6] = {
        {"", "ks600.hlp", "      40", "40", "=", ""},
        {"\\SPACE", "treat.dat", "      50", "70", ">=", ""},
        {"\\SPACE", "pics", "       9", "", "", "Отсутствует"},
    };
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(table->rowHeight(r), 16);
        for (int c = 0; c < 6; ++c) EXPECT_EQ(Cell(table, r, c), U(expected[r][c])) << r << c;
    }
}

// With nothing to compare, the verdict is that all is in order.
TEST(CheckWindow, EmptyListGivesHeaderOnlyAndOrder) {
    ListFixture dir;
    dir.WriteList({});
    Messages messages;
    CheckWindow window(dir.Folder(), messages.Fn());
    EXPECT_EQ(window.Table()->rowCount(), 0);
    EXPECT_EQ(window.windowTitle(), U("Проверка файлов: порядок."));
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST(CheckWindow, FailureIsShownOnceAndLeavesTheRowsAndNoVerdict) {
    ListFixture dir;
    dir.MakeFile(QStringLiteral("a.dat"), 1);
    // The check stops at the folder line, so the second entry gets no row although its file exists
    // in the start folder. A caption without a verdict keeps a broken-off check from looking like
    // a finished one.
    dir.WriteList({Entry(QStringLiteral("a.dat"), 1, '1'), QByteArray("\\missing"),
                   Entry(QStringLiteral("a.dat"), 1, '1')});
    Messages messages;
    CheckWindow window(dir.Folder(), messages.Fn());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith(U("Ошибка ввода-вывода. не удалось перейти в папку")));
    EXPECT_EQ(window.windowTitle(), U("Проверка файлов"));
    ASSERT_EQ(window.Table()->rowCount(), 1);
    EXPECT_EQ(Cell(window.Table(), 0, 1), U("a.dat"));
}

// No list is written here. The failure comes before the first row, and the window still opens with
// an empty table.
TEST(CheckWindow, MissingListIsShownInTheStandardBoxText) {
    ListFixture dir;
    Messages messages;
    CheckWindow window(dir.Folder(), messages.Fn());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains(U("не найден файл")));
    EXPECT_EQ(window.Table()->rowCount(), 0);
    EXPECT_EQ(window.windowTitle(), U("Проверка файлов"));
}

}  // namespace
}  // namespace instcheck
