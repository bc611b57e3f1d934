#pragma once
// The local database: connections, recordsets and the application's shared connection, on SQLite.
//
// Values (AdoValue): NULL, text, whole number, real, or bytes. Parameters are AdoValues in the order of the
// statement's '?' marks: AdoValue(QString) and AdoValue("literal") are text (an empty or default QString is
// empty text, never NULL), AdoValue(int / qint64) a number, AdoValue(QByteArray) bytes, AdoValue(QDate) the text
// "yyyy-MM-dd", AdoValue(QDateTime) "yyyy-MM-dd HH:mm:ss", AdoValue() NULL. Read back: IsNull(), IsBytes(),
// toString() (NULL gives "", a number its decimal text), toBytes(), toInt(), ActualSize().
//
// Recordsets (AdoRecordsetPtr, a counted reference, never null):
//   rs->IsOpen()                    false after a failed open; rs->ErrorText() then says why
//   rs->IsEOF(), rs->MoveNext(), rs->MoveFirst(), rs->GetRecordCount()
//   rs->GetCollect("StuName")       the current row's field, by column name without regard to case (or by index)
//   rs->GetActualSize("StuImage"), rs->GetChunk("StuImage")   a binary field's size and its bytes
//   rs->GetFieldCount(), rs->GetFieldName(i)
//   rs->Close()
// A recordset opened on one table ("select * from T", "select ... from T where K = ?") also writes rows:
//   rs->AddNew(); rs->PutCollect("UserID", id); ...; rs->AppendChunk("fImage", jpeg); rs->Update();
//   or, on the current row: rs->PutCollect(...); ...; rs->Update();   (rs->CancelUpdate() drops the edit)
//   Update() is false on failure with rs->ErrorText(); nothing was stored then.
//
// AdoConnection: one connection of its own (the dialogs and the import open these):
//   conn.Open(ADOConn::ConnectionString()), conn.IsOpen(), conn.Close(), conn.ErrorText()
//   conn.OpenRecordset(statement, values) -> AdoRecordsetPtr   (not open on error, with its ErrorText)
//   conn.Execute(statement, values, &changed) -> bool           (ErrorText on failure)
//   conn.ExecuteTogether({{statement, values}, ...}) -> bool    (one transaction: all stored, or none)
//
// ADOConn: the application's shared connection. OpenQuery(statement, values) -> AdoRecordsetPtr (rs->Errors()),
// RunSql(statement, values, &changed) -> AdoResult, RunSqlTogether(statements) -> AdoResult (one transaction),
// OpenConnection(), CloseConnection(), CloseRecordset(), m_lock. It shows nothing: a failure gives the texts its
// caller shows, one box each in their order, with the database's description (a reconnect that fails first gives
// its own text); a failed open is written to the diagnostics (level 2) before it returns.
//
// Every connection: WAL, synchronous=NORMAL, a busy time-out, BEGIN IMMEDIATE around each writing statement and
// each Update(), and the Access SQL of platform/ado/adosql.h. Results are read wholly into memory: a recordset
// stays readable whatever runs on the connection after it. ADOConn::OpenQuery reads every row before it returns
// (under m_lock); AdoConnection::OpenRecordset checks the statement at once and reads the rows when they are
// first asked for, so adding a row through "select * from T" reads nothing. A recordset is used by one thread.
// The texts of a result share a few blocks of memory: a text kept after its recordset keeps its block.
// A connection never creates a missing database file: CreateDatabaseFile does, from a schema. An empty file and
// one that the process may not write fail to open, as a damaged one does.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

