// The update server's answer to the version query, and every name it lists as the updater looks at it.
#include <string_view>

#include "tests/fuzz/fuzz_main.h"
#include "updater/UpdateAnswer.h"

void FuzzOne(const uint8_t* data, size_t size) {
  const auto answer = ParseUpdateAnswer(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!answer) return;
  for (const std::string& name : answer->names)
    if (!IsRefusedName(name)) LocalName(name);
}
