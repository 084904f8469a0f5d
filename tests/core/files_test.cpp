#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "support/program_folder.h"

namespace ks {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    fs::path Put(const std::string& name, const std::string& bytes) {
        return folder_.Put(dir_ / name, bytes);
    }
    static std::string Get(const fs::path& p) { return FileBytes(p); }
    ProgramFolder folder_{"ks600_files"};
    // A folder of its own, so that listings see only what a test put there.
    const fs::path dir_ = [this] {
        fs::create_directories(folder_.Root() / "work");
        return folder_.Root() / "work";
    }();
};

TEST_F(FilesTest, ScratchReplacesTheTargetOnlyWhenComplete) {
    const fs::path target = Put("part", "old contents");
    const fs::path scratch = dir_ / "z";
    WriteViaScratch(target, scratch, std::string(10000, 'n'));
    EXPECT_EQ(Get(target), std::string(10000, 'n'));
    EXPECT_FALSE(fs::exists(scratch));

    // A write that fails part-way leaves the target untouched.
    SetWriteFault([](const fs::path&, std::size_t) { return false; });
    EXPECT_THROW(WriteViaScratch(target, scratch, "new"), IoError);
    SetWriteFault(nullptr);
    EXPECT_EQ(Get(target), std::string(10000, 'n'));

    // The old version kept as a backup when asked.
    WriteViaScratch(target, scratch, "third", dir_ / "part.bak");
    EXPECT_EQ(Get(target), "third");
    EXPECT_EQ(Get(dir_ / "part.bak"), std::string(10000, 'n'));
    // Nothing but the target and the backup is left, failed write included.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(CpName(e.path().filename()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"part", "part.bak"}));
}

TEST_F(FilesTest, ScratchFilesAreNewAndOwnedByOneWrite) {
    // A link standing where the old fixed scratch name was, pointing at a
    // file elsewhere: neither the link nor what it points to is touched.
    const fs::path victim = folder_.Put(folder_.Root() / "victim", "keep me");
    const fs::path target = Put("tabl.txt", "old");
    fs::create_symlink(victim, dir_ / "tablr.txt");
    WriteViaScratch(target, dir_ / "tablr.txt", "new");
    EXPECT_EQ(Get(target), "new");
    EXPECT_FALSE(fs::is_symlink(target));
    EXPECT_TRUE(fs::is_symlink(dir_ / "tablr.txt"));
    EXPECT_EQ(Get(victim), "keep me");

    // Two writes under way at once never share a scratch file, and each
    // scratch is in the target's folder whatever folder the caller named.
    SafeWrite a(target, "z");
    SafeWrite b(target, "z");
    a.Write("from a");
    b.Write("from b");
    EXPECT_NE(a.ScratchPath(), b.ScratchPath());
    EXPECT_EQ(a.ScratchPath().parent_path(), dir_);
    a.Commit();
    EXPECT_EQ(Get(target), "from a");
    b.Commit();
    EXPECT_EQ(Get(target), "from b");
}

TEST_F(FilesTest, RewriteKeepsPermissionsDateAndRefusesReadOnlyFiles) {
    struct Case {
        const char* name;
        fs::perms perms;
        bool refused;
    } cases[] = {
        {"private", fs::perms::owner_read | fs::perms::owner_write, false},
        {"shared",
         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
             fs::perms::others_read,
         false},
        {"readOnly", fs::perms::owner_read | fs::perms::group_read, true},
    };
    const auto analysed = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    // In a series a working file is first held, then (a date asked for)
    // written after all by a later rewrite.
    for (const bool series : {false, true})
        for (const auto& c : cases) {
            const std::string name = std::string(c.name) + (series ? " in a series" : "");
            const fs::path p = Put(c.name, "old");
            fs::permissions(p, c.perms);
            std::optional<SeriesSync> held;
            if (series) held.emplace();
            const Durability durability = series ? Durability::Regenerated : Durability::Immediate;
            SafeWrite* started = nullptr;
            try {
                if (series) WriteViaScratch(p, dir_ / "z", "held", std::nullopt, durability);
                SafeWrite out(p, "z", durability);
                started = &out;
                out.Write("new");
                out.Commit(analysed);
            } catch (const IoError& e) {
                EXPECT_TRUE(c.refused) << name;
                EXPECT_EQ(std::string(e.what()).rfind("Файл защищен от записи: "_cp, 0), 0u)
                    << name;
            }
            held.reset();
            EXPECT_EQ(started == nullptr, c.refused) << name;
            EXPECT_EQ(fs::status(p).permissions(), c.perms) << name;
            EXPECT_EQ(Get(p), c.refused ? "old" : "new") << name;
            if (!c.refused) {
                EXPECT_EQ(fs::last_write_time(p), analysed) << name;
            }
            fs::permissions(p, fs::perms::owner_all);
        }
}

