// The settings files of the settings folder: "part", "pictfms", "metod",
// "treat.dat". Read at start, written at close.
#pragma once

#include <string>
#include <vector>

#include "core/prompts.h"
#include "core/work_state.h"

namespace ks {

// Reads the four files in this order into the state. The first missing or
// unreadable file throws IoError; what was read before it stays. The names
// of the files read are added to `read` when given. A file name in "part"
// or "metod" that would lead out of the settings folder is not taken: the
// default stands (the calibration "grad", no method bound), and a message
// naming the file and the line is added to `refused` when given.
void ReadSettings(WorkState& state, std::vector<std::string>* read = nullptr,
                  std::vector<std::string>* refused = nullptr);

// Writes the four files, or only those named in `only` when given (so that a
// file that could not be read at start is not replaced by defaults). Throws
// IoError.
void WriteSettings(const WorkState& state, const std::vector<std::string>* only = nullptr);

// Creates the settings, data and template folders and the settings files that
// are missing (a fresh installation). Returns the names created (empty when
// all were there). Throws IoError.
std::vector<std::string> CreateMissingSettings(const WorkState& state);

// Creates the documents folder when it is missing and puts the template
// folder's "lab3.gif" into it (when there is one). Throws IoError.
void CreateDocumentsFolder(const WorkState& state);

// The 19 lines of "treat.dat" for the state.
std::vector<std::string> TreatLines(const WorkState& state);

// The name of the current file inside its series folder (at most 12
// characters): what follows the series folder's path element; when the path
// does not contain it, the file's own name.
std::string NameInSeriesFolder(const std::string& fileName, const std::string& seriesFolder);

}  // namespace ks
