#pragma once
// The Access SQL of the program, carried onto SQLite (used by AdoConnection; exposed for its tests).
//
// Registered on every connection, deterministic (so indexes may use them):
//   DateDiff('d', a, b)  days from the calendar day of a to that of b (b - a); NULL when either is not a time;
//                        any other interval is an error.
//   kv_time(x)           a time text ("2016-3-7 8:5:9", "2016-03-07", "2016/3/7 08:05") as
//                        "2016-03-07 08:05:09"; NULL for text that is no time; numbers pass unchanged.
//   kv_day(x)            the calendar day of a time text as "2016-03-07"; NULL for text that is no time.
//
// TranslateStatement rewrites, outside literals and quoted names:
//   SELECT cols INTO t FROM ...          -> CREATE TABLE t AS SELECT cols FROM ...
//   DROP TABLE t                         -> DROP TABLE IF EXISTS t   (a missing scratch table is no error)
//   BEGIN [TRANSACTION]                  -> BEGIN IMMEDIATE           (writers never meet a stale snapshot)
//   DateDiff('d', a, b) = 0              -> kv_day(a) = kv_day(b)     (same meaning; the day index applies)
//   x [NOT] BETWEEN lo AND hi            -> kv_time(x) [NOT] BETWEEN kv_time(lo) AND kv_time(hi)
// BETWEEN is therefore always a comparison of points in time (the program uses it only on dates); each of its
// operands is a column, a parameter, a literal, a function call or a parenthesised expression.
// Bracketed names ([wp_user]), LIKE, IN (subquery), UNION, COUNT ... GROUP BY are SQLite's own.
#include <QString>
#include <optional>

struct sqlite3;

namespace platform::ado {

struct TimeParts {
  int year, month, day, hour, minute, second;
};
std::optional<TimeParts> ParseTimeText(const QString& text);

QString TranslateStatement(const QString& statement);

// When the statement is a plain SELECT on one table (the form rows are added to and updated through):
// that table's name, and the statement with the row key selected first as column "kv_rowid".
struct TableSelect {
  QString table;
  QString statementWithRowid;
};
std::optional<TableSelect> AsTableSelect(const QString& translatedStatement);

// An SQL expression of SQLite's own functions that gives what kv_day gives for a time text in `column` (NULL
// for text that is no date), for generated columns that other programs can maintain too.
QString DayExpression(const QString& column);

// Registers the functions above on `db`; false when SQLite refused one.
bool RegisterFunctions(sqlite3* db);

}  // namespace platform::ado