// A new version equal to the old one is not written: the file keeps its
// inode and gets only the date the rewrite would have given it; any other
// version, a prefix or an extension of the old one included, replaces it.
TEST_F(FilesTest, AVersionEqualToTheFileIsNotWritten) {
    const std::string old(70000, 'o');  // more than one gathered piece
    struct Case {
        const char* name;
        std::string bytes;
        bool written;
    } cases[] = {
        {"equal", old, false},
        {"shorter", old.substr(0, 69999), true},
        {"longer", old + "x", true},
        {"lastByteDiffers", old.substr(0, 69999) + "x", true},
        {"firstByteDiffers", "x" + old.substr(1), true},
        {"emptyOverEmpty", "", false},
    };
    const auto analysed = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    for (const auto& c : cases) {
        const fs::path p = Put(c.name, c.bytes.empty() ? "" : old);
        const auto inode = [&] {
            struct stat st {};
            ::stat(p.c_str(), &st);
            return st.st_ino;
        };
        const auto before = inode();
        SafeWrite out(p, "z");
        // Written a line at a time, as the archives are.
        for (std::size_t at = 0; at < c.bytes.size(); at += 1000)
            out.Write(std::string_view(c.bytes).substr(at, 1000));
        out.Commit(analysed, dir_ / "kept.bak");
        EXPECT_EQ(Get(p), c.bytes) << c.name;
        EXPECT_EQ(out.Replaced(), c.written) << c.name;
        EXPECT_EQ(inode() != before, c.written) << c.name;
        EXPECT_EQ(fs::last_write_time(p), analysed) << c.name;
        EXPECT_EQ(Get(dir_ / "kept.bak"), c.bytes.empty() ? "" : old) << c.name;
        EXPECT_TRUE(out.ScratchPath().empty() || !fs::exists(out.ScratchPath())) << c.name;
    }
}

// Inside a series the working files are held and written once at its end;
// the reads of this module see the held versions, appends grow them, and the
// analyst's files are written at once.
TEST_F(FilesTest, ASeriesHoldsItsWorkingFilesUntilItEnds) {
    const fs::path table = Put("tabl.txt", "before\r\n");
    const fs::path archive = dir_ / "arc.txt";
    const fs::path analysts = Put("H1A.hrm", "old");
    {
        SeriesSync series;
        for (int n = 1; n <= 3; ++n) {
            WriteLines(table, {"file " + std::to_string(n)}, Durability::Regenerated);
            if (n == 1)
                WriteViaScratch(archive, dir_ / "z", "row 1\r\n", std::nullopt,
                                Durability::Regenerated);
            else
                AppendBytes(archive, "row " + std::to_string(n) + "\r\n", Durability::Regenerated);
            EXPECT_EQ(ReadLines(table), std::vector<std::string>{"file " + std::to_string(n)});
        }
        // The analyst's file is synced and renamed beside the processing:
        // this module's reads wait for it.
        WriteViaScratch(analysts, dir_ / "z", "new");
        EXPECT_EQ(ReadBytes(analysts), "new");
        WriteViaScratch(analysts, dir_ / "z", "newer");
        char got[5];
        EXPECT_EQ(FileReader(analysts).ReadAt(0, got, 5), 5u);
        EXPECT_EQ(std::string(got, 5), "newer");
        EXPECT_EQ(Get(table), "before\r\n");
        EXPECT_FALSE(fs::exists(archive));
        std::vector<std::string> rows;
        ForEachLine(archive, [&](std::string_view line) {
            rows.emplace_back(line);
            return true;
        });
        EXPECT_EQ(rows, (std::vector<std::string>{"row 1", "row 2", "row 3"}));
        series.Sync();
        EXPECT_EQ(Get(analysts), "newer");
        EXPECT_EQ(Get(table), "file 3\r\n");
        EXPECT_EQ(Get(archive), "row 1\r\nrow 2\r\nrow 3\r\n");
        // After the end a further version is held again, and closing the
        // scope writes it.
        WriteLines(table, {"after"}, Durability::Regenerated);
        EXPECT_EQ(Get(table), "file 3\r\n");
    }
    EXPECT_EQ(Get(table), "after\r\n");
    // Without a series a working file is written at once.
    WriteLines(table, {"alone"}, Durability::Regenerated);
    EXPECT_EQ(Get(table), "alone\r\n");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(CpName(e.path().filename()));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"H1A.hrm", "arc.txt", "tabl.txt"}));
}

