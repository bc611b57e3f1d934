#pragma once
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The private-profile functions on INI files kept in code page 936, as both programs share them.
// - A missing file, section or key gives the default; section and key names compare without regard to case.
// - A text value is read into a buffer of 260, so at most 259 characters are seen.
// - An integer is read with its sign from the leading digits; text that starts with no digit reads as 0.
// - The first write creates the file; other lines stay as they are. A write replaces the file atomically
//   (temporary file, then rename) under an advisory lock on its folder, since the updater writes the same file;
//   a failed write is reported at level 2 and answered false.
// - A write whose text holds a line break, whose section name holds ']' or whose key holds '=' is refused the
//   same way: it could not stay one entry.
// Nothing is cached: every call reads the file, so each read sees the last write.
namespace platform {

constexpr int kProfileBufferSize = 260;

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                const QString& path);
int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue, const QString& path);
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& path);

// The same on raw code page 936 bytes (the updater's access).
std::string GetPrivateProfileStringA(std::string_view section, std::string_view key, std::string_view defaultValue,
                                     const std::string& path);
bool WritePrivateProfileStringA(std::string_view section, std::string_view key, std::string_view value,
                                const std::string& path);

// One locked read-modify-write of several entries of one file, for values that must change together (a running
// number and its day): `change` is given the file as it stands under the lock and names the entries to set,
// which are all written in one replacement; the folder is synced after it, so the pair survives a crash as
// either the old or the new one. False, reported at level 2, when the file could not be written or an entry is
// refused as above (nothing is written then).
struct ProfileEntry {
  std::string section, key, value;
};
class ProfileSnapshot {
 public:
  explicit ProfileSnapshot(std::string text) : text_(std::move(text)) {}
  int Int(std::string_view section, std::string_view key, int defaultValue) const;
  // The text as stored; none when the key is missing.
  std::optional<std::string> Text(std::string_view section, std::string_view key) const;

 private:
  std::string text_;
};
bool UpdatePrivateProfileA(const std::string& path,
                           const std::function<std::vector<ProfileEntry>(const ProfileSnapshot&)>& change);

}  // namespace platform
