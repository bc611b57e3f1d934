#include "records/RecordDialog.h"

#include <QComboBox>
#include <QPainter>

#include "core/TovraneApp.h"
#include "core/ui/RecordView.h"

using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

namespace records {

CRecordDialog::CRecordDialog(const RecordDialogSpec& spec, QWidget* parent)
    : CDialog(spec.templateId, parent), m_spec(spec) {
  MapControl(platform::IDOK, platform::BN_CLICKED, [this] { Submit(); });
  MapControl(kUploadButton, platform::BN_CLICKED, [this] { UploadPhoto(); });
  MapControl(m_spec.gradeCombo, platform::CBN_SELCHANGE, [this] { LoadClassesOfGrade(); });
  // The message carries a pointer to the sender's RowMap, so that map must still exist when the
  // handler runs.
  MapMessage(m_spec.loadRowMessage,
             [this](WPARAM wParam, LPARAM) -> LRESULT { return LoadRow(*reinterpret_cast<const RowMap*>(wParam)); });
  // The handler only schedules a repaint; the drawing itself is done by the painter that
  // OnInitDialog gives the frame.
  MapMessage(m_spec.drawPhotoMessage, [this](WPARAM, LPARAM) -> LRESULT {
    if (QWidget* frame = GetDlgItem(kPhotoFrame)) frame->update();
    return 1;
  });
}

bool CRecordDialog::OnInitDialog() {
  if (auto* frame = DlgItem<platform::CStaticFrame>(kPhotoFrame))
    frame->SetPainter([this](QPainter& p, const QRect& r) { m_picture.DrawInRect(&p, r); });
  LoadGradeList();
  OpenOwnConnection();
  return true;
}

void CRecordDialog::OpenOwnConnection() {
  m_pConnection = std::make_unique<AdoConnection>();
  // A failed open is reported, but m_pConnection stays set and the dialog still appears.
  if (!m_pConnection->Open(ADOConn::ConnectionString())) MessageBox(this, QStringLiteral("打开数据库失败"));
}

// ---- Grades and classes ----

void CRecordDialog::LoadGradeList() {
  if (auto* combo = DlgItem<QComboBox>(m_spec.gradeCombo)) combo->clear();
  AdoRecordsetPtr rs = SharedQuery(QStringLiteral("select *  from Grade "));
  for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext()) {
    const AdoValue name = rs->GetCollect(QStringLiteral("GradeName"));
    if (!name.IsNull()) AddString(m_spec.gradeCombo, name.toString());
  }
  // No grade is chosen until the operator or a loaded row chooses one.
  if (auto* combo = DlgItem<QComboBox>(m_spec.gradeCombo)) combo->setCurrentIndex(-1);
}

void CRecordDialog::LoadClassesOfGrade() {
  auto* classes = DlgItem<QComboBox>(m_spec.classCombo);
  if (!classes) return;
  // The list is emptied before the query, so a query that fails leaves no classes of the previous
  // grade to choose from.
  classes->clear();
  AdoRecordsetPtr rs = SharedQuery(QStringLiteral("select ClassName from Class where GradeCode in (select gradecode "
                                                  "from Grade where GradeName = ?)"),
                                   {GetDlgItemText(m_spec.gradeCombo)});
  for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext())
    AddString(m_spec.classCombo, rs->GetCollect(QStringLiteral("ClassName")).toString());
  classes->setCurrentIndex(-1);  // the class is asked for after every change of grade
}

QString CRecordDialog::GradeCodeOf(const QString& grade) {
  QString code;
  AdoRecordsetPtr rs = SharedQuery(QStringLiteral("select gradecode from Grade where GradeName = ?"), {grade});
  for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext()) {
    const AdoValue v = rs->GetCollect(QStringLiteral("gradecode"));
    // A NULL code does not replace one found earlier: rows with "01 " and then NULL give "01". A
    // code of blanks trims to empty, which Submit treats as not found.
    if (!v.IsNull()) code = v.toString().trimmed();
  }
  return code;
}

