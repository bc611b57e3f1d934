#include "station/ui/DlgFamilyInfo.h"

#include "core/FolderDateHelpers.h"
#include "platform/clock.h"
#include "station/CardReading.h"
#include "station/ui/CardWindow.h"
#include "station/ui/PersonPicker.h"

using namespace platform;

namespace {

constexpr int kCardEdit = 1056;
constexpr int kParentNameEdit = 10580;
constexpr int kTitleEdit = 1060;
constexpr int kCompanyEdit = 10690;
constexpr int kIdCardEdit = 10660;
constexpr int kTelEdit = 10670;
constexpr int kRemarkEdit = 10680;
constexpr int kStuNoEdit = 10610;
constexpr int kStuNameEdit = 10630;
constexpr int kGradeCombo = 10640;
constexpr int kClassCombo = 10650;
constexpr int kParentPhotoFrame = 10540;
constexpr int kStudentPhotoFrame = 10550;
constexpr int kUploadParentPhoto = 10521;
constexpr int kUploadStudentPhoto = 10530;
constexpr int kChooseStudent = 10620;

const QString kStuNoWord = QStringLiteral("StuNo");

}  // namespace

const CardDialogKind CDlgFamilyInfo::kKind{
    kDialogId,
    kReadTimer,
    kCardEdit,
    kParentCardType,
    WM_FAMILYDLG_LOAD_ROW,
    WM_FAMILYDLG_DRAW_PHOTOS,
    {},
    {kCardEdit, kParentNameEdit, kTitleEdit, kCompanyEdit, kTelEdit, kIdCardEdit, kRemarkEdit, kChooseStudent},
    {kUploadParentPhoto, kUploadStudentPhoto, IDOK},
};

CDlgFamilyInfo::CDlgFamilyInfo() : CCardDialog(kKind) {
  MapControl(IDOK, BN_CLICKED, [this] { SubmitParentCard(); });
  MapControl(kUploadParentPhoto, BN_CLICKED, [this] { UploadParentPhoto(); });
  MapControl(kChooseStudent, BN_CLICKED, [this] { ChooseStudent(); });
  MapMessage(WM_FAMILYDLG_SET_STUDENT, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    const auto* word = reinterpret_cast<const QString*>(lParam);
    LoadStudent(*reinterpret_cast<const QString*>(wParam), word && *word == kStuNoWord);
    return 0;
  });
  MapMessage(WM_FAMILYDLG_LOAD_ROW, [this](WPARAM wParam, LPARAM) -> LRESULT {
    LoadParentRow(*reinterpret_cast<const RowMap*>(wParam));
    return 1;
  });
  MapMessage(WM_FAMILYDLG_DRAW_PHOTOS, [this](WPARAM, LPARAM) -> LRESULT {
    for (int frame : {kParentPhotoFrame, kStudentPhotoFrame})
      if (QWidget* w = GetDlgItem(frame)) w->update();
    return 1;
  });
}

bool CDlgFamilyInfo::OnInitDialog() {
  // The card number comes only from a card, the child only from the picker or the list row.
  for (int edit : {kCardEdit, kStuNoEdit, kStuNameEdit}) SetDlgItemReadOnly(edit);
  for (int control : {kGradeCombo, kClassCombo, kUploadStudentPhoto}) EnableDlgItem(control, false);
  AttachPhotoFrame(kParentPhotoFrame, m_picParent);
  AttachPhotoFrame(kStudentPhotoFrame, m_picStudent);
  return CCardDialog::OnInitDialog();
}

CDlgStuSel* CDlgFamilyInfo::LastStudentPicker() const { return m_pDlgStuSel.data(); }

void CDlgFamilyInfo::Exchange(bool save) {
  ExchangeTexts({{kCardEdit, &m_strElecLabelNo},
                 {kParentNameEdit, &m_strParentName},
                 {kTitleEdit, &m_strChengHu},
                 {kCompanyEdit, &m_strCompany},
                 {kIdCardEdit, &m_strIdCard},
                 {kTelEdit, &m_strTel},
                 {kStuNoEdit, &m_strStuNo},
                 {kStuNameEdit, &m_strStuName},
                 {kGradeCombo, &m_strGradeName},
                 {kClassCombo, &m_strClassName},
                 {kRemarkEdit, &m_strRemark}},
                save);
}

