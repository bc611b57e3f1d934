#pragma once
// The demo platform's web host: one HTTP server on loopback that answers the web service's readx and readkq at
// the service path with the notices a person queued for each (each notice once, else the empty answer), and
// serves the photographs under "/easy/" by GET from a folder, so that one [Platform] WebHost names both, as on
// the platform. It logs one line per service request with the operation and the nuid.
//
// A running tool takes notices over a local socket named after its program folder, as the card tool reaches
// the simulated reader: `platformweb queue readx|readkq TEXT`.
#include <QString>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "cloud/PlatformWebService.h"

class QLocalServer;

namespace platformweb {

class WebHost {
 public:
  using LogSink = std::function<void(const QString&)>;
  // `root` holds the folder "easy" whose files GET serves.
  WebHost(QString root, LogSink log);
  ~WebHost();
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  // Listens on 127.0.0.1:`port` (0: a free one) and serves on a thread of its own; false when the port is taken.
  bool Listen(int port);
  int Port() const { return m_port; }

  void Queue(PlatformOperation operation, const QString& notice);
  // The oldest notice queued for `operation`, taken off the queue; empty when none waits.
  QString Next(PlatformOperation operation);
  // The file under `path` ("/easy/..."); false when there is none or the path leaves the folder.
  bool ReadFile(const QString& path, QByteArray& bytes) const;
  void Log(const QString& line) const { m_log(line); }

 private:
  class Service;
  void Serve();

  const QString m_root;
  const LogSink m_log;
  std::unique_ptr<Service> m_service;
  int m_port = 0;
  std::atomic_bool m_stop{false};
  std::thread m_thread;
  std::mutex m_mutex;
  std::deque<QString> m_readx, m_readkq;
};

// The local socket of the tool running from `programFolder`.
QString QueueSocketName(const QString& programFolder);

// Takes "readx TEXT" and "readkq TEXT" lines on the local socket into `host`'s queues, while the event loop runs.
class QueueListener {
 public:
  QueueListener(WebHost& host, const QString& programFolder);
  ~QueueListener();
  bool IsListening() const;

 private:
  std::unique_ptr<QLocalServer> m_server;
};

// Hands one notice to the tool running from `programFolder`; false with the reason in `error`.
bool SendQueueCommand(const QString& programFolder, const QString& operation, const QString& notice, QString& error);

}  // namespace platformweb
