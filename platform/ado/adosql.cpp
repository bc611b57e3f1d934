/*
 * Rewrites SQL text so that SQLite can run it, and supplies the SQL functions the rewritten text
 * calls. A statement is cut into tokens that keep blanks and comments, each rewrite looks for one
 * pattern among them, and the pieces are joined back with the rest of the text unchanged. Date
 * texts with or without leading zeros are brought to a fixed-width form, in which text order is
 * time order. Translated statements may call kv_time, kv_day or DateDiff, so RegisterFunctions has
 * to run on a connection before they do. The code keeps no state between calls, apart from a
 * constant keyword set.
 */
#include "platform/ado/adosql.h"

#include <sqlite3.h>

#include <QDate>
#include <QList>
#include <QSet>

namespace platform::ado {
namespace {

// ---- time texts ----

// Reads 1..maxDigits decimal digits at s[i]; -1 when there is none.
int ReadNumber(const char* s, int n, int& i, int maxDigits) {
  // Digits beyond maxDigits stay unread, so the caller's next separator check rejects them: in
  // "2016-123-1" the month reads 12 and then meets '3' instead of '-'.
  int value = 0, digits = 0;
  while (i < n && digits < maxDigits && s[i] >= '0' && s[i] <= '9') value = value * 10 + (s[i++] - '0'), ++digits;
  return digits ? value : -1;
}

// Accepts a date with '-' or '/' and, after blanks or a 'T', an optional time whose seconds may be
// missing. "2016/3/7 8:5" gives 2016, 3, 7, 8, 5, 0. Outer blanks are dropped first, so a date
// followed by blanks still counts as a date alone.
std::optional<TimeParts> ParseTime(const char* s, int n) {
  int i = 0;
  while (i < n && s[i] == ' ') ++i;
  while (n > i && s[n - 1] == ' ') --n;
  TimeParts t{};
  t.year = ReadNumber(s, n, i, 4);
  if (t.year < 0 || i >= n || (s[i] != '-' && s[i] != '/')) return std::nullopt;
  const char sep = s[i++];
  t.month = ReadNumber(s, n, i, 2);
  // Both separators must match, so "2016-3/7" is refused.
  if (t.month < 0 || i >= n || s[i++] != sep) return std::nullopt;
  t.day = ReadNumber(s, n, i, 2);
  if (t.day < 0 || !QDate(t.year, t.month, t.day).isValid()) return std::nullopt;
  if (i < n) {
    if (s[i] != ' ' && s[i] != 'T') return std::nullopt;
    while (i < n && (s[i] == ' ' || s[i] == 'T')) ++i;
    t.hour = ReadNumber(s, n, i, 2);
    if (t.hour < 0 || i >= n || s[i++] != ':') return std::nullopt;
    t.minute = ReadNumber(s, n, i, 2);
    if (t.minute < 0) return std::nullopt;
    if (i < n && s[i] == ':') {
      ++i;
      t.second = ReadNumber(s, n, i, 2);
      if (t.second < 0) return std::nullopt;
    }
    // The whole text must be used up: a fraction such as ".250" or a zone suffix after the seconds
    // makes the parse fail rather than being cut off.
    if (i != n || t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  }
  return t;
}

// Numbers, blobs and NULL give nullopt without a conversion to text.
std::optional<TimeParts> ArgTime(sqlite3_value* v) {
  if (sqlite3_value_type(v) != SQLITE_TEXT) return std::nullopt;
  // The text is fetched before its byte count, so that the count belongs to the UTF-8 form just
  // returned.
  const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return ParseTime(s, sqlite3_value_bytes(v));
}

// All six fields are passed whatever the format; a date-only format uses the first three and
// printf ignores the rest. The longest result, 19 characters, fits the buffer, and
// SQLITE_TRANSIENT makes SQLite copy it before the buffer goes out of scope.
void ResultText(sqlite3_context* ctx, const char* fmt, const TimeParts& t) {
  char buf[40];
  const int len = std::snprintf(buf, sizeof buf, fmt, t.year, t.month, t.day, t.hour, t.minute, t.second);
  sqlite3_result_text(ctx, buf, len, SQLITE_TRANSIENT);
}

// RewriteBetween wraps operands without knowing their type, so numbers pass through unchanged and
// numeric ranges still compare as numbers. Text that does not parse as a time becomes NULL.
void KvTime(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return sqlite3_result_value(ctx, argv[0]);
  if (auto t = ArgTime(argv[0])) return ResultText(ctx, "%04d-%02d-%02d %02d:%02d:%02d", *t);
  sqlite3_result_null(ctx);
}

void KvDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (auto t = ArgTime(argv[0])) return ResultText(ctx, "%04d-%02d-%02d", *t);
  sqlite3_result_null(ctx);
}

// Counts calendar days from the second argument to the third, ignoring the time of day: from
// 2016-03-07 23:59 to 2016-03-08 00:01 is 1. The result is negative when the third is earlier, and
// NULL when either one does not parse. An interval other than 'd', in either case, is an SQL
// error.
void DateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const char* interval = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (!interval || qstricmp(interval, "d") != 0)
    return sqlite3_result_error(ctx, "DateDiff: only interval 'd' is known", -1);
  auto a = ArgTime(argv[1]), b = ArgTime(argv[2]);
  if (!a || !b) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx,
                       QDate(b->year, b->month, b->day).toJulianDay() - QDate(a->year, a->month, a->day).toJulianDay());
}