void CDlgFamilyInfo::LoadParentRow(const RowMap& row) {
  TakeFromRow(row, "2", m_strFamilyNo);
  TakeFromRow(row, "3", m_strElecLabelNo);
  m_strOldElecLabelNo = m_strElecLabelNo;
  TakeFromRow(row, "4", m_strStuNo);
  // The photograph belongs to the parent shown: one without a stored photograph must be given one.
  m_varParentPhoto.clear();
  ShowPhoto(m_picParent, m_varParentPhoto);
  const QString stuNo = m_strStuNo;
  SendMessage(WM_FAMILYDLG_SET_STUDENT, reinterpret_cast<WPARAM>(&stuNo), reinterpret_cast<LPARAM>(&kStuNoWord));
  TakeFromRow(row, "8", m_strParentName);
  TakeFromRow(row, "9", m_strChengHu);
  TakeFromRow(row, "10", m_strIdCard);
  TakeFromRow(row, "11", m_strCompany);
  TakeFromRow(row, "12", m_strTel);
  if (AdoRecordsetPtr rs = OwnQuery(QStringLiteral("select * from Tab_FamilyInfo where FamilyNo = ?"), {m_strFamilyNo});
      rs && !rs->IsEOF()) {
    m_pRecordset = rs;
    m_varParentPhoto = FieldBytes(rs, "fImage");
    ShowPhoto(m_picParent, m_varParentPhoto);
  }
  Exchange(false);  // also after a failed look-up
}

void CDlgFamilyInfo::LoadStudent(const QString& text, bool byNumber) {
  m_strStuNo = byNumber ? text : NumberInLabel(text);
  AdoRecordsetPtr rs = OwnTables().ChildrenOfNumber(m_strStuNo);
  if (!rs) return;
  m_pRecordset = rs;
  if (rs->IsEOF()) return DatabaseError(NoCurrentRecordText());
  m_varStudentPhoto = FieldBytes(rs, "StuImage");
  ShowPhoto(m_picStudent, m_varStudentPhoto);
  m_strStuNo = FieldText(rs, "StuNo");
  m_strStuName = FieldText(rs, "StuName");
  SetDlgItemText(kStuNoEdit, m_strStuNo);
  SetDlgItemText(kStuNameEdit, m_strStuName);
  ShowGradeAndClass(FieldText(rs, "GradeCode"), FieldText(rs, "ClassCode"), {kGradeCombo, &m_strGradeName},
                    {kClassCombo, &m_strClassName});
}

void CDlgFamilyInfo::UploadParentPhoto() {
  if (ChoosePhotoFile(this, m_varParentPhoto, m_picParent)) SendMessage(WM_FAMILYDLG_DRAW_PHOTOS);
}

void CDlgFamilyInfo::ChooseStudent() { m_pDlgStuSel = CDlgPersonSel::Open<CDlgStuSel>(this); }

AdoValues CDlgFamilyInfo::ParentFields() const {
  return {m_strParentName, m_strChengHu, m_strIdCard, m_strTel, m_strCompany, m_strStuNo, m_strRemark};
}

void CDlgFamilyInfo::SubmitParentCard() {
  Exchange(true);
  ParentCardWindow* window = ActiveCardWindow<ParentCardWindow>();
  if (!window) return;  // another window is active: nothing, and the dialog keeps reading
  const QString mode = window->CardWindowMode();
  // The card whose state the submit tests is the one it stores, whatever a tick reads meanwhile.
  const QString card = m_strElecLabelNo;
  if (mode == QStringLiteral("添加"))
    AddParent(card);
  else if (mode == QStringLiteral("修改"))
    ModifyParent(card);
}

std::optional<QString> CDlgFamilyInfo::CheckedCardStatus(const QString& card) {
  const std::pair<const QString&, const char*> required[] = {{card, "ID卡号不能为空."},
                                                             {m_strParentName, "家长姓名不能为空."},
                                                             {m_strChengHu, "家长称呼不能为空."},
                                                             {m_strStuNo, "学号不能为空."}};
  for (const auto& [field, message] : required)
    if (field.isEmpty()) {
      MessageBox(this, QString::fromUtf8(message));
      return std::nullopt;
    }
  return CardStatus(card);
}

