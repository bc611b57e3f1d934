#pragma once
// The relay controller driver as the program loads it: the module built into the program folder, opened by its
// absolute path, every export looked up by name. Shared by the driver's own tests and the station's.
#include <dlfcn.h>

#include "devices/relay/relay_driver.h"

namespace testsupport {

struct RelayDriverLibrary {
  explicit RelayDriverLibrary(const char* path = KV_PROGRAM_DIR "XZXNYN.so") {
    module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!module) return;
    openPort = OpenPortFn(dlsym(module, "OpenPort"));
    getPortError = GetPortErrorFn(dlsym(module, "GetPortError"));
    closePort = ClosePortFn(dlsym(module, "ClosePort"));
    setCoil = SetCoilFn(dlsym(module, "SetCoil"));
    getCoil = GetCoilFn(dlsym(module, "GetCoil"));
    bitValueOfInt = BitValueOfIntFn(dlsym(module, "BitValueOfInt"));
    setMultCoil = SetMultCoilFn(dlsym(module, "SetMultCoil"));
    setSettings = SetSettingsFileForTestsFn(dlsym(module, "SetSettingsFileForTests"));
  }
  ~RelayDriverLibrary() {
    if (module) dlclose(module);
  }
  RelayDriverLibrary(const RelayDriverLibrary&) = delete;
  RelayDriverLibrary& operator=(const RelayDriverLibrary&) = delete;

  bool complete() const {
    return module && openPort && getPortError && closePort && setCoil && getCoil && bitValueOfInt && setMultCoil &&
           setSettings;
  }

  void* module = nullptr;
  OpenPortFn openPort = nullptr;
  GetPortErrorFn getPortError = nullptr;
  ClosePortFn closePort = nullptr;
  SetCoilFn setCoil = nullptr;
  GetCoilFn getCoil = nullptr;
  BitValueOfIntFn bitValueOfInt = nullptr;
  SetMultCoilFn setMultCoil = nullptr;
  SetSettingsFileForTestsFn setSettings = nullptr;
};

}  // namespace testsupport
