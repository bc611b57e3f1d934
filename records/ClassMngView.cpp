#include "records/ClassMngView.h"

#include <QComboBox>

#include "core/TovraneApp.h"
#include "records/AddClassDlg.h"
#include "records/DlgInfoModify.h"

using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;
using namespace records;

namespace {

// The cells of a grade row and of a class row; none trimmed. Column 0 of a class row is its SNo.
constexpr Column kGradeColumns[] = {
    {"序号", 80},
    {"年级代码", 80, "gradecode", {}, false},
    {"年级名称", 120, "GradeName", {}, false},
    {"班级代码", 80, nullptr, {}, false},
    {"班级名称", 120, nullptr, {}, false},
    {"地点", 200, "Addr", {}, false},
    {"负责老师", 160, "LinkMan", {}, false},
    {"联系电话", 180, "LinkTel", {}, false},
};
// The list is built from kGradeColumns, so these headings must stay the same and in the same
// order; only the field names behind them may differ.
constexpr Column kClassColumns[] = {
    {"序号", 80, "SNo", {}, false},
    {"年级代码", 80, "Gradecode", {}, false},
    {"年级名称", 120, "GradeName", {}, false},
    {"班级代码", 80, "Classcode", {}, false},
    {"班级名称", 120, "ClassName", {}, false},
    {"地点", 200, "Addr", {}, false},
    {"负责老师", 160, "LinkMan", {}, false},
    {"联系电话", 180, "LinkTel", {}, false},
};

constexpr Button kButtons[] = {
    {CClassMngView::IDC_EXPORT, "Excel导出", 100, Action::Export},
    {CClassMngView::IDC_QUERY, "查询", 400, Action::Query, true},
    {CClassMngView::IDC_ADD, "添加", 500, Action::Add},
    {CClassMngView::IDC_DELETE, "删除", 300, Action::Delete},
    {CClassMngView::IDC_MODIFY, "修改", 200, Action::Modify},
};

// The view itself handles both combos: OnGradeChanged and OnClassChanged build the condition that
// QueryStatement uses.
constexpr Filter kFilters[] = {
    {FilterKind::Own,
     CClassMngView::IDC_GRADE,
     "年级：",
     50,
     50,
     100,
     100,
     40,
     nullptr,
     Compare::Equal,
     {},
     CClassMngView::IDC_GRADE_LABEL},
    {FilterKind::Own,
     CClassMngView::IDC_CLASS,
     "班级：",
     250,
     50,
     300,
     100,
     40,
     nullptr,
     Compare::Equal,
     {},
     CClassMngView::IDC_CLASS_LABEL},
};

constexpr RecordDescription kDescription = {
    .listId = CClassMngView::IDC_LIST,
    .reportTitle = "班级报表",
    .rowFontHeight = 15,
    .columns = kGradeColumns,
    .buttons = kButtons,
    .filters = kFilters,
    .noRowMessage = "请选中行.......",
};

// Gradecode needs its table name here because the class query joins Grade, which has a column of
// that name too. Matching by name lists the classes of each grade that bears it.
const QString kClassesOfGradeName =
    QStringLiteral("Class.Gradecode in (select gradecode from Grade where GradeName = ?)");

}  // namespace

CClassMngView::CClassMngView(QWidget* parent) : CRecordView(kDescription, parent) {
  MapMessage(WM_CLASSVIEW_FILL_GRADES, [this](WPARAM, LPARAM) -> LRESULT {
    FillGradeCombo();
    return 1;
  });
  MapControl(IDC_GRADE, platform::CBN_SELCHANGE, [this] { OnGradeChanged(); });
  MapControl(IDC_CLASS, platform::CBN_SELCHANGE, [this] { OnClassChanged(); });
}

// SendMessage returns only after the grades are filled in. The class combo stays empty until a
// grade is chosen.
void CClassMngView::OnFiltersReady() {
  SendMessage(WM_CLASSVIEW_FILL_GRADES);
  if (auto* classes = DlgItem<QComboBox>(IDC_CLASS)) classes->clear();
}

void CClassMngView::FillGradeCombo() {
  if (auto* grades = DlgItem<QComboBox>(IDC_GRADE)) grades->clear();
  AdoRecordsetPtr rs = SharedQuery(QStringLiteral("select *  from Grade "));
  for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext())
    AddString(IDC_GRADE, rs->GetCollect(QStringLiteral("GradeName")).toString());
  m_strGradeText = SelectAllEntry(*this, IDC_GRADE);
  // With a class chosen the next query still lists the classes chosen before.
  if (m_strClassText.isEmpty()) {
    m_strGradeQuery = QString::fromLatin1(kGradeQuery);
    m_strClassCond = {};
  }
}

