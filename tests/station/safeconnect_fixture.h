#pragma once
// The station dialogs (handover, staff attendance) against their real peers: a new local database with fixture rows, the simulated card reader,
// the relay driver on its simulator back-end, the terminal service on loopback with a real class terminal, the
// simulated LED screens, the log, and a probe standing for the active view.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <thread>
#include <vector>

#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "devices/cardreader/cardreader.h"
#include "devices/cardreader/cardsim.h"
#include "devices/led/ledscreens.h"
#include "platform/ado/adoconn.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "station/ui/DlgSafeConnect.h"
#include "station/ui/DlgTCherKQin.h"
#include "tests/core/logtest.h"
#include "tests/testmain/relay_driver_library.h"
#include "tools/terminal/TerminalClient.h"

namespace safeconnect_test {

using namespace std::chrono_literals;

inline constexpr char kKeyHex[] = "A0B1C2D3E4F5";
inline constexpr char kParentCard[] = "CARD-P1";
inline constexpr char kParentCardNo[] = "022026030500001";
inline constexpr char kClassCode[] = "0101";

struct CoilCall {
  int address, first, count, mask;
  bool operator==(const CoilCall&) const = default;
};

// The relay driver as built, loaded once; every SetMultCoil of the dialog is recorded on its way to it.
struct RelayDriver {
  static RelayDriver& Get() {
    static RelayDriver driver;
    return driver;
  }
  static int RecordingSetMultCoil(int address, int first, int count, int mask) {
    Get().calls.push_back({address, first, count, mask});
    return Get().library.setMultCoil(address, first, count, mask);
  }
  // The driver's own exports; the dialog is given RecordingSetMultCoil in place of its SetMultCoil.
  testsupport::RelayDriverLibrary library;
  std::vector<CoilCall> calls;
};

inline QByteArray FixturePhoto(const char* name, int paddedTo = 0) {
  QFile f(QStringLiteral(KV_SOURCE_DIR "/tests/fixtures/photos/") + QString::fromLatin1(name));
  QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  if (bytes.size() < paddedTo) bytes.append(QByteArray(paddedTo - bytes.size(), '\0'));  // after the image's end
  return bytes;
}

// Stands for the history window of the dialog's kind: records what it is sent.
struct ViewProbe {
  ViewProbe() {
    for (platform::UINT message : {WM_HANDOVERVIEW_SHOW_LATEST, WM_ATTENDVIEW_SHOW_LATEST})
      wnd.MapMessage(message, [this, message](platform::WPARAM w, platform::LPARAM l) -> platform::LRESULT {
        shown.push_back({*reinterpret_cast<const QString*>(w), *reinterpret_cast<const QString*>(l)});
        messages.push_back(message);
        return 0;
      });
  }
  QWidget widget;
  platform::CWnd wnd{&widget};
  std::vector<std::pair<QString, QString>> shown;
  std::vector<platform::UINT> messages;
};

struct HistoryRow {
  QString historyNo, cardNo, userId, time, type;
  bool operator==(const HistoryRow&) const = default;
};

inline void PrintTo(const HistoryRow& r, std::ostream* os) {
  *os << (r.historyNo + '|' + r.cardNo + '|' + r.userId + '|' + r.time + '|' + r.type).toStdString();
}

template <class Dlg>
class StationFixture : public testing::Test {
 protected:
  void SetUp() override {
    devices::cardsim::ResetForTests();
    devices::led::ResetForTests();
    theApp.m_pVoice.reset();  // each test chooses whether the station has a voice
    dir.write("Station.ini", QByteArray("[Devices]\nCOM1=simulator\nCardKeyA=") + kKeyHex + "\n");
    QString error;
    ASSERT_TRUE(dir.makeStationDatabase(&error)) << error.toStdString();
    theApp.m_adoConn = std::make_unique<ADOConn>();
    SuperLog::Start();

    Run("insert into Grade (gradecode, GradeName) values ('01', '小班')");
    Run("insert into Class (Classcode, ClassName, Gradecode) values ('0101', '小一班', '01')");
    AddChild("S001", "王小丫", kClassCode, childPhoto);
    AddParent(kParentCard, kParentCardNo, "20260305000011", "王大明", "爸爸", "S001", parentPhoto);

    theApp.m_hReader = rf_init(0, 9600);
    ASSERT_NE(theApp.m_hReader, 0);
    theApp.m_nLedCount = 2;
    theApp.m_nCtrlAddr = 1;
    theApp.m_strClassNo.fill(QStringLiteral("0"));
    RelayDriver& relay = RelayDriver::Get();
    ASSERT_TRUE(relay.library.module) << dlerror();
    relay.library.setSettings(dir.file("Station.ini").toLocal8Bit().constData());
    ASSERT_EQ(relay.library.openPort(1), 0);
    relay.library.setMultCoil(1, 0, 16, 0);
    relay.calls.clear();
    theApp.m_pfnSetMultCoil = &RelayDriver::RecordingSetMultCoil;

    theApp.m_tcpServer.ListenOnLoopbackForTests();
    theApp.m_tcpServer.StartServer(QStringLiteral("0"));
    ASSERT_TRUE(theApp.m_tcpServer.IsListening());
    ASSERT_TRUE(terminal.Connect({QStringLiteral("127.0.0.1"), theApp.m_tcpServer.ListeningPort()}, 5s));
    ASSERT_TRUE(terminal.Register(QString::fromLatin1(kClassCode)));
    ASSERT_TRUE(QTest::qWaitFor([] { return theApp.m_tcpServer.FindSocketByName(kClassCode) != nullptr; }, 5000));

    platform::SetClockForTests(QDateTime(QDate(2026, 3, 5), QTime(16, 5, 7)));
    CStationDialog::SetActiveViewSource([this] { return &view.wnd; });
    dlg = Dlg::Open(nullptr);
    ASSERT_TRUE(dlg);
    dlg->KillTimer(CStationDialog::kReadTimer);  // the tests run the ticks themselves
  }