// ---- statement tokens ----

enum class Kind { Space, Word, Name, String, Number, Param, Punct };
// The text is the exact source slice, quotes included, so joining all tokens gives the statement
// back character for character.
struct Token {
  Kind kind;
  QString text;
};
using Tokens = QList<Token>;

// Comments count as Space, which lets the significant-token helpers step over them, and words
// inside quotes can never be taken for keywords. Each branch moves i forward, so the loop ends on
// any input; an unclosed quote or comment runs to the end of the text.
Tokens Tokenize(const QString& s) {
  Tokens out;
  const int n = s.size();
  int i = 0;
  auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == '_' || c == '$'; };
  while (i < n) {
    const int start = i;
    const QChar c = s[i];
    Kind kind = Kind::Punct;
    if (c.isSpace()) {
      while (i < n && s[i].isSpace()) ++i;
      kind = Kind::Space;
    } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
      while (i < n && s[i] != '\n') ++i;
      kind = Kind::Space;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      const int end = s.indexOf(QLatin1String("*/"), i + 2);
      i = end < 0 ? n : end + 2;
      kind = Kind::Space;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const QChar close = c == '[' ? QChar(']') : c;
      ++i;
      while (i < n) {
        if (s[i] == close) {
          // A doubled quote is an escaped one and stays inside the token: 'it''s' is a single
          // String. Brackets have no such escape, so the first ']' closes the name.
          if (close != ']' && i + 1 < n && s[i + 1] == close) {
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        ++i;
      }
      kind = c == '\'' ? Kind::String : Kind::Name;
    } else if (c.isDigit()) {
      while (i < n && (s[i].isLetterOrNumber() || s[i] == '.')) ++i;
      kind = Kind::Number;
    } else if (isWordChar(c)) {
      while (i < n && isWordChar(s[i])) ++i;
      kind = Kind::Word;
    } else if (c == '?') {
      ++i;
      while (i < n && s[i].isDigit()) ++i;
      kind = Kind::Param;
    } else {
      ++i;
    }
    out.append({kind, s.mid(start, i - start)});
  }
  return out;
}

QString Join(const Tokens& t, int from, int to) {  // [from, to)
  QString s;
  for (int i = from; i < to; ++i) s += t[i].text;
  return s;
}

