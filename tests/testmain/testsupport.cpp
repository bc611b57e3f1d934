/*
 * Gives tests a private program folder, scripted answers to message boxes, a count of timer ticks
 * and small loopback helpers. ScratchFolder and BoxRecorder change process-wide hooks in their
 * constructors and undo them in their destructors, so a test keeps them alive for as long as the
 * code under test runs.
 */
#include "tests/testmain/testsupport.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QTimerEvent>

#include "platform/ado/adoconn.h"
#include "platform/appfolder.h"
#include "platform/clock.h"
#include "platform/registry.h"

namespace testsupport {

// The per-user store lives in the scratch folder too, so no test writes into the real user's configuration.
ScratchFolder::ScratchFolder() {
  platform::SetAppFolderForTests(path());
  platform::SetRegistryRootForTests(file("config"));
}

ScratchFolder::~ScratchFolder() {
  platform::SetRegistryRootForTests(QString());
  platform::SetAppFolderForTests(QString());
  // The constructor sets no clock, but a test may have done so; resetting it here keeps that time
  // out of the next test.
  platform::SetClockForTests(QDateTime());
}

// A test whose set-up file is missing would fail later for a reason that hides this one.
void ScratchFolder::write(const QString& name, const QByteArray& bytes) const {
  QFile f(file(name));
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
    ADD_FAILURE() << "cannot write " << file(name).toStdString() << ": " << f.errorString().toStdString();
}

QByteArray ScratchFolder::read(const QString& name) const {
  QFile f(file(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

BoxRecorder::BoxRecorder(int answer) : answer_(answer) {
  // The installed function holds a pointer to this recorder, so the destructor has to take it out
  // again.
  platform::InstallBoxAnswerer([this](const platform::BoxRequest& r) {
    // The lock lets a box be answered on one thread while the test reads the texts or changes the
    // answer on another.
    std::lock_guard lock(mutex_);
    texts_ << r.text;
    return answer_;
  });
}

BoxRecorder::~BoxRecorder() { platform::InstallBoxAnswerer({}); }

QStringList BoxRecorder::texts() const {
  std::lock_guard lock(mutex_);
  return texts_;
}

void BoxRecorder::setAnswer(int answer) {
  std::lock_guard lock(mutex_);
  answer_ = answer;
}

void BoxRecorder::clear() {
  std::lock_guard lock(mutex_);
  texts_.clear();
}

bool ScratchFolder::makeStationDatabase(QString* error) const {
  QFile schema(KV_SOURCE_DIR "/core/schema.sql");
  // Stands in when the caller passes no error pointer, so the code below can write the reason
  // without checking.
  QString ignored;
  QString& why = error ? *error : ignored;
  if (!schema.open(QIODevice::ReadOnly)) {
    why = schema.errorString();
    return false;
  }
  return platform::ado::CreateDatabaseFile(file("nersery.mdb"), QString::fromUtf8(schema.readAll()), &why);
}

// A filter on the application object sees events before their receivers do. The application must
// exist before the counter is made.
TickCounter::TickCounter(int intervalMs) : intervalMs_(intervalMs) { QCoreApplication::instance()->installEventFilter(this); }

TickCounter::~TickCounter() { QCoreApplication::instance()->removeEventFilter(this); }

bool TickCounter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Timer) {
    const auto* timer = qobject_cast<QTimer*>(watched);
    // The interval alone is not enough: the event's id must also be that of the QTimer receiving
    // it. Timers started with QObject::startTimer on other objects fail the cast and are not
    // counted.
    if (timer && timer->interval() == intervalMs_ && static_cast<QTimerEvent*>(event)->timerId() == timer->timerId())
      ++count_;
  }
  // False lets the event go on to its receiver, so counting does not swallow ticks.
  return false;
}

void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

int ClosedLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // The port is still 0 here, which asks the system for a free one; getsockname then reads back
  // the number it gave.
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

bool LoopbackAccepts(int port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

}  // namespace testsupport
