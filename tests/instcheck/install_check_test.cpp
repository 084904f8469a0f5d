/*
 * Checks RunCheck, which reads the list ks.dat in a start folder and compares the files named
 * there with the sizes stated, and DecodeCp1251, which turns the list's bytes into text. Lines
 * starting with a backslash choose the folder for the entries that follow; an entry gives a name,
 * a size and a condition character. A wrong or missing file gets a verdict in its row, sets
 * mismatch and lets the check go on. An unusable list or folder sets error, and the rows made
 * before it remain. ListFixture supplies a separate folder for each list tried.
 */
#include "install_check.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "cp1251_text.h"
#include "list_fixture.h"

namespace instcheck {
namespace {

using testing::Entry;
using testing::ListFixture;
using testing::U;

TEST(DecodeCp1251, MapsCyrillicAndTheIrregularCodes) {
    // Code 0x98 has no character in CP1251 and is passed through as U+0098, so decoding neither
    // fails nor drops a byte. The length is given because the bytes are raw data.
    const QByteArray bytes("\xCF\xF0\xEE\xE2\xE5\xF0\xEA\xE0 \xA8\xB8\xB9\x98\x88", 14);
    EXPECT_EQ(DecodeCp1251(bytes), U("Проверка Ёё№\u0098€"));
    EXPECT_EQ(DecodeCp1251(QByteArray("ks.dat")), U("ks.dat"));
}

TEST(RunCheck, EmptyListIsInOrder) {
    ListFixture dir;
    dir.WriteList({});
    const CheckResult result = RunCheck(dir.Folder());
    EXPECT_TRUE(result.rows.empty());
    EXPECT_FALSE(result.mismatch);
    EXPECT_FALSE(result.Stopped());
}

// One comparison: condition '1' asks for exactly the expected size, '0' for at least that size.
// mismatch is the flag of the whole result, which here depends on a single row.
struct SizeCase {
    char condition;
    qint64 expected;
    qint64 actual;
    const char* conditionText;
    const char* verdict;
    bool mismatch;
};

class SizeVerdict : public ::testing::TestWithParam<SizeCase> {};

TEST_P(SizeVerdict, ComparesAsTheConditionSays) {
    const SizeCase& c = GetParam();
    ListFixture dir;
    dir.MakeFile(QStringLiteral("a.dat"), c.actual);
    dir.WriteList({Entry(QStringLiteral("a.dat"), c.expected, c.condition)});
    const CheckResult result = RunCheck(dir.Folder());
    ASSERT_EQ(result.rows.size(), 1u);
    const CheckRow& row = result.rows[0];
    EXPECT_EQ(row.name, U("a.dat"));
    // The row keeps the size text of the list with its padding, eight characters wide, and is not
    // formatted anew from the number.
    EXPECT_EQ(row.expected, QByteArray::number(c.expected).rightJustified(8, ' '));
    EXPECT_EQ(row.actual, QString::number(c.actual));
    EXPECT_EQ(row.condition, U(c.conditionText));
    EXPECT_EQ(row.verdict, U(c.verdict));
    EXPECT_EQ(result.mismatch, c.mismatch);
}

// The same excess is judged by the condition: 11 bytes for 10 is too large under '1', while 25 for
// 10 is fine under '0'. Too small is wrong under both.
INSTANTIATE_TEST_SUITE_P(
    Conditions, SizeVerdict,
    ::testing::Values(
        SizeCase{'1', 10, 10, "=", "", false}, SizeCase{'1', 10, 11, "=", "Больше", true},
        SizeCase{'1', 10, 9, "=", "Меньше", true}, SizeCase{'1', 0, 0, "=", "", false},
        SizeCase{'0', 10, 25, ">=", "", false}, SizeCase{'0', 10, 10, ">=", "", false},
        SizeCase{'0', 10, 3, ">=", "Меньше", true},
        // Any other condition character: shown as ">=", never compared.
        SizeCase{'-', 10, 3, ">=", "", false}, SizeCase{'2', 10, 30, ">=", "", false}));

TEST(RunCheck, MissingFilesAreReportedInTheirRows) {
    ListFixture dir;
    dir.MakeFolder(QStringLiteral("sub.dat"));  // a folder is not the file
    dir.MakeFile(QStringLiteral("here.dat"), 4);
    dir.WriteList({Entry(QStringLiteral("gone.dat"), 4, '1'),
                   Entry(QStringLiteral("sub.dat"), 0, '0'),
                   Entry(QStringLiteral("here.dat"), 4, '1')});
    const CheckResult result = RunCheck(dir.Folder());
    ASSERT_EQ(result.rows.size(), 3u);
    for (int i : {0, 1}) {
        EXPECT_EQ(result.rows[i].verdict, VerdictMissing());
        EXPECT_TRUE(result.rows[i].actual.isEmpty());
        // The condition stays empty although the list states one, since there was nothing to
        // compare.
        EXPECT_TRUE(result.rows[i].condition.isEmpty());
    }
    EXPECT_EQ(result.rows[2].verdict, QString());
    EXPECT_TRUE(result.mismatch);
    EXPECT_FALSE(result.Stopped());
}

TEST(RunCheck, ReadsOnlyLinesLongEnoughForTheCondition) {
    ListFixture dir;
    dir.MakeFile(QStringLiteral("a.dat"), 5);
    const QByteArray full = Entry(QStringLiteral("a.dat"), 5, '1');
    // The CR of a CR LF line end is not a character of the line: 22 characters
    // and a CR stay too short.
    dir.WriteList({full.left(22), QByteArray(), QByteArray("short"), full,
                   full + QByteArray(200, '#'), full});
    const CheckResult result = RunCheck(dir.Folder());
    ASSERT_EQ(result.rows.size(), 3u);  // a file listed twice gets two rows
    for (const CheckRow& row : result.rows) {
        EXPECT_EQ(row.name, U("a.dat"));
        EXPECT_EQ(row.verdict, QString());
    }
    EXPECT_FALSE(result.mismatch);
}

TEST(RunCheck, AcceptsBareLineFeedsAndALastLineWithoutEnd) {
    ListFixture dir;
    dir.MakeFile(QStringLiteral("a.dat"), 5);
    // Written directly, as this list needs a plain line feed and no line end after the last entry.
    // That entry asks for 6 bytes where the file has 5, so its verdict also proves that the line
    // was read to its last character.
    dir.WriteFile(QStringLiteral("ks.dat"), Entry(QStringLiteral("a.dat"), 5, '1') + '\n' +
                                                Entry(QStringLiteral("a.dat"), 6, '1'));
    const CheckResult result = RunCheck(dir.Folder());
    ASSERT_EQ(result.rows.size(), 2u);
    EXPECT_EQ(result.rows[0].verdict, QString());
    EXPECT_EQ(result.rows[1].verdict, VerdictSmaller());
}

TEST(RunCheck, FolderLinesAreResolvedFromTheStartFolder) {
    ListFixture dir;
    dir.MakeFile(QStringLiteral("top.dat"), 1);
    dir.MakeFile(QStringLiteral("A/in_a.dat"), 2);
    dir.MakeFile(QStringLiteral("B/in_b.dat"), 3);
    dir.MakeFile(QStringLiteral("B/deep/folder/name/f.dat"), 4);
    // Each folder line starts again from the start folder: \B after \A means B beside A, not A/B.
    // Naming \A twice in a row does no harm.
    dir.WriteList({Entry(QStringLiteral("top.dat"), 1, '1'), QByteArray("\\A"),
                   Entry(QStringLiteral("in_a.dat"), 2, '1'), QByteArray("\\A"), QByteArray("\\B"),
                   Entry(QStringLiteral("in_b.dat"), 3, '1'), QByteArray("\\B\\deep\\folder\\name"),
                   Entry(QStringLiteral("f.dat"), 4, '1')});
    const CheckResult result = RunCheck(dir.Folder());
    ASSERT_FALSE(result.Stopped()) << result.error.toStdString();
    ASSERT_EQ(result.rows.size(), 4u);
    EXPECT_EQ(result.rows[0].folder, QString());
    EXPECT_EQ(result.rows[1].folder, U("\\A"));
    EXPECT_EQ(result.rows[2].folder, U("\\B"));
    // Only the text shown is cut: \B, \deep, \folder and \n make 2 + 5 + 7 + 2 = 16 characters.
    // The search uses the full path, or f.dat would be missing and mismatch set.
    EXPECT_EQ(result.rows[3].folder, U("\\B\\deep\\folder\\n"));  // the first 16 characters
    EXPECT_FALSE(result.mismatch);
}

TEST(RunCheck, FindsNamesWrittenInAnotherCaseAndInCp1251) {
    ListFixture dir;
    dir.MakeFile(QStringLiteral("DATA/Серия1/Проба.hrm"), 7);
    // Folder and file differ in case from the names on disk, Cyrillic letters included. The rows
    // show the names as the list spells them, not as the disk does. The backslash at the end of
    // "\data\" only joins the two parts of the folder line.
    dir.WriteList(
        {QByteArray("\\data\\") + testing::Cp(U("СЕРИЯ1")), Entry(U("проба.HRM"), 7, '1')});
    const CheckResult result = RunCheck(dir.Folder());
    ASSERT_FALSE(result.Stopped()) << result.error.toStdString();
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].folder, U("\\data\\СЕРИЯ1"));
    EXPECT_EQ(result.rows[0].name, U("проба.HRM"));
    EXPECT_EQ(result.rows[0].actual, U("7"));
    EXPECT_FALSE(result.mismatch);
}

