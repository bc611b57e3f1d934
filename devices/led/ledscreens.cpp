/*
 * Simulates LED screens by composing each sent bitmap onto a black canvas, writing that as a PNG
 * and then remembering it in a map keyed by screen number. One mutex guards the map and the call
 * counter, and it stays held during the file write, so sends run one after another. Readers get
 * copies of the state.
 */
#include "devices/led/ledscreens.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>
#include <map>
#include <mutex>

#include "platform/appfolder.h"
#include "platform/diag.h"
#include "platform/profile.h"

namespace {

constexpr int kMaxSide = 1024;

std::mutex g_mutex;
std::map<int, devices::led::ScreenState> g_screens;
int g_calls = 0;

QString LedFolder() {
  const QString app = platform::AppFolder();
  QString folder = platform::GetPrivateProfileString("Devices", "LedFolder", "led", app + "Station.ini").trimmed();
  // A blank setting would otherwise resolve to the program folder itself.
  if (folder.isEmpty()) folder = "led";
  return QDir(app).absoluteFilePath(folder);  // an absolute setting stays as it is
}

// Written whole or not at all, so a viewer never opens half a picture.
bool WriteScreenFile(int screen, const QImage& picture) {
  const QString path = devices::led::ScreenFile(screen);
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QSaveFile file(path);
  // Without commit() the QSaveFile discards its temporary file, so a failed save leaves the
  // earlier picture in place.
  return file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") && file.commit();
}

}  // namespace

int User_RealtimeSendData(int screen, int x, int y, int width, int height, const QImage& bitmap) {
  std::lock_guard lock(g_mutex);
  ++g_calls;
  // Compared as differences, so that no large width or height can overflow past the bound.
  if (screen < 1 || bitmap.isNull() || x < 0 || y < 0 || width < 1 || height < 1 || width > kMaxSide - x ||
      height > kMaxSide - y)
    return 0;
  // With x = 10 and width = 100 the picture is 110 wide, its first 10 columns black.
  QImage picture(x + width, y + height, QImage::Format_RGB32);
  picture.fill(Qt::black);
  {
    // The inner block ends painting before the picture is saved and shared.
    QPainter painter(&picture);
    painter.drawImage(QPoint(x, y), bitmap, QRect(0, 0, width, height));
  }
  // On failure the map stays untouched, so memory never runs ahead of the file.
  if (!WriteScreenFile(screen, picture)) {
    platform::Diag(2, QStringLiteral("cannot write the picture of LED screen %1 into %2").arg(screen).arg(LedFolder()));
    return 0;
  }
  devices::led::ScreenState& s = g_screens[screen];
  ++s.sends;
  s.connected = true;
  s.picture = picture;
  return 1;
}

int User_RealtimeDisConnect(int screen) {
  std::lock_guard lock(g_mutex);
  ++g_calls;
  if (screen < 1) return 0;
  // An unknown screen gains no entry, yet the call still succeeds.
  if (auto it = g_screens.find(screen); it != g_screens.end()) it->second.connected = false;
  return 1;
}

int User_CloseScreen(int screen) {
  std::lock_guard lock(g_mutex);
  ++g_calls;
  if (screen < 1) return 0;
  g_screens.erase(screen);
  return 1;
}

namespace devices::led {

ScreenState Screen(int screen) {
  std::lock_guard lock(g_mutex);
  auto it = g_screens.find(screen);
  return it == g_screens.end() ? ScreenState{} : it->second;
}

// Must not lock g_mutex: a send calls this while holding it, and the mutex is not recursive.
QString ScreenFile(int screen) {
  return QDir(LedFolder()).absoluteFilePath(QStringLiteral("screen%1.png").arg(screen));
}

int LedCallCount() {
  std::lock_guard lock(g_mutex);
  return g_calls;
}

void ResetForTests() {
  std::lock_guard lock(g_mutex);
  g_screens.clear();
  g_calls = 0;
}

}  // namespace devices::led
