/*
 * Answers SOAP calls and file requests on a loopback port while another process feeds it notices
 * over a local socket. Two threads meet in WebHost: Serve runs the gSOAP loop and takes notices
 * through Next, while QueueListener's slots run in the event loop and add them through Queue. The
 * deques are shared under m_mutex, m_stop is atomic, and the log sink is called from both threads,
 * so it must bear that. SendQueueCommand is the other end of the local socket; both ends derive
 * its name from the program folder through QueueSocketName.
 */
#include "tools/platformweb/PlatformWeb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/appfolder.h"
#include "soapvostrelBindingService.h"

namespace platformweb {
namespace {

constexpr int kIoTimeout = 5;             // seconds: a client that stalls is dropped
constexpr int kAcceptTimeoutUs = 200000;  // how soon the serving thread notices a stop
// Applies to the connect and to each wait for the answer separately, so a silent peer can cost
// about two of these.
constexpr int kQueueTimeoutMs = 3000;

const char* OperationName(PlatformOperation operation) {
  return operation == PlatformOperation::Readx ? "readx" : "readkq";
}

}  // namespace

// The gSOAP side of the host. It keeps a reference to its WebHost, which owns it, and adds GET to
// the generated service through the fget hook.
class WebHost::Service : public vostrelBindingService {
 public:
  explicit Service(WebHost& host) : m_host(host) {
    soap_set_mode(soap, SOAP_C_UTFSTRING);
    soap->send_timeout = soap->recv_timeout = kIoTimeout;
    // gSOAP reads a negative time-out as microseconds, so accept gives up after 0.2 seconds.
    soap->accept_timeout = -kAcceptTimeoutUs;
    // A client that hangs up early then causes a send error instead of a SIGPIPE that would end
    // the process.
    soap->socket_flags = MSG_NOSIGNAL;
    soap->bind_flags = SO_REUSEADDR;
    soap->user = this;
    // fget is a plain function pointer, so the lambda can capture nothing and finds the object
    // through soap->user, set just above.
    soap->fget = [](struct soap* ctx) { return static_cast<Service*>(ctx->user)->Get(); };
  }
  vostrelBindingService* copy() override { return nullptr; }  // served on one thread only

  int readx(char* nuid, char*& answer) override { return Answer(PlatformOperation::Readx, nuid, answer); }
  int readkq(char* nuid, char*& answer) override { return Answer(PlatformOperation::Readkq, nuid, answer); }
  int strtolink(char* url, char*& answer) override {
    answer = soap_strdup(soap, url ? url : "");
    return SOAP_OK;
  }

 private:
  // The operation alone picks the notice; the nuid is just logged. soap_strdup puts the answer in
  // memory the soap context manages, because the QByteArray is gone before the reply is sent.
  int Answer(PlatformOperation operation, const char* nuid, char*& answer) {
    m_host.Log(QStringLiteral("%1 nuid=%2").arg(OperationName(operation), QString::fromUtf8(nuid ? nuid : "")));
    answer = soap_strdup(soap, m_host.Next(operation).toUtf8().constData());
    return SOAP_OK;
  }

  // Cuts the query off first, so "/easy/a.jpg?x=1" looks up "/easy/a.jpg". The type and length
  // must be set before soap_response, which writes the headers from them.
  int Get() {
    QByteArray bytes;
    if (!m_host.ReadFile(QString::fromUtf8(soap->path).section(u'?', 0, 0), bytes)) return 404;
    soap->http_content = "application/octet-stream";
    soap->length = ULONG64(bytes.size());
    if (soap_response(soap, SOAP_FILE) || soap_send_raw(soap, bytes.constData(), size_t(bytes.size())) ||
        soap_end_send(soap))
      return soap->error;
    return SOAP_OK;
  }

  WebHost& m_host;
};

WebHost::WebHost(QString root, LogSink log)
    : m_root(QDir::cleanPath(std::move(root))), m_log(std::move(log)), m_service(std::make_unique<Service>(*this)) {}

// Joins before the members go, since the thread uses m_service and the queues. An idle thread sees
// the flag within about 0.2 seconds; a request in progress is finished first.
WebHost::~WebHost() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
}

