/*
 * Runs PHP's built-in web server as a child process and talks to its script through a folder.
 * Start creates the folder, passes it in the environment and waits until the port accepts
 * connections. Queue then leaves numbered answer files there, and Requests reads back the log of
 * calls.
 */
#include "tests/testmain/phpsoap.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include "tests/testmain/testsupport.h"

namespace testsupport {

PhpSoapServer::PhpSoapServer(Mode mode, const QString& folder) : m_mode(mode), m_folder(QDir(folder).absolutePath()) {}

PhpSoapServer::~PhpSoapServer() {
  if (m_php.state() == QProcess::NotRunning) return;
  m_php.kill();
  m_php.waitForFinished(5000);
}

bool PhpSoapServer::Start() {
  QDir().mkpath(m_folder);
  // Chosen before the arguments are put together, because Base() builds the listening address from
  // m_port.
  m_port = ClosedLoopbackPort();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PLATFORM_DIR"), m_folder);
  if (m_mode == Mode::Wsdl) env.insert(QStringLiteral("PLATFORM_WSDL"), QStringLiteral(KV_WSDL_FILE));
  m_php.setProcessEnvironment(env);
  // Joins the error output to the standard output, so readAll() below puts both into the error
  // text.
  m_php.setProcessChannelMode(QProcess::MergedChannels);
  m_php.start(QStringLiteral("php"),
              {QStringLiteral("-d"), QStringLiteral("soap.wsdl_cache_enabled=0"), QStringLiteral("-S"), Base(),
               QStringLiteral(KV_SOURCE_DIR "/tests/fixtures/php/serverSoap.php")});
  if (!m_php.waitForStarted(10000)) {
    m_error =
        QStringLiteral("php did not start (php8.2-cli and php8.2-soap, scripts/setup.sh): ") + m_php.errorString();
    return false;
  }
  // The wait also ends when php exits early, so a true result alone does not mean success; the
  // state is checked again afterwards.
  const bool listening =
      QTest::qWaitFor([this] { return m_php.state() == QProcess::NotRunning || LoopbackAccepts(m_port); }, 15000);
  if (listening && m_php.state() == QProcess::Running) return true;
  m_error = QStringLiteral("php -S did not come up: ") + QString::fromLocal8Bit(m_php.readAll());
  return false;
}

// One counter serves all operations and is padded to six digits, so names sort in queue order: a
// "readx" queued third becomes readx-000003.txt.
void PhpSoapServer::Queue(const QString& operation, const QString& answer) {
  // Written aside and renamed: the server never takes half a file.
  const QString name = QStringLiteral("%1/%2-%3.txt").arg(m_folder, operation).arg(++m_queued, 6, 10, QLatin1Char('0'));
  QFile file(name + QStringLiteral(".part"));
  if (file.open(QIODevice::WriteOnly)) file.write(answer.toUtf8());
  file.close();
  QFile::rename(file.fileName(), name);
}

// Faults go through the same numbered queue, so they keep their place among the ordinary answers.
void PhpSoapServer::QueueFault(const QString& operation, const QString& text) {
  Queue(operation, QStringLiteral("FAULT ") + text);
}

QStringList PhpSoapServer::Requests() const {
  QFile log(m_folder + QStringLiteral("/requests.log"));
  // Without a log file the list is empty, the same as for no calls.
  if (!log.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace testsupport
