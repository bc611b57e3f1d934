// ADOConn: the application's shared connection to "nersery.mdb", used by the user-interface thread and the
// import worker. Each operation holds m_lock only while it touches the connection and returns the texts of its
// failure with its result, never kept on the connection (the two threads would read each other's); its caller
// shows them after the lock is released. A query returns the recordset it made itself, so a box's event loop (in
// which other queries may run) can never swap the result.
#include "platform/ado/adoconn.h"

#include <new>

#include "platform/appfolder.h"
#include "platform/diag.h"

QString NoConnectionText() { return QStringLiteral("无法建立数据库连接"); }

ADOConn::ADOConn() { OpenConnection(); }

ADOConn::~ADOConn() {
  CloseConnection();
  CloseRecordset();
}

QString ADOConn::ConnectionString() {
  return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1nersery.mdb;Persist Security Info=False")
      .arg(platform::AppFolder());
}

void ADOConn::OpenConnectionLocked(QStringList& boxes) {
  try {
    m_pConnection = std::make_unique<AdoConnection>();
  } catch (const std::bad_alloc&) {
    m_pConnection.reset();  // no connection object: the next query or statement tries again
    boxes << OpenErrorLocked();
    return;
  }
  // A connection that failed to open stays as it is: it is not opened again, and every later query and
  // statement fails with the reason.
  if (!m_pConnection->Open(ConnectionString())) boxes << OpenErrorLocked();
}

QString ADOConn::OpenErrorLocked() const {
  if (!m_pConnection) return QStringLiteral("创建连接对象失败！");
  if (m_pConnection->IsOpen()) return QString();
  return m_pConnection->ErrorText().isEmpty() ? QStringLiteral("数据库连接失败！") : m_pConnection->ErrorText();
}

QString ADOConn::OpenError() {
  std::lock_guard lock(m_lock);
  return OpenErrorLocked();
}

QStringList ADOConn::OpenConnection() {
  QStringList boxes;
  {
    std::lock_guard lock(m_lock);
    OpenConnectionLocked(boxes);
  }
  // The log says it too, and first: nobody may be at the screen to read the box.
  for (const QString& text : boxes) platform::Diag(2, QStringLiteral("打开数据库失败：") + text);
  return boxes;
}

AdoRecordsetPtr ADOConn::OpenQuery(const QString& statement, const AdoValues& values) {
  QStringList reconnect;
  std::lock_guard lock(m_lock);
  if (!m_pConnection) OpenConnectionLocked(reconnect);
  AdoRecordsetPtr rs =
      m_pConnection ? m_pConnection->OpenRecordset(statement, values) : AdoRecordset::Failed(NoConnectionText());
  rs->Load();  // every row now, under the lock: the caller reads them whatever runs next
  if (!rs->IsOpen()) rs->errors_ = reconnect << rs->ErrorText();
  m_pRecordset = rs;
  return rs;
}

AdoResult ADOConn::RunSql(const QString& statement, const AdoValues& values, long* recordsAffected) {
  AdoResult result;
  std::lock_guard lock(m_lock);
  if (!m_pConnection) OpenConnectionLocked(result.errors);
  if (m_pConnection) {
    result.ok = m_pConnection->Execute(statement, values, recordsAffected);
    if (!result.ok) result.errors << m_pConnection->ErrorText();
  } else {
    if (recordsAffected) *recordsAffected = 0;
    result.errors << NoConnectionText();
  }
  return result;
}

AdoResult ADOConn::RunSqlTogether(const AdoStatements& statements) {
  AdoResult result;
  std::lock_guard lock(m_lock);
  if (!m_pConnection) OpenConnectionLocked(result.errors);
  if (m_pConnection) {
    result.ok = m_pConnection->ExecuteTogether(statements);
    if (!result.ok) result.errors << m_pConnection->ErrorText();
  } else {
    result.errors << NoConnectionText();
  }
  return result;
}

void ADOConn::CloseConnection() {
  std::lock_guard lock(m_lock);
  if (!m_pConnection) return;
  m_pConnection->Close();
  m_pConnection.reset();
}

bool ADOConn::CloseRecordset() {
  std::lock_guard lock(m_lock);
  if (m_pRecordset) m_pRecordset->Close();
  m_pRecordset.reset();
  return true;
}
