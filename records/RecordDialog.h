#pragma once
// What the student and the staff record dialogs share: a connection of their own to the local database, the
// photograph (bytes, picture, drawn into the photo frame), the grade and class lists, the code look-ups, the
// required fields and the course of "提交".
//
// A dialog remembers the purpose it was last shown for ("添加", "修改", or none for details); "提交" acts only
// while the main frame's active view is the window it serves and that window's mode text equals the purpose,
// so an add dialog never runs a modify. A modify writes the row it loaded, found by its row number (iNo) read
// at load, never another row of the same number.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>
#include <span>

#include "core/ui/ListCtrlCl.h"
#include "core/ui/Picture.h"
#include "platform/ado/adoconn.h"
#include "platform/ui/dialog.h"

namespace records {

class CRecordView;

// A field that must not be empty, checked in the order given: the control and its message.
struct RequiredField {
  int id;
  const char* message;
};

// What differs between the record dialogs, as a table.
struct RecordDialogSpec {
  int templateId;
  const char* table;        // "Tab_StudentInfo"
  const char* keyColumn;    // the number that identifies a record: "StuNo"
  const char* imageColumn;  // the photograph: "StuImage"
  int gradeCombo, classCombo;
  platform::UINT loadRowMessage, drawPhotoMessage;
  std::span<const RequiredField> required;  // the grade and class combos last, with their messages
};

using RecordFields = QList<QPair<QString, AdoValue>>;

class CRecordDialog : public platform::CDialog {
 public:
  static constexpr int kPhotoFrame = 1028;
  static constexpr int kUploadButton = 1027;

  CRecordDialog(const RecordDialogSpec& spec, QWidget* parent);

  // The purpose the opener shows the dialog for: a view's mode text, or empty for details.
  void SetPurpose(const QString& purpose) { m_strPurpose = purpose; }
  QString Purpose() const { return m_strPurpose; }

  // "上传照片": asks for a file and holds it as the photograph, unless it is refused (ChoosePhotoFile).
  void UploadPhoto();
  // The grade list's selection changed: its classes into the class list, none selected.
  void LoadClassesOfGrade();
  // "提交".
  void Submit();

  bool HasPhoto() const { return m_hasPhoto; }
  QByteArray PhotoBytes() const { return m_photo; }
  const CPicture& Picture() const { return m_picture; }
  qint64 LoadedRow() const { return m_loadedRow; }

 protected:
  bool OnInitDialog() override;

  // The served window when it is the active view, else nothing.
  virtual CRecordView* ServedView() const = 0;
  // Fills the fields from a list row (the keys are the window's columns); gives the record's number.
  virtual QString FillFromRow(const RowMap& row) = 0;
  // The add and the modify; true when the record was stored. The codes are those of the chosen grade and
  // class, found.
  virtual bool AddRecord(const QString& gradeCode, const QString& classCode) = 0;
  virtual bool ModifyRecord(const QString& gradeCode, const QString& classCode) = 0;

  // ---- Helpers of the two paths ----
  // Whether a record with this number exists already; nothing (with the database's message shown) when the
  // count failed.
  std::optional<bool> NumberInUse(const QString& key);
  // "请上传相应照片." when no photograph is held.
  bool RequirePhoto();
  // Writes `fields` and the photograph into a new row (add) or into the loaded row (modify) and stores it;
  // the database's message and false on failure.
  bool StoreNewRecord(const RecordFields& fields);
  bool StoreLoadedRecord(const RecordFields& fields);
  // Selects the entry of a list that begins with `text`; none for an empty text or when no entry does.
  void SelectEntryStartingWith(int comboId, const QString& text);
  // The loaded grade name selected (the first entry stays when it is not listed), the loaded class put into
  // the class list and selected.
  void SelectLoadedGradeAndClass(const QString& grade, const QString& cls);

 private:
  void OpenOwnConnection();
  void LoadGradeList();
  void HoldPhoto(const QByteArray& bytes);
  void DropPhoto();
  platform::LRESULT LoadRow(const RowMap& row);
  bool StoreRow(const AdoRecordsetPtr& rs, const RecordFields& fields);
  // The grade code of the last Grade row of that name, trimmed; the class code of the last Class row of that
  // grade and name. Empty when none.
  static QString GradeCodeOf(const QString& grade);
  static QString ClassCodeOf(const QString& gradeCode, const QString& cls);

  RecordDialogSpec m_spec;
  std::unique_ptr<AdoConnection> m_pConnection;
  QString m_strPurpose;
  qint64 m_loadedRow = -1;  // iNo of the loaded record; -1 until a row is loaded
  CPicture m_picture;
  QByteArray m_photo;
  bool m_hasPhoto = false;  // a zero-byte file counts as a photograph
};

}  // namespace records
