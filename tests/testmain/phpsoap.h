#pragma once
// PHP's own SoapServer as the platform's web service, as the platform runs it: tests/fixtures/php/serverSoap.php
// under PHP's built-in server on a free loopback port, in WSDL mode (on the WSDL that soapcpp2 writes from the
// station's service header) or in non-WSDL mode. Needs Debian's php8.2-cli and php8.2-soap (scripts/setup.sh).
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

class PhpSoapServer {
 public:
  enum class Mode { Wsdl, NoWsdl };

  // Serves from `folder` (the queue and the request log); Start() runs the server.
  PhpSoapServer(Mode mode, const QString& folder);
  ~PhpSoapServer();  // stops the server
  PhpSoapServer(const PhpSoapServer&) = delete;
  PhpSoapServer& operator=(const PhpSoapServer&) = delete;

  // True once the server accepts connections; false with Error() when it did not come up.
  bool Start();
  QString Error() const { return m_error; }
  QString Base() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

  // The answer of one later call of `operation` ("readx", "readkq"), in the order queued; a call with nothing
  // queued answers the empty text. QueueFault makes one call a SOAP fault with `text`.
  void Queue(const QString& operation, const QString& answer);
  void QueueFault(const QString& operation, const QString& text);
  // One line per call: "<operation> nuid=<nuid>".
  QStringList Requests() const;

 private:
  const Mode m_mode;
  const QString m_folder;
  QProcess m_php;
  int m_port = 0;
  int m_queued = 0;
  QString m_error;
};

}  // namespace testsupport
