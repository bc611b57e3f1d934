#pragma once
// The one entry of a libFuzzer target: `FuzzOne` runs on every input; the Qt application the parsers expect
// is made once, on the offscreen platform.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

void FuzzOne(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);  // lives until the process ends
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzOne(data, size);
  return 0;
}
