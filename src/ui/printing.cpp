/*
 * Puts drawn pages on paper through a QPainter, or into a PDF when there is no default printer.
 * Each print command takes one path: make a PrintJob, call Begin, draw on the job's canvas, call
 * End, then tell the analyst about a PDF and return the text for the status line. The run's
 * printer is shared by the jobs and the settings dialog, while a PDF job owns its printer. A
 * failure leaves as an exception, and the job's destructor then drops the half-drawn document.
 */
#include "ui/printing.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <filesystem>

#include "core/cp1251.h"
#include "core/files.h"
#include "core/io_error.h"
#include "ui/qt_canvas.h"
#include "ui/qt_text.h"
#include "verify/verification.h"

namespace ui {

namespace {

std::string PdfNotice(const QString& path) {
    return "Принтер не найден. Печать записана в файл "_cp + Cp(path);
}

}  // namespace

// A size of zero or less falls back to 8 points, because Qt takes only positive point sizes. The
// rotation is not part of this font; TextOut hands it on separately.
QFont PrinterCanvas::CurrentFont() const {
    QFont f = CanvasFont();
    f.setPointSize(font().size > 0 ? font().size : 8);
    return f;
}

// Width 0 is Qt's cosmetic pen, one device pixel whatever the scale, so widths up to 1 become 0
// and 3 stays 3. The brush is cleared so that drawRect leaves the filled inside alone.
void PrinterCanvas::ApplyPen() {
    QPen p(ToQColor(pen().color));
    p.setWidth(pen().width > 1 ? pen().width : 0);
    painter_.setPen(p);
    painter_.setBrush(Qt::NoBrush);
}

void PrinterCanvas::DrawLine(int x1, int y1, int x2, int y2) {
    ApplyPen();
    painter_.drawLine(x1, y1, x2, y2);
}

void PrinterCanvas::Rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    FillRect(left, top, right, bottom);
    ApplyPen();
    // The right and bottom edges are exclusive, and Qt's outline reaches one pixel past the given
    // size. From left 10 to right 20 the width passed is 9, so the frame covers columns 10 to 19,
    // the same as the fill.
    painter_.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

void PrinterCanvas::FillRect(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    painter_.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(brush()));
}

void PrinterCanvas::TextOut(int x, int y, std::string_view text) {
    if (text.empty()) return;
    painter_.setFont(CurrentFont());
    // Text takes its colour from the font, which replaces the painter's pen; the line and frame
    // methods therefore set theirs again each time.
    painter_.setPen(ToQColor(font().color));
    const QFontMetrics m(painter_.font(), painter_.device());
    DrawCanvasText(painter_, x, y, font().rotation, m.ascent(), text);
}

int PrinterCanvas::TextWidth(std::string_view text) {
    // Measured against the painter's device, so the width is in printer pixels, like the
    // positions.
    const QFontMetrics m(CurrentFont(), painter_.device());
    return m.horizontalAdvance(Q(std::string(text)));
}

PrinterSeams& PrinterSeamsForTests() {
    static PrinterSeams seams;
    return seams;
}

bool HavePrinter() {
    if (const auto& present = PrinterSeamsForTests().present) return present();
    return !QPrinterInfo::defaultPrinter().isNull();
}

QPrinter& RunPrinter() {
    // Made on first use: the application object must exist by then.
    static QPrinter* printer = [] {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        // With no default printer an unnamed QPrinter is still made, so the reference is valid.
        // The object is never deleted and lasts as long as the run.
        return info.isNull() ? new QPrinter(QPrinter::HighResolution)
                             : new QPrinter(info, QPrinter::HighResolution);
    }();
    return *printer;
}

void ReadPrinterResolution(ks::WorkState& state) {
    int dpiX = kPdfResolution, dpiY = kPdfResolution;
    if (HavePrinter()) {
        dpiX = RunPrinter().logicalDpiX();
        dpiY = RunPrinter().logicalDpiY();
    }
    // Kept 16-bit as the other printing commands expect.
    state.printerDpiX = std::clamp(dpiX, 1, 32767);
    state.printerDpiY = std::clamp(dpiY, 1, 32767);
}

namespace {

// Null means that a printer exists; the constructor's other initialisers test for it.
std::unique_ptr<QPrinter> PdfPrinterIfNeeded(bool toPdf) {
    return toPdf ? std::make_unique<QPrinter>(QPrinter::HighResolution) : nullptr;
}

}  // namespace

PrintJob::PrintJob(ks::WorkState& state, const char* pdfName)
    : pdfPrinter_(PdfPrinterIfNeeded(!HavePrinter())),
      printer_(pdfPrinter_ ? *pdfPrinter_ : RunPrinter()),
      toPdf_(pdfPrinter_ != nullptr) {
    if (toPdf_) {
        pdfPath_ = QString::fromStdString(
            std::filesystem::absolute(state.documentsFolder / pdfName).string());
        printer_.setOutputFormat(QPrinter::PdfFormat);
        printer_.setOutputFileName(pdfPath_);
        // A QPrinter has one resolution for both directions, so the horizontal value serves. At
        // 300 dpi, A4 less the 5 mm margins is about 2362 by 3390 pixels.
        printer_.setResolution(state.printerDpiX > 0 ? state.printerDpiX : kPdfResolution);
        printer_.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                           QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
    }
}

