// A library opened on first use named otherwise for the life of the object
// (`use` sets the name and gives back the one before).
#pragma once

#include <string>
#include <utility>

namespace ks::test {

template <std::string (*use)(std::string)>
class LibraryNamed {
  public:
    explicit LibraryNamed(std::string soname) : before_(use(std::move(soname))) {}
    ~LibraryNamed() { use(before_); }
    LibraryNamed(const LibraryNamed&) = delete;
    LibraryNamed& operator=(const LibraryNamed&) = delete;

  private:
    std::string before_;
};

}  // namespace ks::test
