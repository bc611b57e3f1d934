// AdoValue, AdoRecordset and AdoConnection: one SQLite connection and the recordsets read through it.
#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/ado/adoconn.h"
#include "platform/ado/adosql.h"
#include "platform/diag.h"

namespace platform::ado {

// Prepared statements of one connection kept for reuse, by their text: a card event runs the same few
// statements again and again, and preparing is most of their cost. A statement is in the cache only while it
// is not in use; it comes back reset and with its bindings cleared, so nothing of one use reaches the next.
// SQLite prepares a kept statement again by itself when the schema has changed; the cache is emptied after a
// statement that changes the schema all the same, and when the connection closes.
class StatementCache {
 public:
  ~StatementCache() { Clear(); }
  sqlite3_stmt* Take(const QByteArray& sql) { return statements_.take(sql); }
  void Put(const QByteArray& sql, sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (statements_.size() >= kMaxStatements || statements_.contains(sql)) {
      sqlite3_finalize(stmt);
      return;
    }
    statements_.insert(sql, stmt);
  }
  void Clear() {
    for (sqlite3_stmt* stmt : std::as_const(statements_)) sqlite3_finalize(stmt);
    statements_.clear();
  }

 private:
  static constexpr int kMaxStatements = 64;
  QHash<QByteArray, sqlite3_stmt*> statements_;
};

// What a statement of the program runs as, by the program's text: translating is a pass of the tokenizer,
// and a card event gives the same few texts again and again.
struct RunText {
  QString translated;          // adosql.h's translation, as a statement runs it
  QString recordsetStatement;  // as a recordset reads it: for a select on one table, the row key first
  QString table;               // that one table, through which the recordset writes rows
};
class RunTextCache {
 public:
  RunText Of(const QString& statement) {
    if (auto found = texts_.constFind(statement); found != texts_.cend()) return *found;
    RunText text;
    text.translated = text.recordsetStatement = TranslateStatement(statement);
    if (auto t = AsTableSelect(text.translated)) {
      text.recordsetStatement = t->statementWithRowid;
      text.table = t->table;
    }
    if (texts_.size() >= kMaxTexts) texts_.clear();  // texts made with their values in them never come again
    texts_.insert(statement, text);
    return text;
  }

