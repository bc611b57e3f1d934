#include "platform/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <optional>
#include <vector>

#include "platform/codepage.h"
#include "platform/diag.h"

namespace platform {
namespace {

// A carriage return is dropped at the end only, where a CRLF line leaves it after the split at
// '\n'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Only ASCII letters are folded; bytes from 0x80 up must be identical.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x < 0x80) x = static_cast<unsigned char>(std::tolower(x));
    if (y < 0x80) y = static_cast<unsigned char>(std::tolower(y));
    if (x != y) return false;
  }
  return true;
}

std::optional<std::string> ReadFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), bytes.size());
}

// The views point into `text`, which must outlive them. "a\n\nb\n" gives "a", "" and "b": blank
// lines are kept, but the final line break adds no line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    if (end == std::string_view::npos) {
      lines.push_back(text);
      break;
    }
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The section name of a "[name]" line, or nothing.
std::optional<std::string_view> SectionOf(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // Text after the bracket is ignored: "[ net ] x" names the section "net".
  return Trim(line.substr(1, close - 1));
}

// The key of a "key=value" line, with its value, or nothing for comments and other lines.
std::optional<std::pair<std::string_view, std::string_view>> EntryOf(std::string_view line) {
  std::string_view t = Trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
  // The first '=' splits the line, so "a = b=c" has the key "a" and the value "b=c".
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return std::make_pair(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
}

// The first match wins. A section that appears twice is searched in both places, as each header
// line sets inSection anew.
std::optional<std::string> FindValue(const std::string& text, std::string_view section, std::string_view key) {
  bool inSection = false;
  for (std::string_view line : SplitLines(text)) {
    if (auto name = SectionOf(line)) {
      inSection = EqualNoCase(*name, section);
      continue;
    }
    if (!inSection) continue;
    if (auto entry = EntryOf(line); entry && EqualNoCase(entry->first, key)) {
      std::string_view value = entry->second;
      // One pair of matching quotes is removed, which lets a value keep outer spaces. The size
      // test stops a lone quote from counting as both ends.
      if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
      return std::string(value);
    }
  }
  return std::nullopt;
}

// The value of section/key in the file at `path`; nothing when the file, section or key is missing.
std::optional<std::string> LookUp(const std::string& path, std::string_view section, std::string_view key) {
  std::optional<std::string> text = ReadFile(path);
  return text ? FindValue(*text, section, key) : std::nullopt;
}

// The file's text with section/key set to value; other lines kept byte for byte.
std::string WithValue(const std::string& text, std::string_view section, std::string_view key, std::string_view value) {
  // One CRLF anywhere in the text selects CRLF for the result; a new or empty file gets "\n".
  const std::string eol = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
  const std::string entry = std::string(key) + "=" + std::string(value);
  std::vector<std::string_view> lines = SplitLines(text);
  std::vector<std::string> out;
  out.reserve(lines.size() + 2);
  bool inSection = false, done = false;
  std::optional<size_t> insertAt;  // after the section's last entry
  for (std::string_view line : lines) {
    std::string_view bare = line;
    if (!bare.empty() && bare.back() == '\r') bare.remove_suffix(1);
    if (auto name = SectionOf(bare)) {
      // Once the entry is replaced, later sections of the same name are left alone, so only the
      // first match changes, the one FindValue returns.
      inSection = !done && EqualNoCase(*name, section);
      out.emplace_back(bare);
      // For a section without entries the new line goes directly below its header.
      if (inSection) insertAt = out.size();
      continue;
    }
    if (inSection && !done) {
      if (auto e = EntryOf(bare); e && EqualNoCase(e->first, key)) {
        out.push_back(entry);
        done = true;
        continue;
      }
      // Blank lines do not move the insertion point. With "[a]", "x=1", "", "[b]" it is 2 after
      // "x=1", so a new "y=2" lands before the blank line that separates the sections.
      if (!Trim(bare).empty()) insertAt = out.size() + 1;
    }
    out.emplace_back(bare);
  }
  if (!done) {
    if (insertAt) {
      out.insert(out.begin() + static_cast<std::ptrdiff_t>(*insertAt), entry);
    } else {
      // A blank line sets the new section apart, unless the file is empty or already ends with
      // one.
      if (!out.empty() && !out.back().empty()) out.emplace_back();
      // Appended rather than "[" + section + "]", which GCC 12 at -O3 wrongly reports as an overlapping copy.
      out.push_back(std::string("[").append(section).append("]"));
      out.push_back(entry);
    }
  }
  std::string result;
  for (const std::string& line : out) result += line + eol;
  return result;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // "/etc/a.ini" gives "/etc/", and a bare "a.ini" gives ".", the current folder.
  return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// Holds an exclusive advisory lock on the file's folder for the length of one write.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder) : fd_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // Waits until another writer is done. The folder is locked and not the file, because each
    // write replaces the file, and a lock on the replaced one would not hold off a writer that
    // opens the new one.
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  // A copy would close the same descriptor twice and release the lock early.
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

bool WriteAtomically(const std::string& path, const std::string& text) {
  // The temporary file lies beside the target because rename is atomic only within one file
  // system; the process id keeps the names of different processes apart.
  const std::string temp = path + ".tmp" + std::to_string(getpid());
  struct stat st {};
  // An existing file keeps its permission bits; a new one gets 0644.
  const mode_t mode = stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  fchmod(fd, mode);  // keep a private file (0600) private whatever the umask
  size_t written = 0;
  // write may take fewer bytes than asked, so the loop goes on from where it stopped.
  while (written < text.size()) {
    ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  // The data must be on disk before the rename, or a power failure could leave the name on an
  // incomplete file.
  bool ok = written == text.size() && fsync(fd) == 0;
  // close comes first in the condition so that it runs even when the write has failed.
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // The rename is durable only once the folder's entry is on disk.
  const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    // The result does not matter to the caller: the new file is already in place.
    fsync(folder);
    close(folder);
  }
  return true;
}

// Each entry is one line: a line break (or a ']' in a section name, an '=' in a key) would let the text,
// perhaps typed by a user, start other entries or sections of its own.
bool Refused(std::string_view section, std::string_view key, std::string_view value, const std::string& path) {
  // A value may hold '=' or ']', since reading splits at the first '=' and an entry line never
  // starts with '['.
  const auto breaksLine = [](std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; };
  if (!breaksLine(section) && !breaksLine(key) && !breaksLine(value) && section.find(']') == std::string_view::npos &&
      key.find('=') == std::string_view::npos)
    return false;
  Diag(2, QStringLiteral("cannot write [%1] %2 to %3: a name holds ']' or '=', or a text a line break")
              .arg(FromAnsi(section), FromAnsi(key), QString::fromStdString(path)));
  return true;
}

// The default stands for a missing entry only. "12ab" gives 12, while "abc" and an empty value
// give 0.
int ParseInt(const std::optional<std::string>& value, int defaultValue) {
  if (!value) return defaultValue;
  std::string_view v = *value;
  bool negative = false;
  if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
    negative = v.front() == '-';
    v.remove_prefix(1);
  }
  long long n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    // Stops before a long run of digits can overflow n. "4294967295" still passes and becomes -1
    // as an int.
    if (n > 0xFFFFFFFFLL) break;
  }
  return static_cast<int>(negative ? -n : n);
}

