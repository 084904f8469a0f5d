#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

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

TEST_F(FilesTest, DateRestoreSetsTheModificationTime) {
    const fs::path p = Put("H1A.hrm", "data");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 1000);
    ASSERT_TRUE(FileDateRestore(p, old));
    EXPECT_EQ(FileDate(p), old);
    EXPECT_FALSE(FileDateRestore(dir_ / "missing", old));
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