 private:
  static constexpr int kMaxTexts = 256;
  QHash<QString, RunText> texts_;
};

// The connection handle, shared by the connection and its recordsets; `mutex` guards every use of `db` and
// of its statements, so that a transaction of one thread never interleaves with another's statements.
struct Handle {
  std::mutex mutex;
  sqlite3* db = nullptr;
  StatementCache statements;
  RunTextCache texts;
  QString openError;  // why the connection is not open
  ~Handle() {
    statements.Clear();
    if (db) sqlite3_close_v2(db);
  }
};

namespace {

constexpr int kBusyTimeoutMs = 10000;

// What the engine's result codes that a user can meet mean, in the program's language.
struct ResultText {
  int code;
  const char* text;
};
constexpr ResultText kResultTexts[] = {
    {SQLITE_ERROR, "数据库操作出错"},        {SQLITE_PERM, "没有访问数据库的权限"},
    {SQLITE_ABORT, "数据库操作被中止"},      {SQLITE_BUSY, "数据库正被其他程序使用"},
    {SQLITE_LOCKED, "数据库的表被锁定"},     {SQLITE_NOMEM, "内存不足"},
    {SQLITE_READONLY, "数据库只能读不能写"}, {SQLITE_IOERR, "读写数据库文件出错"},
    {SQLITE_CORRUPT, "数据库文件已损坏"},    {SQLITE_FULL, "磁盘已满"},
    {SQLITE_CANTOPEN, "无法打开数据库文件"}, {SQLITE_TOOBIG, "数据太大"},
    {SQLITE_CONSTRAINT, "数据不符合约束"},   {SQLITE_MISMATCH, "数据类型不符"},
    {SQLITE_NOTADB, "文件不是数据库"},
};

// An error as a person reads it: the meaning of the engine's result code, then the engine's text.
QString ErrorText(int resultCode, const char* engine) {
  const int code = resultCode & 0xFF;  // the primary code of an extended one
  for (const ResultText& r : kResultTexts)
    if (r.code == code) return QString::fromUtf8(r.text) + QStringLiteral("：") + QString::fromUtf8(engine);
  return QStringLiteral("数据库出错：") + QString::fromUtf8(engine);
}

// The engine's last error on `db`.
QString DbError(sqlite3* db) { return ErrorText(sqlite3_errcode(db), sqlite3_errmsg(db)); }

// What the engine itself would say to `resultCode`.
QString ResultError(int resultCode) { return ErrorText(resultCode, sqlite3_errstr(resultCode)); }

QString Quoted(const QString& name) { return '"' + QString(name).replace('"', "\"\"") + '"'; }

bool Bind(sqlite3_stmt* stmt, int index, const AdoValue& value) {
  struct Binder {
    sqlite3_stmt* s;
    int i;
    int operator()(std::monostate) const { return sqlite3_bind_null(s, i); }
    int operator()(const QString& text) const {
      const QByteArray utf8 = text.toUtf8();
      return sqlite3_bind_text(s, i, utf8.constData() ? utf8.constData() : "", utf8.size(), SQLITE_TRANSIENT);
    }
    int operator()(qint64 n) const { return sqlite3_bind_int64(s, i, n); }
    int operator()(double d) const { return sqlite3_bind_double(s, i, d); }
    int operator()(const QByteArray& bytes) const {
      if (bytes.isEmpty()) return sqlite3_bind_zeroblob(s, i, 0);  // empty bytes, not NULL
      return sqlite3_bind_blob(s, i, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
    }
  };
  return std::visit(Binder{stmt, index}, value.storage()) == SQLITE_OK;
}

// Reads the fields of a result. The texts are decoded one after another into blocks that the text fields
// share: an allocation for many fields instead of one a field, which was most of the cost of reading a day's
// history. A text kept after its recordset keeps its block alive; changing it copies it first, as it would any
// shared QString. The blocks grow from small (a result of one row) up to a size the allocator still reuses.
class FieldReader {
 public:
  // Appends the field `column` of the current row to `cells`.
  void Append(sqlite3_stmt* stmt, int column, std::vector<AdoValue>& cells) {
    switch (sqlite3_column_type(stmt, column)) {
      case SQLITE_INTEGER:
        cells.emplace_back(qint64(sqlite3_column_int64(stmt, column)));
        return;
      case SQLITE_FLOAT:
        cells.emplace_back(sqlite3_column_double(stmt, column));
        return;
      case SQLITE_TEXT:
        cells.emplace_back(
            Text(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)), sqlite3_column_bytes(stmt, column)));
        return;
      case SQLITE_BLOB: {
        const void* data = sqlite3_column_blob(stmt, column);
        cells.emplace_back(QByteArray(data ? static_cast<const char*>(data) : "", sqlite3_column_bytes(stmt, column)));
        return;
      }
      default:
        cells.emplace_back();
    }
  }

 private:
  static constexpr qsizetype kFirstBlock = 256, kLastBlock = 16384;  // UTF-16 units

  QString Text(const char* in, qsizetype bytes) {
    const char* const inEnd = in + bytes;
    const qsizetype most = bytes + 1;  // never more UTF-16 units than UTF-8 bytes, and the NUL a QString ends in
    if (room_ < most) {
      blockSize_ = std::max(most, blockSize_ ? std::min(2 * blockSize_, kLastBlock) : kFirstBlock);
      block_ = QString(blockSize_, Qt::Uninitialized);
      next_ = block_.data();  // written through this pointer only: block_.data() would copy a shared block
      room_ = blockSize_;
    }
    // ASCII, most of what is stored, is widened here, quicker than through the decoder. As for
    // QString::fromUtf8, a byte order mark at the start is no part of the text.
    QChar* const start = next_;
    QChar* out = start;
    for (; in != inEnd && uchar(*in) < 0x80; ++in) *out++ = QLatin1Char(*in);
    if (in != inEnd) {
      if (out == start && std::string_view(in, inEnd - in).starts_with("\xEF\xBB\xBF")) in += 3;
      out = decoder_.appendToBuffer(out, QByteArrayView(in, inEnd));
    }
    *out = QChar(0);
    next_ = out + 1;
    room_ -= next_ - start;
    QStringPrivate& block = block_.data_ptr();
    block.d_ptr()->ref();
    return QString(QStringPrivate(block.d_ptr(), reinterpret_cast<char16_t*>(start), out - start));
  }

