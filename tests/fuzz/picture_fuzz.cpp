// The bytes of a photograph from the platform.
#include "core/ui/Picture.h"
#include "tests/fuzz/fuzz_main.h"

void FuzzOne(const uint8_t* data, size_t size) {
  CPicture picture;
  picture.LoadFromMemory(data, qint64(size));
}
