#pragma once
// The station's client of the platform's web service: the two process-wide proxies of the platform polls
// (g_readxProxy for the handover dialog's pick-ups, g_readkqProxy for the staff attendance dialog's
// attendances), the one call both make, and the split of an answer into its notices.
//
// A call goes to "http://" + [Platform] WebHost + "/easy/soap/serverSoap.class.php" with bounded time-outs
// (connect 2 s, send 2 s, receive 3 s, the whole exchange 5 s), on a new connection each time. Any failure is
// the empty answer: the caller neither shows nor logs it and simply asks again at its next tick.
//
// A dialog polls through Start and TakeAnswer, which run the call on the proxy's own thread: a slow or
// unreachable platform never holds up the user-interface thread, and at most one call is in flight.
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

  const std::string& Endpoint() const { return m_endpoint; }
  vostrelBindingProxy& Binding() { return *m_proxy; }

 private:
  void Join();

  const PlatformOperation m_operation;
  const bool m_hasHost;
  const std::string m_endpoint;  // the proxy points at this text
  std::unique_ptr<vostrelBindingProxy> m_proxy;
  mutable std::mutex m_mutex;
  bool m_busy = false;
  std::optional<QString> m_answer;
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
