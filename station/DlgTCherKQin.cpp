#include "station/DlgTCherKQin.h"

#include "cloud/PlatformWebService.h"
#include "core/SuperLog.h"
#include "core/TovraneApp.h"
#include "platform/clock.h"

using namespace platform;

namespace {

// Control ids of the dialog's template; they do not form one consecutive range, so none can be
// derived from another.
constexpr int kPhotoFrame = 1078;
constexpr int kJobNumberEdit = 1079;
constexpr int kNameEdit = 10801;
constexpr int kGradeEdit = 10810;
constexpr int kClassEdit = 10820;
constexpr int kTitleEdit = 10830;
constexpr int kTimeEdit = 1084;

// An attendance's time: with leading zeros.
QString AttendanceTime(const QDateTime& now) { return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

const CStationDialog::Kind kAttendance{
    CDlgTCherKQin::kDialogId, u"教师考勤", 1090,
    {kJobNumberEdit, kNameEdit, kGradeEdit, kClassEdit, kTitleEdit, kTimeEdit},
    {kPhotoFrame},
    WM_ATTEND_CARD_READ, WM_ATTEND_DRAW_PHOTO, WM_ATTEND_POLL_CARD, WM_ATTEND_POLL_REMOTE,
    false, '1',  // a staff card: "01..."
    &g_readkqProxy, kAttendanceNumber, u"1", AttendanceTime, WM_ATTENDVIEW_SHOW_LATEST};

}  // namespace

CDlgTCherKQin* CDlgTCherKQin::Open(QWidget* parent) { return OpenOne(theApp.m_pDlgTCherKQin, parent); }

CDlgTCherKQin::CDlgTCherKQin(QWidget* parent) : CStationDialog(kAttendance, parent) {}

CDlgTCherKQin::~CDlgTCherKQin() { Forget(); }

void CDlgTCherKQin::Forget() {
  // The constructor is public, so a dialog may exist that is not the registered one; its end must
  // not clear the pointer to the other.
  if (theApp.m_pDlgTCherKQin == this) theApp.m_pDlgTCherKQin = nullptr;
}

bool CDlgTCherKQin::OnInitDialog() {
  CStationDialog::OnInitDialog();
  // The painter reads m_picture at each repaint, so a new photograph needs no new painter.
  DlgItem<CStaticFrame>(kPhotoFrame)->SetPainter([this](QPainter& p, const QRect& r) {
    m_picture.DrawInRect(&p, r);
  });
  return true;
}

bool CDlgTCherKQin::ProcessCard(QString cardText) {
  try {
    // 1, 2.
    if (cardText.isEmpty()) return false;
    m_values = AttendanceEventValues();
    // 3. Card number.
    const std::optional<QString> cardNumber = SharedTables().CardNumber(cardText);
    if (!cardNumber) return false;  // the shared connection has shown the database's error
    m_values.cardNumber = *cardNumber;
    // 4. Only a staff card clocks in.
    if (m_values.cardNumber.size() < 2 || m_values.cardNumber[1] != QLatin1Char(m_kind.cardType)) return false;
    // 5. The staff member bound to the card, with grade and class.
    const AdoRecordsetPtr rs = OwnTables().StaffOfCard(m_values.cardNumber);
    if (!rs) return false;
    if (!ShowStaff(rs)) {
      MessageBox(this, QStringLiteral("未进行配卡."));
      return false;
    }
    // 6, 7.
    if (!SwitchOffAndGreet()) return false;
    // 8, 9.
    if (!RecordAttendance(m_values.cardNumber)) return false;
    ShowLatest(QStringLiteral("device"));
    return true;
  } catch (...) {
    return false;  // a framework failure ends the event silently
  }
}

bool CDlgTCherKQin::ProcessRemoteItem(const QString& userId) {
  try {
    // 1.
    if (userId.isEmpty()) return false;
    m_values = AttendanceEventValues();
    m_values.userId = userId;
    // 2. Staff member: one not yet imported is still greeted and recorded.
    const AdoRecordsetPtr rs = OwnTables().StaffOfUser(userId);
    if (!rs) return false;
    if (!ShowStaff(rs)) EmptyPerson({kJobNumberEdit, kNameEdit, kGradeEdit, kClassEdit, kTitleEdit}, m_picture);
    m_values.userId = userId;
    // 3, 4.
    if (!SwitchOffAndGreet()) return false;
    // 5, 6.
    if (!RecordAttendance(QStringLiteral("来自网络"))) return false;
    ShowLatest(QStringLiteral("weixin"));
    return true;
  } catch (...) {
    return false;
  }
}

// Fills m_values and the boxes together, row by row, so with several rows the last one is shown
// and recorded. False means there was no row, and then nothing has been changed.
bool CDlgTCherKQin::ShowStaff(const AdoRecordsetPtr& rs) {
  bool found = false;
  for (; !rs->IsEOF(); rs->MoveNext()) {
    found = true;
    m_values.jobNumber = FieldText(rs, "wkNo");
    m_values.userId = FieldText(rs, "UserID");
    m_values.name = FieldText(rs, "wkName");
    m_values.gradeName = FieldText(rs, "GradeName");
    m_values.className = FieldText(rs, "ClassName");
    m_values.title = FieldText(rs, "wkAcaTitle");
    m_values.photo = FieldPhoto(rs, "wkImage");
    SetDlgItemText(kJobNumberEdit, m_values.jobNumber);
    SetDlgItemText(kNameEdit, m_values.name);
    SetDlgItemText(kGradeEdit, m_values.gradeName);
    SetDlgItemText(kClassEdit, m_values.className);
    SetDlgItemText(kTitleEdit, m_values.title);
    ShowPhoto(m_picture, m_values.photo);
  }
  return found;
}

// Loads the relay function once, so the test and the call use the same pointer. A relay failure is
// only logged and does not stop the attendance.
bool CDlgTCherKQin::SwitchOffAndGreet() {
  // Every attendance switches all relay channels off, whatever the staff member's class.
  if (const SetMultCoilFn setMultCoil = theApp.m_pfnSetMultCoil.load())
    SuperLog::Write(1, setMultCoil(theApp.m_nCtrlAddr, 0, 8, 0) == 0 ? QStringLiteral(" 教师打卡音箱继电器关闭成功.")
                                                                     : QStringLiteral(" 教师打卡音箱继电器关闭失败."));
  // A station without a voice still records; a voice that refuses the greeting ends the event
  // before anything is stored.
  if (!theApp.m_pVoice) return true;
  theApp.m_pSpeakToken = theApp.m_pVoice->GetVoice();
  if (!theApp.m_pVoice->Speak(QStringLiteral("老师您好"))) {
    MessageBox(this, QStringLiteral("语音播放失败."));
    return false;
  }
  return true;
}

// Takes the time once, so the box and the stored row agree to the second. `cardLabel` is the card
// number, or "来自网络" for a platform attendance.
bool CDlgTCherKQin::RecordAttendance(const QString& cardLabel) {
  m_values.time = HistoryTime();
  SetDlgItemText(kTimeEdit, m_values.time);
  return StoreHistoryRow(cardLabel, m_values.userId, m_values.time);
}
