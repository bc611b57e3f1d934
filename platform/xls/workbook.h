#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// A legacy ".xls" workbook (BIFF8 records in an OLE2 compound file) with one sheet of text cells: the captions
// in the first row, then one row per table row. Every cell is a string cell with the text format, so texts that
// look like numbers, dates or formulas ("007", "=1+1", "'x") stay exactly the texts given.
namespace platform::xls {

// What a sheet of the ".xls" kind can hold.
inline constexpr int kMaxSheetRows = 65536;  // the caption row included
inline constexpr int kMaxColumns = 256;
inline constexpr int kMaxCellChars = 32767;  // UTF-16 code units

struct Table {
  QString name;          // the sheet's name, made fit by SheetName()
  QStringList captions;  // one per column
  int rowCount = 0;
  std::function<QString(int row, int column)> cell;  // row 0 .. rowCount - 1, column 0 .. captions.size() - 1
};

enum class Status { Ok, TooManyRows, TooManyColumns, CellTooLong, CannotWrite };

struct Result {
  Status status = Status::Ok;
  QString message;  // for people, in Chinese; empty when Ok
  bool ok() const { return status == Status::Ok; }
};

// The sheet name a workbook can carry: each of []:*?/\ becomes '_', apostrophes at either end are dropped
// (a sheet name may not begin or end with one), the result is cut to 31 UTF-16 code units without splitting a
// surrogate pair, and an empty name becomes "Sheet1".
QString SheetName(const QString& wanted);

// The whole file's bytes. A table that does not fit a sheet gives no bytes and says why; nothing is cut short.
Result BuildWorkbook(const Table& table, QByteArray& bytes);

// Writes built bytes to `path`, replacing a file that is there; the old file stays untouched unless the new
// one was written completely.
Result SaveWorkbook(const QString& path, const QByteArray& bytes);

// BuildWorkbook, then SaveWorkbook.
Result WriteWorkbook(const QString& path, const Table& table);

}  // namespace platform::xls