  QString block_;
  QChar* next_ = nullptr;
  qsizetype room_ = 0, blockSize_ = 0;
  // Each text on its own, from its first byte that is not ASCII.
  QStringDecoder decoder_{QStringDecoder::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom};
};

// A prepared statement that goes back to its connection's cache when done, or is finalized without one.
struct Statement {
  sqlite3_stmt* stmt = nullptr;
  StatementCache* cache = nullptr;
  QByteArray sql;
  ~Statement() {
    if (cache && stmt)
      cache->Put(sql, stmt);
    else
      sqlite3_finalize(stmt);
  }
};

// Prepares exactly one statement (already translated), or takes it from `cache`, and binds its values; false
// with `error` set.
bool Prepare(sqlite3* db, const QString& sql, const AdoValues& values, Statement& out, QString& error,
             StatementCache* cache = nullptr) {
  const QByteArray utf8 = sql.toUtf8();
  out.stmt = cache ? cache->Take(utf8) : nullptr;
  if (!out.stmt) {
    const char* tail = nullptr;
    if (sqlite3_prepare_v3(db, utf8.constData(), int(utf8.size()), cache ? SQLITE_PREPARE_PERSISTENT : 0, &out.stmt,
                           &tail) != SQLITE_OK) {
      error = DbError(db);
      return false;
    }
    if (!out.stmt) {
      error = QStringLiteral("the statement is empty");
      return false;
    }
    if (!QByteArray(tail).replace(';', ' ').trimmed().isEmpty()) {
      error = QStringLiteral("one statement at a time: text follows the first statement");
      return false;  // finalized, never kept
    }
  }
  if (cache) {
    out.cache = cache;
    out.sql = utf8;
  }
  if (sqlite3_bind_parameter_count(out.stmt) != values.size()) {
    error = QStringLiteral("the statement has %1 parameter marks but %2 values were given")
                .arg(sqlite3_bind_parameter_count(out.stmt))
                .arg(values.size());
    return false;
  }
  for (int i = 0; i < values.size(); ++i)
    if (!Bind(out.stmt, i + 1, values[i])) {
      error = DbError(db);
      return false;
    }
  return true;
}

bool Exec(sqlite3* db, const char* sql, QString& error) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  error = DbError(db);
  return false;
}

// Steps a prepared statement to its end; a writing statement outside an explicit transaction runs inside
// BEGIN IMMEDIATE ... COMMIT, so that it waits for another writer instead of failing on a stale snapshot.
bool Run(sqlite3* db, sqlite3_stmt* stmt, QString& error, const std::function<void(sqlite3_stmt*)>& onRow = {}) {
  const bool wrap = !sqlite3_stmt_readonly(stmt) && sqlite3_get_autocommit(db);
  if (wrap && !Exec(db, "BEGIN IMMEDIATE", error)) return false;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    if (onRow) onRow(stmt);
  if (rc != SQLITE_DONE) {
    error = DbError(db);
    if (wrap) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  if (wrap && !Exec(db, "COMMIT", error)) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}

// True for a statement that changes the schema (the card report's scratch tables are dropped and made anew).
bool ChangesSchema(sqlite3_stmt* stmt) {
  const QByteArray sql = QByteArray(sqlite3_sql(stmt)).trimmed().left(6).toUpper();
  return sql == "CREATE" || sql.startsWith("DROP") || sql.startsWith("ALTER");
}

QString DataSource(const QString& connectionString) {
  for (const QString& part : connectionString.split(';')) {
    const int eq = part.indexOf('=');
    if (eq > 0 && part.left(eq).trimmed().compare("Data Source", Qt::CaseInsensitive) == 0)
      return part.mid(eq + 1).trimmed();
  }
  return QString();
}

enum class FileKind { Existing, New };

// Opens a database file with the settings every connection uses: an existing one, or the empty file that is
// made into a new one. The engine's own lock around each call is left out (every call already runs under
// Handle::mutex, or on a connection of one function): it was taken again for every field read.
sqlite3* OpenFile(const QString& path, QString& error, FileKind kind = FileKind::Existing) {
  // An existing file that is empty would be taken for a new database and written into, and one that this
  // process may not write would be opened for reading and fail at its first write: both are refused at once, as
  // a damaged file is.
  if (const QFileInfo file(path); kind == FileKind::Existing && file.isFile() && file.size() == 0) {
    error = ResultError(SQLITE_NOTADB) + ": " + path;
    return nullptr;
  }
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    error = db ? DbError(db) + ": " + path : QStringLiteral("内存不足");
    sqlite3_close_v2(db);
    return nullptr;
  }
  if (sqlite3_db_readonly(db, "main") == 1) {
    error = ResultError(SQLITE_READONLY) + ": " + path;
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (!Exec(db, "PRAGMA journal_mode=WAL", error) || !Exec(db, "PRAGMA synchronous=NORMAL", error) ||
      !RegisterFunctions(db)) {
    if (error.isEmpty()) error = DbError(db);
    error += ": " + path;
    sqlite3_close_v2(db);
    return nullptr;
  }
  return db;
}

}  // namespace

