// The process-level pieces: single instance, message threads, program-folder libraries, shared memory.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/dynlib.h"
#include "platform/shared_memory.h"
#include "platform/single_instance.h"
#include "platform/thread_queue.h"
#include "tests/testmain/testsupport.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

// Points the runtime folder at a scratch folder, so that the test's lock meets no other process's.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) old_ = old;
    setenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit().constData(), 1);
  }
  ~RuntimeFolder() {
    if (old_.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
  }

 private:
  testsupport::ScratchFolder dir_;
  std::string old_;
};

TEST(SingleInstance, SecondLockFailsUntilTheFirstGoes) {
  RuntimeFolder runtime;
  auto first = SingleInstanceLock::Acquire("KvTestTitle");
  ASSERT_TRUE(first);
  EXPECT_FALSE(SingleInstanceLock::Acquire("KvTestTitle"));
  EXPECT_TRUE(SingleInstanceLock::Acquire("KvOtherTitle"));
  struct stat st {};
  ASSERT_EQ(stat(SingleInstanceLock::LockFilePath("KvTestTitle").toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  first.reset();
  EXPECT_TRUE(SingleInstanceLock::Acquire("KvTestTitle"));
}

TEST(SingleInstance, KilledHolderReleasesTheLock) {
  RuntimeFolder runtime;
  const QString path = SingleInstanceLock::LockFilePath("KvTestTitle");
  QProcess holder;  // util-linux flock(1) holds the same kind of lock in another process
  holder.start("flock", {"--exclusive", "--no-fork", path, "sleep", "60"});  // the lock dies with it
  ASSERT_TRUE(holder.waitForStarted(10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !SingleInstanceLock::Acquire("KvTestTitle"); }, 10000));
  holder.kill();
  ASSERT_TRUE(holder.waitForFinished(10000));
  EXPECT_TRUE(SingleInstanceLock::Acquire("KvTestTitle"));
}

TEST(MessageThread, MessagePostedRightAfterStartIsTaken) {
  for (int round = 0; round < 200; ++round) {
    MessageThread thread;
    std::atomic<unsigned> got{0};
    std::atomic<intptr_t> lParam{0};
    ASSERT_TRUE(thread.Start([&](ThreadQueue& queue) {
      ThreadMessage msg;
      if (queue.GetMessage(&msg)) {
        got = msg.message;
        lParam = msg.lParam;
      }
    }));
    ASSERT_TRUE(thread.PostThreadMessage(WM_USER + 0x7A, 1, -7));
    ASSERT_TRUE(thread.Join(10s));
    EXPECT_EQ(got, WM_USER + 0x7A);
    EXPECT_EQ(lParam, -7);
    EXPECT_FALSE(thread.PostThreadMessage(WM_USER));  // nobody would take it
  }
}

TEST(MessageThread, KeepsOrderAndQuits) {
  MessageThread thread;
  std::vector<uintptr_t> seen;
  thread.PostThreadMessage(WM_USER, 1);  // even before the start
  thread.Start([&](ThreadQueue& queue) {
    ThreadMessage msg;
    while (queue.GetMessage(&msg)) seen.push_back(msg.wParam);
  });
  thread.PostThreadMessage(WM_USER, 2);
  thread.PostThreadMessage(WM_USER, 3);
  thread.Quit();
  ASSERT_TRUE(thread.Join(10s));
  EXPECT_EQ(seen, (std::vector<uintptr_t>{1, 2, 3}));
  EXPECT_FALSE(thread.Start([](ThreadQueue&) {}));  // once per object
}

TEST(MessageThread, JoinIsBoundedAndALetGoThreadStillCounts) {
  // The thread that is let go may outlive this test: it shares its flag instead of using the test's stack.
  auto release = std::make_shared<std::atomic<bool>>(false);
  MessageThread thread;
  thread.Start([release](ThreadQueue&) {
    while (!*release) std::this_thread::sleep_for(1ms);
  });
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_FALSE(thread.Join(50ms));
  EXPECT_TRUE(thread.IsRunning());  // let go, yet still running
  EXPECT_FALSE(thread.Join(0ms));
  *release = true;
  EXPECT_TRUE(thread.Join(10s));
  EXPECT_FALSE(thread.IsRunning());
}

TEST(ProgramLibrary, LoadsFromTheProgramFolderOnly) {
  testsupport::ScratchFolder dir;
  Dl_info info{};
  double (*cosine)(double) = &std::cos;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
  ASSERT_TRUE(QFile::copy(info.dli_fname, dir.file("libtestmath.so")));

  EXPECT_EQ(LoadProgramLibrary("libnosuch.so"), nullptr);
  EXPECT_EQ(LoadProgramLibrary("../libtestmath.so"), nullptr);
  EXPECT_EQ(LoadProgramLibrary(QString::fromLocal8Bit(info.dli_fname)), nullptr);  // a path is no file name
  LibraryHandle lib = LoadProgramLibrary("libtestmath.so");
  ASSERT_NE(lib, nullptr);
  auto fn = GetProc<double (*)(double)>(lib, "cos");
  ASSERT_NE(fn, nullptr);
  EXPECT_DOUBLE_EQ(fn(0.0), 1.0);
  EXPECT_EQ(GetProcAddress(lib, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "cos"), nullptr);
  FreeLibrary(lib);
}

TEST(SharedMemory, CreatedPrivateAndSeenByName) {
  const QString name = QStringLiteral("kv-test-shm-%1").arg(getpid());
  EXPECT_FALSE(SharedMemory::Open(name, 1024));
  auto created = SharedMemory::Create(name, 1024);
  ASSERT_TRUE(created);
  EXPECT_FALSE(SharedMemory::Create(name, 1024));  // exists already
  struct stat st {};
  ASSERT_EQ(stat(("/dev/shm/" + name).toLocal8Bit().constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  auto opened = SharedMemory::Open(name, 1024);
  ASSERT_TRUE(opened);
  std::memcpy(created->data(), "level", 6);
  created->Flush();
  EXPECT_STREQ(static_cast<const char*>(opened->data()), "level");
  EXPECT_FALSE(SharedMemory::Open(name, 4096));  // smaller than asked: never read beyond it

  created.reset();  // the name goes with its creator
  EXPECT_FALSE(SharedMemory::Open(name, 1024));
}

}  // namespace
