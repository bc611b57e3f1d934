#pragma once
// The record view: the one mechanism behind every record window (students, staff, grades and classes, and the
// card windows to come). A window is a CRecordView, its RecordDescription (a plain table: list, columns,
// buttons, filters, statement, delete) and, only where the window departs from the common course, a small
// override of one of the hooks below.
//
// The pieces before CRecordView (columns, placements, conditions, the grade and class filter pair, the delete
// walk) are also used by the history windows of station/ui, forms on templates of their own: so the record view
// sits here in core/ui, which the station's windows and records/ both build on.
//
// Everything runs on the user-interface thread.
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>

#include "core/ui/ListCtrlCl.h"
#include "platform/ado/adoconn.h"
#include "platform/ui/formview.h"

namespace records {

// The first entry of every grade and class filter: no condition.
constexpr char kAll[] = "ALL";

// A stored value shown as a text in the list (the students' status "1" as "在读").
struct ValueName {
  const char* value;
  const char* text;
};

// One list column: caption and width in pixels (all centred); the query's field shown in it (none for the row
// number and the details column); a fixed mapping of the field's values (a value outside it shows nothing);
// whether the text is shown trimmed.
struct Column {
  const char* caption;
  int width;
  const char* field = nullptr;
  std::span<const ValueName> values = {};
  bool trimmed = true;
};

// The columns into the list, each centred.
void AddColumns(CListCtrlCl& list, std::span<const Column> columns);
// The look every record and history list shares; `rowFontHeight` is the cells' font height.
void ApplyListLook(CListCtrlCl& list, int rowFontHeight = 12);
// Widens each column the least that shows its caption whole in the header's font and, in a column of card
// numbers, a whole card number in the cells' font: the widths of `columns` are the least a column has. After the
// look, whose fonts it measures with.
void FitColumns(CListCtrlCl& list, std::span<const Column> columns);
// The cell text of `column` for the current row of `rs`: NULL gives an empty cell.
QString CellText(const AdoRecordsetPtr& rs, const Column& column);

// Where a control sits, in pixels of the client area: buttons count back from the right edge, the rest from
// the left. Only the right-edge controls and the list follow the window's size.
enum class Edge { Left, Right };
struct Placement {
  int id;
  Edge edge;
  int x, y, width, height;
};
constexpr int kListTop = 80;
// The list below the filters across the whole client area, and every placed control.
void PlaceControls(platform::CWnd& wnd, QWidget* list, std::span<const Placement> placements, int cx, int cy);
// The narrowest client width at which no control kept at the right edge covers one placed from the left.
int NarrowestWidth(std::span<const Placement> placements);

// One condition of a statement: its text with a '?' for its value; an empty text means no condition.
struct Condition {
  QString sql;
  AdoValue value;
  bool IsSet() const { return !sql.isEmpty(); }
};

// A query on the shared connection, which exists while the program runs; without it nothing is listed. A
// failing statement's texts are shown once, before it returns.
AdoRecordsetPtr SharedQuery(const QString& statement, const AdoValues& values = {});
// The trimmed text of a field of the current row (NULL gives an empty text).
QString Field(const AdoRecordsetPtr& rs, const char* name);

// Puts "ALL" first in a combo whatever the names sort to, selects it and gives its text.
QString SelectAllEntry(platform::CWnd& wnd, int comboId);

// The grade filter and the class filter it refills. Each grade entry carries its code as item data, each class
// entry its class code, so two grades of one name are two entries with their own classes. The conditions
// compare `gradeColumn` and `classColumn` (LIKE, the code as its value); the class condition counts only
// together with a grade condition.
class GradeClassFilter {
 public:
  GradeClassFilter(platform::CWnd& wnd, int gradeComboId, int classComboId, QString gradeColumn, QString classColumn);

  // Every grade with "ALL" first, selected; the class combo holds only "ALL". The conditions stay as they were.
  void FillGrades();
  // The grade combo changed: its classes into the class combo ("ALL" first, selected), the grade condition.
  void OnGradeChanged();
  // The class combo changed: the class condition.
  void OnClassChanged();
  // The grade condition, then the class condition when the grade one is set.
  QList<Condition> Conditions();

