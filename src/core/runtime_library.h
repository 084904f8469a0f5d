// Shared libraries opened at run time, on first use, by their SONAME: a
// program that never reads an AIA file or fills a workbook does not load
// libnetcdf or libzip, nor all that they pull in, at its start.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace ks {

// One opened library. Never closed: the functions bound from it are kept
// for the life of the program.
class RuntimeLibrary {
  public:
    // dlopen of `soname`; Loaded() is false when it does not open.
    explicit RuntimeLibrary(const std::string& soname);
    bool Loaded() const { return handle_ != nullptr; }

    // Sets `f` to the library's function `name`; false when it has none.
    template <class F>
    bool Bind(F& f, const char* name) const {
        f = reinterpret_cast<F>(Symbol(name));
        return f != nullptr;
    }

  private:
    void* Symbol(const char* name) const;
    void* handle_ = nullptr;
};

// The table of a library's functions, bound once per library name
// (thread-safe). `Table::Bind(const RuntimeLibrary&)` fills it and says
// whether every function was found.
template <class Table>
class LibraryFunctions {
  public:
    explicit LibraryFunctions(std::string soname) : name_(std::move(soname)) {}

    // The library the next Get opens (the tests name a missing one); the
    // name in use before.
    std::string Use(std::string soname) {
        const std::lock_guard lock(mutex_);
        return std::exchange(name_, std::move(soname));
    }

    // The table of the library in use, nullopt when the library does not
    // open or lacks a function; `name` receives the library's name.
    std::optional<Table> Get(std::string& name) {
        const std::lock_guard lock(mutex_);
        name = name_;
        auto at = tables_.find(name_);
        if (at == tables_.end()) at = tables_.emplace(name_, Bound(name_)).first;
        return at->second;
    }

  private:
    static std::optional<Table> Bound(const std::string& soname) {
        const RuntimeLibrary library(soname);
        Table table{};
        if (!library.Loaded() || !table.Bind(library)) return std::nullopt;
        return table;
    }

    std::mutex mutex_;
    std::string name_;
    std::map<std::string, std::optional<Table>> tables_;
};

}  // namespace ks
