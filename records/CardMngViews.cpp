#include "records/CardMngViews.h"

#include "core/TovraneApp.h"

using namespace platform;
using namespace records;

namespace {

// The third value names a field of the select; the running number has none. Both DeleteRow methods
// read the card number as column 2, so a column put before it, here or in the staff table, would
// make them delete by another text.
constexpr Column kParentColumns[] = {
    {"序号", 50},
    {"配卡流水号", 120, "FamilyNo"},
    {"ID卡编号", 120, "ElecLabelNo"},
    {"学生学号", 80, "StuNo"},
    {"学生姓名", 80, "StuName"},
    {"年级", 80, "GradeName"},
    {"班级", 80, "ClassName"},
    {"家长姓名", 80, "fName"},
    {"家长称呼", 80, "fChengHu"},
    {"身份证号", 120, "fIdCard"},
    {"工作单位", 120, "fCompany"},
    {"联系方式", 80, "fTel"},
    {"配卡时间", 80, "fHandlCardTime"},
};

constexpr Column kStaffColumns[] = {
    {"序号", 40},
    {"配卡流水号", 100, "TCherNo"},
    {"ID卡编号", 100, "ElecLabelNo"},
    {"工号", 60, "wkNo"},
    {"姓名", 75, "wkName"},
    {"年龄", 60, "wkYear"},
    {"性别", 60, "wkSex"},
    {"年级", 75, "GradeName"},
    {"班级", 75, "ClassName"},
    {"职务", 75, "wkJob"},
    {"职称", 75, "wkAcaTitle"},
    {"联系方式", 80, "wkTel"},
    {"配卡时间", 120, "fHandlCardTime"},
    {"备注", 80, "Remark"},
};

// The buttons of both windows: 配卡, 查询, 删除, 修改 and Excel导出 from the right edge, "..." beside the
// number filter.
template <int Export, int Query, int Issue, int Delete, int Modify, int Pick>
constexpr Button kButtons[] = {
    {Export, "Excel导出", 100, Action::Export}, {Query, "查询", 400, Action::Query, true},
    {Issue, "配卡", 500, Action::Add},          {Delete, "删除", 300, Action::Delete},
    {Modify, "修改", 200, Action::Modify},      {Pick, "...", 220, Action::Own, false, Edge::Left, 60},
};

// The fields carry their table's name because StuNo is in both Tab_FamilyInfo and Tab_StudentInfo,
// and the bare name would be ambiguous in the join.
constexpr Filter kParentFilters[] = {
    {FilterKind::Edit,
     CFamilyMngView::IDC_STUNO,
     "学号：",
     50,
     50,
     100,
     120,
     40,
     "Tab_FamilyInfo.StuNo",
     Compare::Equal,
     {},
     4006},
    {FilterKind::Edit,
     CFamilyMngView::IDC_STUNAME,
     "学生姓名：",
     300,
     80,
     380,
     120,
     40,
     "Tab_StudentInfo.StuName",
     Compare::Equal,
     {},
     4009},
};

constexpr Filter kStaffFilters[] = {
    {FilterKind::Edit,
     CTeCherCardMngView::IDC_WKNO,
     "工号：",
     50,
     50,
     100,
     120,
     40,
     "Tab_TeacherInfo.wkNo",
     Compare::Like,
     {},
     6006},
    {FilterKind::Edit,
     CTeCherCardMngView::IDC_WKNAME,
     "姓名：",
     300,
     80,
     380,
     120,
     40,
     "Tab_TeacherInfo.wkName",
     Compare::Like,
     {},
     6009},
};

// The select ends in "where ", so baseCondition must not be empty. All joins are by equality: a
// parent whose child, or the child's class or grade, is not found gets no row. SerialNo has no
// column but must be selected, since FillRow stores it for DeleteRow.
constexpr RecordDescription kParentDescription = {
    .listId = CFamilyMngView::IDC_LIST,
    .reportTitle = "班级报表",
    .columns = kParentColumns,
    .detailsWidth = 70,
    .buttons = kButtons<CFamilyMngView::IDC_EXPORT, CFamilyMngView::IDC_QUERY, CFamilyMngView::IDC_ISSUE,
                        CFamilyMngView::IDC_DELETE, CFamilyMngView::IDC_MODIFY, CFamilyMngView::IDC_PICK>,
    .filters = kParentFilters,
    .select =
        "select Tab_FamilyInfo.SerialNo as SerialNo, Tab_FamilyInfo.FamilyNo as FamilyNo, "
        "Tab_FamilyInfo.ElecLabelNo as ElecLabelNo, Tab_FamilyInfo.StuNo as StuNo, Tab_StudentInfo.StuName as "
        "StuName, Class.ClassName as ClassName, Grade.GradeName as GradeName, Tab_FamilyInfo.fName as fName, "
        "Tab_FamilyInfo.fChengHu as fChengHu, Tab_FamilyInfo.fIdCard as fIdCard, Tab_FamilyInfo.fCompany as "
        "fCompany, Tab_FamilyInfo.fTel as fTel, Tab_FamilyInfo.fHandlCardTime as fHandlCardTime, "
        "Tab_FamilyInfo.Remark as Remark from Tab_FamilyInfo, Tab_StudentInfo, Class, Grade where ",
    .baseCondition =
        "Tab_FamilyInfo.StuNo = Tab_StudentInfo.StuNo and Class.Classcode = Tab_StudentInfo.ClassCode "
        "and Tab_StudentInfo.GradeCode = Grade.Gradecode",
};

// Joined by equality too: a binding is listed only when its staff member, grade and class are all
// found. Some fields, such as wkIDCARD, are selected though no column shows them.
constexpr RecordDescription kStaffDescription = {
    .listId = CTeCherCardMngView::IDC_LIST,
    .reportTitle = "班级报表",
    .columns = kStaffColumns,
    .detailsWidth = 60,
    .buttons = kButtons<CTeCherCardMngView::IDC_EXPORT, CTeCherCardMngView::IDC_QUERY, CTeCherCardMngView::IDC_ISSUE,
                        CTeCherCardMngView::IDC_DELETE, CTeCherCardMngView::IDC_MODIFY, CTeCherCardMngView::IDC_PICK>,
    .filters = kStaffFilters,
    .select =
        "select Tab_TCherCardInfo.SerialNo as SerialNo, Tab_TCherCardInfo.TCherNo as TCherNo, "
        "Tab_TCherCardInfo.ElecLabelNo as ElecLabelNo, Tab_TCherCardInfo.wkNo as wkNo, Tab_TeacherInfo.wkName "
        "as wkName, Tab_TeacherInfo.wkYear as wkYear, Tab_TeacherInfo.wkSex as wkSex, Tab_TeacherInfo.wkJob as "
        "wkJob, Tab_TeacherInfo.wkAcaTitle as wkAcaTitle, Tab_TeacherInfo.wkPolitiStatus as wkPolitiStatus, "
        "Tab_TeacherInfo.wkIDCARD as wkIDCARD, Tab_TeacherInfo.wkTel as wkTel, Tab_TCherCardInfo.fHandlCardTime "
        "as fHandlCardTime, Tab_TCherCardInfo.Remark as Remark, Grade.GradeName as GradeName, Class.ClassName "
        "as ClassName from Tab_TCherCardInfo, Tab_TeacherInfo, Grade, Class where ",
    .baseCondition =
        "Tab_TCherCardInfo.wkNo = Tab_TeacherInfo.wkNo and Grade.Gradecode = Tab_TeacherInfo.GradeCode "
        "and Class.Classcode = Tab_TeacherInfo.ClassCode",
};

const CardMngKind kParentKind{kParentDescription,
                              CFamilyMngView::IDC_STUNO,
                              CFamilyMngView::IDC_STUNAME,
                              CFamilyMngView::IDC_PICK,
                              WM_FAMILYVIEW_STUDENT_PICKED,
                              "家长配卡",
                              "信息修改",
                              nullptr};

const CardMngKind kStaffKind{kStaffDescription,
                             CTeCherCardMngView::IDC_WKNO,
                             CTeCherCardMngView::IDC_WKNAME,
                             CTeCherCardMngView::IDC_PICK,
                             WM_TCARDVIEW_TEACHER_PICKED,
                             "教师配卡",
                             "修改",
                             "换卡"};

}  // namespace

