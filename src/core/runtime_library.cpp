/*
 * Opens shared libraries and looks up their functions; a library that did not open yields null
 * pointers.
 */
#include "core/runtime_library.h"

#include <dlfcn.h>

namespace ks {

RuntimeLibrary::RuntimeLibrary(const std::string& soname)
    : handle_(soname.empty() ? nullptr : dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL)) {}

void* RuntimeLibrary::Symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

}  // namespace ks
