// A statement through the rewriter of the program's SQL, and the look for a one-table select.
#include "platform/ado/adosql.h"
#include "tests/fuzz/fuzz_main.h"

void FuzzOne(const uint8_t* data, size_t size) {
  const QString statement =
      platform::ado::TranslateStatement(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
  platform::ado::AsTableSelect(statement);
  platform::ado::ParseTimeText(statement.left(40));
}