void CClassMngView::OnGradeChanged() {
  auto* classes = DlgItem<QComboBox>(IDC_CLASS);
  if (!classes) return;
  m_strGradeText = GetDlgItemText(IDC_GRADE);
  classes->clear();
  if (m_strGradeText == QLatin1String(kAll)) {
    // Clearing the class text matters: FillGradeCombo goes back to the grade query only while that
    // text is empty.
    m_strClassText.clear();
    m_strGradeQuery = QString::fromLatin1(kGradeQuery);
    m_strClassCond = {};
    return;
  }
  AdoRecordsetPtr rs = SharedQuery(
      QStringLiteral("select * from Class where GradeCode in (select gradecode from Grade where GradeName = ?)"),
      {m_strGradeText});
  for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext()) {
    const QString name = rs->GetCollect(QStringLiteral("ClassName")).toString();
    AddString(IDC_CLASS, name);
    m_mapClassCodes.insert(name, rs->GetCollect(QStringLiteral("ClassCode")).toString());
  }
  m_strClassText = SelectAllEntry(*this, IDC_CLASS);
  m_strGradeQuery.clear();
  SetClassCondition();
}

void CClassMngView::OnClassChanged() {
  m_strClassText = GetDlgItemText(IDC_CLASS);
  m_strGradeQuery.clear();
  SetClassCondition();
}

void CClassMngView::SetClassCondition() {
  // A class name known with a code lists that class; "ALL" (no code) lists the grade's classes.
  const QString code = m_mapClassCodes.value(m_strClassText).trimmed();
  // With class "1班" known by code "0101" the condition is Class.Classcode = "0101"; for a name not
  // in the map, value() gives an empty string and the grade's name is bound instead.
  m_strClassCond = code.isEmpty() ? Condition{kClassesOfGradeName, m_strGradeText}
                                  : Condition{QStringLiteral("Class.Classcode = ?"), code};
}

QString CClassMngView::QueryStatement(AdoValues& values) {
  if (!m_strGradeQuery.isEmpty()) {
    m_listedKind = RowKind::Grade;
    return m_strGradeQuery;
  }
  m_listedKind = RowKind::Class;
  // Either condition holds exactly one placeholder, so one value is added; the grade query has
  // none and leaves the values untouched.
  values << m_strClassCond.value;
  // The join leaves out a class whose grade code has no record in Grade.
  return QStringLiteral(
             "select Class.SNo as SNo, Class.Classcode as Classcode, Class.Gradecode as Gradecode, Grade.GradeName as "
             "GradeName, Class.ClassName as ClassName, Class.Addr as Addr, Class.LinkMan as LinkMan, Class.LinkTel as "
             "LinkTel from Class, Grade where Grade.Gradecode = Class.Gradecode and ") +
         m_strClassCond.sql;
}

void CClassMngView::FillRow(int row, const AdoRecordsetPtr& rs) {
  const std::span<const Column> columns =
      m_listedKind == RowKind::Class ? std::span<const Column>(kClassColumns) : std::span<const Column>(kGradeColumns);
  // A grade row starts at column 1, as its column 0 names no field.
  for (int c = m_listedKind == RowKind::Class ? 0 : 1; c < int(columns.size()); ++c)
    List().SetItemText(row, c, CellText(rs, columns[size_t(c)]));
  List().SetItemData(row, quintptr(rs->GetCollect(QStringLiteral("SNo")).toInt()));
}

RowDelete CClassMngView::PrepareDelete(int row) {
  const QString table = m_listedKind == RowKind::Class ? QStringLiteral("Class") : QStringLiteral("Grade");
  return [statement = QStringLiteral("delete from %1 where SNo = ?").arg(table),
          sno = qint64(List().GetItemData(row))] { return RunDelete(statement, {sno}); };
}

void CClassMngView::OnAdd() {
  auto* dlg = new CAddClassDlg(RecordDialogParent(this));
  // A dialog that was not created is not passed on to ShowRecordDialog, so it is deleted here.
  if (!dlg->Create()) {
    delete dlg;
    return;
  }
  ShowRecordDialog(dlg, dlg->GetWindowText(), true);
}

void CClassMngView::OnModify(const RowMap& row) {
  auto* dlg = new CDlgInfoModify(RecordDialogParent(this));
  if (!dlg->Create()) {
    delete dlg;
    return;
  }
  ShowRecordDialog(dlg, dlg->GetWindowText(), true);
  // Fill writes into the dialog's controls, so it must come after Create.
  dlg->Fill(row, m_listedKind == RowKind::Class);
}
