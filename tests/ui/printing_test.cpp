// Printing on a machine without a printer: the pages go into PDF files in the
// documents folder, read back as text with pdftotext.
#include "ui/printing.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <random>
#include <sstream>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "quant/table_files.h"

namespace fs = std::filesystem;
using namespace ks;

namespace {

class PrintingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (ui::HavePrinter()) GTEST_SKIP() << "a default printer exists";
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "no pdftotext";
        root =
            fs::temp_directory_path() / ("ks_printing_" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "ksdoc");
        s.programFolder = root;
        s.documentsFolder = root / "ksdoc";
        ui::ReadPrinterResolution(s);
        s.samplingFrequency = 10;
        s.decimationWidth = 1;
        s.pointCount = 600;
        for (int p = 1; p <= 600; ++p)
            s.workSignal[static_cast<std::size_t>(p)] = static_cast<std::int16_t>(
                1000 + (p > 100 && p < 200 ? 40 * (50 - std::abs(p - 150)) : 0));
        s.view.windowEnd = 60;
        s.view.magnification = 1;
        s.seriesFolder = "S1";
        s.currentFileName = "DATA/S1/a1.hrm";
        s.header.gainMultiplier = 1;
        s.viewMode = ViewMode::TableBuilt;
        s.peaks.markCount = 1;
        s.peaks.start[1] = 100;
        s.peaks.apex[1] = 150;
        s.peaks.end[1] = 200;
        s.peaks.kind[1] = 'M';
        s.peaks.extremum[1] = 2000;
        s.peaks.substance[1] = "Этан"_cp;
        s.peaks.calConcentration[1] = 0.125;
    }
    void TearDown() override {
        if (!root.empty()) fs::remove_all(root);
    }
    // The PDF as text, pages separated by form feeds.
    static std::string PdfText(const fs::path& pdf) {
        QProcess p;
        p.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
        EXPECT_TRUE(p.waitForFinished(30000));
        return p.readAllStandardOutput().toStdString();
    }
    static void ExpectHas(const std::string& text, const std::string& piece) {
        EXPECT_NE(text.find(piece), std::string::npos) << "missing: " << piece << "\nin:\n" << text;
    }
    fs::path root;
    WorkState s;
    ScriptedPrompts prompts;
};

}  // namespace

TEST_F(PrintingTest, ResolutionWithoutPrinterIsThePdfs) {
    EXPECT_EQ(s.printerDpiX, ui::kPdfResolution);
    EXPECT_EQ(s.printerDpiY, ui::kPdfResolution);
}

TEST_F(PrintingTest, ImagePageGoesToPdfAndTheAnalystIsTold) {
    ui::PrintImageCommand(s, prompts);
    const fs::path pdf = s.documentsFolder / ui::kImagePdfName;
    ASSERT_TRUE(fs::exists(pdf));
    ASSERT_EQ(prompts.said.size(), 1u);
    EXPECT_EQ(prompts.said[0].kind, 'I');
    EXPECT_NE(prompts.said[0].text.find(CpName(fs::absolute(pdf))), std::string::npos);

    const std::string text = PdfText(pdf);
    ExpectHas(text, "Хроматограмма S1\\a1.hrm целиком");
    for (const char* heading : {"t, мин", "h, мВ", "C, 1/мл", "Вещество"}) ExpectHas(text, heading);
    // Peak 1 at 15 s, 9.537 mV, 0.125 of "Этан".
    for (const char* value : {"0.25", "9.537", "0.125", "Этан"}) ExpectHas(text, value);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1);  // one page
}

TEST_F(PrintingTest, TableAndPassportPages) {
    s.peaks.area[1] = s.peaks.totalArea = 1234.5;
    WriteTableFile(s);  // the real layout, whose columns the pieces follow
    const std::vector<std::string> table = ReadLines(s.programFolder / "tabl.txt");
    ASSERT_EQ(table.size(), 5u);
    WriteLines(s.programFolder / "pasp.txt", {Cp1251("Детектор" + std::string(20, ' ') + "ДТП")});
    ui::PrintTableCommand(s, prompts, false);
    const fs::path pdf = s.documentsFolder / ui::kTablePdfName;
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = PdfText(pdf);
    ExpectHas(text, Utf8(table[0]));
    // Every word of the heading and the peak row comes out whole.
    for (const std::size_t line : {2u, 4u}) {
        std::istringstream words(Utf8(table[line]));
        for (std::string w; words >> w;) ExpectHas(text, w);
    }
    ExpectHas(text, "Паспорт");
    ExpectHas(text, "Детектор");
    ExpectHas(text, "ДТП");
    EXPECT_EQ(text.find(Utf8(table[1]).substr(0, 10)), std::string::npos);  // no dashed lines
}

TEST_F(PrintingTest, SeriesTableRunsOverPages) {
    std::vector<std::string> arc;
    for (int i = 1; i <= 150; ++i) arc.push_back("  x" + std::string(6, ' ') + std::to_string(i));
    WriteLines(s.programFolder / "arc.txt", arc);
    s.batchCount = 3;
    ui::PrintTableCommand(s, prompts, false);
    const std::string text = PdfText(s.documentsFolder / ui::kTablePdfName);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
    EXPECT_EQ(text.find("Паспорт"), std::string::npos);
    const std::size_t page2 = text.find('\f');
    EXPECT_LT(text.find("69\n"), page2);
    EXPECT_GT(text.find("70\n"), page2);
    EXPECT_EQ(text.find("x 1\n"), std::string::npos);  // line 1 is left out
}

TEST_F(PrintingTest, MissingTableWritesNoPdf) {
    EXPECT_THROW(ui::PrintTableCommand(s, prompts, false), IoError);
    EXPECT_FALSE(fs::exists(s.documentsFolder / ui::kTablePdfName));
    EXPECT_TRUE(prompts.said.empty());
    // A missing documents folder is reported, not printed elsewhere.
    fs::remove_all(s.documentsFolder);
    EXPECT_THROW(ui::PrintImageCommand(s, prompts), IoError);
}