  void TearDown() override {
    if (dlg) dlg->End();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CStationDialog::SetActiveViewSource({});
    terminal.Close();
    theApp.m_tcpServer.Stop();
    theApp.m_pfnSetMultCoil = nullptr;
    RelayDriver::Get().library.closePort();
    RelayDriver::Get().library.setSettings(nullptr);
    if (theApp.m_hReader) rf_exit(theApp.m_hReader);
    theApp.m_hReader = 0;
    theApp.m_nLedCount = 0;
    theApp.m_pVoice.reset();
    theApp.m_adoConn.reset();
    platform::SetClockForTests(QDateTime());
  }

  void Run(const QString& sql, const AdoValues& values = {}) { ASSERT_TRUE(theApp.m_adoConn->RunSql(sql, values)); }
  void AddChild(const char* stuNo, const char* name, const char* classCode, const QByteArray& photo) {
    Run("insert into Tab_StudentInfo (StuNo, StuName, Classcode, StuImage) values (?, ?, ?, ?)",
        {stuNo, name, classCode, photo.isEmpty() ? AdoValue() : AdoValue(photo)});
  }
  void AddParent(const char* card, const char* cardNo, const char* userId, const char* name, const char* title,
                 const char* stuNo, const QByteArray& photo) {
    Run("insert into Tab_ElecLabelInfo (ElecLabel, ElecLabelNo, CardTypeCode, CardStatus) values (?, ?, '02', '1')",
        {card, cardNo});
    Run("insert into Tab_FamilyInfo (UserID, ElecLabelNo, fName, fChengHu, StuNo, fImage) values (?, ?, ?, ?, ?, ?)",
        {userId, cardNo, name, title, stuNo, photo.isEmpty() ? AdoValue() : AdoValue(photo)});
  }

  static void Place(const QString& identity) {
    devices::cardsim::PlaceCard(
        devices::cardsim::MakeCard(0x1234, platform::ToAnsi(identity), *devices::cardsim::KeyFromHex(kKeyHex)));
  }

  // One tick's card read while the class terminal reads what arrives, as it does in the classroom: the records
  // of the handover, or nothing (a sent record is in the socket when the tick returns, so a short wait sees it).
  std::vector<terminalclient::ReceivedRecord> TickAndReceive(size_t expected = 2) {
    return RunAndReceive([this] { dlg->ReadCard(); }, expected);
  }
  template <class Action>
  std::vector<terminalclient::ReceivedRecord> RunAndReceive(Action action, size_t expected) {
    std::vector<terminalclient::ReceivedRecord> received;
    std::thread reader([&] {
      while (received.size() < std::max<size_t>(expected, 1)) {
        auto record = terminal.Receive(expected ? 15s : 300ms);
        if (!record) break;
        received.push_back(std::move(*record));
      }
    });
    action();
    reader.join();
    return received;
  }

  static std::vector<HistoryRow> History() {
    std::vector<HistoryRow> rows;
    AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery(
        "select HistoryNo, ElecLabelNo, UserID, SwingCardTime, IdCardType from Tab_HistoryInfo order by SerialNo");
    for (; !rs->IsEOF(); rs->MoveNext())
      rows.push_back({rs->GetCollect(0).toString(), rs->GetCollect(1).toString(), rs->GetCollect(2).toString(),
                      rs->GetCollect(3).toString(), rs->GetCollect(4).toString()});
    return rows;
  }

  // The log up to now.
  QString LogSoFar() { return logtest::SoFar(dir); }

  logtest::LogFolder dir;
  testsupport::BoxRecorder boxes;
  const QByteArray childPhoto = FixturePhoto("baby101.jpg", 20000);
  const QByteArray parentPhoto = FixturePhoto("family201.jpg", 35000);
  terminalclient::TerminalClient terminal;
  ViewProbe view;
  QPointer<Dlg> dlg;
};

using HandoverFixture = StationFixture<CDlgSafeConnect>;
using AttendanceFixture = StationFixture<CDlgTCherKQin>;

}  // namespace safeconnect_test