// An index outside the list gives false, so callers can chain NextSig and PrevSig and test the
// result without a range check of their own.
bool Is(const Tokens& t, int i, const char* word) {
  return i >= 0 && i < t.size() && t[i].kind == Kind::Word &&
         t[i].text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
bool IsPunct(const Tokens& t, int i, char c) {
  return i >= 0 && i < t.size() && t[i].kind == Kind::Punct && t[i].text == QChar(c);
}
// Starting from -1 finds the first significant token. At the end it returns t.size(), and calling
// it again from there returns the same value.
int NextSig(const Tokens& t, int i) {
  for (++i; i < t.size(); ++i)
    if (t[i].kind != Kind::Space) return i;
  return t.size();
}
int PrevSig(const Tokens& t, int i) {
  for (--i; i >= 0; --i)
    if (t[i].kind != Kind::Space) return i;
  return -1;
}
int MatchForward(const Tokens& t, int open) {  // index of the ')' closing t[open]
  int depth = 0;
  for (int i = open; i < t.size(); ++i) {
    if (IsPunct(t, i, '(')) ++depth;
    if (IsPunct(t, i, ')') && --depth == 0) return i;
  }
  return t.size() - 1;
}
// Returns the '(' that opens t[close], or 0 when there is none.
int MatchBackward(const Tokens& t, int close) {
  int depth = 0;
  for (int i = close; i >= 0; --i) {
    if (IsPunct(t, i, ')')) ++depth;
    if (IsPunct(t, i, '(') && --depth == 0) return i;
  }
  return 0;
}
// Keeps these words from being read as names. In "WHERE (a) BETWEEN", WHERE stands before a
// parenthesis just as a function name would, and must not become part of the operand.
bool IsKeyword(const Token& tok) {
  static const QSet<QString> words = {"AND",  "OR", "NOT", "WHERE", "ON",   "SELECT", "HAVING",  "WHEN", "THEN", "ELSE",
                                      "CASE", "IN", "BY",  "AS",    "FROM", "JOIN",   "BETWEEN", "IS",   "LIKE"};
  return tok.kind == Kind::Word && words.contains(tok.text.toUpper());
}
bool IsNameToken(const Tokens& t, int i) {
  return i >= 0 && i < t.size() && (t[i].kind == Kind::Name || (t[i].kind == Kind::Word && !IsKeyword(t[i])));
}

// The first token of the operand that ends at `last`.
int OperandStart(const Tokens& t, int last) {
  int i = last;
  // A closing parenthesis ends either a group or a call; a name in front of it, as in trim(x),
  // belongs to the operand.
  if (IsPunct(t, i, ')')) {
    i = MatchBackward(t, i);
    const int p = PrevSig(t, i);
    return IsNameToken(t, p) ? p : i;
  }
  if (!IsNameToken(t, i)) return i;
  // Walks left over qualified names, two tokens at a time: from c in a.b.c to b, then to a.
  for (int p = PrevSig(t, i); IsPunct(t, p, '.') && IsNameToken(t, PrevSig(t, p)); p = PrevSig(t, i)) i = PrevSig(t, p);
  return i;
}

// The last token of the operand that starts at `first`.
int OperandEnd(const Tokens& t, int first) {
  int i = first;
  // A signed value such as -5 is two tokens, so the operand ends at the one after the sign.
  if (IsPunct(t, i, '-') || IsPunct(t, i, '+')) return NextSig(t, i);
  if (IsPunct(t, i, '(')) return MatchForward(t, i);
  if (!IsNameToken(t, i)) return i;
  for (int n = NextSig(t, i); IsPunct(t, n, '.') && IsNameToken(t, NextSig(t, n)); n = NextSig(t, i)) i = NextSig(t, n);
  const int n = NextSig(t, i);
  return IsPunct(t, n, '(') ? MatchForward(t, n) : i;
}

QString Unquote(const QString& name) {
  if (name.size() >= 2 && (name[0] == '[' || name[0] == '"' || name[0] == '`')) return name.mid(1, name.size() - 2);
  return name;
}

// A plain BEGIN, with or without TRANSACTION and a semicolon, becomes BEGIN IMMEDIATE, which takes
// SQLite's write lock at the start instead of at the first write. If anything else follows, as in
// BEGIN EXCLUSIVE, the statement is left as it is.
QString RewriteBegin(const QString& s) {
  const Tokens t = Tokenize(s);
  int i = NextSig(t, -1);
  if (!Is(t, i, "BEGIN")) return s;
  i = NextSig(t, i);
  if (Is(t, i, "TRANSACTION")) i = NextSig(t, i);
  if (IsPunct(t, i, ';')) i = NextSig(t, i);
  return i == t.size() ? QStringLiteral("BEGIN IMMEDIATE") : s;
}

// "DROP TABLE t" becomes "DROP TABLE IF EXISTS t", so dropping a table that is not there is no
// error. A statement that already has IF is kept.
QString RewriteDrop(const QString& s) {
  const Tokens t = Tokenize(s);
  const int drop = NextSig(t, -1), table = NextSig(t, drop);
  if (!Is(t, drop, "DROP") || !Is(t, table, "TABLE") || Is(t, NextSig(t, table), "IF")) return s;
  return Join(t, 0, table + 1) + " IF EXISTS" + Join(t, table + 1, t.size());
}

// "SELECT a INTO t2 FROM t1" becomes "CREATE TABLE t2 AS SELECT a FROM t1". The name is copied
// with its quotes. Words inside parentheses are skipped, so a subquery's FROM does not end the
// search, while a FROM outside them does.
QString RewriteSelectInto(const QString& s) {
  const Tokens t = Tokenize(s);
  if (!Is(t, NextSig(t, -1), "SELECT")) return s;
  int depth = 0;
  for (int i = 0; i < t.size(); ++i) {
    if (IsPunct(t, i, '(')) ++depth;
    if (IsPunct(t, i, ')')) --depth;
    if (depth != 0) continue;
    if (Is(t, i, "FROM")) return s;
    if (Is(t, i, "INTO")) {
      const int name = NextSig(t, i);
      if (!IsNameToken(t, name)) return s;
      return "CREATE TABLE " + t[name].text + " AS " + Join(t, 0, i).trimmed() + " " +
             Join(t, name + 1, t.size()).trimmed();
    }
  }
  return s;
}

// DateDiff('d', a, b) = 0  ->  kv_day(a) = kv_day(b)
QString RewriteSameDay(QString s) {
  for (int from = 0;;) {
    const Tokens t = Tokenize(s);
    int i = from;
    while (i < t.size() && !(Is(t, i, "DateDiff") && IsPunct(t, NextSig(t, i), '('))) ++i;
    if (i >= t.size()) return s;
    // Moves past this call whether or not it is rewritten, which guarantees progress. The tokens
    // before i stay the same after a rewrite, so the index still fits the new text, and a DateDiff
    // nested in the arguments is found on a later pass.
    from = i + 1;
    const int open = NextSig(t, i), close = MatchForward(t, open);
    QList<int> commas;
    int depth = 0;
    for (int k = open; k <= close; ++k) {
      if (IsPunct(t, k, '(')) ++depth;
      if (IsPunct(t, k, ')')) --depth;
      // Commas at depth 1 separate this call's own arguments; those of nested calls lie deeper.
      if (depth == 1 && IsPunct(t, k, ',')) commas << k;
    }
    const int eq = NextSig(t, close), zero = NextSig(t, eq);
    // Other uses, such as a comparison with 1, stay as calls to the registered DateDiff function.
    // The rewritten form agrees with it on unreadable dates too, since both comparisons then give
    // NULL.
    if (commas.size() != 2 || !IsPunct(t, eq, '=') || zero >= t.size() || t[zero].text != "0") continue;
    const QString interval = Join(t, open + 1, commas[0]).trimmed();
    if (interval.compare("'d'", Qt::CaseInsensitive) != 0 && interval.compare("\"d\"", Qt::CaseInsensitive) != 0)
      continue;
    s = Join(t, 0, i) + "kv_day(" + Join(t, commas[0] + 1, commas[1]).trimmed() + ") = kv_day(" +
        Join(t, commas[1] + 1, close).trimmed() + ")" + Join(t, zero + 1, t.size());
  }
}

// x [NOT] BETWEEN lo AND hi  ->  kv_time(x) [NOT] BETWEEN kv_time(lo) AND kv_time(hi)
QString RewriteBetween(QString s) {
  // Each pass handles one BETWEEN and tokenizes again, because the inserted text shifts the
  // indexes. Counting the ones already done works since a rewrite keeps every BETWEEN and their
  // order. Wrapping both bounds and the operand matters because raw text puts '2016-3-10' before
  // '2016-3-9'.
  for (int done = 0;; ++done) {
    const Tokens t = Tokenize(s);
    int b = -1, seen = 0;
    for (int i = 0; i < t.size() && b < 0; ++i)
      if (Is(t, i, "BETWEEN") && seen++ == done) b = i;
    if (b < 0) return s;
    int last = PrevSig(t, b);
    const bool negated = Is(t, last, "NOT");
    if (negated) last = PrevSig(t, last);
    if (last < 0) return s;
    const int first = OperandStart(t, last);
    int andAt = -1, depth = 0;
    for (int i = b + 1; i < t.size() && andAt < 0; ++i) {
      if (IsPunct(t, i, '(')) ++depth;
      if (IsPunct(t, i, ')')) --depth;
      // The first AND outside parentheses belongs to this BETWEEN; a later one joins the next
      // condition and must stay outside the range.
      if (depth == 0 && Is(t, i, "AND")) andAt = i;
    }
    if (andAt < 0) return s;
    const int hiFirst = NextSig(t, andAt);
    if (hiFirst >= t.size()) return s;
    const int hiLast = OperandEnd(t, hiFirst);
    s = Join(t, 0, first) + "kv_time(" + Join(t, first, last + 1) + ")" + (negated ? " NOT" : "") +
        " BETWEEN kv_time(" + Join(t, b + 1, andAt).trimmed() + ") AND kv_time(" + Join(t, hiFirst, hiLast + 1) + ")" +
        Join(t, hiLast + 1, t.size());
  }
}

}  // namespace