// Names not found as written are looked up in one listing of their folder:
// thousands of them take a moment, not one listing each.
TEST(RunCheck, ManyNamesInAnotherCaseAreLookedUpInOneListing) {
    ListFixture dir;
    constexpr int kNames = 4000;
    std::vector<QByteArray> lines = {QByteArray("\\")};
    for (int k = 0; k < kNames; ++k) {
        const QString name = QStringLiteral("f%1.dat").arg(k);
        dir.MakeFile(name, 1);
        // The files are made in lower case and listed in upper case, so on a file system that
        // tells case apart none is found as written. A listing for each name would go through 4000
        // times 4000 entries.
        lines.push_back(Entry(name.toUpper(), "1", '1'));
    }
    dir.WriteList(lines);
    QElapsedTimer timer;
    // Started after the files are made, so that only the check is timed. The limit of five seconds
    // is in milliseconds.
    timer.start();
    const CheckResult result = RunCheck(dir.Folder());
    EXPECT_LT(timer.elapsed(), 5000);
    ASSERT_EQ(result.rows.size(), static_cast<std::size_t>(kNames));
    EXPECT_FALSE(result.mismatch);
}

// Two ways to have no usable list, told apart by their messages: nothing of that name, and
// something that is found but cannot be opened as a file.
TEST(RunCheck, ListThatCannotBeReadStopsBeforeAnyRow) {
    {
        ListFixture dir;
        const CheckResult result = RunCheck(dir.Folder());
        EXPECT_TRUE(result.error.startsWith(U("Ошибка ввода-вывода. не найден файл: ")));
        EXPECT_TRUE(result.error.endsWith(U("ks.dat")));
        EXPECT_TRUE(result.rows.empty());
    }
    {
        ListFixture dir;
        dir.MakeFolder(QStringLiteral("KS.DAT"));  // found without regard to case
        const CheckResult result = RunCheck(dir.Folder());
        EXPECT_TRUE(result.error.startsWith(U("Ошибка ввода-вывода. не удалось открыть файл: ")));
        EXPECT_TRUE(result.rows.empty());
    }
}