// Keeps a reference to kind, which itself refers to its description, so both must outlive the
// view; the constants above do.
template <class Side, class Dialog, class Picker>
CCardWindowView<Side, Dialog, Picker>::CCardWindowView(const CardMngKind& kind, QWidget* parent)
    : CRecordView(kind.description, parent), m_kind(kind) {
  MapControl(kind.pickButton, BN_CLICKED, [this] { PickPerson(); });
  // wParam is the address of the sender's QString, which must stay alive until the handler
  // returns; the pointer is not kept.
  MapMessage(kind.pickedMessage, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    // The staff card dialog's set-teacher message has this number too, with another lParam: only lParam 0 acts.
    if (lParam == 0) OnPersonPicked(*reinterpret_cast<const QString*>(wParam));
    return 1;
  });
}

// A nonzero m_hReader stands for a connected reader. Without one the user is told to connect it
// and the answer is no.
template <class Side, class Dialog, class Picker>
bool CCardWindowView<Side, Dialog, Picker>::AddAllowed() {
  if (theApp.m_hReader != 0) return true;
  MessageBox(this, QStringLiteral("请先进行设备连接."));
  return false;
}

template <class Side, class Dialog, class Picker>
void CCardWindowView<Side, Dialog, Picker>::OnAdd() {
  // Every issue makes a new dialog; the one held before goes once it is hidden.
  if (Dialog* dlg = m_dialog.Replace(CCardDialog::New<Dialog>()))
    dlg->OpenForIssue(QString::fromUtf8(m_kind.issueTitle));
}