std::optional<TimeParts> ParseTimeText(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return ParseTime(utf8.constData(), utf8.size());
}

// The first three rewrites each look at the leading keyword, so at most one of them changes a
// statement. The last two search the whole text, including a query that has just become a CREATE
// TABLE.
QString TranslateStatement(const QString& statement) {
  return RewriteBetween(RewriteSameDay(RewriteSelectInto(RewriteDrop(RewriteBegin(statement)))));
}

// Recognizes a query over one table and puts the rowid first in its result, so each row can be
// traced to its table row: "SELECT a FROM t" gives table t and "SELECT rowid AS kv_rowid, a FROM
// t". DISTINCT, grouping and set operations are refused because their rows do not stand for single
// table rows, and the added rowid would change what they return.
std::optional<TableSelect> AsTableSelect(const QString& statement) {
  const Tokens t = Tokenize(statement);
  const int select = NextSig(t, -1);
  if (!Is(t, select, "SELECT") || Is(t, NextSig(t, select), "DISTINCT")) return std::nullopt;
  int depth = 0, from = -1;
  for (int i = select; i < t.size(); ++i) {
    if (IsPunct(t, i, '(')) ++depth;
    if (IsPunct(t, i, ')')) --depth;
    if (depth != 0) continue;
    for (const char* w : {"INTO", "UNION", "INTERSECT", "EXCEPT", "GROUP", "HAVING"})
      if (Is(t, i, w)) return std::nullopt;
    if (from < 0 && Is(t, i, "FROM")) from = i;
  }
  const int table = NextSig(t, from), after = NextSig(t, table);
  if (from < 0 || !IsNameToken(t, table)) return std::nullopt;
  // A comma, alias, join or dot after the table name ends up here, so just a bare table name
  // passes.
  if (after < t.size() && !Is(t, after, "WHERE") && !Is(t, after, "ORDER") && !IsPunct(t, after, ';'))
    return std::nullopt;
  return TableSelect{Unquote(t[table].text),
                     Join(t, 0, select + 1) + " rowid AS kv_rowid," + Join(t, select + 1, t.size())};
}

