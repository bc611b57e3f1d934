#pragma once
// Helpers shared by the tests: a scratch program folder and a recorder that answers message boxes.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <mutex>

#include "platform/msgbox.h"

namespace testsupport {

// A fresh program folder for one test; the code under test sees it as its own folder, and its "config"
// subfolder as the user's configuration folder.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  QString path() const { return dir_.path() + '/'; }
  QString file(const QString& name) const { return path() + name; }
  void write(const QString& name, const QByteArray& bytes) const;
  QByteArray read(const QString& name) const;
  // Makes "nersery.mdb" here from the station's schema, as the build does; false with the reason in `error`.
  bool makeStationDatabase(QString* error = nullptr) const;

 private:
  QTemporaryDir dir_;
};

// Records every message box's text and answers it with `answer` while it lives.
class BoxRecorder {
 public:
  explicit BoxRecorder(int answer = platform::IDOK);
  ~BoxRecorder();
  QStringList texts() const;
  void setAnswer(int answer);
  void clear();

 private:
  mutable std::mutex mutex_;
  QStringList texts_;
  int answer_;
};

// Counts, while it lives, the ticks of the user-interface thread's timers that run every `intervalMs`: each tick
// that arrives, also one whose handler returns at once. Qt does not deliver a timer's tick while that timer's
// previous tick is still being handled, so a tick inside a tick's message box comes only from a timer started
// anew.
class TickCounter : public QObject {
 public:
  explicit TickCounter(int intervalMs);
  ~TickCounter() override;
  int count() const { return count_; }

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;

  const int intervalMs_;
  int count_ = 0;
};

// Runs an event loop of its own for `ms`, as a message box does. Unlike QTest::qWait it leaves an object deleted
// later to the loop that deleted it, as a box's loop does: a timer replaced inside its own tick must outlive it.
void RunEventLoop(int ms);

// A loopback TCP port on which nothing listens: bound, read back and closed again.
int ClosedLoopbackPort();
// True when something accepts connections on the loopback `port`.
bool LoopbackAccepts(int port);

}  // namespace testsupport
