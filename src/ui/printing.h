// Printing on the run's printer (the default one until the printer settings
// dialog chooses another), or, on a machine without a printer, into a PDF
// file in the documents folder (a default QPrinter would otherwise write a
// PDF silently somewhere). The pages themselves are drawn by the core.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "core/prompts.h"
#include "core/work_state.h"
#include "view/canvas.h"
#include "view/print_layout.h"

namespace ui {

// The canvas of a printer page. Font sizes are in points, as a printer's
// canvas takes them, so that text keeps its size on paper whatever the
// resolution; positions are printer pixels.
class PrinterCanvas : public ks::Canvas {
  public:
    explicit PrinterCanvas(QPainter& painter) : painter_(painter) {}

    void Rectangle(int left, int top, int right, int bottom) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override;

  protected:
    void DrawLine(int x1, int y1, int x2, int y2) override;

  private:
    QFont CurrentFont() const;
    void ApplyPen();
    QPainter& painter_;
};

// Resolution of a PDF written in place of a missing printer.
constexpr int kPdfResolution = 300;

// True when the system has a default printer.
bool HavePrinter();

// The one printer of the run: made on the default printer when first asked
// for; the printer settings dialog edits it, and every print job goes to it.
QPrinter& RunPrinter();

// What the tests put in place of the system: whether a printer exists, and
// the printer dialog (true when accepted). Empty: the real ones.
struct PrinterSeams {
    std::function<bool()> present;
    std::function<bool(QPrinter&, QWidget*)> dialog;
};
PrinterSeams& PrinterSeamsForTests();

// printerDpiX and printerDpiY from the run's printer (the PDF resolution
// when there is none). Read at start and after the printer settings dialog.
void ReadPrinterResolution(ks::WorkState& state);

// One printed document: the run's printer, or a PDF file named pdfName in
// the documents folder. Begin() throws IoError when the output cannot be
// opened; End() finishes the document.
class PrintJob : public ks::PageSink {
  public:
    PrintJob(ks::WorkState& state, const char* pdfName);
    ~PrintJob() override;
    void Begin();
    ks::Canvas& Page() override { return *canvas_; }
    void NewPage() override;
    void End();
    bool toPdf() const { return toPdf_; }
    const QString& pdfPath() const { return pdfPath_; }
    // The page's printable size in printer pixels.
    int PageWidth() const;
    int PageHeight() const;
    // Where the document went, for the status line.
    QString Confirmation() const;

  private:
    std::unique_ptr<QPrinter> pdfPrinter_;  // only without a printer
    QPrinter& printer_;
    QPainter painter_;
    std::unique_ptr<PrinterCanvas> canvas_;
    bool toPdf_ = false;
    QString pdfPath_;
};

// "Печать изображения". Without a printer the analyst is told the PDF's name.
// Returns where the page went, for the status line.
QString PrintImageCommand(ks::WorkState& state, ks::Prompts& prompts);

// "Печать таблицы и паспорта"; seriesEnded: the last file of a batch is done
// and its summary is shown. Returns where the pages went.
QString PrintTableCommand(ks::WorkState& state, ks::Prompts& prompts, bool seriesEnded);

// "Печать протокола поверки" of the verification windows: "poverka" as
// method X (or Y) prints it. Returns where the page went.
QString PrintVerificationCommand(ks::WorkState& state, ks::Prompts& prompts, bool methodY);
// A document of a window's own pages (drawn by `draw` once the job has
// begun), printed or, without a printer, written as pdfName with the analyst
// told where. Returns where the pages went.
QString PrintPagesCommand(ks::WorkState& state, ks::Prompts& prompts, const char* pdfName,
                          const std::function<void(PrintJob&)>& draw);

// "Установки" / "Принтер", "Настройка принера": the printer dialog on the
// run's printer, then the resolution is read again. Without a printer the
// analyst is told where the printouts go instead.
void PrinterSettingsCommand(QWidget* parent, ks::WorkState& state, ks::Prompts& prompts);

// One page drawn by `draw` (a graph window's printout). Without a printer
// the analyst is told the PDF's name. Returns where the page went.
QString PrintOnePage(ks::WorkState& state, ks::Prompts& prompts, const char* pdfName,
                     const std::function<void(ks::Canvas&)>& draw);

// The PDF names used without a printer.
inline constexpr const char* kImagePdfName = "chrom.pdf";
inline constexpr const char* kTablePdfName = "table.pdf";
inline constexpr const char* kGraphPdfName = "graph.pdf";
inline constexpr const char* kVerificationPdfName = "poverka.pdf";

}  // namespace ui