bool CreateDatabaseFile(const QString& path, const QString& schemaSql, QString* error) {
  QString why;
  if (QFileInfo::exists(path)) {
    if (error) *error = path + " exists already; it is left as it is";
    return false;
  }
  // Build the file beside the target under a temporary name, then link it into place: the link fails
  // rather than replace a file that appeared meanwhile, and no half-made database ever carries the name.
  QTemporaryFile temp(path + ".XXXXXX");
  if (!temp.open()) {
    if (error) *error = temp.errorString() + ": " + path;
    return false;
  }
  temp.close();
  bool ok = false;
  if (sqlite3* db = OpenFile(temp.fileName(), why, FileKind::New)) {
    ok = Exec(db, "BEGIN IMMEDIATE", why) && Exec(db, schemaSql.toUtf8().constData(), why) && Exec(db, "COMMIT", why);
    sqlite3_close_v2(db);  // the last connection checkpoints and removes the write-ahead log
  }
  if (ok && ::link(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
    why = QString::fromLocal8Bit(strerror(errno)) + ": " + path;
    ok = false;
  }
  if (!ok && error) *error = why;
  return ok;
}

bool AddDayColumn(const QString& path, const QString& table, const QString& timeColumn, const QString& dayColumn,
                  QString* error) {
  QString why;
  sqlite3* db = OpenFile(path, why);
  bool ok = db && Exec(db, "BEGIN IMMEDIATE", why);  // checked and changed as one step, whoever opens it too
  if (ok) {
    const auto count = [&](const QString& sql, const AdoValues& values) {
      Statement s;
      return Prepare(db, sql, values, s, why) && sqlite3_step(s.stmt) == SQLITE_ROW ? sqlite3_column_int(s.stmt, 0)
                                                                                    : -1;
    };
    const int tables = count("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {table});
    const int columns = count("SELECT count(*) FROM pragma_table_xinfo(?) WHERE name = ?", {table, dayColumn});
    ok = tables >= 0 && columns >= 0;
    if (ok && tables == 1 && columns == 0) {
      QStringList statements;
      {
        Statement old;
        ok = Prepare(db,
                     "SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? AND "
                     "(sql LIKE '%kv!_day(%' ESCAPE '!' OR sql LIKE '%kv!_time(%' ESCAPE '!')",
                     {table}, old, why);
        while (ok && sqlite3_step(old.stmt) == SQLITE_ROW)
          statements << "DROP INDEX " +
                            Quoted(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(old.stmt, 0))));
      }
      statements << QString("ALTER TABLE %1 ADD COLUMN %2 TEXT GENERATED ALWAYS AS (%3) VIRTUAL")
                        .arg(Quoted(table), Quoted(dayColumn), DayExpression(Quoted(timeColumn)))
                 << QString("CREATE INDEX %1 ON %2 (%3)")
                        .arg(Quoted(table + '_' + dayColumn), Quoted(table), Quoted(dayColumn));
      for (const QString& statement : statements)
        if (ok) ok = Exec(db, statement.toUtf8().constData(), why);
    }
    ok = ok && Exec(db, "COMMIT", why);
    if (!ok) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  sqlite3_close_v2(db);
  if (!ok && error) *error = why + ": " + path;
  return ok;
}

}  // namespace platform::ado

