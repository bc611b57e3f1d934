#include "station/StationTables.h"

QString FieldText(const AdoRecordsetPtr& rs, const char* column) {
  return rs->GetCollect(QString::fromLatin1(column)).toString().trimmed();
}

QByteArray FieldPhoto(const AdoRecordsetPtr& rs, const char* column) {
  const QString name = QString::fromLatin1(column);
  return rs->GetActualSize(name) > 0 ? rs->GetChunk(name) : QByteArray();
}

AdoRecordsetPtr StationTables::Query(const QString& statement, const AdoValues& values) const {
  if (m_shared) {
    AdoRecordsetPtr rs = m_shared->OpenQuery(statement, values);
    if (rs->IsOpen()) return rs;
    m_sharedTexts(rs->Errors());
    return nullptr;
  }
  AdoRecordsetPtr rs = m_own->OpenRecordset(statement, values);
  if (rs->IsOpen()) return rs;
  m_error(rs->ErrorText());
  return nullptr;
}

std::optional<QString> StationTables::ExpectedText(const QString& statement, const QString& code,
                                                   const char* column) const {
  const AdoRecordsetPtr rs = Query(statement, {code});
  if (!rs) return std::nullopt;
  if (rs->IsEOF()) {
    m_error(NoCurrentRecordText());
    return std::nullopt;
  }
  return FieldText(rs, column);
}

std::optional<QString> StationTables::LastText(const QString& statement, const QString& value,
                                               const char* column) const {
  const AdoRecordsetPtr rs = Query(statement, {value});
  if (!rs) return std::nullopt;
  QString last;
  for (; !rs->IsEOF(); rs->MoveNext()) last = FieldText(rs, column);
  return last;
}

std::optional<QString> StationTables::CardNumber(const QString& cardText) const {
  return LastText(QStringLiteral("select ElecLabelNo from Tab_ElecLabelInfo where ElecLabel = ?"), cardText,
                  "ElecLabelNo");
}

AdoRecordsetPtr StationTables::ParentsOfCard(const QString& cardNumber) const {
  return Query(QStringLiteral("select * from Tab_FamilyInfo where ElecLabelNo = ?"), {cardNumber});
}

AdoRecordsetPtr StationTables::ParentsOfUser(const QString& userId) const {
  return Query(QStringLiteral("select * from Tab_FamilyInfo where UserID = ?"), {userId});
}

AdoRecordsetPtr StationTables::ChildrenOfNumber(const QString& stuNo) const {
  return Query(QStringLiteral("select * from Tab_StudentInfo where StuNo = ?"), {stuNo});
}

AdoRecordsetPtr StationTables::ChildrenOfUser(const QString& userId) const {
  return Query(QStringLiteral("select * from Tab_StudentInfo where UserID = ?"), {userId});
}

namespace {

// The staff member with grade and class; the card's join adds the staff card bound to the card number.
const QString kStaffColumns = QStringLiteral(
    "select Tab_TeacherInfo.wkNo as wkNo, Tab_TeacherInfo.UserID as UserID, Tab_TeacherInfo.wkName as wkName, "
    "Grade.GradeName as GradeName, Class.ClassName as ClassName, Tab_TeacherInfo.wkAcaTitle as wkAcaTitle, "
    "Tab_TeacherInfo.wkImage as wkImage");
const QString kStaffJoin =
    QStringLiteral("Tab_TeacherInfo.ClassCode = Class.Classcode and Tab_TeacherInfo.GradeCode = Grade.Gradecode");

}  // namespace

AdoRecordsetPtr StationTables::StaffOfCard(const QString& cardNumber) const {
  return Query(kStaffColumns +
                   QStringLiteral(" from Tab_TeacherInfo, Tab_TCherCardInfo, Class, Grade where "
                                  "Tab_TeacherInfo.wkNo = Tab_TCherCardInfo.wkNo and ") +
                   kStaffJoin + QStringLiteral(" and Tab_TCherCardInfo.ElecLabelNo = ?"),
               {cardNumber});
}

AdoRecordsetPtr StationTables::StaffOfUser(const QString& userId) const {
  return Query(kStaffColumns + QStringLiteral(" from Tab_TeacherInfo, Class, Grade where ") + kStaffJoin +
                   QStringLiteral(" and Tab_TeacherInfo.UserID = ?"),
               {userId});
}

std::optional<QString> StationTables::GradeName(const QString& gradeCode) const {
  return ExpectedText(QStringLiteral("select GradeName from Grade where Gradecode = ?"), gradeCode, "GradeName");
}

std::optional<QString> StationTables::ClassName(const QString& classCode) const {
  return ExpectedText(QStringLiteral("select ClassName from Class where Classcode = ?"), classCode, "ClassName");
}

std::optional<QString> StationTables::NurseryId(const QString& nuid) const {
  return LastText(QStringLiteral("select id from wp_nursery where nuid = ?"), nuid, "id");
}

bool StationTables::StoreHistoryRow(const DailyNumber& number, const QString& idCardType, const QString& cardLabel,
                                    const QString& userId, const QString& timeText) const {
  const AdoRecordsetPtr rs = m_own->OpenRecordset(QStringLiteral("select * from Tab_HistoryInfo"));
  if (!rs->IsOpen() || !rs->AddNew()) {
    m_error(rs->ErrorText());
    return false;
  }
  rs->PutCollect(QStringLiteral("ElecLabelNo"), cardLabel);
  rs->PutCollect(QStringLiteral("UserID"), userId);
  rs->PutCollect(QStringLiteral("SwingCardTime"), timeText);
  rs->PutCollect(QStringLiteral("IdCardType"), idCardType);
  rs->PutCollect(QStringLiteral("HistoryNo"), DailyCounter(*m_own, number, QString(), idCardType));
  if (!rs->Update()) {
    m_error(rs->ErrorText());
    return false;
  }
  return true;
}
