#include "cloud/PlatformWebService.h"

#include <sys/socket.h>

#include "core/StationSettings.h"
#include "core/SuperLog.h"
#include "platform/clock.h"
#include "soapH.h"
#include "soapvostrelBindingProxy.h"

PlatformProxy* g_readxProxy = nullptr;
PlatformProxy* g_readkqProxy = nullptr;

namespace {

// Seconds. The poll runs once a second; a call that takes longer only delays the next one.
constexpr int kConnectTimeout = 2;
constexpr int kSendTimeout = 2;
constexpr int kReceiveTimeout = 3;
constexpr int kExchangeTimeout = 5;  // also stops a server that trickles its answer
// A platform that keeps failing is logged once a minute, not once a second.
constexpr qint64 kFailureLineEverySeconds = 60;

// Receives an RPC response and gives its return value: SOAP 1.1 encoding makes it the first accessor of the
// body's first element and lets neither name matter. Further accessors are read over; an empty response, a nil
// value or one that is no text gives none. SOAP_OK or the error code, as the generated receivers give it.
int ReceiveReturnValue(soap* ctx, char*& value) {
  value = nullptr;
  if (soap_begin_recv(ctx) || soap_envelope_begin_in(ctx) || soap_recv_header(ctx) || soap_body_begin_in(ctx))
    return soap_closesock(ctx);
  if (soap_recv_fault(ctx, 1)) return ctx->error;
  char* first = nullptr;
  if (soap_element_begin_in(ctx, "", 0, nullptr)) return soap_recv_fault(ctx, 0);
  if (ctx->body) {
    for (bool wanted = true;;) {
      ctx->error = SOAP_TAG_MISMATCH;
      if (wanted && soap_in_string(ctx, "", &first, "xsd:string")) {
        wanted = false;
        continue;
      }
      if (ctx->error == SOAP_TAG_MISMATCH) ctx->error = soap_ignore_element(ctx);
      if (ctx->error == SOAP_NO_TAG) break;
      if (ctx->error) return soap_recv_fault(ctx, 0);
    }
    if (soap_element_end_in(ctx, "")) return soap_recv_fault(ctx, 0);
  }
  if (soap_getindependent(ctx)) return soap_recv_fault(ctx, 0);  // multi-reference values the answer points to
  if (soap_body_end_in(ctx) || soap_envelope_end_in(ctx) || soap_end_recv(ctx)) return soap_closesock(ctx);
  value = first;
  return soap_closesock(ctx);
}

// The text of the last failure: the fault's string and detail as received, or gSOAP's words for an error of
// the transport or the message.
QString FaultText(soap* ctx) {
  soap_set_fault(ctx);  // fills in only what a received fault left empty
  QString text = QString::fromUtf8(soap_fault_string(ctx));
  if (const char* detail = soap_fault_detail(ctx); detail && *detail)
    text += QStringLiteral(" (%1)").arg(QString::fromUtf8(detail));
  return text.isEmpty() ? QStringLiteral("error %1").arg(ctx->error) : text;
}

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

PlatformProxy::~PlatformProxy() {
  Join();
  // The program ends: an answer that no dialog took is seen in the log.
  if (m_answer) LogUnhandled(*m_answer);
}

const char* PlatformProxy::OperationName() const {
  return m_operation == PlatformOperation::Readx ? "readx" : "readkq";
}

QString PlatformProxy::Call(const QString& nuid) {
  if (!m_hasHost) return {};
  std::string id = nuid.toStdString();  // platform ids are ASCII
  const int sent = m_operation == PlatformOperation::Readx ? m_proxy->send_readx(nullptr, nullptr, id.data())
                                                           : m_proxy->send_readkq(nullptr, nullptr, id.data());
  char* answer = nullptr;
  if (sent != SOAP_OK || ReceiveReturnValue(m_proxy->soap, answer) != SOAP_OK) LogFailure();
  const QString text = answer ? QString::fromUtf8(answer) : QString();
  m_proxy->destroy();
  return text;
}

void PlatformProxy::LogFailure() {
  const QDateTime now = platform::Now();
  {
    std::lock_guard lock(m_mutex);
    const bool loggedLately =
        m_lastFailureLine && *m_lastFailureLine <= now && m_lastFailureLine->secsTo(now) < kFailureLineEverySeconds;
    if (loggedLately) return;
    m_lastFailureLine = now;
  }
  SuperLog::Write(2, QStringLiteral("平台接口%1调用失败：%2")
                         .arg(QLatin1String(OperationName()), PlatformLogText(FaultText(m_proxy->soap))));
}

void PlatformProxy::LogUnhandled(const QString& answer) const {
  for (const QString& item : PlatformNoticeList(answer))
    SuperLog::Write(
        2, QStringLiteral("平台通知未处理（%1）：%2").arg(QLatin1String(OperationName()), PlatformLogText(item)));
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
    std::lock_guard lock(m_mutex);
    if (std::exchange(m_abandoned, false))
      LogUnhandled(answer);
    else
      m_answer = std::move(answer);
    m_busy = false;  // only now: whoever waits for the call sees its lines in the log
  });
  return true;
}

void PlatformProxy::Abandon() {
  std::lock_guard lock(m_mutex);
  m_abandoned = m_busy;
  if (m_answer) LogUnhandled(*std::exchange(m_answer, std::nullopt));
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

QString PlatformLogText(const QString& text) {
  QString line = text;
  return line.replace(u'\r', QLatin1String("\\r")).replace(u'\n', QLatin1String("\\n"));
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