using platform::ado::Handle;
using platform::ado::Quoted;

// ---- AdoValue ----

QString NoCurrentRecordText() {
  return QStringLiteral("BOF 或 EOF 中有一个是“真”，或者当前的记录已被删除，所需的操作要求一个当前的记录。");
}

QString AdoValue::toString() const {
  switch (v_.index()) {
    case 1:
      return std::get<QString>(v_);
    case 2:
      return QString::number(std::get<qint64>(v_));
    case 3:
      return QString::number(std::get<double>(v_));
    case 4:
      return QString::fromUtf8(std::get<QByteArray>(v_));
    default:
      return QString("");
  }
}

QByteArray AdoValue::toBytes() const {
  if (IsBytes()) return std::get<QByteArray>(v_);
  return IsNull() ? QByteArray() : toString().toUtf8();
}

qint64 AdoValue::toInt(bool* ok) const {
  if (v_.index() == 2) {
    if (ok) *ok = true;
    return std::get<qint64>(v_);
  }
  return toString().trimmed().toLongLong(ok);
}

// ---- AdoRecordset ----

AdoRecordset::AdoRecordset(std::shared_ptr<Handle> handle, QString statement, QString table, AdoValues values)
    : handle_(std::move(handle)),
      statement_(std::move(statement)),
      table_(std::move(table)),
      values_(std::move(values)),
      open_(true) {}

std::shared_ptr<AdoRecordset> AdoRecordset::Failed(const QString& error) {
  auto rs = std::make_shared<AdoRecordset>(nullptr, QString(), QString(), AdoValues());
  rs->open_ = false;
  rs->loaded_ = true;
  rs->error_ = error;
  return rs;
}

bool AdoRecordset::ReadRows() {
  loaded_ = true;
  std::lock_guard lock(handle_->mutex);
  if (!handle_->db) {
    open_ = false;
    error_ = QStringLiteral("数据库连接已关闭");
    return false;
  }
  platform::ado::Statement s;
  const int skip = table_.isEmpty() ? 0 : 1;  // the row key selected first
  bool ok = platform::ado::Prepare(handle_->db, statement_, values_, s, error_, &handle_->statements);
  if (ok) {
    const int count = sqlite3_column_count(s.stmt);
    for (int i = skip; i < count; ++i) columns_ << QString::fromUtf8(sqlite3_column_name(s.stmt, i));
    platform::ado::FieldReader fields;
    ok = platform::ado::Run(handle_->db, s.stmt, error_, [&](sqlite3_stmt* st) {
      for (int i = skip; i < count; ++i) fields.Append(st, i, cells_);
      if (skip) rowids_ << sqlite3_column_int64(st, 0);
      ++rowCount_;
    });
  }
  if (!ok) {
    open_ = false;
    columns_.clear();
    cells_ = {};
    rowCount_ = 0;
    rowids_.clear();
    return false;
  }
  if (placeAtRowid_ >= 0) pos_ = std::max(0, int(rowids_.indexOf(placeAtRowid_)));
  return true;
}

void AdoRecordset::Close() {
  open_ = false;
  cells_ = {};
  rowCount_ = 0;
  rowids_.clear();
  pending_.clear();
  edit_ = Edit::None;
}

bool AdoRecordset::IsEOF() { return !Load() || pos_ >= rowCount_; }

void AdoRecordset::MoveNext() {
  if (Load() && pos_ < rowCount_) ++pos_;
}

void AdoRecordset::MoveFirst() { pos_ = 0; }

long AdoRecordset::GetRecordCount() { return Load() ? long(rowCount_) : -1; }

int AdoRecordset::GetFieldCount() { return Load() ? int(columns_.size()) : 0; }

QString AdoRecordset::GetFieldName(int index) { return Load() ? columns_.value(index) : QString(); }