// Bytes queued for working files are made on another thread and written in
// the order queued: before the file is next touched, when asked, or when the
// series ends. Outside a series they are made and written at once.
TEST_F(FilesTest, QueuedWritesAreDoneInTheirOrderBeforeTheirFileIsTouched) {
    const fs::path table = Put("tabl.txt", "before\r\n");
    const fs::path archive = Put("arc.txt", "row 0\r\n");
    const fs::path other = Put("pasp.txt", "other\r\n");
    const auto here = std::this_thread::get_id();
    auto write = [](const fs::path& p) {
        return [p](const std::string& bytes) { AppendBytes(p, bytes, Durability::Regenerated); };
    };
    {
        SeriesSync series;
        std::thread::id maker;
        std::promise<void> begun;
        const auto made = QueueWrite(
            {table},
            [&maker, &begun] {
                maker = std::this_thread::get_id();
                begun.set_value();
                return std::string("file 1\r\n");
            },
            write(table));
        // Made on the series' thread when that one is free to take it (a
        // write waited for before is made by the one waiting).
        begun.get_future().wait();
        QueueWrite(
            {archive}, [made] { return "rows of " + made.get(); }, write(archive));
        QueueWrite(
            {table}, [] { return std::string("file 2\r\n"); }, write(table));
        // Another file is read as it is; this one waits for both its writes.
        EXPECT_EQ(ReadLines(other), std::vector<std::string>{"other"});
        EXPECT_EQ(ReadLines(table), (std::vector<std::string>{"before", "file 1", "file 2"}));
        EXPECT_NE(maker, here);
        // The archive's write was queued before the table's second one.
        EXPECT_EQ(ReadBytes(archive), "row 0\r\nrows of file 1\r\n");
        QueueWrite(
            {archive}, [] { return std::string("row 2\r\n"); }, write(archive));
        SettleQueuedWrites();
        EXPECT_EQ(ReadBytes(archive), "row 0\r\nrows of file 1\r\nrow 2\r\n");
        QueueWrite(
            {archive}, [] { return std::string("row 3\r\n"); }, write(archive));
        // Untouched, it waits for the end of the series.
        EXPECT_EQ(Get(archive), "row 0\r\nrows of file 1\r\nrow 2\r\n");
    }
    EXPECT_EQ(Get(archive), "row 0\r\nrows of file 1\r\nrow 2\r\nrow 3\r\n");
    EXPECT_EQ(Get(table), "before\r\nfile 1\r\nfile 2\r\n");
    std::thread::id maker;
    const auto alone = QueueWrite(
        {table},
        [&maker] {
            maker = std::this_thread::get_id();
            return std::string("alone\r\n");
        },
        write(table));
    EXPECT_EQ(maker, here);
    EXPECT_EQ(alone.get(), "alone\r\n");
    EXPECT_EQ(Get(table), "before\r\nfile 1\r\nfile 2\r\nalone\r\n");
}

