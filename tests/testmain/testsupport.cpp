#include "tests/testmain/testsupport.h"

#include <QFile>

#include "platform/appfolder.h"
#include "platform/clock.h"

namespace testsupport {

ScratchFolder::ScratchFolder() { platform::SetAppFolderForTests(path()); }

ScratchFolder::~ScratchFolder() {
  platform::SetAppFolderForTests(QString());
  platform::SetClockForTests(QDateTime());
}

void ScratchFolder::write(const QString& name, const QByteArray& bytes) const {
  QFile f(file(name));
  if (f.open(QIODevice::WriteOnly)) f.write(bytes);
}

QByteArray ScratchFolder::read(const QString& name) const {
  QFile f(file(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

BoxRecorder::BoxRecorder(int answer) : answer_(answer) {
  platform::InstallBoxAnswerer([this](const platform::BoxRequest& r) {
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

}  // namespace testsupport