class AdoValue {
 public:
  AdoValue() = default;
  AdoValue(const QString& text) : v_(text) {}
  AdoValue(QString&& text) : v_(std::move(text)) {}
  AdoValue(const char* text) : v_(QString::fromUtf8(text)) {}
  AdoValue(int number) : v_(qint64(number)) {}
  AdoValue(long number) : v_(qint64(number)) {}
  AdoValue(qint64 number) : v_(number) {}
  AdoValue(double number) : v_(number) {}
  AdoValue(const QByteArray& bytes) : v_(bytes) {}
  AdoValue(QByteArray&& bytes) : v_(std::move(bytes)) {}
  AdoValue(const QDate& date) : v_(date.toString("yyyy-MM-dd")) {}
  AdoValue(const QDateTime& time) : v_(time.toString("yyyy-MM-dd HH:mm:ss")) {}

  bool IsNull() const { return v_.index() == 0; }
  bool IsText() const { return v_.index() == 1; }
  bool IsNumber() const { return v_.index() == 2 || v_.index() == 3; }
  bool IsBytes() const { return v_.index() == 4; }
  QString toString() const;
  QByteArray toBytes() const;  // bytes as they are, text as UTF-8
  qint64 toInt(bool* ok = nullptr) const;
  long ActualSize() const { return long(toBytes().size()); }

  using Storage = std::variant<std::monostate, QString, qint64, double, QByteArray>;
  const Storage& storage() const { return v_; }

 private:
  Storage v_;
};
using AdoValues = QList<AdoValue>;

// One statement of a transaction. `mustChangeRow`: the transaction fails when the statement changes no row
// (an update of a row that is gone), with the text the database gives for a missing current record.
struct AdoStatement {
  QString statement;
  AdoValues values;
  bool mustChangeRow = false;
};
using AdoStatements = QList<AdoStatement>;

// What a statement on the shared connection gave: whether it ran, and else the texts to show, in their order.
struct AdoResult {
  bool ok = false;
  QStringList errors;
  explicit operator bool() const { return ok; }
};

// What the database says when a field of an empty result is read.
QString NoCurrentRecordText();
// What a caller is told when the shared connection could not be made at all.
QString NoConnectionText();

namespace platform::ado {
struct Handle;
}

class AdoRecordset {
 public:
  bool IsOpen() const { return open_; }
  QString ErrorText() const { return error_; }
  // The texts a failed query of the shared connection is shown with, in their order (a failed reconnect's, then
  // the query's); empty for an open recordset and for one of an AdoConnection (its caller reads ErrorText()).
  QStringList Errors() const { return errors_; }
  void Close();

  bool IsEOF();
  void MoveNext();
  void MoveFirst();
  long GetRecordCount();
  int GetFieldCount();
  QString GetFieldName(int index);
  // The value as the recordset keeps it, valid until the recordset is written (Update), closed or destroyed.
  const AdoValue& GetCollect(const QString& column);  // "Table.Column" finds "Column"; no such column gives NULL
  const AdoValue& GetCollect(int index);
  // The index GetCollect(column) reads, -1 for no such column: a loop over many rows looks its fields up once.
  int GetFieldIndex(const QString& column);
  long GetActualSize(const QString& column) { return GetCollect(column).ActualSize(); }
  QByteArray GetChunk(const QString& column) { return GetCollect(column).toBytes(); }

  bool AddNew();
  bool PutCollect(const QString& column, const AdoValue& value);
  bool AppendChunk(const QString& column, const QByteArray& bytes);
  bool Update();
  void CancelUpdate();

  // Made by the connections only.
  // `statement` as it runs (translated), `table` the one table rows are written to (or empty).
  AdoRecordset(std::shared_ptr<platform::ado::Handle> handle, QString statement, QString table, AdoValues values);
  static std::shared_ptr<AdoRecordset> Failed(const QString& error);

 private:
  friend class ADOConn;
  friend class AdoConnection;
  // The rows are read once, when first asked for; false with error_ set when the statement failed.
  bool Load() { return loaded_ ? open_ : ReadRows(); }
  bool ReadRows();
  AdoValue& Cell(int row, int column) { return cells_[size_t(row) * size_t(columns_.size()) + size_t(column)]; }

