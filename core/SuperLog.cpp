#include "core/SuperLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QtEndian>
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/appfolder.h"
#include "platform/clock.h"
#include "platform/profile.h"
#include "platform/shared_memory.h"
#include "platform/thread_queue.h"

namespace {

enum LogState { kNotOpened = 0, kOpen = 1, kStopping = 2, kThreadEnded = 3, kFileError = 4 };

constexpr qsizetype kFlushAbove = 3073;
constexpr size_t kChannelSize = 1024;
constexpr int kFlushRounds = 10;   // every 3 s
constexpr int kReopenRounds = 40;  // every 12 s
constexpr int kRetryRounds = 10;   // 3 s after a failed opening
constexpr std::chrono::milliseconds kStopWait{15000};
const char* const kFileNames[3] = {"syslog1.txt", "syslog2.txt", "syslog3.txt"};
const QString kHeaderLine = QStringLiteral("\r\nSystem Logger    \r\n");

struct State {
  std::atomic<int> m_nLevel{SuperLog::kDefaultLevel};
  int m_nMaxFileLen = SuperLog::kDefaultMaxFileLen;
  std::recursive_mutex m_lock;  // pending text, time stamp, file and every file operation
  QString m_strPending;
  int m_nPendingLines = 0;  // line ends in m_strPending
  int m_nDroppedLines = 0;  // lines that went for the cap and are not yet told of in the file
  QString m_strTimestamp;
  int m_file = -1;
  int m_nOpenCount = 0;
  std::atomic<int> m_nState{kNotOpened};
  std::atomic<bool> m_bRunning{true};
  std::atomic<int> failedWrites{0};
  bool accepting = false;  // under m_lock: between Start and Stop
  // The level channel; used by Start and then by the log thread only.
  std::unique_ptr<platform::SharedMemory> channel;
  std::unique_ptr<platform::MessageThread> thread;
  bool threadLeftBehind = false;
  std::chrono::milliseconds tick{300};
  QString channelName = QStringLiteral("SuperLogShareMem");
};

// Never destroyed: a log thread that has not ended when Stop gives up waiting may still take the lock.
State& S() {
  static State* state = new State;
  return *state;
}

QString LogPath(const char* name) { return platform::AppFolder() + QLatin1String(name); }

// How much of a text reached the file, in UTF-16 units.
struct Written {
  bool ok;
  qsizetype units;
};

Written WriteAll(int fd, const QString& text) {
  QByteArray bytes(text.size() * 2, Qt::Uninitialized);
  qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data());
  qsizetype done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
    if (n <= 0) return {false, done / 2};
    done += n;
  }
  return {true, text.size()};
}

off_t FileLength(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? st.st_size : 0;
}

void CloseFile(State& s) {
  if (s.m_file >= 0) close(s.m_file);
  s.m_file = -1;
}

// Under the lock.
const QString& FormatTimestamp(State& s) {
  s.m_strTimestamp = platform::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss "));
  return s.m_strTimestamp;
}

// Under the lock. While the file cannot be opened or written (a full disk, a removed folder) the text stays
// pending, within its cap, and is written once the file can be written again; a line that went meanwhile is
// counted in one line of its own.
void Flush(State& s) {
  if (s.m_file < 0 || (s.m_strPending.isEmpty() && s.m_nDroppedLines == 0)) return;
  if (s.m_nState != kOpen && s.m_nState != kStopping) return;
  if (s.m_nDroppedLines > 0) {
    const QString note =
        FormatTimestamp(s) + QStringLiteral("Error! 日志文件无法写入，丢弃了最早的%1行。\r\n").arg(s.m_nDroppedLines);
    if (!WriteAll(s.m_file, note).ok) {
      s.m_nState = kFileError;
      ++s.failedWrites;
      return;
    }
    s.m_nDroppedLines = 0;
  }
  const Written written = WriteAll(s.m_file, s.m_strPending);
  // What reached the file is not written twice: only the rest stays pending.
  s.m_nPendingLines -= s.m_strPending.first(written.units).count(QLatin1String("\r\n"));
  s.m_strPending.remove(0, written.units);
  if (!written.ok) {
    s.m_nState = kFileError;
    ++s.failedWrites;
  }
}

