#pragma once
// The station's client of the platform's web service: the two process-wide proxies of the platform polls
// (g_readxProxy for the handover dialog's pick-ups, g_readkqProxy for the staff attendance dialog's
// attendances), the one call both make, and the split of an answer into its notices.
//
// A call goes to "http://" + [Platform] WebHost + "/easy/soap/serverSoap.class.php" with bounded time-outs
// (connect 2 s, send 2 s, receive 3 s, the whole exchange 5 s), on a new connection each time. The answer is the
// response's return value whatever its accessor is named: a server working from the WSDL names it after the
// operation ("readx"), PHP's SoapServer without one "return". Any failure (a SOAP fault, an HTTP error, no
// connection, a time-out, a message that cannot be read) is the empty answer, which the caller asks again at
// its next tick; it is logged at level 2 with the fault's text, at most one line a minute for each proxy.
//
// A dialog polls through Start and TakeAnswer, which run the call on the proxy's own thread: a slow or
// unreachable platform never holds up the user-interface thread, and at most one call is in flight. The
// platform hands each notice out once, so none may vanish unseen: an answer that no dialog will take (its
// dialog closed, or the program ends) has its notices logged at level 2.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class vostrelBindingProxy;

enum class PlatformOperation { Readx, Readkq };

class PlatformProxy {
 public:
  static constexpr char kServicePath[] = "/easy/soap/serverSoap.class.php";

  // `webHost` is a host name or address, optionally with ":port".
  PlatformProxy(PlatformOperation operation, const QString& webHost);
  ~PlatformProxy();  // waits for a call in flight, which its time-outs bound
  PlatformProxy(const PlatformProxy&) = delete;
  PlatformProxy& operator=(const PlatformProxy&) = delete;

  // One call on the calling thread: the answer text (UTF-8 as the XML carries it), empty when there is none or
  // the call failed. The call's memory is freed before it returns. No host: no call, the empty answer.
  QString Call(const QString& nuid);

  // Starts Call(nuid) on the proxy's thread; false, and nothing started, while the previous call still runs.
  bool Start(const QString& nuid);
  // The answer of the started call once it has ended, given once; nothing while it runs or after it was taken.
  std::optional<QString> TakeAnswer();
  bool Busy() const;
  // The dialog that started the call has closed: its answer, waiting or still under way, goes to no later
  // dialog; its notices are logged instead, when it is there.
  void Abandon();

  const std::string& Endpoint() const { return m_endpoint; }
  vostrelBindingProxy& Binding() { return *m_proxy; }
  const char* OperationName() const;

 private:
  void Join();
  void LogFailure();
  void LogUnhandled(const QString& answer) const;

  const PlatformOperation m_operation;
  const bool m_hasHost;
  const std::string m_endpoint;  // the proxy points at this text
  std::unique_ptr<vostrelBindingProxy> m_proxy;
  mutable std::mutex m_mutex;
  bool m_busy = false;
  bool m_abandoned = false;  // the call under way was started by a dialog that has closed since
  std::optional<QString> m_answer;
  std::optional<QDateTime> m_lastFailureLine;
  std::thread m_thread;
};

// Made after the application object and the log have started, destroyed after the exit routine.
extern PlatformProxy* g_readxProxy;
extern PlatformProxy* g_readkqProxy;
void CreatePlatformProxies();  // on [Platform] WebHost of "Station.ini"
void DestroyPlatformProxies();

// The notices of an answer in order: each is followed by ","; an empty one ends the list, and text after the
// last "," is none. Items stand as they came, untrimmed.
QStringList PlatformNoticeList(const QString& answer);

// A text from the platform as one log line: its line breaks written as "\r" and "\n", so that it cannot pass
// for lines of the log's own.
QString PlatformLogText(const QString& text);
