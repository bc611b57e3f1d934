#include "station/ui/DlgTCherKQin.h"

#include "cloud/PlatformWebService.h"
#include "core/TovraneApp.h"

using namespace platform;

namespace {

constexpr int kPhotoFrame = 1078;
constexpr int kJobNumberEdit = 1079;
constexpr int kNameEdit = 10801;
constexpr int kGradeEdit = 10810;
constexpr int kClassEdit = 10820;
constexpr int kTitleEdit = 10830;
constexpr int kTimeEdit = 1084;

const CStationDialog::Kind kAttendance{
    CDlgTCherKQin::kDialogId, u"教师考勤", 1090,
    {kJobNumberEdit, kNameEdit, kGradeEdit, kClassEdit, kTitleEdit, kTimeEdit},
    {kPhotoFrame},
    WM_ATTEND_CARD_READ, WM_ATTEND_DRAW_PHOTO, WM_ATTEND_POLL_CARD, WM_ATTEND_POLL_REMOTE,
    false, &g_readkqProxy, WM_ATTENDVIEW_SHOW_LATEST};

}  // namespace

CDlgTCherKQin* CDlgTCherKQin::Open(QWidget* parent) { return OpenOne(theApp.m_pDlgTCherKQin, parent); }

CDlgTCherKQin::CDlgTCherKQin(QWidget* parent)
    : CStationDialog(kAttendance, parent),
      m_rule({theApp.m_adoConn, *m_pConnection, theApp.m_pfnSetMultCoil, theApp.m_nCtrlAddr, theApp.m_pVoice,
              theApp.m_pSpeakToken},
             *this) {}

CDlgTCherKQin::~CDlgTCherKQin() { Forget(); }

void CDlgTCherKQin::Forget() {
  if (theApp.m_pDlgTCherKQin == this) theApp.m_pDlgTCherKQin = nullptr;
}

bool CDlgTCherKQin::OnInitDialog() {
  CStationDialog::OnInitDialog();
  DlgItem<CStaticFrame>(kPhotoFrame)->SetPainter([this](QPainter& p, const QRect& r) {
    m_picture.DrawInRect(&p, r);
  });
  return true;
}

bool CDlgTCherKQin::ProcessCard(QString cardText) { return m_rule.ProcessCard(cardText); }

bool CDlgTCherKQin::ProcessRemoteItem(const QString& userId) { return m_rule.ProcessRemoteItem(userId); }

void CDlgTCherKQin::ShowStaff(const AttendanceEventValues& values) {
  SetDlgItemText(kJobNumberEdit, values.jobNumber);
  SetDlgItemText(kNameEdit, values.name);
  SetDlgItemText(kGradeEdit, values.gradeName);
  SetDlgItemText(kClassEdit, values.className);
  SetDlgItemText(kTitleEdit, values.title);
  ShowPhoto(m_picture, values.photo);
}

void CDlgTCherKQin::EmptyStaff() {
  EmptyPerson({kJobNumberEdit, kNameEdit, kGradeEdit, kClassEdit, kTitleEdit}, m_picture);
}

void CDlgTCherKQin::ShowTime(const QString& time) { SetDlgItemText(kTimeEdit, time); }

void CDlgTCherKQin::ShowMessage(const QString& text) { MessageBox(this, text); }
