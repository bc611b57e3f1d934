// MySQLConn against a real MariaDB server holding the platform fixture.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/MySQLConn.h"
#include "platform/codepage.h"
#include "tests/testmain/mariadb.h"

namespace {

using platform::FromAnsi;
using platform::ToAnsi;

class MySQLConnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = testsupport::PlatformDb();
    ASSERT_NE(db_, nullptr) << testsupport::PlatformDbError().toStdString();
    ASSERT_TRUE(testsupport::LoadPlatformSql());
  }

  int Connect(MySQLConn& conn) { return conn.Connect(db_->host, db_->user, db_->password, db_->database, db_->port); }

  std::string Field(int row, const std::string& name) {
    const char* value = conn_.GetField(row, name);
    return value ? value : "(null)";
  }

  const testsupport::PlatformAccount* db_ = nullptr;
  MySQLConn conn_;
};

TEST_F(MySQLConnTest, ValuesTravelAsParametersWhateverTheyHold) {
  ASSERT_EQ(Connect(conn_), 1);
  conn_.Query("CREATE TABLE t_param (id INT AUTO_INCREMENT PRIMARY KEY, name VARCHAR(80)) DEFAULT CHARSET=gbk");
  const QString values[] = {
      QStringLiteral("O'Brien"),
      QStringLiteral("x' OR '1'='1"),
      QStringLiteral("\"; DROP TABLE t_param; --"),
      QStringLiteral("back\\slash ?"),
      QStringLiteral("王堃"),  // outside gb2312, inside gbk
      QStringLiteral("乗'a"),  // its second byte is 0x5c, a backslash in ASCII
      QStringLiteral(""),
  };
  for (const QString& v : values) {
    SCOPED_TRACE(v.toStdString());
    EXPECT_EQ(conn_.Query("INSERT INTO t_param (name) VALUES (?)", {ToAnsi(v)}), 0);
    ASSERT_EQ(conn_.Query("SELECT name, HEX(name) AS hex FROM t_param WHERE name = ?", {ToAnsi(v)}), 1);
    EXPECT_EQ(FromAnsi(Field(0, "name")), v);
    EXPECT_EQ(Field(0, "hex"), QByteArray::fromStdString(ToAnsi(v)).toHex().toUpper().toStdString());
  }
  ASSERT_EQ(conn_.Query("SELECT COUNT(*) AS n FROM t_param"), 1);
  EXPECT_EQ(Field(0, "n"), std::to_string(std::size(values)));
  // Code page 936 text of the fixture comes back as it was stored.
  ASSERT_EQ(conn_.Query("SELECT fullname FROM wp_user WHERE id = ?", {"203"}), 1);
  EXPECT_EQ(FromAnsi(Field(0, "fullname")), QStringLiteral("王喆"));
  // A mismatch between marks and values runs nothing.
  EXPECT_EQ(conn_.Query("SELECT id FROM wp_user WHERE id = ?", {}), 0);
  EXPECT_EQ(conn_.Query("SELECT id FROM wp_user WHERE id = ?", {"1", "2"}), 0);
}

TEST_F(MySQLConnTest, FieldsByRowAndExactName) {
  ASSERT_EQ(Connect(conn_), 1);
  ASSERT_EQ(conn_.Query("SELECT tel, password, addr FROM wp_user WHERE id IN (?, ?) ORDER BY id", {"1", "3"}), 2);
  unsigned long maxLength = 99;
  EXPECT_EQ(conn_.GetField(1, "addr", &maxLength), nullptr);  // SQL NULL: the name matches, the value is none
  EXPECT_EQ(maxLength, ToAnsi(QStringLiteral("北京市海淀区幸福路1号")).size());
  EXPECT_EQ(Field(1, "tel"), "sorel");
  EXPECT_EQ(Field(0, "password"), "6e9bece1914809fb8493146417e722f6");

  maxLength = 99;
  EXPECT_EQ(conn_.GetField(0, "TEL", &maxLength), nullptr);  // names compare exactly
  EXPECT_EQ(conn_.GetField(0, "nosuch", &maxLength), nullptr);
  EXPECT_EQ(conn_.GetField(2, "tel", &maxLength), nullptr);
  EXPECT_EQ(conn_.GetField(-1, "tel", &maxLength), nullptr);
  EXPECT_EQ(maxLength, 99u);

  // Every column type reads as the server's text of it.
  ASSERT_EQ(conn_.Query("SELECT 42 AS i, CAST('2016-03-07 08:05:09' AS DATETIME) AS t, CAST(3.5 AS DECIMAL(5,2)) AS d, "
                        "CAST('2016-3-7' AS DATE) AS day, -7 AS neg"),
            1);
  EXPECT_EQ(Field(0, "i"), "42");
  EXPECT_EQ(Field(0, "t"), "2016-03-07 08:05:09");
  EXPECT_EQ(Field(0, "d"), "3.50");
  EXPECT_EQ(Field(0, "day"), "2016-03-07");
  EXPECT_EQ(Field(0, "neg"), "-7");

  EXPECT_EQ(conn_.Query("SELECT id FROM wp_user WHERE tel = ?", {"00000"}), 0);
  EXPECT_EQ(conn_.GetField(0, "id"), nullptr);
  EXPECT_EQ(conn_.Query("UPDATE wp_activedata SET del = 1 WHERE usrid = ?", {"101"}), 0);
  conn_.FreeResult();
  EXPECT_EQ(conn_.GetField(0, "id"), nullptr);
}

