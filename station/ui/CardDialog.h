#pragma once
// What the parent card dialog and the staff card dialog share: the dialog's own connection, the one-second card
// read that registers every card not seen yet and shows its number, the end ("结束", Escape, the close box),
// the photographs, the refresh of the card window, the submit's transaction, and the three uses in which the
// card windows open a dialog (issue, change, details).
//
// A card window opens its dialogs through these steps:
//   m_dlg.Replace(CardDialog::New<CDlgFamilyInfo>())->OpenForIssue("家长配卡");
//   m_dlg.GetOrCreate()->OpenForChange("信息修改", row);
//   m_details.GetOrCreate()->OpenForDetails(row);
// The dialogs are parented to the main frame, so they outlive the window that opened them; a dialog that no
// window holds (CardDialogHold) is deleted once it is hidden.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/ui/ListCtrlCl.h"
#include "core/ui/Picture.h"
#include "platform/ado/adoconn.h"
#include "platform/ui/dialog.h"
#include "station/StationTables.h"

class CardWindow;

// What differs between the two card dialogs.
struct CardDialogKind {
  int dialogId;
  platform::UINT_PTR readTimer;      // the timer of the card read
  int cardNumberEdit;                // where the number of the card read is shown
  const char* cardTypeCode;          // the type a card not seen yet is registered with
  platform::UINT loadRowMessage;     // the list row's takeover
  platform::UINT drawPhotosMessage;  // the photographs' redraw, which the dialog sends itself
  QList<int> hiddenForChange;        // controls a change hides
  QList<int> disabledForDetails;     // controls the details view disables
  QList<int> hiddenForDetails;       // and hides
};

class CCardDialog : public platform::CDialog {
 public:
  static constexpr platform::UINT kReadIntervalMs = 1000;
  static constexpr int kReadStatusText = 1088;

  // A new dialog of class `Dialog`, created on the main frame (nullptr when its template cannot be built).
  template <class Dialog>
  static Dialog* New() {
    auto* dlg = new Dialog;
    if (!dlg->Create()) {
      delete dlg;
      return nullptr;
    }
    return dlg;
  }

  // The uses: each shows and centres the dialog and titles it. An issue and a change start the card read; a
  // change then hands over the list row; the details view shows the row with nothing to change and no read.
  void OpenForIssue(const QString& title);
  void OpenForChange(const QString& title, const RowMap& row);
  void OpenForDetails(const RowMap& row);

  // Whether a card window keeps the dialog; one no window keeps is deleted once it is hidden.
  void SetKept(bool kept);

  // The text between the first "(" and the first ")" of a tree label "%s(%s)"; empty without them.
  static QString NumberInLabel(const QString& label);

  // One card read (the read timer's tick).
  void PollCardReader();
  QString CardNumber() const { return m_strElecLabelNo; }

 protected:
  explicit CCardDialog(const CardDialogKind& kind);
  bool OnInitDialog() override;
  void OnTimer(platform::UINT_PTR id) override;
  void OnCancel() override { EndReading(platform::IDCANCEL); }

  // The end of a use: the read timer stops, the card in the field is halted (StopReading), and the dialog is
  // hidden through its OK or cancel ending (Hide).
  void EndReading(int ending);
  void StopReading();
  void Hide(int ending);
  // The database's error in a box.
  void DatabaseError(const QString& description);
  // The station's tables on the dialog's own connection; their database errors are shown.
  StationTables OwnTables();
  // A query on the dialog's own connection; on failure the database's error is shown and nothing is given.
  AdoRecordsetPtr OwnQuery(const QString& statement, const AdoValues& values);
  // Writes `statements` on the dialog's own connection as one transaction; false after the database's error.
  bool StoreTogether(const AdoStatements& statements);
  // The state of the card `cardNumber`: CardStatus of its registration, trimmed; empty when it has none.
  // Nothing when the query failed (its box has been shown).
  static std::optional<QString> CardStatus(const QString& cardNumber);
  // The first column's last non-NULL value of `statement` on the shared connection, trimmed (empty when there
  // is none); nothing when the query failed (its box has been shown).
  static std::optional<QString> LastValue(const QString& statement, const AdoValues& values);
  // A text member and the control that shows it.
  struct ShownText {
    int control;
    QString* member;
  };
  // The names of the grade and then the class of a person, each looked up on the dialog's own connection and
  // shown as soon as it is found; a missing row or a failed look-up shows the database's error and ends there.
  void ShowGradeAndClass(const QString& gradeCode, const QString& classCode, const ShownText& grade,
                         const ShownText& cls);
  // The cell of column `key` of a list row into `member`; a missing key leaves the member as it was.
  static void TakeFromRow(const RowMap& row, const char* key, QString& member);
  // A binary field's bytes (none when it is empty or not binary); the text of a field is FieldText's.
  static QByteArray FieldBytes(const AdoRecordsetPtr& rs, const char* column);
  // The card window's list shows the holder `number`'s cards: the condition is set for one query.
  static void RefreshWindow(CardWindow* window, const QString& number);
  // Shows `bytes` in `picture`, or nothing when there are none; the photographs are drawn again.
  void ShowPhoto(CPicture& picture, const QByteArray& bytes);
  void AttachPhotoFrame(int frameId, const CPicture& picture);
  // The dialog data exchange: the texts of the edits into their members (`save`) or back.
  void ExchangeTexts(const QList<std::pair<int, QString*>>& fields, bool save);

  std::unique_ptr<AdoConnection> m_pConnection;  // the dialog's own connection
  AdoRecordsetPtr m_pRecordset;                  // of the last look-up on it
  QString m_strElecLabelNo;                      // the number of the card shown
  QString m_strOldElecLabelNo;                   // the card of the row being changed

 private:
  void ShowText(const ShownText& shown, const QString& text);

  const CardDialogKind& m_kind;
  QString m_strCardKey;  // CardKeyA, read when the dialog is created
  // A tick's box runs a message loop that delivers ticks: such a tick is skipped, so a failing registration
  // cannot stack a box every second.
  bool m_bInTick = false;
  bool m_bKept = false;
};

// A card window's hold on one card dialog: while held, the dialog stays to be shown again; once let go (by a
// new dialog in its place, or the window's end) a hidden dialog is deleted, a shown one when it is hidden.
template <class Dialog>
class CardDialogHold {
 public:
  CardDialogHold() = default;
  CardDialogHold(const CardDialogHold&) = delete;
  CardDialogHold& operator=(const CardDialogHold&) = delete;
  ~CardDialogHold() { LetGo(); }

  Dialog* get() const { return m_dlg.data(); }
  // Holds `dlg` in place of the dialog held so far.
  Dialog* Replace(Dialog* dlg) {
    LetGo();
    m_dlg = dlg;
    if (dlg) dlg->SetKept(true);
    return dlg;
  }
  // The dialog held, or a new one.
  Dialog* GetOrCreate() { return m_dlg ? m_dlg.data() : Replace(CCardDialog::New<Dialog>()); }

 private:
  void LetGo() {
    if (m_dlg) m_dlg->SetKept(false);
    m_dlg.clear();
  }
  QPointer<Dialog> m_dlg;
};
