/*
 * Runs the passport functions against a real folder on disk: the fixture writes the caption file,
 * the lists and one binary recording, and the tests load it, edit or save the passport, then
 * compare text and files with exact expectations. A passport travels from the recording's 20
 * header words through the lists into display rows, and from edited rows and the header held in
 * the work state back into a new recording beside the source. Loading has to come first in the row
 * and save tests, because it fills that work state. Refusals are told through the scripted
 * prompts, while failures of files are thrown as errors.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

#include "road/chromatogram_load.h"
#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "core/numbers.h"
#include "road/opening.h"
#include "methods/passport.h"
#include "support/program_folder.h"

namespace fs = std::filesystem;

namespace {

using ks::WordAt;

// Row 0's caption is exactly 28 characters, row 2's is longer.
const char* kCaption0 = "Детектор, тип и номер канала";
const char* kCaption2 = "Газ-носитель (марка и чистота газа)";

// A program folder with list files, "regn.txt" and one series with H1A.hrm:
// 20.00 minutes at 12.5 Hz (15000 raw samples), two marks, a comment.
class PassportTest : public ::testing::Test {
  protected:
    // The parameters and the current file name have to be in the state before Load, which takes no
    // arguments and works from them. The recording is written last, once the captions and lists it
    // refers to by number exist.
    void SetUp() override {
        fs::create_directories(Series());
        state_.programFolder = root_;
        state_.seriesFolder = "S1";
        state_.params.filterTimeConstant = 80;  // width 1 at 12.5 Hz

        List("detect", {"ДТП", "ПИД", "ЭЗД"});
        List("gas", {"Гелий", "Азот"});
        List("kolon", {"K1", "K2", "K3"});
        List("temp", {"Изотерма 100", "Программа:50g-5m;10g/m;250g-10m"});
        List("sm", {"Смесь 1"});
        std::vector<const char*> regn = {"Паспорт",
                                         kCaption0,
                                         "Диапазон:множитель",
                                         kCaption2,
                                         "Колонка",
                                         "Температурный режим",
                                         "N1",
                                         "N2",
                                         "N3",
                                         "N4",
                                         "N5",
                                         "N6",
                                         "Смесь",
                                         "Длительность, мин",
                                         "-",
                                         "Масштаб",
                                         "Комментарий"};
        std::vector<std::string> lines;
        for (const char* l : regn) lines.push_back(ks::Cp1251(l));
        ks::WriteLines(root_ / "regn.txt", lines);

        // Words that the tests trace: 1 to 4 are the detector, gas, column and temperature list
        // numbers, counted from 1; 5, 15, 16, 6, 7 and 8 feed rows N1 to N6 in that order; 10 is
        // the gain multiplier and 17 the gain exponent; 9 holds 1000 x ln of the scale, so 0 means
        // 1.00. Words 14 and 18 count comment characters and marks, and are 0 here although both
        // exist; the saved files carry the real counts.
        hrm_.header = {12, 2, 1, 3, 2, 30, 1, 2, 3, 0, 2, 777, 1, 4, 0, 200, 220, 3, 0, 0};
        hrm_.finalWord = 80;
        // A sawtooth from -500 to 499 gives both negative and positive samples, so a byte
        // comparison also covers the sign.
        for (int k = 0; k < 15000; ++k)
            hrm_.samples.push_back(static_cast<std::int16_t>(k % 1000 - 500));
        hrm_.comment = "проба 1"_cp;
        // The two marks lie on either side of sample 7500, where the test that shortens the
        // recording to 10 minutes cuts it: one has to survive and the other has to go.
        hrm_.marks = {{{100, 5000, 'M'}}, {{9000, 12000, 'M'}}};
        source_ = Series() / "H1A.hrm";
        ks::WriteBytes(source_, hrm_.Bytes());
        // Ten days back, so that a saved file carrying the source's date can be told from one that
        // merely got the current time.
        fs::last_write_time(source_, fs::last_write_time(source_) - std::chrono::hours(240));
        state_.currentFileName = ks::CpName(source_);
    }

    fs::path Series() const { return root_ / "DATA" / "S1"; }
    // Names and items are given in UTF-8 and stored in CP1251, the encoding the expected values
    // use as well. An item's position, counted from 1, is the number the header refers to.
    void List(const char* name, std::vector<const char*> items) const {
        std::vector<std::string> lines;
        for (const char* i : items) lines.push_back(ks::Cp1251(i));
        ks::WriteLines(root_ / "SPACE" / name, lines);
    }
    // ASSERT macros leave the enclosing function with a plain return, so this has to stay void.
    // The point count equals the raw sample count because each point is made of one sample.
    void Load() {
        ASSERT_TRUE(ks::ChromatogramLoad(state_, prompts_));
        ASSERT_EQ(state_.pointCount, 15000);
    }
    std::vector<std::string> SeriesFiles() const { return ks::ListFiles(Series(), "*.*"); }

    // Has to be declared before root_: members are initialised in declaration order, and root_ is
    // taken from this object.
    ks::ProgramFolder folder_{"ks600_passport"};
    const fs::path root_ = folder_.Root();
    fs::path source_;
    ks::Hrm hrm_;
    ks::WorkState state_;
    ks::ScriptedPrompts prompts_;
};

// Follows header numbers to list entries, for example detector 2 to "ПИД" and column 3 to "K3",
// and checks the computed rows: 15000 samples / 12.5 Hz / 60 = 20.00 minutes.
TEST_F(PassportTest, RowsShowTheHeaderThroughTheLists) {
    Load();
    const ks::Passport p = ks::RefreshPassport(state_);
    EXPECT_EQ(p.captions[0], ks::Cp1251(kCaption0));
    EXPECT_EQ(p.captions[12], "Длительность, мин"_cp);
    EXPECT_EQ(p.captions[13], "Масштаб"_cp);
    EXPECT_EQ(p.captions[14], "Комментарий"_cp);
    EXPECT_EQ(p.captions[15], "Частота АЦП"_cp);
    EXPECT_EQ(p.captions[16], "Отмечено пиков"_cp);
    // Numbers are right-aligned in fixed widths, so the leading spaces are part of the expected
    // values. Row 1 reads exponent first, then multiplier: header words 17 and 10 give "3:2".
    const std::array<std::string, ks::kPassportRows> values = {
        "ПИД"_cp, "   3:2",     "Гелий"_cp, "K3",     "Программа:50g-5m;10g/m;250g-10m"_cp,
        "  30",   " 200",       " 220",     "   1",   "   2",
        "   3",   "Смесь 1"_cp, "20.00",    "  1.00", "проба 1"_cp,
        "12.500", "   2"};
    EXPECT_EQ(p.values, values);

    // Index 0 and an index past the end of the list show nothing.
    state_.header.detectorIndex = 0;
    state_.header.gasIndex = 3;
    // The gas list has two entries, so 3 is the first number past its end. The rows are built anew
    // from the changed header; the earlier passport object keeps its old values.
    const ks::Passport q = ks::RefreshPassport(state_);
    EXPECT_EQ(q.values[0], "");
    EXPECT_EQ(q.values[2], "");
}

TEST_F(PassportTest, PassportTextPadsCaptionsTo28) {
    Load();
    ks::WritePassportText(state_);
    const std::string text = ks::ReadBytes(root_ / "pasp.txt");
    // In CP1251 one character is one byte, so this caption fills the column exactly and its value
    // follows without a space. The longer caption of row 2 is not cut; its value starts right
    // after it.
    ASSERT_EQ(ks::Cp1251(kCaption0).size(), 28u);
    // The text differs from the table in one row: "3:2" loses its leading spaces here, while the
    // numbers N1 to N6 and the scale keep theirs.
    const std::vector<std::string> expected = {
        ks::Cp1251(kCaption0) + "ПИД"_cp,
        ks::LeftAlign("Диапазон:множитель"_cp, 28) + "3:2",
        ks::Cp1251(kCaption2) + "Гелий"_cp,
        ks::LeftAlign("Колонка"_cp, 28) + "K3",
        ks::LeftAlign("Температурный режим"_cp, 28) + "Программа:50g-5m;10g/m;250g-10m"_cp,
        ks::LeftAlign("N1", 28) + "  30",
        ks::LeftAlign("N2", 28) + " 200",
        ks::LeftAlign("N3", 28) + " 220",
        ks::LeftAlign("N4", 28) + "   1",
        ks::LeftAlign("N5", 28) + "   2",
        ks::LeftAlign("N6", 28) + "   3",
        ks::LeftAlign("Смесь"_cp, 28) + "Смесь 1"_cp,
        ks::LeftAlign("Длительность, мин"_cp, 28) + "20.00",
        ks::LeftAlign("Масштаб"_cp, 28) + "  1.00",
        ks::LeftAlign("Комментарий"_cp, 28) + "проба 1"_cp,
        ks::LeftAlign("Частота АЦП"_cp, 28) + "12.500",
        ks::LeftAlign("Отмечено пиков"_cp, 28) + "   2",
    };
    std::string bytes;
    for (const auto& l : expected) bytes += l + "\r\n";
    EXPECT_EQ(text, bytes);
    EXPECT_EQ(state_.durationSeconds, 1200);

    // A comment holding a line break stays on its row.
    ks::SaveComment(state_, "a\r\nb");
    ks::WritePassportText(state_);
    const auto lines = ks::ReadLines(root_ / "pasp.txt");
    // The carriage return and the line feed each become one space, giving "a  b". Left as they
    // were, they would split the row and make 18 lines.
    ASSERT_EQ(lines.size(), 17u);
    EXPECT_EQ(lines[14], ks::LeftAlign("Комментарий"_cp, 28) + "a  b");
}

TEST_F(PassportTest, MissingPassportFilesAreErrors) {
    Load();
    for (const fs::path& file :
         {root_ / "regn.txt", root_ / "SPACE" / "detect", root_ / "SPACE" / "gas",
          root_ / "SPACE" / "kolon", root_ / "SPACE" / "temp", root_ / "SPACE" / "sm"}) {
        const fs::path kept = file.string() + ".kept";
        // One file is absent at a time and is put back before the next turn, so each error belongs
        // to the file named in the failure text. The EXPECT checks do not leave the loop, so the
        // file returns even when a check fails.
        fs::rename(file, kept);
        EXPECT_THROW(ks::RefreshPassport(state_), ks::IoError) << file;
        EXPECT_THROW(ks::WritePassportText(state_), ks::IoError) << file;
        fs::rename(kept, file);
    }
}

TEST_F(PassportTest, OpeningWritesThePassportTextAndTheTemperatureProgramme) {
    // An empty active calibration: processing identifies nothing.
    ks::WriteLines(root_ / "SPACE" / "cal.grd", {"#"});
    state_.activeCalibrationName = "cal";
    state_.currentFileName.clear();
    ks::TakeChosenFiles(state_, {ks::CpName(source_)});
    ASSERT_TRUE(ks::OpenSequence(state_, prompts_));
    EXPECT_EQ(ks::ReadLines(root_ / "pasp.txt").at(12),
              ks::LeftAlign("Длительность, мин"_cp, 28) + "20.00");
    const auto& t = state_.temperature;
    // n is the index of the last node, so there are four. The programme holds 50 for 5 minutes,
    // climbs to 250 at 10 a minute, which takes (250 - 50) / 10 = 20 minutes, and holds for 10
    // more: nodes at 0, 5, 25 and 35. The recording lasts only 20 minutes, and the last node stays
    // at 35.
    ASSERT_EQ(t.n, 3);
    EXPECT_EQ(t.time[2], 25);
    EXPECT_EQ(t.time[3], 35);
    EXPECT_EQ(t.temperature[3], 250);
    EXPECT_EQ(t.scaleMaximum, 250);

    // Without its captions or a list the opening fails naming the file, and
    // "pasp.txt" keeps the last passport written.
    const std::string written = ks::ReadBytes(root_ / "pasp.txt");
    const fs::path space = root_ / "SPACE";
    for (const fs::path& missing : {root_ / "regn.txt", space / "detect", space / "gas",
                                    space / "kolon", space / "temp", space / "sm"}) {
        // The contents are kept in memory and written back at the end of the turn. Comparing
        // "pasp.txt" before that shows that the failed opening did not touch it, not even by
        // emptying it.
        const std::string kept = ks::ReadBytes(missing);
        fs::remove(missing);
        try {
            ks::OpenSequence(state_, prompts_);
            ADD_FAILURE() << missing << ": no error";
        } catch (const ks::IoError& e) {
            EXPECT_NE(std::string(e.what()).find(ks::CpName(missing)), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(ks::ReadBytes(root_ / "pasp.txt"), written) << missing;
        ks::WriteBytes(missing, kept);
    }
}

TEST_F(PassportTest, ChoicesHoldAtMost64EntriesAndSetTheIndex) {
    Load();
    std::vector<std::string> many;
    for (int k = 1; k <= 70; ++k) many.push_back("Detector " + std::to_string(k));
    ks::WriteLines(root_ / "SPACE" / "detect", many);
    // Row 0 has a list and is cut to its first 64 lines out of 70. Row 1, the gain, is typed in
    // rather than chosen, so it offers nothing.
    const auto entries = ks::PassportChoices(state_, 0);
    ASSERT_EQ(entries.size(), 64u);
    EXPECT_EQ(entries.back(), "Detector 64");
    EXPECT_TRUE(ks::PassportChoices(state_, 1).empty());

    ks::Passport p = ks::RefreshPassport(state_);
    ks::ChoosePassportEntry(state_, p, 11, 1);
    // Entries are numbered from 1, so 64 is the last one offered. The choice changes both the
    // shown text and the number in the state's header; 65 has a line in the file but is refused,
    // and the number stays 64.
    ks::ChoosePassportEntry(state_, p, 0, 64);
    EXPECT_EQ(p.values[0], "Detector 64");
    EXPECT_EQ(state_.header.detectorIndex, 64);
    EXPECT_EQ(state_.header.smIndex, 1);
    ks::ChoosePassportEntry(state_, p, 0, 65);  // beyond what the list shows
    EXPECT_EQ(state_.header.detectorIndex, 64);
}

TEST_F(PassportTest, ModelPassportRoundTrip) {
    Load();
    ks::MakeModelPassport(state_);
    const auto lines = ks::ReadLines(root_ / "paspo.txt");
    // Twelve lines: detector, gain, gas, column, temperature, N1 to N6 and the mixture. List rows
    // are stored as numbers rather than texts, so applying the model later depends on the order of
    // the lists.
    const std::vector<std::string> expected = {"2",    "3:2",  "1",    "3",    "2",    "  30",
                                               " 200", " 220", "   1", "   2", "   3", "1"};
    EXPECT_EQ(lines, expected);

    // A fresh state that has only the program folder: whatever its header holds afterwards came
    // from "paspo.txt".
    ks::WorkState other;
    other.programFolder = root_;
    ks::ApplyModelPassport(other);
    EXPECT_TRUE(other.passportChanged);
    const auto& h = other.header;
    EXPECT_EQ(h.detectorIndex, 2);
    EXPECT_EQ(h.gainExponent, 3);
    EXPECT_EQ(h.gainMultiplier, 2);
    EXPECT_EQ(h.gasIndex, 1);
    EXPECT_EQ(h.columnIndex, 3);
    EXPECT_EQ(h.temperatureIndex, 2);
    EXPECT_EQ(h.smIndex, 1);
    const std::array<std::string, 7> texts = {"   2", "  30", " 200", " 220",
                                              "   1", "   2", "   3"};
    EXPECT_EQ(h.wordTexts, texts);

    // Numbers are re-aligned in 4 characters; a text that is not a number is 0.
    ks::ApplyModelPassportLines(
        other, {"1", "x:0", "1", "1", "1", "7", "12345", "-3", "a", "5", "6", "2"});
    EXPECT_EQ(other.header.gainExponent, 0);
    EXPECT_EQ(other.header.gainMultiplier, 1);  // a 0 multiplier counts as 1
    EXPECT_EQ(other.header.wordTexts[1], "   7");
    // "12345" does not fit and keeps its first four characters, while "-3" is filled with spaces
    // on the left.
    EXPECT_EQ(other.header.wordTexts[2], "1234");
    EXPECT_EQ(other.header.wordTexts[3], "  -3");
    EXPECT_EQ(other.header.wordTexts[4], "   0");

    fs::remove(root_ / "paspo.txt");
    EXPECT_THROW(ks::ApplyModelPassport(other), ks::IoError);
}

// Captures the source's bytes and date before saving, then checks both files against them, so
// copying and leaving the source alone are proved together.
TEST_F(PassportTest, UnchangedPassportSavesTheWholeRecording) {
    Load();
    const std::string before = ks::ReadBytes(source_);
    const auto date = fs::last_write_time(source_);
    state_.view.magnification = 2.7;
    const fs::path saved = ks::SavePassport(state_, prompts_, ks::RefreshPassport(state_));
    EXPECT_EQ(saved, Series() / "H2a.hrm");
    EXPECT_TRUE(prompts_.said.empty());

    // The same file but for the magnification word.
    std::string expected = before;
    // Byte 38 is the low byte of word 19, since a word is two bytes with the low one first. The
    // magnification 2.7 is cut to 2, not rounded to 3.
    expected[38] = 2;
    EXPECT_EQ(ks::ReadBytes(saved), expected);
    EXPECT_EQ(fs::last_write_time(saved), date);
    EXPECT_EQ(ks::ReadBytes(source_), before);
    EXPECT_EQ(fs::last_write_time(source_), date);

    // A second save takes the next number.
    EXPECT_EQ(ks::SavePassport(state_, prompts_, ks::RefreshPassport(state_)),
              Series() / "H3a.hrm");
    const std::vector<std::string> files = {"H1A.hrm", "H2a.hrm", "H3a.hrm"};
    EXPECT_EQ(SeriesFiles(), files);
}

TEST_F(PassportTest, SourceWhoseCountsDoNotFitIsNotCopied) {
    Load();
    // Changed on disk after the opening: a comment length beyond the file.
    std::string damaged = ks::ReadBytes(source_);
    // Word 14, the comment length, sits in bytes 28 and 29. The file has 20 + 15000 + 7 + 6 + 1 =
    // 15034 words, so 30000 comment words cannot fit. The state was loaded from the good file, so
    // the error shows that saving reads the source again.
    damaged[28] = static_cast<char>(30000 & 0xFF);
    damaged[29] = static_cast<char>(30000 >> 8);
    ks::WriteBytes(source_, damaged);
    try {
        ks::SavePassport(state_, prompts_, ks::RefreshPassport(state_));
        ADD_FAILURE() << "saved";
    } catch (const ks::IoError& e) {
        // rfind from position 0 succeeds only when the message begins with this text.
        EXPECT_EQ(std::string(e.what()).rfind("Файл поврежден: "_cp, 0), 0u) << e.what();
    }
    EXPECT_EQ(ks::ReadBytes(source_), damaged);
    const std::vector<std::string> files = {"H1A.hrm"};
    EXPECT_EQ(SeriesFiles(), files);
}

TEST_F(PassportTest, ShorterDurationCutsTheRecording) {
    Load();
    ks::Passport p = ks::RefreshPassport(state_);
    p.values[ks::kDurationRow] = "10";
    const std::string saved = ks::ReadBytes(ks::SavePassport(state_, prompts_, p));
    const std::string source = ks::ReadBytes(source_);
    // 10 minutes at 12.5 Hz: 7500 samples; the mark ending past them is dropped.
    const std::size_t comment = hrm_.comment.size();
    // In words: header, samples, comment with one word per character, one mark of three words and
    // the final word, 7531 in all with the 7-character comment.
    ASSERT_EQ(saved.size(), 2 * (20 + 7500 + comment + 3 + 1));
    // The samples begin at byte 40, after 20 header words. The cut takes them from the front of
    // the recording without changing them.
    EXPECT_EQ(saved.substr(40, 2 * 7500), source.substr(40, 2 * 7500));
    EXPECT_EQ(WordAt(saved, 18), 1);
    EXPECT_EQ(WordAt(saved, 14), static_cast<std::int16_t>(comment));
    const std::size_t marks = 20 + 7500 + comment;
    EXPECT_EQ(WordAt(saved, marks), 100);
    EXPECT_EQ(WordAt(saved, marks + 1), 5000);
    EXPECT_EQ(WordAt(saved, marks + 2), 'M');
    EXPECT_EQ(WordAt(saved, marks + 3), 80);

    // The new file opens as 10 minutes.
    ks::WorkState reopened;
    reopened.programFolder = root_;
    reopened.params.filterTimeConstant = 80;
    reopened.currentFileName = ks::CpName(Series() / "H2a.hrm");
    ASSERT_TRUE(ks::ChromatogramLoad(reopened, prompts_));
    EXPECT_EQ(reopened.pointCount, 7500);
    // The same filter constant as in the fixture gives one sample per point, so the 7500 points
    // confirm the new sample count.
    EXPECT_EQ(ks::RefreshPassport(reopened).values[ks::kDurationRow], "10.00");

    // A longer, zero or negative duration keeps the whole recording.
    for (const char* minutes : {"25", "0", "-3", "abc"}) {
        p.values[ks::kDurationRow] = minutes;
        // The source is still the full recording, so each of these saves starts again from 15000
        // samples and not from the shortened file.
        const fs::path again = ks::SavePassport(state_, prompts_, p);
        EXPECT_EQ(fs::file_size(again), source.size()) << minutes;
    }
}

// Mixes the two ways of editing: list choices change the header in the state, while typed values
// stay in the passport rows until the save turns them into header words.
TEST_F(PassportTest, EditedRowsGoIntoTheNewHeader) {
    Load();
    ks::Passport p = ks::RefreshPassport(state_);
    ks::ChoosePassportEntry(state_, p, 0, 3);
    ks::ChoosePassportEntry(state_, p, 4, 1);
    p.values[1] = "   4:5";
    p.values[5] = "12";
    p.values[6] = "-7";
    p.values[8] = "ab";  // not a number: 0
    p.values[13] = "2.00";
    p.values[14] = "новая"_cp;
    p.values[15] = "25";
    p.values[16] = "99";  // not saved
    const std::string saved = ks::ReadBytes(ks::SavePassport(state_, prompts_, p));
    // Traced back to the edits: "4:5" gives 5 in word 10 and 4 in word 17, the scale 2.00 gives
    // 1000 x ln 2 = 693 in word 9, and the five-letter comment gives 5 in word 14. Word 18 stays 2
    // because the mark count follows the marks, not the "99" typed into its row.
    const std::vector<std::int16_t> header = {25, 3,   1, 3, 1, 12, 0,   2, 3, 693,
                                              5,  777, 1, 4, 5, -7, 220, 4, 2, 1};
    for (std::size_t k = 0; k < header.size(); ++k)
        EXPECT_EQ(WordAt(saved, k), header[k]) << "word " << k;
    const std::size_t comment = 20 + 15000;
    std::string text;
    for (std::size_t k = 0; k < 5; ++k)
        text.push_back(static_cast<char>(WordAt(saved, comment + k)));
    EXPECT_EQ(text, "новая"_cp);
    EXPECT_EQ(saved.size(), 2 * (20 + 15000 + 5 + 6 + 1));
    // The state takes the typed scale itself. Worked back from the stored 693 it would be about
    // 1.9997.
    EXPECT_DOUBLE_EQ(state_.scaleFactor, 2.0);
}

// A refusal returns an empty path and adds one message; a file failure throws. The messages add up
// over the test, hence the counts 1 and 2.
TEST_F(PassportTest, RefusedSavesWriteNothing) {
    Load();
    const ks::Passport p = ks::RefreshPassport(state_);

    // The next name is taken (here by a folder, which the name scan skips).
    fs::create_directory(Series() / "H2a.hrm");
    EXPECT_EQ(ks::SavePassport(state_, prompts_, p), fs::path());
    ASSERT_EQ(prompts_.said.size(), 1u);
    EXPECT_EQ(prompts_.said[0].kind, 'I');
    EXPECT_EQ(prompts_.said[0].text, "Файл H2a.hrm уже есть"_cp);
    // Frees the name again, so that the next refusal can only come from the frequency.
    fs::remove(Series() / "H2a.hrm");

    // A frequency the header cannot hold.
    ks::Passport q = p;
    q.values[15] = "40";
    EXPECT_EQ(ks::SavePassport(state_, prompts_, q), fs::path());
    ASSERT_EQ(prompts_.said.size(), 2u);
    EXPECT_EQ(prompts_.said[1].kind, 'W');
    const std::vector<std::string> only = {"H1A.hrm"};
    EXPECT_EQ(SeriesFiles(), only);

    // A write that fails part-way leaves no new chromatogram behind.
    ks::SetWriteFault([](const fs::path&, std::size_t) { return false; });
    EXPECT_THROW(ks::SavePassport(state_, prompts_, p), ks::IoError);
    // The fault hook outlives the call it was set for, so it is cleared before any further file
    // work.
    ks::SetWriteFault(nullptr);
    EXPECT_FALSE(fs::exists(Series() / "H2a.hrm"));

    // The source itself is gone.
    fs::remove(source_);
    EXPECT_THROW(ks::SavePassport(state_, prompts_, p), ks::IoError);
}

// The source is renamed before loading, which leaves no numbered recording in the series. The new
// name therefore starts at 1, and the working copy stays as it was.
TEST_F(PassportTest, SavingFromTheWorkingCopyKeepsIt) {
    const fs::path copy = Series() / "z.hrm";
    fs::rename(source_, copy);
    state_.currentFileName = ks::CpName(copy);
    Load();
    const std::string before = ks::ReadBytes(copy);
    const fs::path saved = ks::SavePassport(state_, prompts_, ks::RefreshPassport(state_));
    EXPECT_EQ(saved, Series() / "H1a.hrm");
    EXPECT_EQ(ks::ReadBytes(copy), before);
    EXPECT_EQ(fs::file_size(saved), before.size());
}

}  // namespace