int AdoRecordset::GetFieldIndex(const QString& column) {
  if (!Load()) return -1;
  for (int i = 0; i < columns_.size(); ++i)
    if (columns_[i].compare(column, Qt::CaseInsensitive) == 0) return i;
  // A result names its columns without their table: "Tab_TeacherInfo.wkNo" is the column "wkNo".
  if (const int dot = column.lastIndexOf('.'); dot >= 0) return GetFieldIndex(column.mid(dot + 1));
  platform::Diag(2, QStringLiteral("no column \"%1\" in the result of: %2").arg(column, statement_));
  return -1;
}

const AdoValue& AdoRecordset::GetCollect(const QString& column) { return GetCollect(GetFieldIndex(column)); }

const AdoValue& AdoRecordset::GetCollect(int index) {
  static const AdoValue null;
  if (!Load() || pos_ >= rowCount_ || index < 0 || index >= columns_.size()) return null;
  return Cell(pos_, index);
}

bool AdoRecordset::AddNew() {
  if (!open_ || table_.isEmpty()) {
    error_ = open_ ? QStringLiteral("rows can be added only to a recordset opened on one table") : error_;
    return false;
  }
  pending_.clear();
  edit_ = Edit::New;
  return true;
}

bool AdoRecordset::PutCollect(const QString& column, const AdoValue& value) {
  if (edit_ == Edit::None) {
    if (table_.isEmpty() || IsEOF()) {
      error_ = open_ ? QStringLiteral("there is no current row that could be changed") : error_;
      return false;
    }
    edit_ = Edit::Change;
  }
  for (auto& [name, v] : pending_)
    if (name.compare(column, Qt::CaseInsensitive) == 0) {
      v = value;
      return true;
    }
  pending_.append({column, value});
  return true;
}

bool AdoRecordset::AppendChunk(const QString& column, const QByteArray& bytes) {
  for (auto& [name, v] : pending_)
    if (name.compare(column, Qt::CaseInsensitive) == 0 && v.IsBytes()) {
      v = AdoValue(v.toBytes() + bytes);
      return true;
    }
  return PutCollect(column, AdoValue(bytes));
}

void AdoRecordset::CancelUpdate() {
  pending_.clear();
  edit_ = Edit::None;
}

bool AdoRecordset::Update() {
  if (edit_ == Edit::None) return open_;
  QStringList names, marks;
  AdoValues values;
  for (const auto& [name, v] : pending_) {
    names << Quoted(name);
    marks << (edit_ == Edit::New ? "?" : Quoted(name) + " = ?");
    values << v;
  }
  QString sql;
  if (edit_ == Edit::New)
    sql = names.isEmpty()
              ? QString("INSERT INTO %1 DEFAULT VALUES").arg(Quoted(table_))
              : QString("INSERT INTO %1 (%2) VALUES (%3)").arg(Quoted(table_), names.join(", "), marks.join(", "));
  else {
    sql = QString("UPDATE %1 SET %2 WHERE rowid = ?").arg(Quoted(table_), marks.join(", "));
    values << AdoValue(rowids_[pos_]);
  }
  std::lock_guard lock(handle_->mutex);
  if (!handle_->db) {
    error_ = QStringLiteral("数据库连接已关闭");
    return false;
  }
  platform::ado::Statement s;
  if (!platform::ado::Prepare(handle_->db, sql, values, s, error_, &handle_->statements) ||
      !platform::ado::Run(handle_->db, s.stmt, error_))
    return false;
  const qint64 rowid = edit_ == Edit::New ? sqlite3_last_insert_rowid(handle_->db) : rowids_[pos_];
  const bool added = edit_ == Edit::New;
  CancelUpdate();
  if (!loaded_) {
    placeAtRowid_ = rowid;  // read with the rest when the rows are first read
    return true;
  }
  // Show the stored row as the database holds it (auto-numbers, text affinity).
  if (added) {
    cells_.resize(cells_.size() + size_t(columns_.size()));
    rowids_.append(rowid);
    pos_ = rowCount_++;
  }
  platform::ado::Statement reread;
  QString ignored;
  if (platform::ado::Prepare(handle_->db, QString("SELECT * FROM %1 WHERE rowid = ?").arg(Quoted(table_)), {rowid},
                             reread, ignored, &handle_->statements) &&
      sqlite3_step(reread.stmt) == SQLITE_ROW) {
    platform::ado::FieldReader fields;
    std::vector<AdoValue> stored;
    for (int i = 0; i < sqlite3_column_count(reread.stmt); ++i) fields.Append(reread.stmt, i, stored);
    for (int i = 0; i < int(stored.size()); ++i) {
      const QString name = QString::fromUtf8(sqlite3_column_name(reread.stmt, i));
      for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].compare(name, Qt::CaseInsensitive) == 0) Cell(pos_, c) = stored[size_t(i)];
    }
  }
  return true;
}