// A series keeps the file it appends to open between its rows; a rewrite of
// that file in between puts the next rows into the new version.
TEST_F(FilesTest, RowsAppendedInASeriesFollowARewriteOfTheirFile) {
    const fs::path archive = Put("arc.txt", "row 0\r\n");
    {
        SeriesSync series;
        AppendBytes(archive, "row 1\r\n", Durability::Regenerated);
        AppendBytes(archive, "row 2\r\n", Durability::Regenerated);
        EXPECT_EQ(Get(archive), "row 0\r\nrow 1\r\nrow 2\r\n");
        WriteViaScratch(archive, dir_ / "z", "new\r\n");
        AppendBytes(archive, "row 3\r\n", Durability::Regenerated);
    }
    EXPECT_EQ(Get(archive), "new\r\nrow 3\r\n");
}

// A series' archive too long to hold is followed on the disk while it is the
// file's beginning: the same archive again leaves the file as it was (but
// for its date); any other ends as the new version, whoever reads it first.
TEST_F(FilesTest, AnArchiveTooLongToHoldIsFollowedOnTheDisk) {
    std::string rows;
    for (int n = 0; rows.size() < (600u << 10); ++n) rows += "row " + std::to_string(n) + "\r\n";
    const std::size_t piece = 3000;
    struct Case {
        const char* name;
        std::string old;      // the file before the series
        std::size_t written;  // the series writes rows[0, written)
        std::size_t changed;  // ... with the byte there changed (npos: none)
        bool readInBetween;
    } cases[] = {
        {"sameAgain", rows, rows.size(), std::string::npos, false},
        {"shorterThanBefore", rows, 400u << 10, std::string::npos, false},
        {"longerThanBefore", rows.substr(0, 300u << 10), rows.size(), std::string::npos, false},
        {"differsLate", rows, rows.size(), 500u << 10, false},
        {"differsEarly", rows, rows.size(), 100, false},
        {"readInBetween", rows, rows.size(), std::string::npos, true},
    };
    for (const auto& c : cases) {
        std::string expected = rows.substr(0, c.written);
        if (c.changed != std::string::npos) expected[c.changed] = '#';
        const fs::path archive = Put("arc.txt", c.old);
        struct stat before {};
        ::stat(archive.c_str(), &before);
        {
            SeriesSync series;
            WriteViaScratch(archive, dir_ / "z", expected.substr(0, piece), std::nullopt,
                            Durability::Regenerated);
            for (std::size_t at = piece; at < expected.size(); at += piece) {
                AppendBytes(archive, expected.substr(at, piece), Durability::Regenerated);
                if (c.readInBetween && at == 450u * 1024 / piece * piece) {
                    EXPECT_EQ(ReadBytes(archive), expected.substr(0, at + piece)) << c.name;
                }
            }
        }
        EXPECT_EQ(Get(archive), expected) << c.name;
        struct stat after {};
        ::stat(archive.c_str(), &after);
        EXPECT_EQ(after.st_ino == before.st_ino, expected == c.old && !c.readInBetween) << c.name;
    }
}

// A queued write that fails is told at the next touch of its file (or when
// the series ends); the writes queued after it are dropped, those before it
// are done: the files end as if the run had stopped there.
TEST_F(FilesTest, AFailedQueuedWriteDropsTheWritesAfterIt) {
    const fs::path table = Put("tabl.txt", "before\r\n");
    const fs::path archive = Put("arc.txt", "row 0\r\n");
    auto append = [](const fs::path& p) {
        return [p](const std::string& bytes) { AppendBytes(p, bytes, Durability::Regenerated); };
    };
    auto fail = [](const std::string&) { throw IoError("ошибка записи файла"_cp, "arc.txt"); };
    auto text = [](std::string t) { return [t] { return t; }; };
    {
        SeriesSync series;
        QueueWrite({table}, text("file 1\r\n"), append(table));
        QueueWrite({archive}, text("lost\r\n"), fail);
        QueueWrite({table}, text("file 2\r\n"), append(table));
        EXPECT_THROW(ReadLines(archive), IoError);
        EXPECT_EQ(ReadLines(table), (std::vector<std::string>{"before", "file 1"}));
        QueueWrite({table}, text("file 3\r\n"), append(table));
        QueueWrite({archive}, text("lost\r\n"), fail);
        EXPECT_THROW(series.Sync(), IoError);
    }
    EXPECT_EQ(Get(table), "before\r\nfile 1\r\nfile 3\r\n");
    EXPECT_EQ(Get(archive), "row 0\r\n");
}

