#pragma once
// Reads an ".xls" file back with an independent reader (Debian's python3-xlrd under the system python3), so
// the tests check what another program sees, not what our writer meant to write.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <vector>

namespace xlstest {

struct Cell {
  int type = -1;  // xlrd's cell type: 0 empty, 1 text, 2 number, ...
  QString text;
};

struct Readback {
  bool ok = false;
  QString error;  // the reader's complaint when it could not read the file
  QStringList sheets;
  int rows = 0, columns = 0;
  std::vector<std::vector<Cell>> cells;  // of the first sheet; only the first `maxRows` rows
};

inline Readback ReadXls(const QString& path, int maxRows = 1000) {
  static const char* kScript = R"(
import json, sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
rows = [[[c.ctype, c.value if isinstance(c.value, str) else str(c.value)] for c in sheet.row(r)]
        for r in range(min(sheet.nrows, int(sys.argv[2])))]
print(json.dumps({"sheets": book.sheet_names(), "rows": sheet.nrows, "columns": sheet.ncols, "cells": rows}))
)";
  Readback result;
  QProcess python;
  python.start("/usr/bin/python3", {"-c", kScript, path, QString::number(maxRows)});
  if (!python.waitForFinished(120000) || python.exitCode() != 0) {
    result.error = QString::fromUtf8(python.readAllStandardError());
    return result;
  }
  const QJsonObject o = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
  for (const auto& s : o["sheets"].toArray()) result.sheets << s.toString();
  result.rows = o["rows"].toInt();
  result.columns = o["columns"].toInt();
  for (const auto& row : o["cells"].toArray()) {
    auto& out = result.cells.emplace_back();
    for (const auto& c : row.toArray()) out.push_back({c.toArray()[0].toInt(), c.toArray()[1].toString()});
  }
  result.ok = true;
  return result;
}

}  // namespace xlstest