  std::shared_ptr<platform::ado::Handle> handle_;
  QString statement_, table_;  // table_: set when rows can be written through this recordset
  AdoValues values_;
  bool open_ = false, loaded_ = false;
  QString error_;
  QStringList errors_;
  QStringList columns_;
  // The rows one after another, columns_.size() values each: one allocation for the whole result, not one a row.
  std::vector<AdoValue> cells_;
  int rowCount_ = 0;
  QList<qint64> rowids_;
  int pos_ = 0;
  enum class Edit { None, New, Change } edit_ = Edit::None;
  QList<QPair<QString, AdoValue>> pending_;
  qint64 placeAtRowid_ = -1;  // a row added before the rows were read becomes current once they are
};
using AdoRecordsetPtr = std::shared_ptr<AdoRecordset>;

class AdoConnection {
 public:
  AdoConnection();
  ~AdoConnection();
  AdoConnection(const AdoConnection&) = delete;
  AdoConnection& operator=(const AdoConnection&) = delete;

  // Opens the file that the connection string's "Data Source" names; false with ErrorText() when it fails.
  bool Open(const QString& connectionString);
  bool IsOpen() const;
  void Close();
  QString ErrorText() const { return error_; }

  AdoRecordsetPtr OpenRecordset(const QString& statement, const AdoValues& values = {});
  bool Execute(const QString& statement, const AdoValues& values = {}, long* recordsAffected = nullptr);
  // Runs `statements` in their order as one transaction (BEGIN IMMEDIATE ... COMMIT): either all are stored,
  // or, after the first that fails, none (false with ErrorText()).
  bool ExecuteTogether(const AdoStatements& statements);

 private:
  QString NotOpenText() const;

  std::shared_ptr<platform::ado::Handle> handle_;
  QString error_;
};

class ADOConn {
 public:
  ADOConn();  // opens the connection; OpenError() then says why it is not open
  virtual ~ADOConn();
  ADOConn(const ADOConn&) = delete;
  ADOConn& operator=(const ADOConn&) = delete;

  // "Provider=...;Data Source=<program folder>nersery.mdb;Persist Security Info=False"
  static QString ConnectionString();

  // The texts of a failed open, empty when it opened.
  QStringList OpenConnection();
  AdoRecordsetPtr OpenQuery(const QString& statement, const AdoValues& values = {});
  AdoResult RunSql(const QString& statement, const AdoValues& values = {}, long* recordsAffected = nullptr);
  // AdoConnection::ExecuteTogether under the lock: the statements are stored together or not at all; a
  // failure gives one text (after a failed reconnect's).
  AdoResult RunSqlTogether(const AdoStatements& statements);
  void CloseConnection();
  bool CloseRecordset();
  // Why the connection is not open (the text its failure showed); empty while it is open.
  QString OpenError();

  std::recursive_mutex m_lock;  // held for each operation only: its caller shows the texts after it is released

 private:
  void OpenConnectionLocked(QStringList& boxes);
  QString OpenErrorLocked() const;

  std::unique_ptr<AdoConnection> m_pConnection;  // empty until created, and when creating it failed
  AdoRecordsetPtr m_pRecordset;                  // the one the last query opened
};

namespace platform::ado {
// Makes a new database file at `path` from `schemaSql` (statements separated by ';'); never replaces an
// existing file. False with `error` set when the file exists or the schema fails.
bool CreateDatabaseFile(const QString& path, const QString& schemaSql, QString* error);

// Brings a file made before `table` had the column `dayColumn` (the calendar day of `timeColumn`, generated by
// DayExpression and indexed) up to that form: the table's indexes on kv_day or kv_time, which no other program
// can maintain, are dropped, the column and its index "<table>_<dayColumn>" are added, every row is kept.
// Nothing changes when the column is there already, or the table is not. False with `error` set on failure.
bool AddDayColumn(const QString& path, const QString& table, const QString& timeColumn, const QString& dayColumn,
                  QString* error);
}  // namespace platform::ado
