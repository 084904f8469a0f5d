// The one scratch program folder of the tests: a fresh folder with SPACE,
// DATA and doc, made the current folder and HOME (so that the documents
// folder lies inside it too) while a test runs; both are put back and the
// folder removed afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/files.h"
#include "support/hrm.h"

namespace ks {

class ProgramFolder {
  public:
    explicit ProgramFolder(const std::string& tag = "ks600_test") {
        std::random_device rd;
        root_ = fs::temp_directory_path() /
                (tag + "_" + std::to_string(rd()) + "_" + std::to_string(rd()));
        for (const char* folder : {"SPACE", "DATA", "doc"}) fs::create_directories(root_ / folder);
        // Every opening writes the passport, which needs its captions and
        // lists: an installation has them, empty ones will do.
        for (const char* file :
             {"regn.txt", "SPACE/detect", "SPACE/gas", "SPACE/kolon", "SPACE/temp", "SPACE/sm"})
            WriteBytes(root_ / file, "");
        std::error_code ec;
        previousFolder_ = fs::current_path(ec);
        fs::current_path(root_);
        if (const char* home = std::getenv("HOME")) previousHome_ = home;
        ::setenv("HOME", root_.c_str(), 1);
    }
    ~ProgramFolder() {
        std::error_code ec;
        if (!previousFolder_.empty()) fs::current_path(previousFolder_, ec);
        if (previousHome_)
            ::setenv("HOME", previousHome_->c_str(), 1);
        else
            ::unsetenv("HOME");
        SetWriteFault(nullptr);
        fs::remove_all(root_, ec);
    }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    const fs::path& Root() const { return root_; }
    fs::path Space() const { return root_ / "SPACE"; }
    fs::path Data() const { return root_ / "DATA"; }
    fs::path Doc() const { return root_ / "doc"; }
    // A series folder under DATA, made when missing.
    fs::path Series(const std::string& name = "S1") const {
        const fs::path p = Data() / name;
        fs::create_directories(p);
        return p;
    }

    // Writes bytes (or text as it stands) to a path relative to the folder
    // (or absolute), making the folders on the way; returns the full path.
    fs::path Put(const fs::path& where, std::string_view bytes) const {
        const fs::path p = Full(where);
        fs::create_directories(p.parent_path());
        WriteBytes(p, bytes);
        return p;
    }
    // Lines, each ended by CR LF.
    fs::path PutLines(const fs::path& where, const std::vector<std::string>& lines) const {
        return Put(where, JoinLines(lines));
    }
    // A chromatogram written through the codec.
    fs::path PutHrm(const fs::path& where, const Hrm& hrm) const { return Put(where, hrm.Bytes()); }

    // The whole file; empty when it cannot be read.
    std::string Read(const fs::path& where) const { return FileBytes(Full(where)); }
    std::vector<std::string> ReadLinesOf(const fs::path& where) const {
        return SplitLines(Read(where));
    }
    bool Exists(const fs::path& where) const {
        std::error_code ec;
        return fs::exists(Full(where), ec);
    }

  private:
    fs::path Full(const fs::path& where) const {
        return where.is_absolute() ? where : root_ / where;
    }

    fs::path root_;
    fs::path previousFolder_;
    std::optional<std::string> previousHome_;
};

}  // namespace ks