TEST(RunCheck, FolderThatCannotBeEnteredStopsAndKeepsTheRowsSoFar) {
    // The first folder does not exist and the second is a file. Both stop the check, so the entry
    // before the folder line keeps its row and the one after it gets none.
    for (const char* folder : {"\\nowhere", "\\plain.dat"}) {
        ListFixture dir;
        dir.MakeFile(QStringLiteral("plain.dat"), 1);
        dir.WriteList({Entry(QStringLiteral("plain.dat"), 1, '1'), QByteArray(folder),
                       Entry(QStringLiteral("plain.dat"), 1, '1')});
        const CheckResult result = RunCheck(dir.Folder());
        EXPECT_TRUE(result.Stopped()) << folder;
        EXPECT_TRUE(result.error.contains(U("не удалось перейти в папку"))) << folder;
        EXPECT_EQ(result.rows.size(), 1u) << folder;
    }
}

TEST(RunCheck, EntryWithoutSpaceBeforeTheConditionHasNoNameAndIsMissing) {
    ListFixture dir;
    const QByteArray name(22, 'n');
    dir.MakeFile(QString::fromLatin1(name), 3);  // even a file of the whole text is not taken
    // The first line has 22 characters of name with no blank before the condition; the second
    // begins with a blank. Both are long enough to count as entries, so they get a row with an
    // empty name and are reported missing, not skipped.
    dir.WriteList({name + '1', QByteArray(" leading blank      3 1")});
    const CheckResult result = RunCheck(dir.Folder());
    ASSERT_EQ(result.rows.size(), 2u);
    for (const CheckRow& row : result.rows) {
        EXPECT_EQ(row.name, QString());
        EXPECT_EQ(row.verdict, VerdictMissing());
    }
    EXPECT_TRUE(result.mismatch);
}

struct SizeTextCase {
    const char* text;  // the 8 size characters
    bool readable;
};

