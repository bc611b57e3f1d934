#include "station/ui/DlgTCherCardInfo.h"

#include "core/FolderDateHelpers.h"
#include "platform/clock.h"
#include "station/CardReading.h"
#include "station/ui/CardWindow.h"
#include "station/ui/PersonPicker.h"

using namespace platform;

namespace {

constexpr int kCardEdit = 1042;
constexpr int kCardNote = 1077;
constexpr int kWkNoEdit = 1041;
constexpr int kNameEdit = 1071;
constexpr int kSexEdit = 1050;
constexpr int kYearEdit = 1072;
constexpr int kAcaTitleEdit = 1074;
constexpr int kPolitiStatusEdit = 1052;
constexpr int kJobEdit = 1053;
constexpr int kGradeEdit = 1054;
constexpr int kClassEdit = 1055;
constexpr int kTelEdit = 1073;
constexpr int kIdCardEdit = 1057;
constexpr int kRemarkEdit = 1058;
constexpr int kPhotoFrame = 1075;

const QString kWorkNoWord = QStringLiteral("WorkNo");

}  // namespace

const CardDialogKind CDlgTCherCardInfo::kKind{
    kDialogId,
    kReadTimer,
    kCardEdit,
    kStaffCardType,
    WM_TCARDDLG_LOAD_ROW,
    WM_TCARDDLG_DRAW_PHOTO,
    {kChooseTeacher},
    {},
    {kChooseTeacher, IDOK, kCardNote},
};

CDlgTCherCardInfo::CDlgTCherCardInfo() : CCardDialog(kKind) {
  MapControl(IDOK, BN_CLICKED, [this] { SubmitTeacherCard(); });
  MapControl(kChooseTeacher, BN_CLICKED, [this] { ChooseTeacher(); });
  MapMessage(WM_TCARDDLG_DRAW_PHOTO, [this](WPARAM, LPARAM) -> LRESULT {
    if (QWidget* w = GetDlgItem(kPhotoFrame)) w->update();
    return 1;
  });
  MapMessage(WM_TCARDDLG_SET_TEACHER, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    const auto* word = reinterpret_cast<const QString*>(lParam);
    LoadTeacher(*reinterpret_cast<const QString*>(wParam), word && *word == kWorkNoWord);
    return 0;
  });
  MapMessage(WM_TCARDDLG_LOAD_ROW, [this](WPARAM wParam, LPARAM) -> LRESULT {
    LoadCardRow(*reinterpret_cast<const RowMap*>(wParam));
    return 1;
  });
}

bool CDlgTCherCardInfo::OnInitDialog() {
  const bool ok = CCardDialog::OnInitDialog();
  // The card number comes only from a card, the staff member only from the picker or the list row.
  for (int edit : {kCardEdit, kWkNoEdit, kNameEdit, kSexEdit, kYearEdit, kAcaTitleEdit, kPolitiStatusEdit, kJobEdit,
                   kGradeEdit, kClassEdit, kTelEdit, kIdCardEdit, kRemarkEdit})
    SetDlgItemReadOnly(edit);
  AttachPhotoFrame(kPhotoFrame, m_picTeacher);
  return ok;
}

CDlgTCherSel* CDlgTCherCardInfo::LastTeacherPicker() const { return m_pDlgTCherSel.data(); }

void CDlgTCherCardInfo::Exchange(bool save) {
  ExchangeTexts({{kCardEdit, &m_strElecLabelNo},
                 {kWkNoEdit, &m_strWkNo},
                 {kNameEdit, &m_strName},
                 {kSexEdit, &m_strSex},
                 {kYearEdit, &m_strYear},
                 {kAcaTitleEdit, &m_strAcaTitle},
                 {kPolitiStatusEdit, &m_strPolitiStatus},
                 {kJobEdit, &m_strJob},
                 {kGradeEdit, &m_strGradeName},
                 {kClassEdit, &m_strClassName},
                 {kTelEdit, &m_strTel},
                 {kIdCardEdit, &m_strIdCard},
                 {kRemarkEdit, &m_strRemark}},
                save);
}

void CDlgTCherCardInfo::LoadCardRow(const RowMap& row) {
  TakeFromRow(row, "2", m_strTCherNo);
  TakeFromRow(row, "3", m_strElecLabelNo);
  m_strOldElecLabelNo = m_strElecLabelNo;
  TakeFromRow(row, "4", m_strWkNo);
  const QString wkNo = m_strWkNo;
  SendMessage(WM_TCARDDLG_SET_TEACHER, reinterpret_cast<WPARAM>(&wkNo), reinterpret_cast<LPARAM>(&kWorkNoWord));
  Exchange(false);
}

