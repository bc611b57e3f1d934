#pragma once
#include <QString>

namespace platform {

// Libraries that the program loads at run time (the relay controller driver) come from the program folder only:
// they are opened by their absolute path there, never through the library search path.
using LibraryHandle = void*;

// Opens `fileName` (a bare file name, no folder) in the program folder; null when it is missing, cannot be
// loaded, or the name names a folder.
LibraryHandle LoadProgramLibrary(const QString& fileName);

// The export `name` of the library, or null (also for a null handle).
void* GetProcAddress(LibraryHandle library, const char* name);

template <class Fn>
Fn GetProc(LibraryHandle library, const char* name) {
  return reinterpret_cast<Fn>(GetProcAddress(library, name));
}

void FreeLibrary(LibraryHandle library);

}  // namespace platform
