// Printing on a machine without a printer: the pages go into PDF files in the
// documents folder, read back as text with pdftotext.
#include "ui/printing.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "quant/table_files.h"
#include "ui/picture_formats_panel.h"
#include "ui/pictures_window.h"

namespace fs = std::filesystem;
using namespace ks;

namespace {

// Runs the print commands and the picture windows on throwaway folders and a WorkState filled by
// hand, then judges them by the files they leave and the messages kept in ScriptedPrompts. A
// printing test calls a command, turns the PDF back into text and searches it for the values of
// one synthetic peak. The picture tests have a second fixture with empty folders and queue a file
// choice in prompts.files before the call that opens the dialog. Folders and state are new for
// each test, but the printer and its seams belong to the whole process, so the test that changes
// them puts them back.
class PrintingTest : public ::testing::Test {
  protected:
    // A real printer would take the pages away from the PDF files, and without pdftotext their
    // content cannot be read, so either case skips the test before anything is created.
    void SetUp() override {
        if (ui::HavePrinter()) GTEST_SKIP() << "a default printer exists";
        if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "no pdftotext";
        // The random suffix keeps runs at the same time, or leftovers of a broken run, out of each
        // other's folder.
        root =
            fs::temp_directory_path() / ("ks_printing_" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "ksdoc");
        // The two folders are kept apart: the table files are written to programFolder, while the
        // PDFs are expected in documentsFolder.
        s.programFolder = root;
        s.documentsFolder = root / "ksdoc";
        ui::ReadPrinterResolution(s);
        s.samplingFrequency = 10;
        s.decimationWidth = 1;
        // 600 points at 10 per second last 60 s, which is also windowEnd below, so the view spans
        // the whole signal.
        s.pointCount = 600;
        // A triangle on a base of 1000: point 100 is still 1000, point 101 is 1040, the apex at
        // point 150 is 1000 + 40 * 50 = 3000, and point 200 is back on the base.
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
        s.peaks[1].start = 100;
        s.peaks[1].apex = 150;
        s.peaks[1].end = 200;
        s.peaks[1].kind = 'M';
        // The height above the base, 3000 - 1000, not the raw signal value at the apex.
        s.peaks[1].extremum = 2000;
        s.peaks[1].substance = "Этан"_cp;
        s.peaks[1].calConcentration = 0.125;
    }
    // TearDown also runs after a skip in SetUp; root is then still empty and there is nothing to
    // remove.
    void TearDown() override {
        if (!root.empty()) fs::remove_all(root);
    }
    // The PDF as text, pages separated by form feeds.
    static std::string PdfText(const fs::path& pdf) {
        QProcess p;
        // "-layout" keeps the columns of a row on one text line, and the final "-" sends the text
        // to standard output instead of a file.
        p.start("pdftotext", {"-layout", QString::fromStdString(pdf.string()), "-"});
        // This has to be an EXPECT: an ASSERT returns without a value, which a function returning
        // a string cannot do.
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
    // SetUp has already called ReadPrinterResolution, and it got there only because no printer was
    // found.
    EXPECT_EQ(s.printerDpiX, ui::kPdfResolution);
    EXPECT_EQ(s.printerDpiY, ui::kPdfResolution);
}

TEST_F(PrintingTest, ImagePageGoesToPdfAndTheAnalystIsTold) {
    ui::PrintImageCommand(s, prompts);
    const fs::path pdf = s.documentsFolder / ui::kImagePdfName;
    ASSERT_TRUE(fs::exists(pdf));
    ASSERT_EQ(prompts.said.size(), 1u);
    EXPECT_EQ(prompts.said[0].kind, 'I');
    // The message must carry the absolute path in the code page of the prompts, hence CpName on
    // both the path and the search.
    EXPECT_NE(prompts.said[0].text.find(CpName(fs::absolute(pdf))), std::string::npos);

    const std::string text = PdfText(pdf);
    ExpectHas(text, "Хроматограмма S1\\a1.hrm целиком");
    // The time column is in minutes: the apex at point 150 is 15 s, or 15 / 60 = 0.25.
    for (const char* heading : {"t, мин", "h, мВ", "C, 1/мл", "Вещество"}) ExpectHas(text, heading);
    // Peak 1 at 15 s, 9.537 mV, 0.125 of "Этан".
    for (const char* value : {"0.25", "9.537", "0.125", "Этан"}) ExpectHas(text, value);
    // pdftotext ends each page with a form feed, the last one too, so the number of form feeds is
    // the number of pages.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1);  // one page
}

TEST_F(PrintingTest, PrinterChosenInTheDialogTakesTheNextPrintouts) {
    // A printer is there; the dialog sends the output into a file of its own.
    const QString chosen = QString::fromStdString((root / "chosen.pdf").string());
    // Makes the commands believe in a printer, so that they take the printer branch although SetUp
    // has made sure there is none.
    ui::PrinterSeamsForTests().present = [] { return true; };
    ui::PrinterSeamsForTests().dialog = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(chosen);
        return true;
    };
    ui::PrinterSettingsCommand(nullptr, s, prompts);
    const QString confirmation = ui::PrintImageCommand(s, prompts);
    // The dialog lambda refers to the local "chosen", so the seams must be emptied before the test
    // returns.
    ui::PrinterSeamsForTests() = {};
    // The file name set in the dialog stays with the run's printer from one command to the next,
    // as the printout above relies on; it is cleared to keep later printouts out of chosen.pdf.
    ui::RunPrinter().setOutputFileName(QString());