// Blanks may stand only before the digits, and leading zeros are allowed. A sign, a letter, a
// blank after or between digits, or no digit at all makes the size unreadable. That sets mismatch
// but does not stop the check, and the row still shows the raw text and the actual size. Under
// condition '-' no verdict is given, as the size is not used.
TEST(RunCheck, SizeTextsOtherThanBlanksAndDigitsCannotBeJudged) {
    const SizeTextCase cases[] = {
        {"      12", true},  {"00000012", true},  {"12      ", false}, {"   1 2  ", false},
        {"     -12", false}, {"    +12 ", false}, {"   12x45", false}, {"        ", false},
    };
    for (const SizeTextCase& c : cases) {
        ListFixture dir;
        dir.MakeFile(QStringLiteral("f.dat"), 12);
        dir.WriteList({Entry(QStringLiteral("f.dat"), QByteArray(c.text), '1'),
                       Entry(QStringLiteral("f.dat"), QByteArray(c.text), '0'),
                       Entry(QStringLiteral("f.dat"), QByteArray(c.text), '-')});
        const CheckResult result = RunCheck(dir.Folder());
        ASSERT_EQ(result.rows.size(), 3u) << c.text;
        const QString verdict = c.readable ? QString() : VerdictUnreadableSize();
        EXPECT_EQ(result.rows[0].verdict, verdict) << c.text;
        EXPECT_EQ(result.rows[1].verdict, verdict) << c.text;
        EXPECT_EQ(result.rows[2].verdict, QString()) << c.text;  // nothing to compare
        EXPECT_EQ(result.rows[0].expected, U(c.text));
        EXPECT_EQ(result.rows[0].actual, U("12"));
        EXPECT_EQ(result.mismatch, !c.readable) << c.text;
    }
}

TEST(RunCheck, RefusesPathsLeadingOutOfTheInstallation) {
    // Covered are ".." alone and behind a valid folder, a network share, a drive letter and a path
    // from the root. Forward slashes are refused in the same way as backslashes.
    const QByteArray lines[] = {
        "\\..",          "\\inside\\..\\..", "\\\\server\\share",
        "\\c:\\windows", "\\/etc",           "\\inside/../..",
    };
    for (const QByteArray& line : lines) {
        ListFixture dir;
        dir.MakeFile(QStringLiteral("inside/f.dat"), 1);
        dir.WriteList({QByteArray("\\inside"), Entry(QStringLiteral("f.dat"), 1, '1'), line,
                       Entry(QStringLiteral("f.dat"), 1, '1')});
        const CheckResult result = RunCheck(dir.Folder());
        EXPECT_TRUE(result.Stopped()) << line.constData();
        EXPECT_TRUE(result.error.contains(U("вне каталога установки"))) << line.constData();
        // The one row belongs to the valid entry before the refused line; the entry after it is
        // never judged.
        EXPECT_EQ(result.rows.size(), 1u) << line.constData();
    }
    // A name of the list may not climb out either.
    ListFixture dir;
    dir.MakeFile(QStringLiteral("inside/f.dat"), 1);
    // Seen from \inside this name leads to the list itself, which exists and lies within the start
    // folder. It is refused for the ".." all the same, and the check stops without a row instead
    // of reporting a missing file.
    dir.WriteList({QByteArray("\\inside"), Entry(QStringLiteral("..\\ks.dat"), 1, '0')});
    const CheckResult result = RunCheck(dir.Folder());
    EXPECT_TRUE(result.Stopped());
    EXPECT_TRUE(result.rows.empty());
}

TEST(RunCheck, FolderLineBackToTheStartFolderIsAllowed) {
    ListFixture dir;
    dir.MakeFile(QStringLiteral("top.dat"), 2);
    dir.MakeFolder(QStringLiteral("A"));
    dir.WriteList({QByteArray("\\A"), QByteArray("\\"), Entry(QStringLiteral("top.dat"), 2, '1'),
                   QByteArray("\\A\\.."),  // would be inside, but ".." is refused
                   Entry(QStringLiteral("top.dat"), 2, '1')});
    const CheckResult result = RunCheck(dir.Folder());
    ASSERT_EQ(result.rows.size(), 1u);
    // A lone backslash is shown as the folder, unlike entries before any folder line, whose folder
    // is empty, though both mean the start folder.
    EXPECT_EQ(result.rows[0].folder, U("\\"));
    EXPECT_EQ(result.rows[0].verdict, QString());
    EXPECT_TRUE(result.Stopped());
}

}  // namespace
}  // namespace instcheck