QString CRecordDialog::ClassCodeOf(const QString& gradeCode, const QString& cls) {
  QString code;
  AdoRecordsetPtr rs = SharedQuery(QStringLiteral("select Classcode from Class where Gradecode = ? and ClassName = ?"),
                                   {gradeCode, cls});
  for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext()) {
    const AdoValue v = rs->GetCollect(QStringLiteral("Classcode"));
    if (!v.IsNull()) code = v.toString().trimmed();
  }
  return code;
}

void CRecordDialog::SelectEntryStartingWith(int comboId, const QString& text) {
  auto* combo = DlgItem<QComboBox>(comboId);
  if (!combo) return;
  int at = -1;
  // The loop ends at the first match, so "1" against the entries "10", "1" selects "10". The empty
  // text is ruled out first because every string starts with it.
  for (int i = 0; !text.isEmpty() && i < combo->count() && at < 0; ++i)
    if (combo->itemText(i).startsWith(text)) at = i;
  combo->setCurrentIndex(at);
}

void CRecordDialog::SelectLoadedGradeAndClass(const QString& grade, const QString& cls) {
  if (auto* grades = DlgItem<QComboBox>(m_spec.gradeCombo)) {
    // The first entry is set as the fallback before the search, so an empty or unlisted grade
    // leaves it selected.
    grades->setCurrentIndex(grades->count() > 0 ? 0 : -1);
    for (int i = 0; !grade.isEmpty() && i < grades->count(); ++i) {
      if (grades->itemText(i).startsWith(grade)) {
        grades->setCurrentIndex(i);
        break;
      }
    }
  }
  // Unlike the grade, the class is looked up by its whole text. A name that is not listed is
  // added, and the index AddString returns becomes the selection.
  if (auto* classes = DlgItem<QComboBox>(m_spec.classCombo)) {
    const int at = classes->findText(cls);
    classes->setCurrentIndex(at >= 0 ? at : AddString(m_spec.classCombo, cls));
  }
}

// ---- Photograph ----

void CRecordDialog::UploadPhoto() {
  if (!ChoosePhotoFile(this, m_photo, m_picture)) return;  // the photograph held before stays
  m_hasPhoto = true;
  SendMessage(m_spec.drawPhotoMessage);
}

void CRecordDialog::HoldPhoto(const QByteArray& bytes) {
  m_photo = bytes;
  m_hasPhoto = true;
  LoadPicture(m_picture, bytes);  // bytes that are no picture still count as the photograph
  SendMessage(m_spec.drawPhotoMessage);
}

void CRecordDialog::DropPhoto() {
  m_photo.clear();
  m_hasPhoto = false;
  m_picture.ReleasePicture();
  SendMessage(m_spec.drawPhotoMessage);
}

// ---- Loading a row ----

LRESULT CRecordDialog::LoadRow(const RowMap& row) {
  const QString key = FillFromRow(row);
  m_loadedRow = -1;
  AdoRecordsetPtr rs =
      m_pConnection->OpenRecordset(QStringLiteral("select iNo, %1 from %2 where %3 = ?")
                                       .arg(QString::fromLatin1(m_spec.imageColumn), QString::fromLatin1(m_spec.table),
                                            QString::fromLatin1(m_spec.keyColumn)),
                                   {key});
  // The rows are read at the first look. A row that cannot be opened or read leaves the fields filled so far
  // and the photograph held; with no row loaded, "提交" of a modify writes nothing.
  const bool found = !rs->IsEOF();
  if (!rs->IsOpen()) return 0;
  const QString image = QString::fromLatin1(m_spec.imageColumn);
  if (found) m_loadedRow = rs->GetCollect(QStringLiteral("iNo")).toInt();
  if (found && rs->GetActualSize(image) > 0)
    HoldPhoto(rs->GetChunk(image));
  else
    DropPhoto();
  return 1;
}

// ---- Submitting ----