  QString GradeName() const { return m_strGradeName; }
  QString GradeCode() const { return m_strGradeCode; }
  QString ClassName() const { return m_strClassName; }
  QString ClassCode() const { return m_strClassCode; }

 private:
  platform::CWnd& m_wnd;
  int m_gradeId, m_classId;
  QString m_gradeColumn, m_classColumn;
  QString m_strGradeName, m_strGradeCode, m_strClassName, m_strClassCode;
  Condition m_gradeCond, m_classCond;
};

// The delete of one row, made from what the row held when the walk began: the number of rows it removes, or
// -1 when the statement failed and the database's text has been shown.
using RowDelete = std::function<long()>;
// The delete walk of a record window: from the top, each selected row is asked about ("确认要删除？", Yes and
// No) until one is answered Yes; that one's delete runs. Every selected row's delete is made by `prepare`
// before the first question, so a list filled again while a box is open never changes what is deleted. A
// delete that removed no row counts as failed. True when a row was deleted ("删除成功." shown), false
// otherwise ("删除失败." shown when a Yes failed).
bool DeleteFirstConfirmedRow(QWidget* owner, CListCtrlCl& list, const std::function<RowDelete(int row)>& prepare);
// A delete statement on the shared connection: the rows it removed, -1 when it failed (its texts shown).
long RunDelete(const QString& statement, const AdoValues& values);
// The statements of one delete as one transaction on the shared connection (AdoStatement::mustChangeRow marks
// one that must remove a row): 1 when all were stored, -1 when they were rolled back and why has been shown.
long RunDeleteTogether(const AdoStatements& statements);

// ---- The record view ----

enum class Action { Add, Query, Modify, Delete, Export, Own };  // Own: the window maps the button itself
struct Button {
  int id;
  const char* caption;
  int fromRight;  // x = client width - fromRight; 80 by 25 at y 40
  Action action;
  bool isDefault = false;
  Edge edge = Edge::Right;  // Edge::Left: at x = fromRight from the left edge
  int width = 0;            // 0: the common 80
};

enum class FilterKind {
  Edit,   // the typed text as the value, untrimmed; empty: no condition
  Fixed,  // a combo of fixed entries, each with its value; "ALL" or empty: no condition
  Grade,  // the grade combo of the grade and class pair
  Class,  // its class combo
  Own,    // a combo the window fills and handles itself
};
enum class Compare { Equal, Like };
struct Filter {
  FilterKind kind;
  int id;
  const char* label;
  int labelX, labelWidth;
  int x, width, y;
  const char* column = nullptr;  // compared with the value (Edit and Fixed; the pair names its own)
  Compare compare = Compare::Equal;
  std::span<const ValueName> entries = {};  // Fixed: value and entry text
  int labelId = 0;                          // 0: the label is only placed, under an id of its own
};

struct RecordDescription {
  int listId;
  const char* reportTitle;
  int rowFontHeight = 12;
  std::span<const Column> columns;
  int detailsWidth = 0;  // a last "详细信息" column this wide, reading "详细" in blue; 0: none
  std::span<const Button> buttons;
  std::span<const Filter> filters;
  bool filtersBeforeButtons = false;  // creation (tab) order of the controls after the list
  // The order in which the filters' conditions are appended, by filter id; empty: the filters' order.
  std::span<const int> conditionOrder = {};
  // The statement up to its WHERE text, and the base condition that joins its tables; each set condition
  // follows as " and <column> <op> ?".
  const char* select = "";
  const char* baseCondition = "";
  // Modify with no row selected.
  const char* noRowMessage = "请点击选中待修改的行数据...";
  // Delete: the statement with one '?' for the key, and the list column that holds the key.
  const char* deleteStatement = "";
  int deleteKeyColumn = 1;
  // The query empties the list also before its statement is built and opened; false: only once it is open, so
  // the rows stay while a statement that takes long is built.
  bool emptiedBeforeQuery = true;
};

class CRecordView : public platform::CFormView {
 public:
  // The mode text read by the record dialogs when they submit.
  static constexpr char kModeAdd[] = "添加";
  static constexpr char kModeModify[] = "修改";

