#pragma once
// Helpers shared by the tests: a scratch program folder and a recorder that answers message boxes.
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

// A loopback TCP port on which nothing listens: bound, read back and closed again.
int ClosedLoopbackPort();
// True when something accepts connections on the loopback `port`.
bool LoopbackAccepts(int port);

}  // namespace testsupport
