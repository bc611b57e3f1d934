#include "core/MySQLConn.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The platform's texts are code page 936; "gbk" is the server's name for it ("cp936" is refused).
constexpr char kCharacterSet[] = "gbk";

struct StmtCloser {
  void operator()(MYSQL_STMT* stmt) const { mysql_stmt_close(stmt); }
};
struct ResultFreer {
  void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};

}  // namespace

MySQLConn::MySQLConn() { InitHandle(kDefaultConnectTimeoutSeconds); }

MySQLConn::~MySQLConn() {
  FreeResult();
  mysql_close(&m_mysql);
}

void MySQLConn::InitHandle(int connectTimeoutSeconds) {
  mysql_init(&m_mysql);
  const unsigned int connectTimeout = static_cast<unsigned int>(std::max(1, connectTimeoutSeconds));
  const unsigned int ioTimeout = kReadWriteTimeoutSeconds;
  const my_bool reconnect = 1;
  mysql_options(&m_mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_options(&m_mysql, MYSQL_OPT_READ_TIMEOUT, &ioTimeout);
  mysql_options(&m_mysql, MYSQL_OPT_WRITE_TIMEOUT, &ioTimeout);
  mysql_options(&m_mysql, MYSQL_OPT_RECONNECT, &reconnect);
  // Declared already in the handshake, so that an automatic reconnection keeps it as well.
  mysql_options(&m_mysql, MYSQL_SET_CHARSET_NAME, kCharacterSet);
}

int MySQLConn::Connect(const std::string& host, const std::string& user, const std::string& password,
                       const std::string& database, int port, int connectTimeoutSeconds) {
  // The last user may have closed the connection or left it open. The library must initialise its structure
  // again after a close; a close of a closed structure does nothing, so close first either way.
  mysql_close(&m_mysql);
  InitHandle(connectTimeoutSeconds);
  if (!mysql_real_connect(&m_mysql, host.c_str(), user.c_str(), password.c_str(), database.c_str(),
                          static_cast<unsigned int>(port), nullptr, 0)) {
    FreeResult();
    return 0;
  }
  if (mysql_set_character_set(&m_mysql, kCharacterSet) != 0) {
    FreeResult();
    mysql_close(&m_mysql);
    InitHandle(connectTimeoutSeconds);
    return 0;
  }
  mysql_set_server_option(&m_mysql, MYSQL_OPTION_MULTI_STATEMENTS_ON);
  return 1;
}

int MySQLConn::Query(const std::string& statement, const std::vector<std::string>& values) {
  int rows = 0;
  QueryEach(statement, {values}, [&](size_t, int count) { rows = count; });
  return rows;
}

void MySQLConn::QueryEach(const std::string& statement, const std::vector<std::vector<std::string>>& valueSets,
                          const std::function<void(size_t index, int rows)>& each) {
  FreeResult();
  std::unique_ptr<MYSQL_STMT, StmtCloser> stmt(mysql_stmt_init(&m_mysql));
  const bool prepared = stmt && mysql_stmt_prepare(stmt.get(), statement.data(), statement.size()) == 0;
  for (size_t i = 0; i < valueSets.size(); ++i) {
    const int rows = prepared ? Execute(stmt.get(), valueSets[i]) : 0;
    if (each) each(i, rows);
  }
}

int MySQLConn::Execute(MYSQL_STMT* stmt, const std::vector<std::string>& values) {
  FreeResult();
  if (mysql_stmt_param_count(stmt) != values.size()) return 0;
  std::vector<MYSQL_BIND> params(values.size());
  std::vector<unsigned long> lengths(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    lengths[i] = values[i].size();
    params[i] = MYSQL_BIND{};
    params[i].buffer_type = MYSQL_TYPE_STRING;
    params[i].buffer = const_cast<char*>(values[i].data());
    params[i].buffer_length = lengths[i];
    params[i].length = &lengths[i];
  }
  if (!params.empty() && mysql_stmt_bind_param(stmt, params.data()) != 0) return 0;
  if (mysql_stmt_execute(stmt) != 0) return 0;
  if (mysql_stmt_field_count(stmt) == 0) return 0;
  const bool read = ReadResult(stmt);
  // The next run of the statement needs its result gone from the connection.
  mysql_stmt_free_result(stmt);
  if (!read) {
    FreeResult();
    return 0;
  }
  return static_cast<int>(m_rows.size());
}

// Copies every row out of the statement, each value as text of its full length. The values are fetched in two
// steps (length first, then the bytes), so no column type or size can cut a value.
bool MySQLConn::ReadResult(MYSQL_STMT* stmt) {
  if (mysql_stmt_store_result(stmt) != 0) return false;
  std::unique_ptr<MYSQL_RES, ResultFreer> meta(mysql_stmt_result_metadata(stmt));
  if (!meta) return false;
  const unsigned int count = mysql_num_fields(meta.get());
  const MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
  m_columns.resize(count);
  for (unsigned int i = 0; i < count; ++i) m_columns[i].name.assign(fields[i].name, fields[i].name_length);

  std::vector<MYSQL_BIND> binds(count);
  std::vector<unsigned long> lengths(count);
  std::vector<my_bool> nulls(count), errors(count);
  for (unsigned int i = 0; i < count; ++i) {
    binds[i] = MYSQL_BIND{};
    binds[i].buffer_type = MYSQL_TYPE_STRING;
    binds[i].length = &lengths[i];
    binds[i].is_null = &nulls[i];
    binds[i].error = &errors[i];
  }
  if (mysql_stmt_bind_result(stmt, binds.data()) != 0) return false;

  m_rows.reserve(mysql_stmt_num_rows(stmt));
  for (;;) {
    const int fetched = mysql_stmt_fetch(stmt);
    if (fetched == MYSQL_NO_DATA) break;
    if (fetched == 1) return false;
    MySQLRow row;
    row.values.resize(count);
    for (unsigned int i = 0; i < count; ++i) {
      if (nulls[i]) continue;
      std::string value(lengths[i], '\0');
      if (!value.empty()) {
        MYSQL_BIND column = binds[i];
        column.buffer = value.data();
        column.buffer_length = value.size();
        if (mysql_stmt_fetch_column(stmt, &column, i, 0) != 0) return false;
      }
      m_columns[i].maxLength = std::max(m_columns[i].maxLength, static_cast<unsigned long>(value.size()));
      row.values[i] = std::move(value);
    }
    m_rows.push_back(std::move(row));
  }
  return true;
}

const char* MySQLConn::GetField(int row, const std::string& name, unsigned long* maxLength) const {
  if (row < 0 || static_cast<size_t>(row) >= m_rows.size()) return nullptr;
  for (size_t i = 0; i < m_columns.size(); ++i) {
    if (m_columns[i].name != name) continue;
    if (maxLength) *maxLength = m_columns[i].maxLength;
    const std::optional<std::string>& value = m_rows[static_cast<size_t>(row)].values[i];
    return value ? value->c_str() : nullptr;
  }
  return nullptr;
}

void MySQLConn::FreeResult() {
  m_rows.clear();
  m_rows.shrink_to_fit();
  m_columns.clear();
}
