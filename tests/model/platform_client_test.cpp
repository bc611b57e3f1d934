// The client of the platform's web service against real services (the demo's web host, which is the generated
// service, and PHP's SoapServer in WSDL and non-WSDL mode) and against canned HTTP answers: what goes out, which
// answers give which notices, that every failure is the empty answer without a hang and is logged, and that no
// notice vanishes unseen.
#include <gtest/gtest.h>

#include <QDir>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <chrono>

#include "cloud/PlatformWebService.h"
#include "platform/clock.h"
#include "soapvostrelBindingProxy.h"
#include "tests/core/logtest.h"
#include "tests/testmain/platform_peer.h"
#include "tests/testmain/testsupport.h"
#include "tests/testmain/tinyhttp.h"
#include "tools/platformweb/PlatformWeb.h"

namespace {

using namespace std::chrono_literals;
using testsupport::HttpResponse;
using testsupport::TinyHttpServer;

// The answer of the last call was freed: the context holds no deserialized data or instances.
void ExpectNothingHeld(PlatformProxy& proxy) {
  // gSOAP chains the blocks of soap_malloc in alist and the instances of soap_new in clist. Both
  // are null again once the context was cleaned up, so a proxy that lives as long as its dialog
  // does not grow with each poll.
  EXPECT_EQ(proxy.Binding().soap->alist, nullptr);
  EXPECT_EQ(proxy.Binding().soap->clist, nullptr);
}

// An item counts only once its "," has come, and the first empty item ends the list. So
// "1001:2002" gives nothing, "1001:2002,1003:2004" loses its tail, and a leading "," makes the
// very first item empty and hides all that follows. The form of an item is not judged here: "x"
// and "a:b:c" pass through.
TEST(PlatformNoticeList, TakesTheItemsUpToTheFirstEmptyOne) {
  const struct {
    const char* answer;
    QStringList items;
  } cases[] = {
      {"1001:2002,", {"1001:2002"}},
      {"1001:2002,1003:2004,", {"1001:2002", "1003:2004"}},
      {"1001:2002,1003:2004", {"1001:2002"}},  // the last "," missing
      {"1001:2002", {}},
      {",1001:2002,", {}},  // a leading ","
      {"1001:2002,,1003:2004,", {"1001:2002"}},
      {":x,x,1001:2002,", {":x", "x", "1001:2002"}},  // the dialog ignores the first two
      {"a:b:c,", {"a:b:c"}},
      {" 301 ,", {" 301 "}},  // untrimmed
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(PlatformNoticeList(QString::fromUtf8(c.answer)), c.items) << c.answer;
}

class PlatformClient : public testing::Test {
 protected:
  // The member dir is constructed before SetUp runs, so the log starts when its folder is already
  // there.
  void SetUp() override { SuperLog::Start(); }
  // The level-2 lines of the log up to now.
  QStringList ErrorLines() {
    // The marker is written with the flush flag and then awaited in the file, so the lines written
    // before it can be read too. The number makes each marker new: with a fixed text the second
    // wait would find the first marker and return at once.
    const QString marker = QStringLiteral("-- marker %1 --").arg(++markers);
    SuperLog::Write(1, marker, true);
    EXPECT_TRUE(dir.waitFor(marker));
    // Gives all the error lines since the log started, not those since the last call, so the
    // counts a test expects add up.
    return logtest::ErrorLines(dir.log());
  }

  logtest::LogFolder dir;
  int markers = 0;
};

// The same calls against each real service: what was queued comes back once, in order, texts as they are.
class PlatformServices : public PlatformClient, public testing::WithParamInterface<platform_peer::Kind> {};

TEST_P(PlatformServices, AskedEachQueuedAnswerComesBackOnce) {
  const auto web = platform_peer::Make(GetParam(), dir.path());
  ASSERT_TRUE(web->Start()) << web->Error().toStdString();
  PlatformProxy readx(PlatformOperation::Readx, web->Base());
  PlatformProxy readkq(PlatformOperation::Readkq, web->Base());
  QString many;
  // 200 items of ten characters, "2000:1000," to "2199:1199,", make one answer of 2000 characters.
  for (int i = 0; i < 200; ++i) many += QStringLiteral("%1:%2,").arg(2000 + i).arg(1000 + i);
  // Characters that XML has to escape, and "]]>", which may not stand raw in element text. "&amp;"
  // has to come back as these five characters: unescaped once too often it would be "&".
  const QString xml = QStringLiteral("李:王,<a href=\"x\">&amp;'</a>:]]>,");
  // The notices of the two operations are queued interleaved, and the calls below show that each
  // operation has a queue of its own: the readkq answer does not hold up the readx ones.
  web->Queue(PlatformOperation::Readx, QStringLiteral("201:101,202:102,"));
  web->Queue(PlatformOperation::Readkq, QStringLiteral("301,"));
  web->Queue(PlatformOperation::Readx, QStringLiteral("李:王,"));  // UTF-8 both ways
  web->Queue(PlatformOperation::Readx, xml);
  web->Queue(PlatformOperation::Readx, many);

  EXPECT_EQ(readx.Call(QStringLiteral("7")), QStringLiteral("201:101,202:102,"));
  ExpectNothingHeld(readx);
  // A null id still goes out as an empty nuid, which the peer records as "readkq nuid=".
  EXPECT_EQ(readkq.Call(QString()), QStringLiteral("301,"));
  EXPECT_EQ(readx.Call(QStringLiteral("7")), QStringLiteral("李:王,"));
  EXPECT_EQ(readx.Call(QStringLiteral("7")), xml);
  EXPECT_EQ(readx.Call(QStringLiteral("7")), many);
  // The fifth readx call meets an empty queue, as four answers were queued. Having no notice is an
  // ordinary answer and leaves no error line, which the last check of this test relies on. A null
  // QString equals an empty one, so these comparisons do not tell the two apart.
  EXPECT_EQ(readx.Call(QStringLiteral("7")), QString());
  EXPECT_EQ(readkq.Call(QStringLiteral("7")), QString());
  ExpectNothingHeld(readkq);
  EXPECT_EQ(web->Requests(), (QStringList{"readx nuid=7", "readkq nuid=", "readx nuid=7", "readx nuid=7",
                                          "readx nuid=7", "readx nuid=7", "readkq nuid=7"}));
  EXPECT_TRUE(ErrorLines().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Peers, PlatformServices, testing::ValuesIn(platform_peer::kAllKinds), platform_peer::KindName);

// PHP's SoapFault is no notice, and the log says what the platform said.
TEST_F(PlatformClient, APhpSoapFaultIsTheEmptyAnswerAndLoggedWithItsText) {
  testsupport::PhpSoapServer php(testsupport::PhpSoapServer::Mode::NoWsdl, dir.file("php"));
  ASSERT_TRUE(php.Start()) << php.Error().toStdString();
  // The fault is queued ahead of a good answer, so the second call shows that the same proxy works
  // on after a fault.
  php.QueueFault(QStringLiteral("readx"), QStringLiteral("数据库维护中"));
  php.Queue(QStringLiteral("readx"), QStringLiteral("1:2,"));
  PlatformProxy proxy(PlatformOperation::Readx, php.Base());

  EXPECT_EQ(proxy.Call(QStringLiteral("7")), QString());
  EXPECT_EQ(proxy.Call(QStringLiteral("7")), QStringLiteral("1:2,"));
  ExpectNothingHeld(proxy);
  // The line is the operation's prefix followed by the fault's own text. It is the only one, so
  // the good second call logged nothing.
  EXPECT_EQ(ErrorLines(), QStringList{QStringLiteral("平台接口readx调用失败：数据库维护中")});
}

// A platform that keeps failing fills the log with one line a minute, not sixty.
TEST_F(PlatformClient, AFailureThatRepeatsIsLoggedOnceAMinute) {
  const QByteArray fault = HttpResponse(500, "", "text/xml");
  TinyHttpServer server(fault);
  PlatformProxy proxy(PlatformOperation::Readkq, server.base());
  const QDateTime start(QDate(2026, 3, 5), QTime(8, 0, 0));
  // The calls at 0, 60 and 120 are logged; 1 and 59 fall into the minute after the first line, 61
  // and 119 into the minute after the second. A call exactly 60 seconds after a logged one is
  // logged again.
  for (int second : {0, 1, 59, 60, 61, 119, 120}) {
    platform::SetClockForTests(start.addSecs(second));
    EXPECT_EQ(proxy.Call(QStringLiteral("7")), QString()) << second;
  }
  platform::SetClockForTests(QDateTime());
  const QStringList lines = ErrorLines();
  ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();  // at 0, 60 and 120 seconds
  // Just the start is compared, because no fault text came with this answer and the rest is the
  // client's own wording of the failure.
  for (const QString& line : lines) EXPECT_TRUE(line.startsWith("平台接口readkq调用失败：")) << line.toStdString();
}

TEST_F(PlatformClient, SendsOneEncodedRpcRequestToTheServicePath) {
  // The empty answer makes the calls fail, which does not matter here: the request as the server
  // received it is what is checked.
  TinyHttpServer server(HttpResponse(200, "", "text/xml"));
  for (PlatformOperation op : {PlatformOperation::Readx, PlatformOperation::Readkq}) {
    PlatformProxy proxy(op, server.base());
    EXPECT_EQ(proxy.Endpoint(), "http://" + server.base().toStdString() + "/easy/soap/serverSoap.class.php");
    proxy.Call(QStringLiteral("88"));
    // One server takes the requests of both operations, so the last one recorded belongs to the
    // call just made.
    const TinyHttpServer::Request r = server.requests().last();
    const QByteArray name = op == PlatformOperation::Readx ? "readx" : "readkq";
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/easy/soap/serverSoap.class.php");
    EXPECT_EQ(r.header("Content-Type"), "text/xml; charset=utf-8");
    // SOAP 1.1 wants the action as a quoted string, so the quotes are part of the header's value.
    EXPECT_EQ(r.header("SOAPAction"), "\"urn:vostrel#soapHandle#" + name + "\"");
    EXPECT_EQ(r.header("Content-Length").toInt(), r.body.size());
    // Also holds when the header is missing; what it excludes is a request to keep the connection
    // open.
    EXPECT_NE(r.header("Connection"), "keep-alive");
    // The name has to end right there, with ">" or with a space before attributes. A bare search
    // for "<ns1:readx" would also accept a longer element name.
    EXPECT_TRUE(r.body.contains("<ns1:" + name + ">") || r.body.contains("<ns1:" + name + " ")) << r.body.data();
    EXPECT_TRUE(r.body.contains("<nuid>88</nuid>")) << r.body.data();
    EXPECT_TRUE(r.body.contains("SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\""))
        << r.body.data();
    EXPECT_TRUE(r.body.contains("xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\""));
    EXPECT_TRUE(r.body.contains("xmlns:ns1=\"urn:vostrel\""));
    EXPECT_FALSE(r.body.contains("xsi:type")) << r.body.data();
    EXPECT_FALSE(r.body.contains("Header")) << r.body.data();
  }
}

// Wraps a body, and a header if given, in a whole SOAP message. The prefixes ns1, xsi, xsd and
// SOAP-ENC are declared on the envelope, so the fragments passed in may use them undeclared. The
// header must bring its own Header element, and envNs decides the SOAP version.
QByteArray Envelope(const QByteArray& body, const QByteArray& header = "",
                    const QByteArray& envNs = "http://schemas.xmlsoap.org/soap/envelope/") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" +
         envNs +
         "\" "
         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:ns1=\"urn:vostrel\">" +
         header + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// One GET on a new connection: the whole answer as it came.
QByteArray RawGet(int port, const QByteArray& path) {
  // The waits block this thread without running its event loop, so the host has to answer from
  // another thread. The path is sent as it is, so "%2e%2e" reaches the host unchanged. Without a
  // connection the result is empty, which fails the callers' checks.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, quint16(port));
  if (!socket.waitForConnected(5000)) return {};
  // "Connection: close" has the server hang up after its answer, and that ends the read loop;
  // otherwise the loop would sit out its 5 seconds.
  socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  QByteArray answer;
  while (socket.waitForReadyRead(5000)) answer += socket.readAll();
  // Takes what may have arrived together with the close, after the last successful wait.
  return answer + socket.readAll();
}

QByteArray Xml(const QByteArray& envelope) { return HttpResponse(200, envelope, "text/xml; charset=utf-8"); }

TEST_F(PlatformClient, ReadsTheAnswersThePlatformMayGive) {
  const QByteArray fault =
      "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>down</faultstring></SOAP-ENV:Fault>";
  // Each row is a whole HTTP answer, so status and content type vary along with the body. An empty
  // answer stands for "no notice" and for a failure alike. The mustUnderstand row is a failure:
  // its body holds "1:2,", but SOAP forbids processing a message with such a header that the
  // receiver does not understand.
  const struct {
    const char* what;
    PlatformOperation op;
    QByteArray raw;
    QString answer;
  } cases[] = {
      {"items", PlatformOperation::Readx,
       Xml(Envelope("<ns1:readxResponse><readx>1001:2002,1003:2004,</readx></ns1:readxResponse>")),
       "1001:2002,1003:2004,"},
      {"staff", PlatformOperation::Readkq,
       Xml(Envelope("<ns1:readkqResponse><readkq xsi:type=\"xsd:string\">301,</readkq></ns1:readkqResponse>")), "301,"},
      {"empty child", PlatformOperation::Readx, Xml(Envelope("<ns1:readxResponse><readx/></ns1:readxResponse>")), ""},
      {"nil child", PlatformOperation::Readx,
       Xml(Envelope("<ns1:readxResponse><readx xsi:nil=\"true\"/></ns1:readxResponse>")), ""},
      {"PHP without WSDL", PlatformOperation::Readx,
       Xml(Envelope("<ns1:readxResponse><return xsi:type=\"xsd:string\">1:2,</return></ns1:readxResponse>")), "1:2,"},
      {"the first accessor, whatever its name", PlatformOperation::Readx,
       Xml(Envelope("<ns1:readxResponse><other>1:2,</other><readx>3:4,</readx></ns1:readxResponse>")), "1:2,"},
      {"no accessor", PlatformOperation::Readx, Xml(Envelope("<ns1:readxResponse></ns1:readxResponse>")), ""},
      {"empty response", PlatformOperation::Readx, Xml(Envelope("<ns1:readxResponse/>")), ""},
      {"another response name", PlatformOperation::Readx,
       Xml(Envelope("<ns1:readxReturn><readx>1:2,</readx></ns1:readxReturn>")), "1:2,"},
      {"another prefix, typed", PlatformOperation::Readx,
       Xml(Envelope("<p:readxResponse xmlns:p=\"urn:other\"><p:readx xsi:type=\"xsd:string\">1:2,</p:readx>"
                    "</p:readxResponse>")),
       "1:2,"},
      {"multi-reference", PlatformOperation::Readx,
       Xml(Envelope("<ns1:readxResponse><readx href=\"#id1\"/></ns1:readxResponse>"
                    "<multiRef id=\"id1\" xsi:type=\"xsd:string\">5:6,</multiRef>")),
       "5:6,"},
      {"SOAP 1.2", PlatformOperation::Readx,
       Xml(Envelope("<ns1:readxResponse><readx>1:2,</readx></ns1:readxResponse>", "",
                    "http://www.w3.org/2003/05/soap-envelope")),
       "1:2,"},
      {"mustUnderstand header", PlatformOperation::Readx,
       Xml(Envelope("<ns1:readxResponse><readx>1:2,</readx></ns1:readxResponse>",
                    "<SOAP-ENV:Header><x:t xmlns:x=\"urn:x\" SOAP-ENV:mustUnderstand=\"1\">a</x:t></SOAP-ENV:Header>")),
       ""},
      {"fault", PlatformOperation::Readx, HttpResponse(500, Envelope(fault), "text/xml"), ""},
      {"HTTP 500 with HTML", PlatformOperation::Readx,
       HttpResponse(500, "<html><body>Internal error</body></html>", "text/html"), ""},
      {"UTF-8", PlatformOperation::Readx, Xml(Envelope("<ns1:readxResponse><readx>李:王,</readx></ns1:readxResponse>")),
       "李:王,"},
  };
  for (const auto& c : cases) {
    // A new server and proxy for each row, so no row can profit or suffer from the one before.
    TinyHttpServer server(c.raw);
    PlatformProxy proxy(c.op, server.base());
    EXPECT_EQ(proxy.Call(QStringLiteral("1")), c.answer) << c.what;
    ExpectNothingHeld(proxy);
  }
}

TEST_F(PlatformClient, AnUnreachableOrStalledPlatformIsNoNoticesAndTheNextCallWorks) {
  const QByteArray good = Xml(Envelope("<ns1:readxResponse><readx>1:2,</readx></ns1:readxResponse>"));
  QString refused;
  {
    // The server lives just long enough to be given a port. Its base is copied out before the
    // block ends, which leaves an address where nobody listens.
    TinyHttpServer closed;
    refused = closed.base();
  }  // its port now refuses
  EXPECT_EQ(PlatformProxy(PlatformOperation::Readx, refused).Call("1"), QString());
  // The top-level domain "invalid" is reserved and never resolves, so this call fails at the name
  // lookup, while the one before fails at the connection.
  EXPECT_EQ(PlatformProxy(PlatformOperation::Readx, "station.invalid").Call("1"), QString());
  EXPECT_EQ(PlatformProxy(PlatformOperation::Readx, "").Call("1"), QString());

  TinyHttpServer silent(QByteArray{});  // accepts and never answers
  PlatformProxy toSilent(PlatformOperation::Readx, silent.base());
  EXPECT_EQ(toSilent.Call("1"), QString());
  ExpectNothingHeld(toSilent);
  // Server and proxy stay the same and just the answer changes, so a good result shows that the
  // timed-out call left nothing behind in the proxy.
  silent.SetAnswer("/easy/soap/serverSoap.class.php", good);
  EXPECT_EQ(toSilent.Call("1"), QStringLiteral("1:2,"));

  TinyHttpServer trickling(good);
  // The envelope alone has about 400 bytes, some 160 seconds at this pace. A byte keeps arriving,
  // so a limit on the single read would never expire: a limit on the exchange as a whole has to
  // end the call.
  trickling.SetTrickle(1, 400ms);  // a byte every 0.4 s: far beyond the exchange's bound
  PlatformProxy toTrickling(PlatformOperation::Readx, trickling.base());
  EXPECT_EQ(toTrickling.Call("1"), QString());
  trickling.SetTrickle(0, 0ms);
  EXPECT_EQ(toTrickling.Call("1"), QStringLiteral("1:2,"));
}

TEST_F(PlatformClient, APollRunsOnItsOwnThreadOneCallAtATime) {
  TinyHttpServer server(QByteArray{});
  PlatformProxy proxy(PlatformOperation::Readx, server.base());
  // TakeAnswer tells "no answer to take" from "an empty answer". The first is false, as here; the
  // second equals QString(), as after the silent call below.
  EXPECT_FALSE(proxy.TakeAnswer());
  ASSERT_TRUE(proxy.Start("1"));
  EXPECT_TRUE(proxy.Busy());
  EXPECT_FALSE(proxy.Start("1"));  // still in flight
  EXPECT_FALSE(proxy.TakeAnswer());
  // Waits in the event loop rather than blocking, with a bound of 30 seconds so that a hanging
  // call fails the test.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !proxy.Busy(); }, 30000));
  EXPECT_EQ(proxy.TakeAnswer(), QString());  // the silent call's answer: none
  EXPECT_FALSE(proxy.TakeAnswer());          // given once
  server.SetAnswer("/easy/soap/serverSoap.class.php",
                   Xml(Envelope("<ns1:readxResponse><readx>1:2,</readx></ns1:readxResponse>")));
  ASSERT_TRUE(proxy.Start("1"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !proxy.Busy(); }, 30000));
  EXPECT_EQ(proxy.TakeAnswer(), QStringLiteral("1:2,"));
  // Three calls of Start were made but two were accepted, so the refused one sent nothing.
  EXPECT_EQ(server.requests().size(), 2);
}

// The platform hands each notice out once. An answer that its dialog will never take (the dialog closed while it
// waited or while the call was under way, or the program ends) is logged, and no later dialog is given it.
TEST_F(PlatformClient, AnAnswerNobodyTakesIsLoggedWhole) {
  TinyHttpServer server(Xml(Envelope("<ns1:readxResponse><readx>1:2,3:4,</readx></ns1:readxResponse>")));
  server.SetTrickle(100, 200ms);  // a second or so under way
  {
    PlatformProxy proxy(PlatformOperation::Readx, server.base());
    // Waits until the call is over without taking its answer.
    const auto ended = [&] { return QTest::qWaitFor([&] { return !proxy.Busy(); }, 30000); };
    ASSERT_TRUE(proxy.Start("1"));
    // Abandon does not cancel the call. The proxy stays busy, and the answer is logged when it
    // arrives instead of being kept for TakeAnswer.
    proxy.Abandon();  // under way
    ASSERT_TRUE(ended());
    EXPECT_FALSE(proxy.TakeAnswer());
    // The answer is split into its items, one error line for each: "1:2,3:4," gives two.
    EXPECT_EQ(ErrorLines(), (QStringList{"平台通知未处理（readx）：1:2", "平台通知未处理（readx）：3:4"}));

    ASSERT_TRUE(proxy.Start("1"));  // a new dialog's call is its own
    ASSERT_TRUE(ended());
    // Here the answer has already arrived, so Abandon itself has to log it. Its two items bring
    // the count to four.
    proxy.Abandon();  // waiting
    EXPECT_FALSE(proxy.TakeAnswer());
    EXPECT_EQ(ErrorLines().size(), 4);

    ASSERT_TRUE(proxy.Start("1"));
    ASSERT_TRUE(ended());
    EXPECT_EQ(proxy.TakeAnswer(), QStringLiteral("1:2,3:4,"));  // taken: nothing to log
    // Left under way on purpose: the end of the block destroys the proxy while it is busy.
    ASSERT_TRUE(proxy.Start("1"));
  }  // the program ends with the last answer under way
  // Four lines from the two abandoned answers, none from the one taken, and two from the answer
  // that was under way when the proxy was destroyed.
  EXPECT_EQ(ErrorLines().size(), 6);
}

TEST_F(PlatformClient, TheWebHostServesThePhotographsUnderEasyAndNothingElse) {
  ASSERT_TRUE(QDir().mkpath(dir.file("easy/photos")));
  // The length is given because the bytes are binary: FF, D8 and the four letters make six.
  dir.write("easy/photos/a.jpg", QByteArray("\xFF\xD8jpeg", 6));
  // Lies in the host's root beside "easy", so the paths to it below name a file that exists. They
  // are refused for where they lead, not because nothing is there.
  dir.write("secret.txt", "no");
  platformweb::WebHost host(dir.path(), [](const QString&) {});
  // Port 0 lets the system choose a free port; Port() tells which one it became.
  ASSERT_TRUE(host.Listen(0));
  QByteArray bytes;
  EXPECT_TRUE(host.ReadFile("/easy/photos/a.jpg", bytes));
  EXPECT_EQ(bytes, QByteArray("\xFF\xD8jpeg", 6));
  for (const char* path : {"/easy/photos/none.jpg", "/secret.txt", "/easy/../secret.txt", "/easy/photos"})
    EXPECT_FALSE(host.ReadFile(path, bytes)) << path;

  // Over HTTP, as the platform import downloads them.
  const QByteArray photo = RawGet(host.Port(), "/easy/photos/a.jpg");
  EXPECT_TRUE(photo.startsWith("HTTP/1.1 200")) << photo.left(80).data();
  // Ten bytes: the blank line that ends the headers and the six of the photograph. So the body is
  // the file with nothing before or after it.
  EXPECT_TRUE(photo.endsWith(QByteArray("\r\n\r\n\xFF\xD8jpeg", 10))) << photo.data();
  // "%2e%2e" is ".." once decoded, so the check of the path has to hold after decoding as well.
  for (const char* path : {"/easy/photos/none.jpg", "/secret.txt", "/easy/%2e%2e/secret.txt"})
    EXPECT_TRUE(RawGet(host.Port(), path).startsWith("HTTP/1.1 404")) << path;
}

TEST_F(PlatformClient, TheRunningToolTakesQueuedNoticesOverItsLocalSocket) {
  platformweb::WebHost host(dir.path(), [](const QString&) {});
  ASSERT_TRUE(host.Listen(0));
  // Listener and sender find each other by the folder: both are given dir.path(), and a command
  // for another folder, as at the end of this test, reaches nobody.
  platformweb::QueueListener listener(host, dir.path());
  ASSERT_TRUE(listener.IsListening());
  const auto send = [&](const QString& operation, const QString& notice, QString& error) {
    // The client waits for the answer; the listener answers from this thread's event loop.
    bool ok = false;
    // This flag alone is shared while the thread runs, so it is atomic. The plain ok and error are
    // read after join, when the thread can no longer write them.
    std::atomic_bool done{false};
    std::thread client([&] {
      ok = platformweb::SendQueueCommand(dir.path(), operation, notice, error);
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 15000));
    client.join();
    return ok;
  };
  QString error;
  ASSERT_TRUE(send("readkq", "301, 302,", error)) << error.toStdString();
  EXPECT_FALSE(send("other", "x", error));
  EXPECT_EQ(error, "error unknown operation");
  // The space after the first "," is still there, so the notice is queued as one text and neither
  // split nor trimmed.
  EXPECT_EQ(host.Next(PlatformOperation::Readkq), "301, 302,");  // exactly as typed
  EXPECT_EQ(host.Next(PlatformOperation::Readkq), QString());
  // The refused "other" command ended up in no queue.
  EXPECT_EQ(host.Next(PlatformOperation::Readx), QString());
  error.clear();
  // Needs no second thread: nobody listens for this folder, so there is no answer that this
  // thread's event loop would have to give.
  EXPECT_FALSE(platformweb::SendQueueCommand(dir.file("elsewhere"), "readx", "1:2,", error));
  EXPECT_TRUE(error.contains("no platformweb")) << error.toStdString();
}

}  // namespace