// Builds the conversion from SQLite's built-in functions, so the expression also works where
// RegisterFunctions has not run. The column goes into the SQL as given and must already carry any
// quotes it needs. Text that fails a check gives NULL, as the CASE has no ELSE.
QString DayExpression(const QString& column) {
  // "2016-3-7 8:5:9" -> the date part "2016-3-7" (up to a blank or a 'T'; a '/' read as '-') -> year, month and
  // day of 1-4, 1-2 and 1-2 digits -> "2016-03-07", kept only when SQLite's calendar gives that same date back.
  const QString t = QStringLiteral("trim(%1)").arg(column);
  // The appended blank makes instr find an end even without a time part: in "2016-3-7" it is at
  // position 9, so 8 characters are kept.
  const QString d =
      QStringLiteral("replace(substr(%1, 1, instr(replace(%1, 'T', ' ') || ' ', ' ') - 1), '/', '-')").arg(t);
  const QString y = QStringLiteral("substr(%1, 1, instr(%1, '-') - 1)").arg(d);
  const QString rest = QStringLiteral("substr(%1, instr(%1, '-') + 1)").arg(d);
  const QString m = QStringLiteral("substr(%1, 1, instr(%1, '-') - 1)").arg(rest);
  const QString day = QStringLiteral("substr(%1, instr(%1, '-') + 1)").arg(rest);
  const auto digits = [](const QString& part, int most) {
    // The GLOB rejects any character that is not a digit, including a further '-' left in the day
    // part.
    return QStringLiteral("length(%1) >= 1 AND length(%1) <= %2 AND %1 NOT GLOB '*[^0-9]*'").arg(part).arg(most);
  };
  // Joined, not arg(): the format's "%02d" would read as a place marker.
  const QString text = "printf('%04d-%02d-%02d', " + y + ", " + m + ", " + day + ")";
  // The '+0 days' modifier makes SQLite recompute the date, so 2016-02-30 comes back as
  // 2016-03-01, differs from the text and is refused.
  return "CASE WHEN " + digits(y, 4) + " AND " + digits(m, 2) + " AND " + digits(day, 2) + " AND date(" + text +
         ", '+0 days') = " + text + " THEN " + text + " END";
}

// Stops at the first failure and returns false; functions registered before it remain on the
// connection. SQLITE_DETERMINISTIC holds because the results depend on nothing but the arguments.
bool RegisterFunctions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  return sqlite3_create_function_v2(db, "DateDiff", 3, flags, nullptr, DateDiff, nullptr, nullptr, nullptr) ==
             SQLITE_OK &&
         sqlite3_create_function_v2(db, "kv_time", 1, flags, nullptr, KvTime, nullptr, nullptr, nullptr) == SQLITE_OK &&
         sqlite3_create_function_v2(db, "kv_day", 1, flags, nullptr, KvDay, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace platform::ado