void CRecordDialog::Submit() {
  CRecordView* view = ServedView();
  if (!view || m_strPurpose.isEmpty() || view->m_strMode != m_strPurpose) return;
  QString gradeMessage, classMessage;
  // The grade and class messages are picked up on the way, so that a name without a code can be
  // refused below in the same words. The check stops at the first empty field.
  for (const RequiredField& field : m_spec.required) {
    if (field.id == m_spec.gradeCombo) gradeMessage = QString::fromUtf8(field.message);
    if (field.id == m_spec.classCombo) classMessage = QString::fromUtf8(field.message);
    if (GetDlgItemText(field.id).isEmpty()) {
      MessageBox(this, QString::fromUtf8(field.message));
      return;
    }
  }
  // A code that is not found would store the record outside every grade and class: refused like an empty one.
  const QString gradeCode = GradeCodeOf(GetDlgItemText(m_spec.gradeCombo));
  if (gradeCode.isEmpty()) {
    MessageBox(this, gradeMessage);
    return;
  }
  const QString classCode = ClassCodeOf(gradeCode, GetDlgItemText(m_spec.classCombo));
  if (classCode.isEmpty()) {
    MessageBox(this, classMessage);
    return;
  }
  const bool adding = m_strPurpose == QString::fromUtf8(CRecordView::kModeAdd);
  // On failure the dialog stays open with its entries and the list is not queried again.
  if (!(adding ? AddRecord(gradeCode, classCode) : ModifyRecord(gradeCode, classCode))) return;
  MessageBox(this, adding ? QStringLiteral("数据添加成功.") : QStringLiteral("数据修改成功."));
  view->Query();
  OnOK();
}

// The result has three states. Testing the optional alone tells only whether the count worked; the
// caller must also read its value to learn whether the number is taken.
std::optional<bool> CRecordDialog::NumberInUse(const QString& key) {
  AdoRecordsetPtr rs =
      m_pConnection->OpenRecordset(QStringLiteral("select count(*) from %1 where %2 = ?")
                                       .arg(QString::fromLatin1(m_spec.table), QString::fromLatin1(m_spec.keyColumn)),
                                   {key});
  if (!rs->IsOpen() || rs->IsEOF()) {
    MessageBox(this, rs->ErrorText());
    return std::nullopt;
  }
  return rs->GetCollect(0).toInt() > 0;
}

bool CRecordDialog::RequirePhoto() {
  if (m_hasPhoto) return true;
  MessageBox(this, QStringLiteral("请上传相应照片."));
  return false;
}

bool CRecordDialog::StoreRow(const AdoRecordsetPtr& rs, const RecordFields& fields) {
  bool ok = rs->IsOpen();
  // After the first failure ok stays false, so no further column, photograph or update is
  // attempted.
  for (const auto& [column, value] : fields) ok = ok && rs->PutCollect(column, value);
  ok = ok && rs->AppendChunk(QString::fromLatin1(m_spec.imageColumn), m_photo) && rs->Update();
  if (!ok) {
    // The text is taken before CancelUpdate, so the message shown belongs to the step that failed.
    const QString error = rs->ErrorText();
    rs->CancelUpdate();
    MessageBox(this, error);
  }
  rs->Close();
  return ok;
}

bool CRecordDialog::StoreNewRecord(const RecordFields& fields) {
  AdoRecordsetPtr rs =
      m_pConnection->OpenRecordset(QStringLiteral("select * from ") + QString::fromLatin1(m_spec.table));
  // A recordset that did not open skips AddNew and goes on to StoreRow, which reports the error
  // and returns false.
  if (rs->IsOpen() && !rs->AddNew()) {
    MessageBox(this, rs->ErrorText());
    return false;
  }
  return StoreRow(rs, fields);
}

// The image column is rewritten as well, with the photograph held since the load or a later
// upload.
bool CRecordDialog::StoreLoadedRecord(const RecordFields& fields) {
  // The loaded row by its own number: a row gone meanwhile has no current record, and nothing is written.
  return StoreRow(
      m_pConnection->OpenRecordset(
          QStringLiteral("select * from %1 where iNo = ?").arg(QString::fromLatin1(m_spec.table)), {m_loadedRow}),
      fields);
}

}  // namespace records
