/*
 * Runs the life of a card dialog, from opening through polling the reader and looking up data to
 * hiding and deletion. The opening methods start the read timer where cards are to be read. Its
 * ticks go through OnTimer to PollCardReader, which registers the card on the application's shared
 * connection and leaves its number in m_strElecLabelNo. OwnQuery, OwnTables and StoreTogether use
 * the dialog's own connection instead, so OnInitDialog must have run before them. Control ids,
 * timer and messages come from m_kind, which lets one implementation serve both dialogs.
 */
#include "station/ui/CardDialog.h"

#include "core/StationSettings.h"
#include "core/TovraneApp.h"
#include "core/ui/MainWnd.h"
#include "devices/cardreader/cardreader.h"
#include "station/CardReading.h"
#include "station/ui/CardWindow.h"

using namespace platform;

// m_kind is kept as a reference, so the kind passed in must outlive the dialog.
CCardDialog::CCardDialog(const CardDialogKind& kind) : CDialog(kind.dialogId, theApp.m_pMainWnd), m_kind(kind) {}

// A failed connection is reported, yet the dialog is still created. The card key is read once
// here, so a changed setting reaches only dialogs created afterwards.
bool CCardDialog::OnInitDialog() {
  m_pConnection = std::make_unique<AdoConnection>();
  if (!m_pConnection->Open(ADOConn::ConnectionString())) MessageBox(this, QStringLiteral("打开数据库失败"));
  m_strCardKey = station_settings::Read(station_settings::kCardKeyA);
  return true;
}

void CCardDialog::OpenForIssue(const QString& title) {
  ShowWindow(SW_SHOW);
  CenterWindow();
  SetWindowText(title);
  SetTimer(m_kind.readTimer, kReadIntervalMs);
}

void CCardDialog::OpenForChange(const QString& title, const RowMap& row) {
  ShowWindow(SW_SHOW);
  CenterWindow();
  SetWindowText(title);
  for (int id : m_kind.hiddenForChange) ShowDlgItem(id, false);
  SetTimer(m_kind.readTimer, kReadIntervalMs);
  // The row travels as a bare pointer, so the handler must copy what it needs before it returns.
  SendMessage(m_kind.loadRowMessage, reinterpret_cast<WPARAM>(&row));
}

void CCardDialog::OpenForDetails(const RowMap& row) {
  ShowWindow(SW_SHOW);
  CenterWindow();
  SetWindowText(QStringLiteral("详细信息"));
  for (int id : m_kind.disabledForDetails) EnableDlgItem(id, false);
  for (int id : m_kind.hiddenForDetails) ShowDlgItem(id, false);
  SendMessage(m_kind.loadRowMessage, reinterpret_cast<WPARAM>(&row));
}

void CCardDialog::SetKept(bool kept) {
  m_bKept = kept;
  // A visible dialog is left alone here; Hide deletes it later because m_bKept is now false.
  if (!kept && !isVisible()) deleteLater();
}

void CCardDialog::OnTimer(UINT_PTR id) {
  if (id != m_kind.readTimer || m_bInTick) return;
  m_bInTick = true;
  try {
    PollCardReader();
  } catch (...) {
    // Nothing of a failed tick may leave the timer's handler; the next tick starts afresh.
  }
  // Reached after an exception too; a flag left set would make OnTimer skip every later tick.
  m_bInTick = false;
}

void CCardDialog::PollCardReader() {
  const CardReadResult read = CardReadSequence(theApp.m_hReader, m_strCardKey);
  SetDlgItemText(kReadStatusText, read.statusText);  // a good read clears the last failure
  // Without a usable read the number of the last card stays, both in the member and on screen, so
  // a card may be lifted off before the submit.
  if (!read.ok() || read.identity.isEmpty()) return;
  // The card stays in the field: the read neither halts it nor tests its type or state (the submit does).
  const CardLookup card =
      LookUpOrRegisterCard(*theApp.m_adoConn, read.identity, QString::fromLatin1(m_kind.cardTypeCode));
  platform::ShowBoxes(card.messages);
  if (!card.number) return;
  m_strElecLabelNo = *card.number;
  SetDlgItemText(m_kind.cardNumberEdit, m_strElecLabelNo);
}

void CCardDialog::EndReading(int ending) {
  // The timer stops before Hide, which may schedule the dialog's deletion.
  StopReading();
  Hide(ending);
}

void CCardDialog::StopReading() {
  KillTimer(m_kind.readTimer);
  // A zero handle means there is no reader to halt.
  if (const long reader = theApp.m_hReader) rf_halt(reader);
}

