/*
 * Opens, queries and closes shared libraries that lie directly in the program folder.
 */
#include "platform/dynlib.h"

#include <dlfcn.h>

#include "platform/appfolder.h"

namespace platform {

LibraryHandle LoadProgramLibrary(const QString& fileName) {
  if (fileName.isEmpty() || fileName.contains('/') || fileName == QLatin1String("..")) return nullptr;
  const QByteArray path = (AppFolder() + fileName).toLocal8Bit();
  // RTLD_NOW resolves the library's functions here, so an unresolved one gives null now and not a
  // failure at its first call.
  return dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(LibraryHandle library, const char* name) {
  return library && name ? dlsym(library, name) : nullptr;
}

void FreeLibrary(LibraryHandle library) {
  if (library) dlclose(library);
}

}  // namespace platform