QString PrintJob::Confirmation() const {
    // The run's printer can itself be set to write a PDF, so its output format is looked at too.
    if (toPdf_ ||
        (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty()))
        return QString::fromUtf8("Печать записана в файл ") +
               (toPdf_ ? pdfPath_ : printer_.outputFileName());
    return QString::fromUtf8("Печать отправлена на принтер ") + printer_.printerName();
}

PrintJob::~PrintJob() {
    // Still active here only when drawing failed part-way: drop the job.
    if (painter_.isActive()) {
        printer_.abort();
        painter_.end();
    }
}

void PrintJob::Begin() {
    if (toPdf_) {
        std::error_code ec;
        // The error code form does not throw: a folder that cannot be examined counts as missing
        // and gets its own message.
        if (!std::filesystem::is_directory(
                std::filesystem::path(pdfPath_.toStdString()).parent_path(), ec))
            throw ks::IoError("не найдена папка"_cp, Cp(pdfPath_));
    }
    if (!painter_.begin(&printer_)) {
        if (toPdf_) throw ks::IoError("не удалось создать файл"_cp, Cp(pdfPath_));
        throw ks::IoError("Ошибка принтера: печать не начата"_cp);
    }
    // Page() dereferences this canvas, so nothing may be drawn before Begin() has succeeded.
    canvas_ = std::make_unique<PrinterCanvas>(painter_);
}

void PrintJob::NewPage() {
    if (!printer_.newPage()) throw ks::IoError("Ошибка принтера: новая страница не начата"_cp);
}

void PrintJob::End() {
    // A successful end leaves the painter inactive, so the destructor has nothing to abort.
    if (!painter_.end()) {
        if (toPdf_) throw ks::IoError("ошибка записи файла"_cp, Cp(pdfPath_));
        throw ks::IoError("Ошибка принтера: печать не завершена"_cp);
    }
}

int PrintJob::PageWidth() const {
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).width();
}

int PrintJob::PageHeight() const {
    return printer_.pageLayout().paintRectPixels(printer_.resolution()).height();
}

QString PrintPagesCommand(ks::WorkState& state, ks::Prompts& prompts, const char* pdfName,
                          const std::function<void(PrintJob&)>& draw) {
    PrintJob job(state, pdfName);
    job.Begin();
    draw(job);
    job.End();
    // Reached only after End() succeeded, so the analyst is not told of a file that failed.
    if (job.toPdf()) prompts.Info(PdfNotice(job.pdfPath()));
    return job.Confirmation();
}

QString PrintImageCommand(ks::WorkState& state, ks::Prompts& prompts) {
    PrintJob job(state, kImagePdfName);
    job.Begin();
    ks::PrintImage(state, job.Page());
    job.End();
    if (job.toPdf()) prompts.Info(PdfNotice(job.pdfPath()));
    return job.Confirmation();
}

QString PrintOnePage(ks::WorkState& state, ks::Prompts& prompts, const char* pdfName,
                     const std::function<void(ks::Canvas&)>& draw) {
    PrintJob job(state, pdfName);
    job.Begin();
    // The callback gets the canvas and not the job, so it cannot start a second page.
    draw(job.Page());
    job.End();
    if (job.toPdf()) prompts.Info(PdfNotice(job.pdfPath()));
    return job.Confirmation();
}

QString PrintTableCommand(ks::WorkState& state, ks::Prompts& prompts, bool seriesEnded) {
    const int count = ks::PrintBatchCount(state, seriesEnded);
    // The files are read before the document begins, so a missing one leaves
    // no empty page or half-written file behind.
    const ks::TablePrintText text = ks::ReadTablePrintText(state, count);
    PrintJob job(state, kTablePdfName);
    job.Begin();
    ks::PrintTableAndPassport(state, count, text, job);
    job.End();
    if (job.toPdf()) prompts.Info(PdfNotice(job.pdfPath()));
    return job.Confirmation();
}

QString PrintVerificationCommand(ks::WorkState& state, ks::Prompts& prompts, bool methodY) {
    // Read first: a missing protocol leaves no empty document behind.
    const std::vector<std::string> protocol = ks::ReadVerificationProtocol(state);
    PrintJob job(state, kVerificationPdfName);
    job.Begin();
    if (methodY)
        ks::PrintVerificationY(state, protocol, job);
    else
        ks::PrintVerificationX(state, protocol, job);
    job.End();
    if (job.toPdf()) prompts.Info(PdfNotice(job.pdfPath()));
    return job.Confirmation();
}

void PrinterSettingsCommand(QWidget* parent, ks::WorkState& state, ks::Prompts& prompts) {
    if (!HavePrinter()) {
        prompts.Info("Принтер не найден. Печать будет записываться в файлы PDF в папке "_cp +
                     ks::CpName(std::filesystem::absolute(state.documentsFolder)));
    } else if (const auto& dialog = PrinterSeamsForTests().dialog) {
        dialog(RunPrinter(), parent);
    } else {
        // Accepted, the dialog's choices stay in the run's printer.
        QPrintDialog printDialog(&RunPrinter(), parent);
        printDialog.exec();
    }
    // Read in all three cases, whatever the dialog's answer; without a printer both values become
    // kPdfResolution.
    ReadPrinterResolution(state);
}

}  // namespace ui