void CCardDialog::Hide(int ending) {
  EndDialog(ending);
  if (!m_bKept) deleteLater();
}

void CCardDialog::DatabaseError(const QString& description) { MessageBox(this, description); }

StationTables CCardDialog::OwnTables() {
  // The result refers to this dialog's connection and its handler captures this, so it must not
  // outlive the dialog.
  return StationTables(*m_pConnection, [this](const QString& description) { DatabaseError(description); });
}

AdoRecordsetPtr CCardDialog::OwnQuery(const QString& statement, const AdoValues& values) {
  AdoRecordsetPtr rs = m_pConnection->OpenRecordset(statement, values);
  if (!rs->IsOpen()) {
    DatabaseError(rs->ErrorText());
    // Callers must test for null before they use the recordset.
    return nullptr;
  }
  return rs;
}

bool CCardDialog::StoreTogether(const AdoStatements& statements) {
  if (m_pConnection->ExecuteTogether(statements)) return true;
  DatabaseError(m_pConnection->ErrorText());  // shown after the transaction has been rolled back
  return false;
}

std::optional<QString> CCardDialog::CardStatus(const QString& cardNumber) {
  return LastValue(QStringLiteral("select CardStatus from Tab_ElecLabelInfo where ElecLabelNo = ?"), {cardNumber});
}

std::optional<QString> CCardDialog::LastValue(const QString& statement, const AdoValues& values) {
  AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery(statement, values);
  platform::ShowBoxes(rs->Errors());
  if (!rs->IsOpen()) return std::nullopt;
  QString last;
  // NULLs are skipped rather than clearing the result: rows " 1 " and NULL give "1".
  for (; !rs->IsEOF(); rs->MoveNext())
    if (const AdoValue v = rs->GetCollect(0); !v.IsNull()) last = v.toString().trimmed();
  return last;
}

void CCardDialog::ShowGradeAndClass(const QString& gradeCode, const QString& classCode, const ShownText& grade,
                                    const ShownText& cls) {
  const StationTables own = OwnTables();
  // The grade is shown before the class is looked up, so a missing class row leaves the new grade beside the
  // class shown before.
  const std::optional<QString> gradeName = own.GradeName(gradeCode);
  if (!gradeName) return;
  ShowText(grade, *gradeName);
  if (const std::optional<QString> className = own.ClassName(classCode)) ShowText(cls, *className);
}

void CCardDialog::ShowText(const ShownText& shown, const QString& text) {
  *shown.member = text;
  SetDlgItemText(shown.control, text);
}

void CCardDialog::TakeFromRow(const RowMap& row, const char* key, QString& member) {
  if (const auto it = row.find(QString::fromLatin1(key)); it != row.end()) member = *it;
}

QString CCardDialog::NumberInLabel(const QString& label) {
  // For "Class(1024)" open is 5 and close is 10, so mid(6, 4) gives "1024". A ")" ahead of the "("
  // gives an empty string.
  const qsizetype open = label.indexOf(u'(');
  const qsizetype close = label.indexOf(u')');
  return open >= 0 && close > open ? label.mid(open + 1, close - open - 1) : QString();
}

QByteArray CCardDialog::FieldBytes(const AdoRecordsetPtr& rs, const char* column) {
  const AdoValue v = rs->GetCollect(QString::fromLatin1(column));
  return v.IsBytes() ? v.toBytes() : QByteArray();
}

void CCardDialog::RefreshWindow(CardWindow* window, const QString& number) {
  if (!window) return;
  window->SetHolderCondition(number);
  window->QueryCardList();
  // Emptied again so that the window's later queries are not limited to this holder.
  window->SetHolderCondition(QString());
}

void CCardDialog::ShowPhoto(CPicture& picture, const QByteArray& bytes) {
  LoadPicture(picture, bytes);  // no bytes leave no picture: no face of the previous person beside the new name
  SendMessage(m_kind.drawPhotosMessage);
}

void CCardDialog::AttachPhotoFrame(int frameId, const CPicture& picture) {
  if (auto* frame = DlgItem<CStaticFrame>(frameId))
    frame->SetPainter([&picture](QPainter& p, const QRect& r) { picture.DrawInRect(&p, r); });
}

void CCardDialog::ExchangeTexts(const QList<std::pair<int, QString*>>& fields, bool save) {
  for (const auto& [id, member] : fields) {
    if (save)
      *member = GetDlgItemText(id);
    else
      SetDlgItemText(id, *member);
  }
}