TEST_F(MySQLConnTest, ResultsLargerThanTheOldLimits) {
  ASSERT_EQ(Connect(conn_), 1);
  conn_.Query("SET SESSION max_recursive_iterations = 100000");
  ASSERT_EQ(conn_.Query("WITH RECURSIVE seq(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM seq WHERE n < 69999) "
                        "SELECT n, CONCAT('row', n) AS label FROM seq"),
            70000);
  EXPECT_EQ(Field(65536, "n"), "65536");
  EXPECT_EQ(Field(69999, "label"), "row69999");

  std::string columns;
  for (int i = 0; i < 39; ++i) columns += "'v" + std::to_string(i) + "' AS c" + std::to_string(i) + ", ";
  const std::string longName = "a_column_name_of_forty_bytes_0123456789";
  ASSERT_EQ(longName.size(), 39u);
  columns += "'last' AS " + longName + "x";
  ASSERT_EQ(conn_.Query("SELECT " + columns), 1);
  EXPECT_EQ(Field(0, "c0"), "v0");
  EXPECT_EQ(Field(0, "c38"), "v38");
  EXPECT_EQ(Field(0, longName + "x"), "last");
  EXPECT_EQ(conn_.GetField(0, longName.substr(0, 31)), nullptr);
}

TEST_F(MySQLConnTest, ConnectsAgainAfterEveryKindOfEnd) {
  ASSERT_EQ(Connect(conn_), 1);
  ASSERT_EQ(conn_.Query("SELECT title FROM wp_nursery"), 1);
  mysql_close(&conn_.m_mysql);                                           // as its users close it
  EXPECT_EQ(FromAnsi(Field(0, "title")), QStringLiteral("彩虹幼儿园"));  // rows outlive the connection
  EXPECT_EQ(conn_.Query("SELECT title FROM wp_nursery"), 0);             // a closed client finds nothing

  for (int round = 0; round < 3; ++round) {  // closed, then left open by the last user
    ASSERT_EQ(Connect(conn_), 1) << round;
    ASSERT_EQ(conn_.Query("SELECT id FROM wp_user WHERE tel = ?", {"13900000001"}), 1);
    EXPECT_EQ(Field(0, "id"), "1");
  }
  mysql_close(&conn_.m_mysql);
  mysql_close(&conn_.m_mysql);  // a second close changes nothing
  ASSERT_EQ(Connect(conn_), 1);
}

TEST_F(MySQLConnTest, TransactionsOnTheHandle) {
  ASSERT_EQ(Connect(conn_), 1);
  const std::string mark = "UPDATE wp_activedata SET del = 1 WHERE usrid = ?";
  const std::string pending = "SELECT del FROM wp_activedata WHERE usrid = ?";
  mysql_autocommit(&conn_.m_mysql, 0);
  conn_.Query(mark, {"101"});
  EXPECT_EQ(mysql_rollback(&conn_.m_mysql), 0);
  ASSERT_EQ(conn_.Query(pending, {"101"}), 1);
  EXPECT_EQ(Field(0, "del"), "0");
  conn_.Query(mark, {"101"});
  EXPECT_EQ(mysql_commit(&conn_.m_mysql), 0);
  mysql_close(&conn_.m_mysql);

  ASSERT_EQ(Connect(conn_), 1);  // a new session sees the committed mark
  ASSERT_EQ(conn_.Query(pending, {"101"}), 1);
  EXPECT_EQ(Field(0, "del"), "1");
}

// A listening socket that accepts connections (the kernel does) and never greets.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd_, 4);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size);
    port_ = ntohs(a.sin_port);
  }
  ~SilentServer() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(MySQLConnTest, RefusedOrUnreachableServersFailWithinTheTimeOut) {
  ASSERT_EQ(Connect(conn_), 1);
  ASSERT_EQ(conn_.Query("SELECT id FROM wp_user"), 11);

  SilentServer silent;
  int closedPort = 0;
  {
    SilentServer gone;  // a port that was free a moment ago and has nobody listening now
    closedPort = gone.port();
  }
  struct Case {
    const char* what;
    std::string password;
    int port;
  } cases[] = {
      {"wrong password", "not-the-password", db_->port},
      {"nobody listening", db_->password, closedPort},
      {"never greets", db_->password, silent.port()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(conn_.Connect(db_->host, db_->user, c.password, db_->database, c.port, 1), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));  // time-out 1 s, not forever
    EXPECT_EQ(conn_.GetField(0, "id"), nullptr);  // a failed connect drops the last result
    EXPECT_EQ(conn_.Query("SELECT 1 AS one"), 0);
  }
  ASSERT_EQ(Connect(conn_), 1);  // and the client still works afterwards
  EXPECT_EQ(conn_.Query("SELECT 1 AS one"), 1);
}

// The login (user-interface thread) and the import (a worker) share the one client: each holds its lock from
// connect to close, so one's rows are never replaced by the other's query.
TEST_F(MySQLConnTest, UsersTakeTurnsUnderTheLock) {
  auto user = [this](const std::string& id, const std::string& expectedTel, bool* ok) {
    for (int i = 0; i < 20 && *ok; ++i) {
      std::lock_guard<std::mutex> hold(conn_.m_lock);
      if (Connect(conn_) != 1 || conn_.Query("SELECT tel FROM wp_user WHERE id = ?", {id}) != 1) *ok = false;
      std::this_thread::yield();
      const char* tel = conn_.GetField(0, "tel");
      if (!tel || tel != expectedTel) *ok = false;
      mysql_close(&conn_.m_mysql);
    }
  };
  bool loginOk = true, importOk = true;
  std::thread import(user, "3", "sorel", &importOk);
  user("1", "13900000001", &loginOk);
  import.join();
  EXPECT_TRUE(loginOk);
  EXPECT_TRUE(importOk);
}

}  // namespace