std::string Truncated(std::string value, size_t max) {
  if (value.size() > max) value.resize(max);
  return value;
}

}  // namespace

std::string GetPrivateProfileStringA(std::string_view section, std::string_view key, std::string_view defaultValue,
                                     const std::string& path) {
  std::optional<std::string> value = LookUp(path, section, key);
  // The limit counts bytes and leaves room for the terminating zero of a buffer of
  // kProfileBufferSize.
  return Truncated(value ? *value : std::string(defaultValue), kProfileBufferSize - 1);
}

bool WritePrivateProfileStringA(std::string_view section, std::string_view key, std::string_view value,
                                const std::string& path) {
  return UpdatePrivateProfileA(path, [&](const ProfileSnapshot&) {
    return std::vector<ProfileEntry>{{std::string(section), std::string(key), std::string(value)}};
  });
}

int ProfileSnapshot::Int(std::string_view section, std::string_view key, int defaultValue) const {
  // Reads the text of the snapshot, not the file, so several calls see one consistent state.
  return ParseInt(FindValue(text_, section, key), defaultValue);
}

std::optional<std::string> ProfileSnapshot::Text(std::string_view section, std::string_view key) const {
  return FindValue(text_, section, key);
}

bool UpdatePrivateProfileA(const std::string& path,
                           const std::function<std::vector<ProfileEntry>(const ProfileSnapshot&)>& change) {
  std::vector<ProfileEntry> entries;
  bool ok;
  {
    FolderLock lock(FolderOf(path));
    std::string text = ReadFile(path).value_or(std::string());
    // Runs under the lock, so no other writer using it can change the file between this decision
    // and the write. The callback must not write a profile in the same folder: that would wait for
    // the lock held here.
    entries = change(ProfileSnapshot(text));
    // All entries are checked before one is applied, so a single refused entry leaves the file
    // untouched.
    for (const ProfileEntry& e : entries)
      if (Refused(e.section, e.key, e.value, path)) return false;
    // Applied in order, so the last of two entries with the same key wins. With no entries the
    // text is written back as read.
    for (const ProfileEntry& e : entries) text = WithValue(text, e.section, e.key, e.value);
    ok = WriteAtomically(path, text);
  }
  if (!ok)
    for (const ProfileEntry& e : entries)
      Diag(2, QStringLiteral("cannot write [%1] %2 to %3")
                  .arg(FromAnsi(e.section), FromAnsi(e.key), QString::fromStdString(path)));
  return ok;
}

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                const QString& path) {
  // Names are converted first because the file is compared as bytes.
  std::optional<std::string> value = LookUp(path.toStdString(), ToAnsi(section), ToAnsi(key));
  QString result = value ? FromAnsi(*value) : defaultValue;
  // Counts UTF-16 units after conversion, not bytes, and cuts the default as well.
  result.truncate(kProfileBufferSize - 1);
  return result;
}

int GetPrivateProfileInt(const QString& section, const QString& key, int defaultValue, const QString& path) {
  return ParseInt(LookUp(path.toStdString(), ToAnsi(section), ToAnsi(key)), defaultValue);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& path) {
  return WritePrivateProfileStringA(ToAnsi(section), ToAnsi(key), ToAnsi(value), path.toStdString());
}

}  // namespace platform