// An analyst's file that cannot be put in place in a series is told at the
// end of the series, and its scratch goes.
TEST_F(FilesTest, AFailedRenameInASeriesIsToldAtItsEnd) {
    // A folder where the file should be: the rename cannot replace it.
    const fs::path p = dir_ / "H1A.hrm";
    fs::create_directories(p / "inside");
    SeriesSync series;
    SafeWrite out(p, "z.hrm");
    out.Write("new");
    out.Commit();
    EXPECT_THROW(series.Sync(), IoError);
    EXPECT_TRUE(fs::is_directory(p / "inside"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(CpName(e.path().filename()));
    EXPECT_EQ(names, std::vector<std::string>{"H1A.hrm"});
}

// Inside a series, a chromatogram read whole is written, synced and renamed
// by the series' threads: the readers that follow see the new version with
// the date asked for, and a failed write there is told at the next touch,
// leaving the old version and no scratch file.
TEST_F(FilesTest, AChromatogramReadWholeIsReplacedBesideTheSeries) {
    const ReadCache once;
    const fs::path hrm = Put("H1A.hrm", std::string(5000, 'a'));
    fs::permissions(hrm, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const FileTime date = FileTime::clock::now() - std::chrono::hours(30);
    auto rewrite = [&](const std::string& bytes) {
        char got[1];
        FileReader(hrm).ReadAt(0, got, 1);  // read whole and kept
        SafeWrite out(hrm, "z.hrm");
        out.Write(bytes);
        out.Commit(date);
    };
    auto names = [&] {
        std::vector<std::string> n;
        for (const auto& e : fs::directory_iterator(dir_)) n.push_back(CpName(e.path().filename()));
        return n;
    };
    {
        SeriesSync series;
        rewrite(std::string(4000, 'a') + std::string(2000, 'b'));
        EXPECT_EQ(ReadBytes(hrm), std::string(4000, 'a') + std::string(2000, 'b'));
        EXPECT_EQ(*FileDate(hrm), date);
        series.Sync();
    }
    EXPECT_EQ(fs::status(hrm).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names(), std::vector<std::string>{"H1A.hrm"});
    {
        SeriesSync series;
        SetWriteFault([](const fs::path&, std::size_t) { return false; });
        rewrite("c");
        EXPECT_THROW(series.Sync(), IoError);
        SetWriteFault(nullptr);
    }
    EXPECT_EQ(Get(hrm), std::string(4000, 'a') + std::string(2000, 'b'));
    EXPECT_EQ(names(), std::vector<std::string>{"H1A.hrm"});
}

// A file read ahead is what a reader finds only while it is still that
// file: replaced, or written over in place, after the read ahead, the reader
// gets the new bytes.
TEST_F(FilesTest, AFileReadAheadIsTheFileAsItIsWhenOpened) {
    const ReadCache once;
    auto readAll = [](const fs::path& p) {
        FileReader r(p);
        std::string got(static_cast<std::size_t>(r.SizeBytes()), '\0');
        got.resize(r.ReadAt(0, got.data(), got.size()));
        return got;
    };
    const fs::path a = Put("H1A.hrm", std::string(3000, 'a'));
    const fs::path b = Put("H2A.hrm", std::string(3000, 'b'));
    ReadAhead(a);
    EXPECT_EQ(readAll(a), std::string(3000, 'a'));
    ReadAhead(b);
    Put("H2A.hrm.new", "replaced");
    fs::rename(dir_ / "H2A.hrm.new", b);
    EXPECT_EQ(readAll(b), "replaced");
    ReadAhead(a);
    ReadAhead(b);  // the read of a is let go
    std::ofstream(a, std::ios::binary | std::ios::trunc) << "written over";
    EXPECT_EQ(readAll(a), "written over");
    EXPECT_EQ(readAll(b), "replaced");
}

// An append is one write: a failed one leaves the file as it was.
TEST_F(FilesTest, AFailedAppendLeavesTheFileAsItWas) {
    const fs::path p = Put("arc.txt", "row 1\r\n");
    SetWriteFault([](const fs::path&, std::size_t) { return false; });
    EXPECT_THROW(AppendBytes(p, "row 2\r\n"), IoError);
    SetWriteFault(nullptr);
    EXPECT_EQ(Get(p), "row 1\r\n");
    AppendBytes(p, "row 2\r\n");
    EXPECT_EQ(Get(p), "row 1\r\nrow 2\r\n");
    fs::permissions(p, fs::perms::owner_read);
    EXPECT_THROW(AppendBytes(p, "row 3\r\n"), IoError);
    fs::permissions(p, fs::perms::owner_all);
    EXPECT_EQ(Get(p), "row 1\r\nrow 2\r\n");
}

// Read once inside a ReadCache, a file is read again after this program
// rewrites or appends to it, and a file found missing is seen once made.
TEST_F(FilesTest, ReadOnceSeesThisProgramsOwnWrites) {
    const fs::path p = Put("sm", "one\r\n");
    const fs::path later = dir_ / "kolon";
    const ReadCache once;
    EXPECT_EQ(ReadLines(p), std::vector<std::string>{"one"});
    EXPECT_FALSE(ReadLinesIfExists(later));
    EXPECT_FALSE(SharedLinesIfExists(later));
    // Shared lines are split once while the file stays as it is.
    const auto first = SharedLinesIfExists(p);
    EXPECT_EQ(*first, std::vector<std::string>{"one"});
    EXPECT_EQ(SharedLinesIfExists(p), first);
    WriteLines(p, {"two"});
    EXPECT_EQ(ReadLines(p), std::vector<std::string>{"two"});
    EXPECT_EQ(*SharedLinesIfExists(p), std::vector<std::string>{"two"});
    AppendBytes(p, "three\r\n");
    EXPECT_EQ(ReadLines(p), (std::vector<std::string>{"two", "three"}));
    EXPECT_EQ(*SharedLinesIfExists(p), (std::vector<std::string>{"two", "three"}));
    WriteLines(later, {"made"});
    EXPECT_EQ(ReadLinesIfExists(later), std::vector<std::string>{"made"});
    EXPECT_EQ(*SharedLinesIfExists(later), std::vector<std::string>{"made"});
    {
        // A version a series holds is the one read.
        SeriesSync series;
        WriteLines(later, {"held"}, Durability::Regenerated);
        EXPECT_EQ(*SharedLinesIfExists(later), std::vector<std::string>{"held"});
    }
    EXPECT_EQ(*SharedLinesIfExists(later), std::vector<std::string>{"held"});
    // A file read whole by a reader is served from the bytes read while it
    // is the same file, and read again once it has been replaced.
    const fs::path hrm = Put("H1A.hrm", "abcd");
    char got[4];
    FileReader(hrm).ReadAt(0, got, 4);
    WriteViaScratch(hrm, dir_ / "z", "wxyz");
    EXPECT_EQ(FileReader(hrm).ReadAt(0, got, 4), 4u);
    EXPECT_EQ(std::string(got, 4), "wxyz");
}

// Read a piece at a time, the lines are what the whole file cut into lines
// gives, also where a piece ends inside a line or between CR and LF.
TEST_F(FilesTest, LinesReadPieceByPieceAreTheLinesOfTheWholeFile) {
    const std::string a(65535, 'a');
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"oneEmptyLine", "\r\n"},
        {"crLfAcrossThePieces", a + "\r\nb"},
        {"lfOnTheBoundary", a + "x\ny"},
        {"lineLongerThanAPiece", a + a + a + "\r\n\r\nlast\r"},
        {"loneCarriageReturns", "x\r\r\n\ry\n"},
    };
    for (const auto& c : cases) {
        const fs::path p = Put("pics", c.bytes);
        std::vector<std::string> lines;
        EXPECT_TRUE(ForEachLine(p, [&](std::string_view line) {
            lines.emplace_back(line);
            return true;
        })) << c.name;
        EXPECT_EQ(lines, SplitLines(c.bytes)) << c.name;
    }
    // Stopping early, a missing file, a folder in the file's place.
    const fs::path p = Put("pics", "1\n2\n3\n");
    int seen = 0;
    ForEachLine(p, [&](std::string_view) { return ++seen < 2; });
    EXPECT_EQ(seen, 2);
    EXPECT_FALSE(ForEachLine(dir_ / "missing", [](std::string_view) { return true; }));
    fs::create_directories(dir_ / "folder");
    EXPECT_THROW(ForEachLine(dir_ / "folder", [](std::string_view) { return true; }), IoError);
}

TEST_F(FilesTest, LinesEndWithCrLfAndReadEitherEnding) {
    const fs::path p = dir_ / "list";
    WriteLines(p, {"один"_cp, "", "two"});
    EXPECT_EQ(Get(p), "один\r\n\r\ntwo\r\n"_cp);
    const std::vector<std::string> expected = {"один"_cp, "", "two"};
    EXPECT_EQ(ReadLines(p), expected);

    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"a\nb\r\nc", {"a", "b", "c"}}, {"", {}}, {"\r\n", {""}}, {"x\r\r\n", {"x\r"}}};
    for (const auto& [bytes, lines] : cases) EXPECT_EQ(ReadLines(Put("t", bytes)), lines);
    EXPECT_THROW(ReadLines(dir_ / "missing"), IoError);
    EXPECT_FALSE(ReadLinesIfExists(dir_ / "missing").has_value());
    // A folder standing where a settings or archive file should be is a
    // file error with the Russian message, not a stream exception.
    fs::create_directories(dir_ / "folder");
    EXPECT_THROW(ReadLines(dir_ / "folder"), IoError);
    EXPECT_THROW(ReadLinesIfExists(dir_ / "folder"), IoError);
}

