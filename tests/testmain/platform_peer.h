#pragma once
// The platform's web service as a test's peer: the demo's web host (the service gSOAP generates from the
// station's own header) or PHP's SoapServer in WSDL or non-WSDL mode, as the platform runs it. Each answers
// readx and readkq with what the test queued, each answer once, and lists the requests it was asked.
// For the test binaries that link the demo's web host.
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <mutex>
#include <string>

#include "tests/testmain/phpsoap.h"
#include "tools/platformweb/PlatformWeb.h"

namespace platform_peer {

enum class Kind { DemoHost, PhpWsdl, PhpNoWsdl };
inline constexpr Kind kAllKinds[] = {Kind::DemoHost, Kind::PhpWsdl, Kind::PhpNoWsdl};

inline const char* NameOf(Kind kind) {
  switch (kind) {
    case Kind::DemoHost:
      return "DemoHost";
    case Kind::PhpWsdl:
      return "PhpWsdl";
    case Kind::PhpNoWsdl:
      return "PhpNoWsdl";
  }
  return "Unknown";
}
inline std::string KindName(const testing::TestParamInfo<Kind>& info) { return NameOf(info.param); }
inline void PrintTo(Kind kind, std::ostream* os) { *os << NameOf(kind); }

class Peer {
 public:
  virtual ~Peer() = default;
  // Serving, or false with the reason in Error().
  virtual bool Start() = 0;
  virtual QString Error() const { return {}; }
  virtual QString Base() const = 0;
  virtual void Queue(PlatformOperation operation, const QString& answer) = 0;
  // One line per service request: "<operation> nuid=<id>".
  virtual QStringList Requests() = 0;
};

inline QString OperationName(PlatformOperation operation) {
  return operation == PlatformOperation::Readx ? QStringLiteral("readx") : QStringLiteral("readkq");
}

class DemoHost : public Peer {
 public:
  explicit DemoHost(const QString& root)
      : host(root, [this](const QString& line) {
          std::lock_guard lock(mutex);
          log.append(line);
        }) {}
  bool Start() override { return host.Listen(0); }
  QString Base() const override { return QStringLiteral("127.0.0.1:%1").arg(host.Port()); }
  void Queue(PlatformOperation operation, const QString& answer) override { host.Queue(operation, answer); }
  QStringList Requests() override {
    std::lock_guard lock(mutex);
    return log;
  }

  std::mutex mutex;
  QStringList log;
  platformweb::WebHost host;
};

class PhpHost : public Peer {
 public:
  PhpHost(testsupport::PhpSoapServer::Mode mode, const QString& folder) : server(mode, folder) {}
  bool Start() override { return server.Start(); }
  QString Error() const override { return server.Error(); }
  QString Base() const override { return server.Base(); }
  void Queue(PlatformOperation operation, const QString& answer) override {
    server.Queue(OperationName(operation), answer);
  }
  QStringList Requests() override { return server.Requests(); }

  testsupport::PhpSoapServer server;
};

// The peer of `kind`, not yet started; `folder` holds its files.
inline std::unique_ptr<Peer> Make(Kind kind, const QString& folder) {
  using Mode = testsupport::PhpSoapServer::Mode;
  switch (kind) {
    case Kind::DemoHost:
      return std::make_unique<DemoHost>(folder);
    case Kind::PhpWsdl:
      return std::make_unique<PhpHost>(Mode::Wsdl, folder + QStringLiteral("/php"));
    case Kind::PhpNoWsdl:
      return std::make_unique<PhpHost>(Mode::NoWsdl, folder + QStringLiteral("/php"));
  }
  return nullptr;
}

}  // namespace platform_peer