template <class Side, class Dialog, class Picker>
void CCardWindowView<Side, Dialog, Picker>::OnModify(const RowMap& row) {
  // Chosen before GetOrCreate, after which a dialog would be held in either case. For staff cards
  // a change with no dialog held is titled "换卡"; once an issue or change has left one, the title
  // is "修改".
  const char* title = m_dialog.get() || !m_kind.newChangeTitle ? m_kind.changeTitle : m_kind.newChangeTitle;
  if (Dialog* dlg = m_dialog.GetOrCreate()) dlg->OpenForChange(QString::fromUtf8(title), row);
}

template <class Side, class Dialog, class Picker>
void CCardWindowView<Side, Dialog, Picker>::OnShowDetails(const RowMap& row) {
  // Held apart from m_dialog, so looking at details neither replaces a card dialog nor alters
  // which title OnModify picks.
  if (Dialog* dlg = m_details.GetOrCreate()) dlg->OpenForDetails(row);
}

template <class Side, class Dialog, class Picker>
void CCardWindowView<Side, Dialog, Picker>::PickPerson() {
  m_pPicker = CDlgPersonSel::Open<Picker>(nullptr);
  m_strMode = QStringLiteral("查询");
}

template <class Side, class Dialog, class Picker>
void CCardWindowView<Side, Dialog, Picker>::OnPersonPicked(const QString& label) {
  // The name is the text before the first bracket: "Li(1001)" has it at 2 and gives "Li". Without
  // a bracket indexOf gives -1 and the whole label becomes the name.
  const qsizetype open = label.indexOf(u'(');
  SetDlgItemText(m_kind.holderFilter, CCardDialog::NumberInLabel(label));
  SetDlgItemText(m_kind.nameFilter, open >= 0 ? label.left(open) : label);
}

// The template's members are defined in this file, so they are instantiated here for both windows;
// a further window needs its own line, or its users fail to link.
template class CCardWindowView<ParentCardWindow, CDlgFamilyInfo, CDlgStuSel>;
template class CCardWindowView<StaffCardWindow, CDlgTCherCardInfo, CDlgTCherSel>;

CFamilyMngView::CFamilyMngView(QWidget* parent) : CCardWindowView(kParentKind, parent) {}

// Adds the one value DeleteRow needs that no column shows. A SerialNo that is no number is stored
// as 0.
void CFamilyMngView::FillRow(int row, const AdoRecordsetPtr& rs) {
  CRecordView::FillRow(row, rs);
  // The parent the row shows, whatever the sort does to the rows.
  List().SetItemData(row, quintptr(rs->GetCollect(QStringLiteral("SerialNo")).toInt()));
}

RowDelete CFamilyMngView::PrepareDelete(int row) {
  // By the parent's own row: an imported parent has no card, and a card number would name every such parent.
  const QString card = List().GetItemText(row, 2);
  AdoStatements statements{
      {QStringLiteral("delete from Tab_FamilyInfo where SerialNo = ?"), {qint64(List().GetItemData(row))}, true}};
  if (!card.isEmpty())
    statements.push_back({QStringLiteral("delete from Tab_ElecLabelInfo where ElecLabelNo = ?"), {card}});
  return [statements] { return RunDeleteTogether(statements); };
}

CTeCherCardMngView::CTeCherCardMngView(QWidget* parent) : CCardWindowView(kStaffKind, parent) {}

RowDelete CTeCherCardMngView::PrepareDelete(int row) {
  const QString card = List().GetItemText(row, 2);
  const AdoStatements statements{{QStringLiteral("delete from Tab_TCherCardInfo where ElecLabelNo = ?"), {card}, true},
                                 {QStringLiteral("delete from Tab_ElecLabelInfo where ElecLabelNo = ?"), {card}}};
  return [statements] { return RunDeleteTogether(statements); };
}
