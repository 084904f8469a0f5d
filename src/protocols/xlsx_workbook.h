// The spreadsheet behind our automation layer: a copy of the blank workbook
// (Office Open XML) with the value block filled into its first worksheet,
// written as a new file of the documents folder when it is made visible.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "protocols/spreadsheet_protocol.h"

namespace ks {

// The workbook's bytes with the block's cells set in its first worksheet
// (numbers as numbers, texts inline, empty cells cleared). A blank that is
// not a workbook is an IoError naming `name`.
std::string FilledWorkbook(const std::string& blankBytes, const ValueBlock& block,
                           const std::string& name);

// The cells of the first worksheet as texts by reference ("A3" -> "1"):
// what a reader of the written workbook sees (shared and inline strings).
std::vector<std::pair<std::string, std::string>> WorkbookCells(const std::string& bytes);

// The new file for a workbook from `blank`: "<blank's stem>_<n>.xlsx" in the
// folder, n from 1 the first not taken.
std::filesystem::path NewWorkbookPath(const std::filesystem::path& folder,
                                      const std::string& blank);

// The libzip library is opened on the first workbook, by the name the build
// found unless named here. Returns the name in use before.
std::string UseZipLibrary(std::string soname);

// The application: Visible(true) writes the workbook into `folder` and hands
// the file to `shown` (the desktop's opening, or the batch's printing).
// Throws SpreadsheetUnavailable naming libzip when it does not open.
std::unique_ptr<SpreadsheetApplication> MakeXlsxApplication(
    std::filesystem::path folder, std::function<void(const std::filesystem::path&)> shown);

}  // namespace ks
