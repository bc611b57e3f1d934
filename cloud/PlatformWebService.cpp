/*
 * Runs SOAP calls to the platform's web service and hands each started call's answer over once.
 * Start marks the proxy busy and launches Call on a thread; that thread stores the text and clears
 * the mark under one mutex, and TakeAnswer then empties the slot. The two global proxies live from
 * CreatePlatformProxies to DestroyPlatformProxies, and PlatformNoticeList cuts an answer into its
 * items.
 */
#include "cloud/PlatformWebService.h"

#include <sys/socket.h>

#include "core/StationSettings.h"
#include "soapvostrelBindingProxy.h"

PlatformProxy* g_readxProxy = nullptr;
PlatformProxy* g_readkqProxy = nullptr;

namespace {

// Seconds. The poll runs once a second; a call that takes longer only delays the next one.
constexpr int kConnectTimeout = 2;
constexpr int kSendTimeout = 2;
constexpr int kReceiveTimeout = 3;
constexpr int kExchangeTimeout = 5;  // also stops a server that trickles its answer

}  // namespace

PlatformProxy::PlatformProxy(PlatformOperation operation, const QString& webHost)
    : m_operation(operation),
      m_hasHost(!webHost.trimmed().isEmpty()),
      m_endpoint("http://" + webHost.trimmed().toStdString() + kServicePath),
      m_proxy(std::make_unique<vostrelBindingProxy>()) {
  soap* ctx = m_proxy->soap;
  // UTF-8 answers unchanged; the answer's child under any prefix, as other platforms' servers write it.
  soap_set_mode(ctx, SOAP_C_UTFSTRING | SOAP_XML_IGNORENS);
  ctx->connect_timeout = kConnectTimeout;
  ctx->send_timeout = kSendTimeout;
  ctx->recv_timeout = kReceiveTimeout;
  ctx->transfer_timeout = kExchangeTimeout;
  ctx->socket_flags = MSG_NOSIGNAL;
  m_proxy->soap_endpoint = m_endpoint.c_str();
}

// Destroying a std::thread that is still joinable would terminate the program, so the call is
// waited for first.
PlatformProxy::~PlatformProxy() { Join(); }

QString PlatformProxy::Call(const QString& nuid) {
  if (!m_hasHost) return {};
  std::string id = nuid.toStdString();  // platform ids are ASCII
  char* answer = nullptr;
  if (m_operation == PlatformOperation::Readx)
    m_proxy->readx(nullptr, nullptr, id.data(), answer);
  else
    m_proxy->readkq(nullptr, nullptr, id.data(), answer);
  // Copied before destroy(), which frees the context's memory that the answer points into.
  const QString text = answer ? QString::fromUtf8(answer) : QString();
  m_proxy->destroy();
  return text;
}

bool PlatformProxy::Start(const QString& nuid) {
  {
    std::lock_guard lock(m_mutex);
    if (m_busy) return false;
    m_busy = true;
  }
  Join();  // the previous call has ended: its thread is done
  m_thread = std::thread([this, nuid] {
    QString answer = Call(nuid);
    // Call ran without the lock, so Busy and TakeAnswer do not wait for the network.
    std::lock_guard lock(m_mutex);
    m_answer = std::move(answer);
    m_busy = false;
  });
  return true;
}

std::optional<QString> PlatformProxy::TakeAnswer() {
  std::lock_guard lock(m_mutex);
  return std::exchange(m_answer, std::nullopt);
}

bool PlatformProxy::Busy() const {
  std::lock_guard lock(m_mutex);
  return m_busy;
}

void PlatformProxy::Join() {
  if (m_thread.joinable()) m_thread.join();
}

void CreatePlatformProxies() {
  const QString host = station_settings::Read(station_settings::kPlatformWebHost);
  g_readxProxy = new PlatformProxy(PlatformOperation::Readx, host);
  g_readkqProxy = new PlatformProxy(PlatformOperation::Readkq, host);
}

void DestroyPlatformProxies() {
  delete std::exchange(g_readkqProxy, nullptr);
  delete std::exchange(g_readxProxy, nullptr);
}

QStringList PlatformNoticeList(const QString& answer) {
  QStringList items;
  qsizetype from = 0;
  // A missing comma (-1) and an empty item (comma == from) both fail the test and end the loop:
  // "a,b,,c," gives a and b, and "a,b" gives only a.
  for (qsizetype comma; (comma = answer.indexOf(u',', from)) > from; from = comma + 1)
    items.append(answer.mid(from, comma - from));
  return items;
}