void CDlgFamilyInfo::AddParent(const QString& card) {
  const std::optional<QString> status = CheckedCardStatus(card);
  if (!status) return;
  if (*status == QLatin1String(kCardInUse)) return void(MessageBox(this, QStringLiteral("该卡已被使用.")));
  if (*status == QLatin1String(kCardStopped)) return void(MessageBox(this, QStringLiteral("该卡已被停止使用.")));
  if (*status != QLatin1String(kCardFree)) return;
  const QString familyNo = DailyCounter(*m_pConnection, kFamilyNumber);  // used up from here on, whatever follows
  const QString time = FormatTimeUnpadded(platform::Now());
  if (m_varParentPhoto.isEmpty()) return void(MessageBox(this, QStringLiteral("请上传相应照片.")));
  const AdoValues fields = AdoValues{familyNo, familyNo, card} + ParentFields() + AdoValues{time, m_varParentPhoto};
  if (!StoreTogether({
          {QStringLiteral(
               "insert into Tab_FamilyInfo (FamilyNo, UserID, ElecLabelNo, fName, fChengHu, fIdCard, fTel, "
               "fCompany, StuNo, Remark, fHandlCardTime, fImage) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           fields},
          {QStringLiteral("update Tab_ElecLabelInfo set CardStatus = ?, fHandlCardTime = ? where ElecLabelNo = ?"),
           {kCardInUse, time, card},
           true},
      }))
    return;
  Succeeded(QStringLiteral("数据添加成功."));
}

void CDlgFamilyInfo::ModifyParent(const QString& card) {
  const std::optional<QString> status = CheckedCardStatus(card);
  if (!status) return;
  const QString updateParent = QStringLiteral(
      "update Tab_FamilyInfo set fName = ?, fChengHu = ?, fIdCard = ?, fTel = ?, fCompany = ?, StuNo = ?, Remark = ?, "
      "ElecLabelNo = ?, States = '1', fImage = ?%1 where FamilyNo = ?");
  const QString setCard =
      QStringLiteral("update Tab_ElecLabelInfo set CardStatus = ?, fHandlCardTime = ? where ElecLabelNo = ?");
  if (*status == QLatin1String(kCardFree)) {
    // A change of card: the new card binds, the old one is stopped and its stop recorded.
    const QString time = FormatTimeUnpadded(platform::Now());
    if (m_varParentPhoto.isEmpty()) return void(MessageBox(this, QStringLiteral("请上传相应照片.")));
    const std::optional<QString> childName =
        LastValue(QStringLiteral("select StuName from Tab_StudentInfo where StuNo = ?"), {m_strStuNo});
    if (!childName) return;
    if (!StoreTogether({
            {updateParent.arg(QStringLiteral(", fHandlCardTime = ?")),
             ParentFields() + AdoValues{card, m_varParentPhoto, time, m_strFamilyNo}, true},
            {setCard, {kCardInUse, time, card}, true},
            {setCard, {kCardStopped, time, m_strOldElecLabelNo}},
            {QStringLiteral("insert into Tab_StopCardInfo (ElecLabelNo, Person, StuNo, CardTypeCode, CardStatus, "
                            "fHandlCardTime) values (?, ?, ?, ?, ?, ?)"),
             {m_strOldElecLabelNo, m_strParentName, *childName, kParentCardType, kCardStopped, time}},
        }))
      return;
    Succeeded(QStringLiteral("数据修改成功."));
  } else if (*status == QLatin1String(kCardInUse)) {
    // Only the parent's own card may be kept; another holder's card would bind two parents to one card.
    if (card != m_strOldElecLabelNo) return void(MessageBox(this, QStringLiteral("该卡已被使用.")));
    if (MessageBox(this, QStringLiteral("该卡正在使用中，继续使用该卡？"), QString(), MB_OKCANCEL) != IDOK) return;
    if (m_varParentPhoto.isEmpty()) return void(MessageBox(this, QStringLiteral("请上传相应照片.")));
    if (!StoreTogether({
            {updateParent.arg(QString()), ParentFields() + AdoValues{card, m_varParentPhoto, m_strFamilyNo}, true},
            {QStringLiteral("update Tab_ElecLabelInfo set CardStatus = ? where ElecLabelNo = ?"), {kCardInUse, card}},
        }))
      return;
    Succeeded(QStringLiteral("数据修改成功."));
  } else if (*status == QLatin1String(kCardStopped)) {
    MessageBox(this, QStringLiteral("该卡已被停用."));
  }
}

void CDlgFamilyInfo::Succeeded(const QString& text) {
  MessageBox(this, text);
  RefreshWindow(ActiveCardWindow<ParentCardWindow>(), m_strStuNo);
  EndReading(IDOK);
}
