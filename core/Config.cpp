#include "core/Config.h"

#include "platform/appfolder.h"
#include "platform/codepage.h"
#include "platform/profile.h"

namespace config {
namespace {

template <size_t N>
int IndexOf(const char* const (&texts)[N], const QString& text) {
  for (size_t i = 0; i < N; ++i)
    if (text == QString::fromUtf8(texts[i])) return static_cast<int>(i);
  return -1;
}

}  // namespace

QString MainIniPath() { return platform::AppFolder() + QLatin1String(kMainIniName); }
QString ControllerIniPath() { return platform::AppFolder() + QLatin1String(kControllerIniName); }

QString Read(const TextKey& key, const QString& path) {
  return platform::GetPrivateProfileString(QLatin1String(key.section), QLatin1String(key.key),
                                           QString::fromUtf8(key.defaultValue), path);
}

int Read(const IntKey& key, const QString& path) {
  return platform::GetPrivateProfileInt(QLatin1String(key.section), QLatin1String(key.key), key.defaultValue, path);
}

bool Write(const TextKey& key, const QString& value, const QString& path) {
  return platform::WritePrivateProfileString(QLatin1String(key.section), QLatin1String(key.key), value, path);
}

// The width is a minimum: with width 5, 7 is stored as 00007, while 123456 keeps all six digits.
bool Write(const IntKey& key, int value, const QString& path) {
  return Write(TextKey{key.section, key.key, ""}, QStringLiteral("%1").arg(value, key.width, 10, QLatin1Char('0')),
               path);
}

bool Update(const std::vector<IntKey>& keys, const UpdateChange& change, const QString& path) {
  return platform::UpdatePrivateProfileA(path.toStdString(), [&](const platform::ProfileSnapshot& file) {
    std::vector<int> values;
    std::vector<std::optional<QString>> texts;
    for (const IntKey& key : keys) {
      values.push_back(file.Int(key.section, key.key, key.defaultValue));
      const std::optional<std::string> text = file.Text(key.section, key.key);
      texts.push_back(text ? std::optional(platform::FromAnsi(*text)) : std::nullopt);
    }
    change(values, texts);
    std::vector<platform::ProfileEntry> entries;
    for (size_t i = 0; i < keys.size(); ++i)
      entries.push_back({keys[i].section, keys[i].key,
                         platform::ToAnsi(QStringLiteral("%1").arg(values[i], keys[i].width, 10, QLatin1Char('0')))});
    return entries;
  });
}

int ReaderSpeedFromText(const QString& text) {
  for (const ReaderSpeed& s : kReaderSpeeds)
    if (text == QLatin1String(s.text)) return s.baud;
  return 0;
}

int CtrlPortFromText(const QString& text, int fallback) {
  const int i = IndexOf(kCtrlPortTexts, text);
  return i < 0 ? fallback : i + 1;
}

int CtrlAddrFromText(const QString& text, int fallback) {
  // "设备3" sits at index 2 and gives 3; a miss is -1, since 0 already means the first entry.
  const int i = IndexOf(kCtrlAddrTexts, text);
  return i < 0 ? fallback : i + 1;
}

}  // namespace config