// Call it at most once: assigning over a running std::thread terminates the program. The port is
// read back from the socket, as 0 lets the system choose, and is stored before the thread starts.
bool WebHost::Listen(int port) {
  if (!soap_valid_socket(m_service->bind("127.0.0.1", port, 16))) return false;
  sockaddr_in addr{};
  socklen_t len = sizeof addr;
  getsockname(m_service->soap->master, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  m_thread = std::thread([this] { Serve(); });
  return true;
}

void WebHost::Serve() {
  while (!m_stop) {
    if (!soap_valid_socket(m_service->accept())) continue;  // the accept time-out: look at the stop flag
    m_service->serve();
    // Frees what the request allocated, the copied answer included, so it must follow serve.
    m_service->destroy();
  }
}

void WebHost::Queue(PlatformOperation operation, const QString& notice) {
  std::lock_guard lock(m_mutex);
  (operation == PlatformOperation::Readx ? m_readx : m_readkq).push_back(notice);
}

// Test and removal share one lock, so a notice cannot be handed out twice.
QString WebHost::Next(PlatformOperation operation) {
  std::lock_guard lock(m_mutex);
  auto& queue = operation == PlatformOperation::Readx ? m_readx : m_readkq;
  if (queue.empty()) return {};
  QString notice = queue.front();
  queue.pop_front();
  return notice;
}

// Compares whole path parts: "/easy/../x" is refused, while "/easy/a..b.jpg" is allowed. Folders
// fail the isFile test, and `bytes` is left untouched on failure.
bool WebHost::ReadFile(const QString& path, QByteArray& bytes) const {
  // Only files below "/easy/", and no step out of it (the folder may hold links to the photographs).
  if (!path.startsWith(QStringLiteral("/easy/")) || path.split(u'/').contains(QStringLiteral(".."))) return false;
  QFile file(m_root + path);
  if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  bytes = file.readAll();
  return true;
}

QString QueueSocketName(const QString& programFolder) {
  // Resolves links so that both commands get the same name however the folder was reached; the
  // result is empty for a folder that does not exist.
  QString folder = QFileInfo(programFolder).canonicalFilePath();
  if (folder.isEmpty()) folder = programFolder;
  while (folder.endsWith(u'/')) folder.chop(1);
  // A short tag stands for the folder because Unix socket paths have a small length limit.
  const QByteArray tag = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  // The station's own runtime folder: Qt's lookup prints a notice on every queue command run as root. Without a
  // safe folder there is no name, so neither side listens or connects anywhere else.
  const QString runtime = platform::UserRuntimeFolder();
  if (runtime.isEmpty()) return QString();
  return runtime + "/kelvanu-platformweb-" + QString::fromLatin1(tag) + ".sock";
}

QueueListener::QueueListener(WebHost& host, const QString& programFolder) : m_server(new QLocalServer) {
  const QString name = QueueSocketName(programFolder);
  QLocalServer::removeServer(name);  // a socket left by a tool that was killed
  // Has to be set before listen, which creates the socket with these rights.
  m_server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server->listen(name)) return;
  // The slots keep a reference to `host`, so the host must outlive the listener.
  QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this, &host] {
    while (QLocalSocket* client = m_server->nextPendingConnection()) {
      QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      QObject::connect(client, &QLocalSocket::readyRead, client, [client, &host] {
        // A signal may bring just part of a line; the rest stays buffered until a later signal
        // completes it.
        if (!client->canReadLine()) return;
        const QString line = QString::fromUtf8(client->readLine()).chopped(1);
        const QString operation = line.section(u' ', 0, 0);
        // Keeps everything after the first space, so "readx a b" queues "a b".
        const QString notice = line.section(u' ', 1);
        if (operation == QLatin1String("readx") || operation == QLatin1String("readkq")) {
          host.Queue(operation == QLatin1String("readx") ? PlatformOperation::Readx : PlatformOperation::Readkq,
                     notice);
          host.Log(QStringLiteral("queued for %1: %2").arg(operation, notice));
          client->write("ok\n");
        } else {
          client->write("error unknown operation\n");
        }
        client->flush();
        client->disconnectFromServer();
      });
    }
  });
}

// Defined here because the header just declares QLocalServer, and unique_ptr needs the full type
// to delete it.
QueueListener::~QueueListener() = default;

bool QueueListener::IsListening() const { return m_server->isListening(); }

// Uses blocking waits, so it needs no running event loop. A line break in the notice is refused
// because it would end the command early.
bool SendQueueCommand(const QString& programFolder, const QString& operation, const QString& notice, QString& error) {
  if (notice.contains(u'\n')) {
    error = QStringLiteral("a notice is one line");
    return false;
  }
  QLocalSocket socket;
  socket.connectToServer(QueueSocketName(programFolder));
  if (!socket.waitForConnected(kQueueTimeoutMs)) {
    error = QStringLiteral("no platformweb serves from %1").arg(programFolder);
    return false;
  }
  socket.write((operation + u' ' + notice + u'\n').toUtf8());
  QByteArray answer;
  while (!answer.contains('\n') && socket.waitForReadyRead(kQueueTimeoutMs)) answer += socket.readAll();
  if (answer.startsWith("ok")) return true;
  error = answer.isEmpty() ? QStringLiteral("platformweb did not answer") : QString::fromUtf8(answer).trimmed();
  return false;
}

}  // namespace platformweb