void CDlgTCherCardInfo::LoadTeacher(const QString& text, bool byNumber) {
  m_strWkNo = byNumber ? text : NumberInLabel(text);
  AdoRecordsetPtr rs = OwnQuery(QStringLiteral("select * from Tab_TeacherInfo where wkNo = ?"), {m_strWkNo});
  if (!rs) return;
  m_pRecordset = rs;
  if (rs->IsEOF()) return DatabaseError(NoCurrentRecordText());
  ShowPhoto(m_picTeacher, FieldBytes(rs, "wkImage"));
  const std::pair<const char*, std::pair<int, QString*>> columns[] = {
      {"wkNo", {kWkNoEdit, &m_strWkNo}},
      {"wkName", {kNameEdit, &m_strName}},
      {"wkSex", {kSexEdit, &m_strSex}},
      {"wkYear", {kYearEdit, &m_strYear}},
      {"wkAcaTitle", {kAcaTitleEdit, &m_strAcaTitle}},
      {"wkJob", {kJobEdit, &m_strJob}},
      {"wkPolitiStatus", {kPolitiStatusEdit, &m_strPolitiStatus}},
      {"wkTel", {kTelEdit, &m_strTel}},
      {"wkIDCARD", {kIdCardEdit, &m_strIdCard}},
      {"reMark", {kRemarkEdit, &m_strRemark}},
  };
  for (const auto& [column, field] : columns) {
    *field.second = FieldText(rs, column);
    SetDlgItemText(field.first, *field.second);
  }
  ShowGradeAndClass(FieldText(rs, "GradeCode"), FieldText(rs, "ClassCode"), {kGradeEdit, &m_strGradeName},
                    {kClassEdit, &m_strClassName});
}

void CDlgTCherCardInfo::ChooseTeacher() { m_pDlgTCherSel = CDlgPersonSel::Open<CDlgTCherSel>(this); }

void CDlgTCherCardInfo::SubmitTeacherCard() {
  StaffCardWindow* window = ActiveCardWindow<StaffCardWindow>();
  Exchange(true);
  if (!window) return EndSilently();
  const QString mode = window->CardWindowMode();
  const QString card = m_strElecLabelNo;
  if (mode == QStringLiteral("添加"))
    IssueCard(card);
  else if (mode == QStringLiteral("修改"))
    ChangeCard(card);
  else
    EndSilently();
}

bool CDlgTCherCardInfo::CardIsFree(const QString& card) {
  const char* refusal = card.isEmpty() ? "ID卡号不能为空." : m_strWkNo.isEmpty() ? "工号不能为空." : nullptr;
  const std::optional<QString> status = refusal ? std::nullopt : CardStatus(card);
  if (status && *status == QLatin1String(kCardInUse)) refusal = "该卡已被使用.";
  if (refusal) {
    MessageBox(this, QString::fromUtf8(refusal));
    return false;
  }
  if (!status) return false;  // the query's box has been shown
  if (*status != QLatin1String(kCardFree)) {
    EndSilently();  // a stopped card, or a number without registration
    return false;
  }
  return true;
}

void CDlgTCherCardInfo::IssueCard(const QString& card) {
  m_strTCherNo = DailyCounter(*m_pConnection, kStaffCardNumber);  // before every check: a refused issue uses one up
  if (!CardIsFree(card)) return;
  const std::optional<QString> heldCard =
      LastValue(QStringLiteral("select ElecLabelNo from Tab_TCherCardInfo where wkNo = ?"), {m_strWkNo});
  if (!heldCard) return;
  if (!heldCard->isEmpty()) return void(MessageBox(this, QStringLiteral("该教师已经办过卡.")));
  const QString time = FormatTimeUnpadded(platform::Now());
  if (!StoreTogether({
          {QStringLiteral("insert into Tab_TCherCardInfo (TCherNo, ElecLabelNo, wkNo, UserID, fHandlCardTime) "
                          "values (?, ?, ?, ?, ?)"),
           {m_strTCherNo, card, m_strWkNo, m_strWkNo, time}},
          {QStringLiteral("update Tab_ElecLabelInfo set CardStatus = ?, fHandlCardTime = ? where ElecLabelNo = ?"),
           {kCardInUse, time, card},
           true},
      }))
    return void(MessageBox(this, QStringLiteral("数据添加失败.")));
  MessageBox(this, QStringLiteral("数据添加成功."));
  const QString wkNo = m_strWkNo;
  EndSilently();
  RefreshWindow(ActiveCardWindow<StaffCardWindow>(), wkNo);
}

void CDlgTCherCardInfo::ChangeCard(const QString& card) {
  if (!CardIsFree(card)) return;
  const std::optional<QString> name =
      LastValue(QStringLiteral("select wkName from Tab_TeacherInfo where wkNo = ?"), {m_strWkNo});
  if (!name) return;
  const QString time = FormatTimeUnpadded(platform::Now());
  const QString setCard =
      QStringLiteral("update Tab_ElecLabelInfo set CardStatus = ?, fHandlCardTime = ? where ElecLabelNo = ?");
  if (!StoreTogether({
          {QStringLiteral("update Tab_TCherCardInfo set ElecLabelNo = ?, fHandlCardTime = ? "
                          "where TCherNo = ? and wkNo = ?"),
           {card, time, m_strTCherNo, m_strWkNo},
           true},
          {setCard, {kCardInUse, time, card}, true},
          {setCard, {kCardStopped, time, m_strOldElecLabelNo}},
          {QStringLiteral("insert into Tab_StopCardInfo (ElecLabelNo, Person, StuNo, CardTypeCode, CardStatus, "
                          "fHandlCardTime) values (?, ?, '', ?, ?, ?)"),
           {m_strOldElecLabelNo, *name, kStaffCardType, kCardStopped, time}},
      }))
    return void(MessageBox(this, QStringLiteral("数据修改失败.")));
  RefreshWindow(ActiveCardWindow<StaffCardWindow>(), m_strWkNo);
  // No card is read or left awake behind the box.
  StopReading();
  MessageBox(this, QStringLiteral("数据修改成功."));
  Hide(IDOK);
}