    EXPECT_TRUE(fs::is_regular_file(root / "chosen.pdf"));
    // The printout must go to the chosen file alone, not to the default PDF as well.
    EXPECT_FALSE(fs::exists(s.documentsFolder / ui::kImagePdfName));
    EXPECT_EQ(confirmation, QString::fromUtf8("Печать записана в файл ") + chosen);
    EXPECT_TRUE(prompts.said.empty());  // a printer: no word of a PDF
    ExpectHas(PdfText(root / "chosen.pdf"), "S1\\a1.hrm целиком");
}

TEST_F(PrintingTest, TableAndPassportPages) {
    // With a single peak its area is also the total.
    s.peaks[1].area = s.peaks.totalArea = 1234.5;
    WriteTableFile(s);  // the real layout, whose columns the pieces follow
    const std::vector<std::string> table = ReadLines(s.programFolder / "tabl.txt");
    // One peak gives five lines: the title at 0, dashes at 1, the heading at 2 and the peak row at
    // 4. The indexes below depend on this.
    ASSERT_EQ(table.size(), 5u);
    // Label and value stand 20 blanks apart; they are looked for separately below because the gap
    // on the page need not be the gap in the file.
    WriteLines(s.programFolder / "pasp.txt", {Cp1251("Детектор" + std::string(20, ' ') + "ДТП")});
    ui::PrintTableCommand(s, prompts, false);
    const fs::path pdf = s.documentsFolder / ui::kTablePdfName;
    ASSERT_TRUE(fs::exists(pdf));
    const std::string text = PdfText(pdf);
    // The file lines are in cp1251 and the PDF text is UTF-8, so each line is converted before the
    // search.
    ExpectHas(text, Utf8(table[0]));
    // Every word of the heading and the peak row comes out whole.
    for (const std::size_t line : {2u, 4u}) {
        std::istringstream words(Utf8(table[line]));
        for (std::string w; words >> w;) ExpectHas(text, w);
    }
    ExpectHas(text, "Паспорт");
    ExpectHas(text, "Детектор");
    ExpectHas(text, "ДТП");
    // Ten characters of the dashed line are enough to recognise one, whatever its length on the
    // page.
    EXPECT_EQ(text.find(Utf8(table[1]).substr(0, 10)), std::string::npos);  // no dashed lines
}

TEST_F(PrintingTest, SeriesTableRunsOverPages) {
    std::vector<std::string> arc;
    // The running number ends the line, so a search for a number with a line break after it finds
    // the end of that row.
    for (int i = 1; i <= 150; ++i) arc.push_back("  x" + std::string(6, ' ') + std::to_string(i));
    WriteLines(s.programFolder / "arc.txt", arc);
    // With a batch of three the command prints arc.txt; no tabl.txt exists in this test, so taking
    // the wrong file would throw.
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
    // No table file has been written, so reading it fails. The error must come before a PDF is
    // created or a message shown, which the next two checks confirm.
    EXPECT_THROW(ui::PrintTableCommand(s, prompts, false), IoError);
    EXPECT_FALSE(fs::exists(s.documentsFolder / ui::kTablePdfName));
    EXPECT_TRUE(prompts.said.empty());
    // A missing documents folder is reported, not printed elsewhere.
    fs::remove_all(s.documentsFolder);
    EXPECT_THROW(ui::PrintImageCommand(s, prompts), IoError);
}

// The pictures window, the formats panel and the picture copy of the view.

namespace {

// Separate from the printing fixture because these tests need neither pdftotext nor the absence of
// a printer. SetUp cannot skip, so TearDown removes root without a check.
class PicturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("ks_pictures_ui_" + std::to_string(std::random_device{}()));
        // "doc" holds the decoration shipped with the program, "ksdoc" the pictures of the
        // analyst.
        fs::create_directories(root / "doc");
        fs::create_directories(root / "ksdoc");
        s.programFolder = root;
        s.documentsFolder = root / "ksdoc";
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
    WorkState s;
    ScriptedPrompts prompts;
};

}  // namespace

