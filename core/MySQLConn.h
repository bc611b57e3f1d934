#pragma once
// The one client of the companion platform's MySQL database, on MariaDB Connector/C.
//
// Each user takes m_lock, calls Connect, runs its statements with Query, reads the rows with GetField, and closes
// the connection itself through the library on m_mysql (mysql_close), as it also switches automatic commit off
// and commits or rolls back there; then it releases m_lock. A user that fails to connect releases m_lock at once.
//
// Texts are byte strings in code page 936: the connection declares the character set "gbk" (a superset of
// gb2312, so that names outside gb2312 survive). Values always travel as parameters of a prepared statement,
// never pasted into its text. A result is copied out whole, so its rows stay readable until the next Query,
// FreeResult or failed Connect, even after the connection was closed. Nothing here is shown or logged, and the
// password is kept nowhere but in the library's own connection state.
#include <mysql.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One column of a result: its name as the server reports it (whole, however long) and the longest value of the
// column in the whole result, in bytes.
struct MySQLField {
  std::string name;
  unsigned long maxLength = 0;
};

// One row of a result: the values in column order; an SQL NULL has no value.
struct MySQLRow {
  std::vector<std::optional<std::string>> values;
};

class MySQLConn {
 public:
  // Waits of a user on an unreachable or silent server are bounded: the connect (handshake included) by the
  // caller's time-out, each later read and write by this one, so that a server that stops answering in the middle
  // of a statement cannot hold its user for good.
  static constexpr int kDefaultConnectTimeoutSeconds = 10;
  static constexpr int kReadWriteTimeoutSeconds = 30;

  MySQLConn();
  ~MySQLConn();
  MySQLConn(const MySQLConn&) = delete;
  MySQLConn& operator=(const MySQLConn&) = delete;

  // Connects anew (whatever an earlier user left: closed or not) and returns 1, or 0 when the server cannot be
  // reached, refuses the account or the character set. The time-out is the [Platform] ConnectTimeout setting.
  int Connect(const std::string& host, const std::string& user, const std::string& password,
              const std::string& database, int port, int connectTimeoutSeconds = kDefaultConnectTimeoutSeconds);

  // Runs the statement with a question mark in the place of each value and returns the number of rows of its
  // result: 0 when it gives no result set (an update), fails, or the number of values does not match its marks.
  int Query(const std::string& statement, const std::vector<std::string>& values = {});

  // Runs the statement once for each set of values, prepared only once (a run of similar statements then waits
  // for the server once per run, not twice). After each run `each` gets the set's index and the number of rows
  // as Query returns it; they are readable with GetField until the next run. A statement the server refuses
  // gives 0 rows for every set; a set that fails does not stop the others.
  void QueryEach(const std::string& statement, const std::vector<std::vector<std::string>>& valueSets,
                 const std::function<void(size_t index, int rows)>& each);

  // The value of the named column (exact, case-sensitive) in that row of the last result; nullptr for an SQL NULL,
  // a row beyond the result or an unknown column. On a match also writes the column's longest value length.
  const char* GetField(int row, const std::string& name, unsigned long* maxLength = nullptr) const;

  void FreeResult();

  MYSQL m_mysql;
  std::mutex m_lock;

 private:
  void InitHandle(int connectTimeoutSeconds);
  int Execute(MYSQL_STMT* stmt, const std::vector<std::string>& values);
  bool ReadResult(MYSQL_STMT* stmt);

  std::vector<MySQLField> m_columns;
  std::vector<MySQLRow> m_rows;
};
