// The one error type of file operations. It carries the Russian message (CP1251)
// that names the file and what failed; the program's top-level handler shows it,
// the batch tool prints it and exits with a non-zero status.
#pragma once

#include <stdexcept>
#include <string>

namespace ks {

class IoError : public std::runtime_error {
  public:
    // message: CP1251 text shown to the analyst as it stands.
    explicit IoError(const std::string& message) : std::runtime_error(message) {}
    // action: what failed, e.g. "Ошибка чтения"_cp; path: the file (CP1251).
    IoError(const std::string& action, const std::string& path);
};

}  // namespace ks