TEST_F(FilesTest, OneProgramHoldsTheFolderAtATime) {
    auto first = std::make_unique<FolderLock>(dir_);
    try {
        FolderLock second(dir_, std::chrono::milliseconds(100));
        ADD_FAILURE() << "a held folder was taken again";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Рабочая папка занята другой программой: "_cp + CpName(dir_));
    }
    first.reset();
    EXPECT_NO_THROW(FolderLock(dir_, std::chrono::milliseconds(100)));
    EXPECT_THROW(FolderLock(dir_ / "missing"), IoError);
}

TEST_F(FilesTest, FileDateIsTheModificationTime) {
    const fs::path p = Put("H1A.hrm", "data");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 1000);
    fs::last_write_time(p, old);
    EXPECT_EQ(FileDate(p), old);
    EXPECT_FALSE(FileDate(dir_ / "missing").has_value());
}

TEST_F(FilesTest, ListFilesMatchesDosMasksWithoutCase) {
    for (const char* name : {"H1A.hrm", "h2b.HRM", "H3A.hrm.bak", "notes.txt", "Пар.hrm"})
        Put(name, "");
    Put("a", "");
    fs::create_directories(dir_ / "sub.hrm");
    const std::vector<std::string> hrm = {"H1A.hrm", "h2b.HRM", "Пар.hrm"_cp};
    EXPECT_EQ(ListFiles(dir_, "*.hrm"), hrm);
    const std::vector<std::string> one = {"H1A.hrm"};
    EXPECT_EQ(ListFiles(dir_, "H?a.*M"), one);
    EXPECT_EQ(ListFiles(dir_ / "missing", "*.*").size(), 0u);
}

}  // namespace
}  // namespace ks