// Over the cap, the oldest lines go down to three quarters of it, so that the cut is not made on every line.
void CapPending(State& s) {
  if (s.m_nPendingLines <= SuperLog::kMaxPendingLines) return;
  qsizetype cut = 0;
  for (int i = s.m_nPendingLines - SuperLog::kMaxPendingLines / 4 * 3; i > 0; --i)
    cut = s.m_strPending.indexOf(QLatin1String("\r\n"), cut) + 2;
  const int dropped = s.m_nPendingLines - SuperLog::kMaxPendingLines / 4 * 3;
  s.m_strPending.remove(0, cut);
  s.m_nPendingLines -= dropped;
  s.m_nDroppedLines += dropped;
}

int WriteFileHeader(State& s) {
  if (FileLength(s.m_file) != 0) return 0;
  QString head = QString(QChar(0xFEFF));
  if (s.m_nState == kOpen) head += kHeaderLine;
  return WriteAll(s.m_file, head).ok ? 0 : -1;
}

bool OpenNext(State& s, bool truncate) {
  const char* name = kFileNames[s.m_nOpenCount % 3];
  ++s.m_nOpenCount;
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0);
  s.m_file = open(LogPath(name).toLocal8Bit().constData(), flags, 0644);
  if (s.m_file < 0) {
    s.m_nState = kFileError;
    return false;
  }
  WriteFileHeader(s);
  return true;
}

int OpenLogFile(State& s) {
  std::lock_guard lock(s.m_lock);
  if (s.m_nState == kFileError && s.m_nOpenCount > 0) {
    --s.m_nOpenCount;  // try the same file again
    CloseFile(s);
  }
  if (s.m_file < 0 && !OpenNext(s, false)) return kFileError;
  for (int i = 0; i < 3 && FileLength(s.m_file) > s.m_nMaxFileLen; ++i) {
    CloseFile(s);
    // The first three files of a run keep what earlier runs left; every later one starts empty.
    if (!OpenNext(s, s.m_nOpenCount >= 3)) return kFileError;
  }
  s.m_nState = kOpen;
  return kOpen;
}

QString SettingsPath() { return platform::AppFolder() + QStringLiteral("SuperLog.ini"); }

void LoadOrSaveSettings(State& s, bool save) {
  const QString path = SettingsPath();
  const QString section = QStringLiteral("SuperLog");
  if (save) {
    platform::WritePrivateProfileString(section, QStringLiteral("LogLevel"), QString::number(s.m_nLevel), path);
    platform::WritePrivateProfileString(section, QStringLiteral("MaxLogFileLen"), QString::number(s.m_nMaxFileLen),
                                        path);
    return;
  }
  const int level = platform::GetPrivateProfileInt(section, QStringLiteral("LogLevel"), SuperLog::kDefaultLevel, path);
  if (level > 2 || level < 0) {
    SuperLog::Write(2, QStringLiteral("日志级别配置非法。"));
    s.m_nLevel = SuperLog::kDefaultLevel;
  } else {
    s.m_nLevel = level;
  }
  const int maxLen =
      platform::GetPrivateProfileInt(section, QStringLiteral("MaxLogFileLen"), SuperLog::kDefaultMaxFileLen, path);
  std::lock_guard lock(s.m_lock);
  if (maxLen > SuperLog::kMaxMaxFileLen || maxLen < SuperLog::kMinMaxFileLen) {
    SuperLog::Write(2, QStringLiteral("最大文件长度配置非法。"));
    s.m_nMaxFileLen = SuperLog::kDefaultMaxFileLen;
  } else {
    s.m_nMaxFileLen = maxLen;
  }
}

// The channel's text, read within the block however it was filled.
QString ChannelText(const platform::SharedMemory& channel) {
  const auto* units = static_cast<const char16_t*>(channel.data());
  const size_t max = channel.size() / sizeof(char16_t);
  size_t n = 0;
  while (n < max && units[n] != 0) ++n;
  return QString::fromUtf16(units, static_cast<qsizetype>(n));
}

void PutLevel(platform::SharedMemory& channel, int level) {
  auto* units = static_cast<char16_t*>(channel.data());
  units[0] = static_cast<char16_t>(u'0' + level);
  units[1] = 0;
  channel.Flush();
}

int ReadSharedLevel(State& s) {
  if (!s.channel) {
    s.channel = platform::SharedMemory::Open(s.channelName, kChannelSize);
    if (s.channel) {
      SuperLog::Write(0, ChannelText(*s.channel));
    } else {
      s.channel = platform::SharedMemory::Create(s.channelName, kChannelSize);
      if (!s.channel) {
        SuperLog::Write(2, QStringLiteral("创建共享内存失败。"));
      } else {
        PutLevel(*s.channel, s.m_nLevel);
        SuperLog::Write(1, QStringLiteral("设置默认日志级别到共享内存中成功。"));
      }
    }
  }
  if (!s.channel) return s.m_nLevel;
  const QString text = ChannelText(*s.channel);
  if (text == QLatin1String("0")) return 0;
  if (text == QLatin1String("2")) return 2;
  return 1;
}

