#pragma once
// The process-wide file logger. Any thread writes a line with a level; lines collect in memory and the logger's
// own thread writes them in batches (every 3 s, or sooner when much is pending or a caller asks) to one of the
// rotating files "syslog1.txt".."syslog3.txt" in the program folder (UTF-16LE, CR LF). The level comes from
// "SuperLog.ini" beside the program and can be changed by another process while the program runs, through the
// shared memory "SuperLogShareMem" (the level's digit as UTF-16 text).
//
// Levels: 0 detail, 1 information (most lines), 2 error (written with "Error! " after the time stamp). A line is
// taken when its level is at least the current level.
#include <QString>
#include <chrono>

class SuperLog {
 public:
  // Starts the logger; main runs it once, before the application's start-up.
  static void Start();
  // Stops the logger after the exit routine's last line: waits at most 15 s for the log thread. A line written
  // after it is ignored.
  static void Stop();
  // The one way to log: -1 (nothing written) for a null text, a level below the current one, or outside
  // Start..Stop; otherwise 0. An empty text appends nothing but still flushes when asked.
  static int Write(int level, const QString& text, bool flushNow = false);
  static int Level();

  // Tests: the log thread's round (300 ms; every other wait is a multiple of it) and the name of the level
  // channel, so that tests running side by side keep to their own. Set before Start.
  static void SetTickForTests(std::chrono::milliseconds tick);
  static void SetChannelNameForTests(const QString& name);
  // Tests: how many writes of pending lines to the file have failed since Start.
  static int FailedWritesForTests();

  static constexpr int kDefaultLevel = 1;
  static constexpr int kDefaultMaxFileLen = 5242880;
  static constexpr int kMinMaxFileLen = 30721;
  static constexpr int kMaxMaxFileLen = 1073741824;
  // Lines kept while the log file cannot be opened or written are capped at this many; the oldest go first,
  // and one line in the file says how many went.
  static constexpr int kMaxPendingLines = 10000;
};
