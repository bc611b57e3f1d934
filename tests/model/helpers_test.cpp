/*
 * Checks the program folder and date texts, then runs HttpDownloadToFile against a small local
 * server that gives a prepared raw HTTP answer. The download tests work in a scratch folder,
 * mostly with an older pic.jpg in place, and look at the folder afterwards as well as at the
 * result. The rule they hold is all or nothing: a complete successful answer replaces the file,
 * and anything else leaves the old bytes and no stray file. The failure value tells a transfer
 * that went wrong from a file that could not be made.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <chrono>

#include "core/FolderDateHelpers.h"
#include "core/HttpDownload.h"
#include "platform/appfolder.h"
#include "tests/testmain/testsupport.h"
#include "tests/testmain/tinyhttp.h"

namespace {

using namespace std::chrono_literals;

TEST(FolderHelper, IsTheProgramFolderWithItsTrailingSlash) {
  testsupport::ScratchFolder dir;
  // Holds because a living ScratchFolder acts as the program folder, so dir must be made before
  // the call.
  EXPECT_EQ(GetEscapedAppFolder(), dir.path());
  EXPECT_TRUE(GetEscapedAppFolder().endsWith('/'));
}

TEST(DateHelper, WritesTheLocalDayPadded) {
  struct {
    QDate date;
    QTime time;
    const char* expected;
  } cases[] = {{{2015, 3, 7}, {0, 0, 0}, "2015-03-07"},
               {{2015, 3, 7}, {23, 59, 59}, "2015-03-07"},
               {{2024, 12, 31}, {12, 0, 0}, "2024-12-31"},
               {{987, 1, 2}, {8, 0, 0}, "0987-01-02"}};
  // Midnight and 23:59:59 must give the same day, which a shift to another time zone would break.
  // Year 987 shows the padding to four digits.
  for (const auto& c : cases) EXPECT_EQ(FormatDateYmd(QDateTime(c.date, c.time)), c.expected) << c.expected;
}

TEST(DateHelper, WritesTheRecordDayUnpadded) {
  EXPECT_EQ(FormatDayUnpadded(QDate(2016, 3, 7)), "2016-3-7");
  EXPECT_EQ(FormatDayUnpadded(QDate(2024, 12, 31)), "2024-12-31");
  // No part is padded, so 08:05:09 becomes 8:5:9; a zero second is still written, as the 23:59:0
  // below shows.
  EXPECT_EQ(FormatTimeUnpadded(QDateTime(QDate(2016, 3, 7), QTime(8, 5, 9))), "2016-3-7 8:5:9");
  EXPECT_EQ(FormatTimeUnpadded(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0))), "2024-12-31 23:59:0");
}

using testsupport::TinyHttpServer;

// Differs from every body the servers send, so finding it afterwards proves that the file was left
// alone.
const QByteArray kOld = "the photograph that was there before";
// Holds zero bytes, the first after three others, so code treating the body as a C string would
// cut it short. The length is 5 + 6 + 4, matching the Content-Length of 15 in the answers.
const QByteArray kJpegLike =
    QByteArray::fromHex("ffd8ff0001") + "binary" + QByteArray::fromHex("0000ffd9");  // 15 bytes

// Short limits, so that a silent server ends the call within seconds.
const HttpDownloadLimits kTestLimits{2000ms, 1000ms, 5000ms};

// When ok is false, body is not looked at; the file is compared with kOld instead.
struct DownloadCase {
  const char* name;
  QByteArray answer;  // empty: the server never answers
  bool ok;
  QByteArray body;  // the file afterwards when ok
};

class HttpDownload : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(HttpDownload, ReplacesTheFileOnlyAfterAWholeSuccess) {
  const DownloadCase& c = GetParam();
  testsupport::ScratchFolder dir;
  dir.write("pic.jpg", kOld);
  TinyHttpServer server(c.answer);
  const QString url = QString("http://127.0.0.1:%1/pic/baby1.jpg").arg(server.port());
  const auto start = std::chrono::steady_clock::now();
  HttpDownloadFailure failure{};
  // A start value that no answer contains, so that the empty body of ok_empty can be told from a
  // result that was not filled in.
  QByteArray stored = "not yet";
  EXPECT_EQ(HttpDownloadToFile(url, dir.file("pic.jpg"), kTestLimits, &failure, &stored), c.ok);
  // Error statuses, redirects, short bodies and silence all count as Transfer.
  EXPECT_EQ(failure, c.ok ? HttpDownloadFailure::None : HttpDownloadFailure::Transfer);
  if (c.ok) {
    EXPECT_EQ(stored, c.body);  // as read back from the file written
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);  // the limits hold; 30 s only catches a hang
  EXPECT_EQ(dir.read("pic.jpg"), c.ok ? c.body : kOld);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"pic.jpg"});  // no temporary file is left
  // Also holds for never_answers: the request was sent, and the silence came after it.
  EXPECT_TRUE(server.request().startsWith("GET /pic/baby1.jpg HTTP/1.1\r\n")) << server.request().toStdString();
}

// The good answers cover the ways a body can end: by length, by chunks (5 + 6 bytes give "hello
// world") and by the closing of an HTTP/1.0 connection. A close does not excuse a broken promise,
// though: 10 bytes where 100 were announced is a failure. The 404 brings a page of its own, which
// must not end up in the picture file.
INSTANTIATE_TEST_SUITE_P(
    Answers, HttpDownload,
    ::testing::Values(
        DownloadCase{"ok_with_body", "HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\n" + kJpegLike, true, kJpegLike},
        DownloadCase{"ok_empty", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, ""},
        DownloadCase{"ok_chunked",
                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n",
                     true, "hello world"},
        DownloadCase{"ok_until_close", "HTTP/1.0 200 OK\r\n\r\nto the end", true, "to the end"},
        DownloadCase{"not_found_page",
                     "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 23\r\n\r\n"
                     "<html>not found</html>\n",
                     false, ""},
        DownloadCase{"server_error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", false, ""},
        DownloadCase{"redirect_not_followed",
                     "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n", false, ""},
        DownloadCase{"body_shorter_than_announced", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b", false,
                     ""},
        DownloadCase{"never_answers", "", false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A body over the bound, announced or not, is refused and nothing is stored.
TEST(HttpDownloadRefused, BodyOverTheBoundLeavesTheFile) {
  HttpDownloadLimits limits = kTestLimits;
  limits.maxBytes = 10;
  // The first answer announces 15 bytes against a bound of 10. The second announces no length, so
  // its 100000 bytes can only be caught by counting while they arrive.
  for (const QByteArray& answer : {QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\n") + kJpegLike,
                                   QByteArray("HTTP/1.0 200 OK\r\n\r\n") + QByteArray(100000, 'x')}) {
    testsupport::ScratchFolder dir;
    dir.write("pic.jpg", kOld);
    TinyHttpServer server(answer);
    EXPECT_FALSE(
        HttpDownloadToFile(QString("http://127.0.0.1:%1/a.jpg").arg(server.port()), dir.file("pic.jpg"), limits));
    EXPECT_EQ(dir.read("pic.jpg"), kOld);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"pic.jpg"});
  }
  limits.maxBytes = 15;  // exactly the bound is still taken, also as a new file
  // A fresh folder without pic.jpg, so this also covers creating the file rather than replacing
  // it.
  testsupport::ScratchFolder dir;
  TinyHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 15\r\n\r\n" + kJpegLike);
  EXPECT_TRUE(HttpDownloadToFile(QString("http://127.0.0.1:%1/a.jpg").arg(server.port()), dir.file("pic.jpg"), limits));
  EXPECT_EQ(dir.read("pic.jpg"), kJpegLike);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"pic.jpg"});
}

TEST(HttpDownloadRefused, NoServerOrNoFolderOrNoWebAddressLeavesTheFile) {
  testsupport::ScratchFolder dir;
  dir.write("pic.jpg", kOld);
  int port = 0;
  {
    // Started just to obtain a port number that was free a moment ago; its answer is not used.
    TinyHttpServer gone("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    port = gone.port();
  }  // closed: the port now refuses
  HttpDownloadFailure failure{};
  EXPECT_FALSE(
      HttpDownloadToFile(QString("http://127.0.0.1:%1/a.jpg").arg(port), dir.file("pic.jpg"), kTestLimits, &failure));
  EXPECT_EQ(failure, HttpDownloadFailure::Transfer);
  // The source exists and could be read, so it is the file scheme that is refused, and copy.jpg
  // must not appear.
  EXPECT_FALSE(HttpDownloadToFile("file://" + dir.file("pic.jpg"), dir.file("copy.jpg"), kTestLimits, &failure));
  EXPECT_EQ(failure, HttpDownloadFailure::Transfer);
  EXPECT_EQ(dir.read("pic.jpg"), kOld);
  EXPECT_FALSE(QFile::exists(dir.file("copy.jpg")));

  // This server answers correctly, which leaves the missing folder as the cause of the failure.
  TinyHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  // A file that cannot be made is told apart from a failed transfer.
  EXPECT_FALSE(HttpDownloadToFile(QString("http://127.0.0.1:%1/a.jpg").arg(server.port()),
                                  dir.file("no/such/folder/a.jpg"), kTestLimits, &failure));
  // The variable still held Transfer from the calls before, so this also shows that it is set
  // anew.
  EXPECT_EQ(failure, HttpDownloadFailure::LocalFile);
}

}  // namespace
