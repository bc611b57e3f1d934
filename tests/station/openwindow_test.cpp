// The openwindow tool as a person meets it: a command line it cannot follow is refused with a message that
// names the windows, and it does not start a second station.
#include <gtest/gtest.h>

#include <QProcess>

#include "core/TovraneApp.h"
#include "platform/single_instance.h"
#include "tests/testmain/testsupport.h"

namespace {

struct Outcome {
  int code;
  QString errors;
};

Outcome RunTool(const QStringList& args, const QString& runtimeFolder) {
  QProcess tool;
  // The child gets a copy of this process's environment with its own runtime folder, so a station
  // running on the machine cannot affect the result.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_RUNTIME_DIR", runtimeFolder);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  tool.setProcessEnvironment(env);
  // The literals are joined at compile time, so KV_PROGRAM_DIR has to end with a separator.
  tool.start(KV_PROGRAM_DIR "openwindow", args);
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. After
  // a timeout the outcome is still returned.
  EXPECT_TRUE(tool.waitForFinished(30000));
  return {tool.exitCode(), QString::fromLocal8Bit(tool.readAllStandardError())};
}

TEST(OpenWindowTool, RefusesABadCommandLineNamingTheWindows) {
  testsupport::ScratchFolder runtime;
  const struct {
    QStringList args;
    const char* problem;
  } cases[] = {
      {{}, "name the window to open"},
      {{"nosuch"}, "there is no window named 'nosuch'"},
      {{"broadcast", "broadcast"}, "open one window at a time"},
  };
  for (const auto& c : cases) {
    const Outcome out = RunTool(c.args, runtime.path());
    // Code 2 stands for a refused command line, 1 for a station already running.
    EXPECT_EQ(out.code, 2) << c.problem;
    EXPECT_TRUE(out.errors.contains(c.problem)) << out.errors.toStdString();
    EXPECT_TRUE(out.errors.contains("broadcast    the class broadcast relay panel")) << out.errors.toStdString();
    EXPECT_TRUE(out.errors.contains("cardreport   the card registrations report")) << out.errors.toStdString();
  }
}

TEST(OpenWindowTool, DoesNotStartBesideARunningStation) {
  testsupport::ScratchFolder runtime;
  const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  // The lock is held until the test ends; released earlier, it would let the tool start.
  const auto station = platform::SingleInstanceLock::Acquire(QString::fromLatin1(kApplicationTitle));
  // Restored before the ASSERT, so a failure cannot leave the scratch folder set. A null value
  // means the variable was not set, which differs from empty.
  saved.isNull() ? qunsetenv("XDG_RUNTIME_DIR") : qputenv("XDG_RUNTIME_DIR", saved);
  ASSERT_TRUE(station);
  const Outcome out = RunTool({"broadcast"}, runtime.path());
  EXPECT_EQ(out.code, 1);
  EXPECT_TRUE(out.errors.contains("the station is running already")) << out.errors.toStdString();
}

}  // namespace