// ---- AdoConnection ----

AdoConnection::AdoConnection() = default;
AdoConnection::~AdoConnection() { Close(); }

bool AdoConnection::Open(const QString& connectionString) {
  Close();
  error_.clear();
  const QString path = platform::ado::DataSource(connectionString);
  if (path.isEmpty()) return false;  // nothing named: no description to give
  handle_ = std::make_shared<Handle>();
  handle_->db = platform::ado::OpenFile(path, error_);
  handle_->openError = error_;
  return handle_->db != nullptr;
}

// A connection that failed to open keeps failing with the reason it could not open.
QString AdoConnection::NotOpenText() const {
  return handle_ && !handle_->openError.isEmpty() ? handle_->openError : QStringLiteral("数据库连接未打开");
}

bool AdoConnection::IsOpen() const { return handle_ && handle_->db; }

void AdoConnection::Close() {
  if (!handle_) return;
  std::lock_guard lock(handle_->mutex);
  handle_->statements.Clear();
  if (handle_->db) sqlite3_close_v2(handle_->db);
  handle_->db = nullptr;
}

AdoRecordsetPtr AdoConnection::OpenRecordset(const QString& statement, const AdoValues& values) {
  if (!IsOpen()) return AdoRecordset::Failed(error_ = NotOpenText());
  std::lock_guard lock(handle_->mutex);
  const platform::ado::RunText text = handle_->texts.Of(statement);
  auto rs = std::make_shared<AdoRecordset>(handle_, text.recordsetStatement, text.table, values);
  // Refuse a statement that cannot run at once; its rows are read when the caller first asks for them.
  platform::ado::Statement s;
  if (!platform::ado::Prepare(handle_->db, rs->statement_, values, s, error_, &handle_->statements))
    return AdoRecordset::Failed(error_);
  return rs;
}

bool AdoConnection::Execute(const QString& statement, const AdoValues& values, long* recordsAffected) {
  if (recordsAffected) *recordsAffected = 0;
  if (!IsOpen()) {
    error_ = NotOpenText();
    return false;
  }
  std::lock_guard lock(handle_->mutex);
  platform::ado::Statement s;
  if (!platform::ado::Prepare(handle_->db, handle_->texts.Of(statement).translated, values, s, error_,
                              &handle_->statements) ||
      !platform::ado::Run(handle_->db, s.stmt, error_))
    return false;
  if (platform::ado::ChangesSchema(s.stmt)) handle_->statements.Clear();
  if (recordsAffected && !sqlite3_stmt_readonly(s.stmt)) *recordsAffected = long(sqlite3_changes(handle_->db));
  return true;
}

bool AdoConnection::ExecuteTogether(const AdoStatements& statements) {
  if (!IsOpen()) {
    error_ = NotOpenText();
    return false;
  }
  std::lock_guard lock(handle_->mutex);
  sqlite3* db = handle_->db;
  if (!platform::ado::Exec(db, "BEGIN IMMEDIATE", error_)) return false;
  for (const AdoStatement& s : statements) {
    platform::ado::Statement prepared;
    bool ok = platform::ado::Prepare(db, handle_->texts.Of(s.statement).translated, s.values, prepared, error_) &&
              platform::ado::Run(db, prepared.stmt, error_);
    if (ok && s.mustChangeRow && sqlite3_changes(db) == 0) {
      error_ = NoCurrentRecordText();
      ok = false;
    }
    if (!ok) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return false;
    }
  }
  if (!platform::ado::Exec(db, "COMMIT", error_)) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  return true;
}