TEST_F(PicturesTest, WindowShowsTheDecorationThenTheChosenPicture) {
    // The three pictures differ in size, so the size of the pixmap tells which one is shown. The
    // JPG is checked by size alone, because its compression may shift the colour.
    WritePicture(DocFolder(s) / "m4.jpg", RgbImage(30, 20, colors::kTeal), PictureFormat::Jpg);
    WritePicture(s.documentsFolder / "12.gif", RgbImage(40, 25, colors::kRed), PictureFormat::Gif);
    std::ofstream(s.documentsFolder / "bad.gif") << "not a picture";

    ui::PicturesWindow w(s, prompts);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Изображения"));
    EXPECT_EQ(w.pictureArea()->pixmap().size(), QSize(30, 20));
    EXPECT_EQ(w.loadButton()->text(), QString::fromUtf8("Выбор и загрузка (F3)"));
    EXPECT_EQ(w.helpButton()->toolTip(), QString::fromUtf8("Подсказка (F1)"));

    // The scripted dialog takes its answer from this queue; when the queue is empty it counts as
    // cancelled, which the end of the test uses.
    prompts.files.push_back(CpName(s.documentsFolder / "12.gif"));
    QTest::mouseClick(w.loadButton(), Qt::LeftButton);
    // The dialog itself is recorded as a message of title, filter and start folder.
    ASSERT_EQ(prompts.said.size(), 1u);
    EXPECT_EQ(prompts.said[0].text,
              "Загрузка изображений"_cp + "|*.BMP *.JPG *.GIF|" + CpName(s.documentsFolder));
    EXPECT_EQ(w.pictureArea()->pixmap().size(), QSize(40, 25));
    EXPECT_EQ(w.pictureArea()->pixmap().toImage().pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Изображения. Файл 12.gif"));

    // A file that is no picture is refused with a warning; the old one stays.
    prompts.files.push_back(CpName(s.documentsFolder / "bad.gif"));
    w.ChooseAndLoad();
    // Three entries by now: the first dialog, the second dialog and the warning about bad.gif.
    ASSERT_EQ(prompts.said.size(), 3u);
    EXPECT_EQ(prompts.said[2].kind, 'W');
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Изображения. Файл 12.gif"));
    EXPECT_EQ(w.pictureArea()->pixmap().size(), QSize(40, 25));
    // Cancelling the dialog changes nothing.
    w.ChooseAndLoad();
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Изображения. Файл 12.gif"));
}

TEST_F(PicturesTest, WindowLayoutAndHelpContext) {
    ui::PicturesWindow w(s, prompts);
    w.resize(500, 400);
    // Qt holds back the resize event of a hidden widget until it is shown, so the positions can be
    // checked only after show().
    w.show();
    // In a window of 500 x 400 the picture area is 31 narrower and 66 lower than the window, and
    // both buttons start 32 above the bottom edge.
    EXPECT_EQ(w.pictureArea()->geometry().size(), QSize(469, 334));
    EXPECT_EQ(w.loadButton()->y(), 368);
    EXPECT_EQ(w.helpButton()->pos(), QPoint(460, 368));

    s.helpContext = 17;
    QEvent activate(QEvent::WindowActivate), deactivate(QEvent::WindowDeactivate);
    // sendEvent delivers at once, so the test does not depend on the desktop giving the window
    // focus. Activation must remember the 17 and set 36; deactivation must bring the 17 back.
    QApplication::sendEvent(&w, &activate);
    EXPECT_EQ(s.helpContext, 36);
    QApplication::sendEvent(&w, &deactivate);
    EXPECT_EQ(s.helpContext, 17);
}

TEST_F(PicturesTest, FormatsPanel) {
    QWidget host;
    ui::PictureFormatsPanel panel(s, &host);
    // A child counts as visible only while its parent is shown, so the host has to be shown for
    // the isVisible checks.
    host.show();
    // Set after the panel was built: Open must read the state afresh rather than rely on what the
    // constructor saw.
    s.pictureFormats = {false, true, false};
    panel.Open();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_FALSE(panel.bmp()->isChecked());
    EXPECT_TRUE(panel.jpg()->isChecked());
    EXPECT_FALSE(panel.gif()->isChecked());
    panel.bmp()->click();
    panel.jpg()->click();
    // Each click goes straight into the state while the panel is still open; closing it is not
    // needed to store the choice.
    EXPECT_TRUE(s.pictureFormats.bmp);
    EXPECT_FALSE(s.pictureFormats.jpg);
    EXPECT_FALSE(s.pictureFormats.gif);
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
    panel.Open();
    QTest::mouseClick(panel.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(panel.isVisible());
}

TEST_F(PicturesTest, CaptureTakesTheViewRectangle) {
    // A paint area 100 x 80 whose drawing area runs from row 10 to row 60.
    QImage area(100, 80, QImage::Format_RGB32);
    area.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // capture reads it.
        QPainter p(&area);
        p.fillRect(0, 0, 100, 10, Qt::black);  // above the drawing area
        p.fillRect(8, 10, 10, 10, Qt::red);    // its top-left corner
        p.fillRect(82, 50, 10, 10, Qt::blue);  // its bottom-right corner
        p.fillRect(92, 10, 8, 70, Qt::green);  // right of it
    }
    // Left, top, right and bottom, the last two exclusive: 92 - 8 = 84 columns and 60 - 10 = 50
    // rows.
    s.view.drawingArea = {8, 10, 92, 60};
    const RgbImage pic = ui::CapturePicture(area, s);
    ASSERT_EQ(pic.width, 84);
    ASSERT_EQ(pic.height, 50);
    EXPECT_EQ(pic.At(0, 0), colors::kRed);
    // Pixel (83, 49) is (91, 59) of the paint area, the last one of the blue square; one column
    // further would be green.
    EXPECT_EQ(pic.At(83, 49), colors::kBlue);
    EXPECT_EQ(pic.At(40, 25), colors::kWhite);
    // A capture starting one row too high would bring the black band into this row.
    for (int x = 0; x < 84; ++x) EXPECT_NE(pic.At(x, 0), colors::kBlack);

    // "Z" with GIF chosen: 1.gif, then 2.gif; the table build's fig.gif.
    s.pictureFormats = {false, false, true};
    // Called twice with nothing changed, so the second call must find 1.gif taken and go on to
    // 2.gif.
    ui::SaveNumberedPictureOfView(area, s);
    ui::SaveNumberedPictureOfView(area, s);
    ui::SavePictureOfView(area, s);
    EXPECT_EQ(ListFiles(s.documentsFolder, "*.*"),
              (std::vector<std::string>{"1.gif", "2.gif", "fig.gif"}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // the hourglass is gone
    const QImage back(QString::fromStdString((s.documentsFolder / "fig.gif").string()));
    EXPECT_EQ(back.size(), QSize(84, 50));
    // Pure red survives the GIF palette unchanged, so the colour can be compared exactly.
    EXPECT_EQ(back.pixelColor(0, 0), QColor(255, 0, 0));
}
