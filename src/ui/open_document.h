// "Open a document": the desktop is asked to show a file with the program it
// associates with it. The one place the program hands a document over.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

namespace ui {

// True when the desktop took the request. Under the offscreen platform or
// without a launcher it cannot be confirmed: false.
bool OpenDocument(const std::filesystem::path& file);

// Test hook: when set, called with the absolute path instead of the desktop.
std::function<bool(const QString& path)>& DocumentOpener();

}  // namespace ui