void PublishLevel(State& s, int level) {
  if (!s.channel) ReadSharedLevel(s);
  if (!s.channel) return;
  PutLevel(*s.channel, level);
  SuperLog::Write(1, QStringLiteral("设置日志级别成功。"));
}

void ThreadProc(State& s, platform::ThreadQueue& queue) {
  int counter = 1;
  SuperLog::Write(0, QStringLiteral("日志线程启动."), true);
  do {
    queue.WaitMessage(s.tick);  // Stop's quit message ends the wait early
    ++counter;
    if (counter % kFlushRounds == 0) {
      {
        std::lock_guard lock(s.m_lock);
        Flush(s);
      }
      const int level = ReadSharedLevel(s);
      if (level != s.m_nLevel) {
        PublishLevel(s, level);
        s.m_nLevel = level;
        LoadOrSaveSettings(s, true);
      }
    }
    if (counter % kReopenRounds == 0 || s.m_nState == kFileError) {
      if (OpenLogFile(s) == kFileError && s.m_bRunning) {
        queue.WaitMessage(s.tick * kRetryRounds);
        OpenLogFile(s);
      }
    }
  } while (s.m_bRunning);
  SuperLog::Write(1, QStringLiteral("Super logger has exited."), true);
  std::lock_guard lock(s.m_lock);
  CloseFile(s);
  s.m_nState = kThreadEnded;
}

}  // namespace

void SuperLog::Start() {
  State& s = S();
  if (s.thread || s.threadLeftBehind) return;
  {
    std::lock_guard lock(s.m_lock);
    s.m_nLevel = kDefaultLevel;
    s.m_nMaxFileLen = kDefaultMaxFileLen;
    s.m_strPending.clear();
    s.m_nPendingLines = s.m_nDroppedLines = 0;
    s.m_nOpenCount = 0;
    s.failedWrites = 0;
    s.m_nState = kNotOpened;
    s.m_bRunning = true;
    s.accepting = true;
  }
  OpenLogFile(s);
  {
    std::lock_guard lock(s.m_lock);
    s.m_strPending = kHeaderLine;
    s.m_nPendingLines = int(kHeaderLine.count(QLatin1String("\r\n")));
  }
  // The settings are not read yet, so the start value 1 applies and this line is always written.
  Write(1, QStringLiteral("Super logger start up."), true);
  LoadOrSaveSettings(s, false);
  PublishLevel(s, s.m_nLevel);
  s.thread = std::make_unique<platform::MessageThread>();
  s.thread->Start([&s](platform::ThreadQueue& queue) { ThreadProc(s, queue); });
}

void SuperLog::Stop() {
  State& s = S();
  bool ended = true;
  if (s.thread) {
    s.m_bRunning = false;
    s.m_nState = kStopping;
    s.thread->Quit();
    ended = s.thread->Join(kStopWait);
  }
  {
    std::lock_guard lock(s.m_lock);
    s.accepting = false;
    s.m_strPending.clear();
    s.m_nPendingLines = s.m_nDroppedLines = 0;
  }
  if (ended) {
    s.thread.reset();
    s.channel.reset();
  } else {
    s.threadLeftBehind = true;  // it may still use the channel and the lock: both stay
  }
}

int SuperLog::Write(int level, const QString& text, bool flushNow) {
  State& s = S();
  if (text.isNull() || level < s.m_nLevel) return -1;
  std::lock_guard lock(s.m_lock);
  if (!s.accepting) return -1;
  if (!text.isEmpty()) {
    s.m_strPending += FormatTimestamp(s);
    if (level >= 2) s.m_strPending += QLatin1String("Error! ");
    s.m_strPending += text;
    s.m_strPending += QLatin1String("\r\n");
    ++s.m_nPendingLines;
    CapPending(s);
  }
  if (flushNow || s.m_strPending.size() > kFlushAbove) Flush(s);
  return 0;
}

int SuperLog::Level() { return S().m_nLevel; }

void SuperLog::SetTickForTests(std::chrono::milliseconds tick) {
  S().tick = tick.count() > 0 ? tick : std::chrono::milliseconds(300);
}

void SuperLog::SetChannelNameForTests(const QString& name) {
  S().channelName = name.isEmpty() ? QStringLiteral("SuperLogShareMem") : name;
}

int SuperLog::FailedWritesForTests() { return S().failedWrites; }