  explicit CRecordView(const RecordDescription& description, QWidget* parent = nullptr);
  ~CRecordView() override;

  // The window's query: every row that the set conditions select.
  void Query();
  // The delete walk, then the query after a delete.
  void Delete();
  // Modify: `m_strMode` := "修改", the selected row's map (the last selected one) to OnModify; a message when
  // no row is selected.
  void Modify();
  void Add();
  void Export();

  CListCtrlCl& List() const { return *m_list; }
  const RecordDescription& Description() const { return m_description; }
  // The map of the last modify, cells whole.
  const RowMap& LastRowMap() const { return m_rowMap; }
  // The condition of filter `id` as it stands (unset for an unknown id).
  Condition FilterCondition(int id) const;

  QString m_strMode;

 protected:
  void OnInitialUpdate() override;
  void resizeEvent(QResizeEvent* event) override;

  // ---- Hooks: where a window departs from the common course ----
  // The end of the initial update: the filters' contents and initial conditions. By default the grade and
  // class pair is filled.
  virtual void OnFiltersReady();
  // The statement and its values; by default the description's with the set conditions.
  virtual QString QueryStatement(AdoValues& values);
  // One result row into list row `row` (column 0 already reads the row number).
  virtual void FillRow(int row, const AdoRecordsetPtr& rs);
  // The delete of the record of list row `row`, taking from the row now everything it needs.
  virtual RowDelete PrepareDelete(int row);
  // Whether an add may begin (before the mode changes); a window that refuses says why.
  virtual bool AddAllowed() { return true; }
  // The window's dialogs.
  virtual void OnAdd() {}
  virtual void OnModify(const RowMap& row) {}
  virtual void OnShowDetails(const RowMap& row) {}

  // Selects the entry of filter combo `id` that reads `text` (none when no entry does) and sets its condition
  // as a choice of the operator would.
  void SelectFilterEntry(int id, const QString& text);
  // Sets the condition of edit filter `id` as the edit's change would for `text`; the edit keeps its text.
  void SetEditCondition(int id, const QString& text);
  // The grade and class pair, when the description has one.
  GradeClassFilter* GradeClass() { return m_gradeClass.get(); }
  // Shows a kept dialog again or makes it with `make` on first use; a dialog no view keeps any more (after its
  // window closed) is deleted once hidden.
  template <class Dialog>
  Dialog* KeptDialog(QPointer<Dialog>& kept, const std::function<Dialog*()>& make) {
    if (!kept) {
      kept = make();
      if (kept) m_keptDialogs << QPointer<QWidget>(kept.data());
    }
    return kept.data();
  }

 private:
  void OnFilterChanged(const Filter& filter);
  static QString ConditionSql(const Filter& filter);  // "<column> = ?" or "<column> LIKE ?"
  const Filter* FindFilter(int id) const;
  static platform::DialogTemplate BuildTemplate(const RecordDescription& description);
  QList<Placement> Placements() const;

  RecordDescription m_description;
  CListCtrlCl* m_list = nullptr;
  std::unique_ptr<GradeClassFilter> m_gradeClass;
  QHash<int, Condition> m_conditions;  // by filter id
  RowMap m_rowMap;
  QList<QPointer<QWidget>> m_keptDialogs;
};

// The parent of the record dialogs: the main frame, so that closing a window leaves its dialogs open.
QWidget* RecordDialogParent(QWidget* view);
// A modeless record dialog parented to the main frame (so it outlives its window), shown and centred. One that
// `deleteWhenHidden` is deleted once it is hidden.
void ShowRecordDialog(QWidget* dialog, const QString& title, bool deleteWhenHidden);
// Marks a dialog to be deleted once it is closed or the program hides it (at once when it is hidden already);
// a minimised dialog is kept.
void DeleteWhenHidden(QWidget* dialog);

}  // namespace records
