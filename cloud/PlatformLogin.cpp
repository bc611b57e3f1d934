#include "cloud/PlatformLogin.h"

#include <mutex>

#include "cloud/PlatformServer.h"
#include "core/MySQLConn.h"
#include "platform/ado/adoconn.h"
#include "platform/codepage.h"

namespace {

// The account whose login also sets the super-user flags.
constexpr char kSuperUserTel[] = "sorel";

// The columns of the platform's account row that the login reads.
struct PlatformAccountRow {
  QString id, tel, password, fullname, sex, year, addr;
};

QString Field(const MySQLConn& conn, const char* name) {
  const char* value = conn.GetField(0, name);
  return value ? platform::FromAnsi(value) : QString();
}

}  // namespace

PlatformLogin CheckPlatformAccount(MySQLConn* conn, const PlatformServer& server, ADOConn& local,
                                   const QString& phone, const QString& digest) {
  const PlatformLogin unreachable{PlatformLoginOutcome::Unreachable, QString::fromUtf16(kPlatformUnreachableText)};
  if (!conn) return unreachable;
  PlatformAccountRow row;
  {
    std::lock_guard lock(conn->m_lock);
    if (!ConnectPlatform(*conn, server)) return unreachable;
    conn->FreeResult();
    conn->Query("select * from wp_user where tel = ?", {platform::ToAnsi(phone)});
    row = {Field(*conn, "id"),  Field(*conn, "tel"),  Field(*conn, "password"), Field(*conn, "fullname"),
           Field(*conn, "sex"), Field(*conn, "year"), Field(*conn, "addr")};
    conn->FreeResult();
    mysql_close(&conn->m_mysql);
  }
  if (row.tel != phone)  // also when no row came back
    return {PlatformLoginOutcome::UnknownPhone, QStringLiteral("主人，手机号错了.")};
  if (row.password != digest) return {PlatformLoginOutcome::WrongPassword, QStringLiteral("主人，密码错了.")};
  const bool superUser = row.tel == QLatin1String(kSuperUserTel);
  // The local copy: one row per account that ever logged in here, never changed afterwards. A failed count ends
  // the attempt; after a failed insert the login goes on. Either gives the database's texts.
  const AdoRecordsetPtr rs = local.OpenQuery("select * from [wp_user] where tel = ?", {row.tel});
  if (!rs->IsOpen()) return {PlatformLoginOutcome::LocalCopyFailed, {}, superUser, rs->Errors()};
  long known = 0;
  for (; !rs->IsEOF(); rs->MoveNext()) ++known;
  rs->Close();
  QStringList texts;
  if (known == 0)
    texts = local
                .RunSql("insert into [wp_user] (id, fullname, sex, year, tel, addr) values (?, ?, ?, ?, ?, ?)",
                        {row.id, row.fullname, row.sex, row.year, row.tel, row.addr})
                .errors;
  return {PlatformLoginOutcome::LoggedIn, {}, superUser, texts};
}
