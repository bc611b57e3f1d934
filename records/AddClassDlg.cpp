/*
 * Lets the user add a grade or class record and maintain the pool of codes in EduCode from which
 * those records take their codes. The constructor ties the controls to handlers, and the two
 * radios load the grade list and set the mode. Picks in the lists are kept in m_strGradeCode and
 * m_strClassCode, which the add and delete handlers use later without reading the lists again. New
 * codes are numbered by NextNumber, while the submit reads the lists afresh, checks the code
 * against Grade or Class, inserts the record and has the active view refill its grades.
 */
#include "records/AddClassDlg.h"

#include <QComboBox>
#include <algorithm>

#include "core/TovraneApp.h"
#include "core/ui/MainWnd.h"
#include "core/ui/RecordView.h"
#include "records/ClassMngView.h"

namespace {

// Serves both as the first list entry and as the text IsCode rejects, so both must use this one
// constant.
constexpr char kChoose[] = "请选择";

// Shows whatever errors the connection reports, then returns whether the statement succeeded;
// callers show their success message only on true. Without a connection it returns false and shows
// nothing.
bool RunStatement(const QString& statement, const AdoValues& values = {}) {
  if (!theApp.m_adoConn) return false;
  const AdoResult result = theApp.m_adoConn->RunSql(statement, values);
  platform::ShowBoxes(result.errors);
  return result.ok;
}

}  // namespace

CAddClassDlg::CAddClassDlg(QWidget* parent) : CDialog(kTemplateId, parent) {
  // IDOK arrives from Enter as well as from the button, so both submit.
  MapControl(platform::IDOK, platform::BN_CLICKED, [this] { InsertGradeOrClass(); });
  MapControl(IDC_GRADE_RADIO, platform::BN_CLICKED, [this] { OnGradeRadio(); });
  MapControl(IDC_CLASS_RADIO, platform::BN_CLICKED, [this] { OnClassRadio(); });
  MapControl(IDC_GRADECODE, platform::CBN_SELCHANGE, [this] { OnGradeCodeChanged(); });
  MapControl(IDC_CLASSCODE, platform::CBN_SELCHANGE, [this] { OnClassCodeChanged(); });
  MapControl(IDC_ADD_GRADECODE, platform::BN_CLICKED, [this] { AddGradeCode(); });
  MapControl(IDC_DELETE_GRADECODE, platform::BN_CLICKED, [this] { DeleteGradeCode(); });
  MapControl(IDC_ADD_CLASSCODE, platform::BN_CLICKED, [this] { AddClassCode(); });
  MapControl(IDC_DELETE_CLASSCODE, platform::BN_CLICKED, [this] { DeleteClassCode(); });
}

bool CAddClassDlg::OnInitDialog() {
  for (int id : {IDC_GRADECODE, IDC_CLASSCODE}) {
    if (auto* codes = DlgItem<QComboBox>(id)) {
      codes->addItem(QString::fromUtf8(kChoose));
      // Qt selects the first item added to an empty combo box; -1 undoes that. The codes
      // themselves are loaded once a radio is clicked.
      codes->setCurrentIndex(-1);
    }
  }
  return true;
}

bool CAddClassDlg::IsCode(const QString& code) { return !code.isEmpty() && code != QString::fromUtf8(kChoose); }

void CAddClassDlg::FillCodeList(int id, const QString& statement, const AdoValues& values) {
  auto* codes = DlgItem<QComboBox>(id);
  AdoRecordsetPtr rs = records::SharedQuery(statement, values);
  // Checked before the clear, so a failed query leaves the old entries in place.
  if (!codes || !rs->IsOpen()) return;
  codes->clear();
  AddString(id, QString::fromUtf8(kChoose));
  for (; !rs->IsEOF(); rs->MoveNext()) AddString(id, rs->GetCollect(0).toString());
  // Leaves nothing selected. CBN_SELCHANGE comes only from the user, so a refill does not run the
  // change handlers and the remembered codes stay as they were.
  codes->setCurrentIndex(-1);
}

// ---- Radios and code lists ----

void CAddClassDlg::OnGradeRadio() {
  // AddGradeCode also calls this directly; with the other radio checked, the mode and the lists
  // then stay unchanged.
  if (!IsDlgButtonChecked(IDC_GRADE_RADIO)) return;
  m_bAddGrade = true;
  m_bClassMode = false;
  FillCodeList(IDC_GRADECODE, QStringLiteral("select distinct GradeCode from EduCode"));
  EnableDlgItem(IDC_CLASSCODE, false);
}

void CAddClassDlg::OnClassRadio() {
  EnableDlgItem(IDC_CLASSCODE, true);
  if (!IsDlgButtonChecked(IDC_CLASS_RADIO)) return;
  m_bAddGrade = false;
  m_bClassMode = true;
  FillCodeList(IDC_GRADECODE, QStringLiteral("select distinct GradeCode from EduCode"));
}

void CAddClassDlg::OnGradeCodeChanged() {
  m_strGradeCode = GetDlgItemText(IDC_GRADECODE);
  // The flag follows the list used last: a grade pick sets it, a class pick clears it.
  // m_bClassMode keeps the radio's choice meanwhile.
  m_bAddGrade = true;
  FillCodeList(IDC_CLASSCODE, QStringLiteral("select distinct ClassCode from EduCode where GradeCode = ?"),
               {m_strGradeCode});
}

void CAddClassDlg::OnClassCodeChanged() {
  m_strClassCode = GetDlgItemText(IDC_CLASSCODE);
  m_bAddGrade = false;
}

// ---- The code pool ----

std::optional<int> CAddClassDlg::NextNumber(const QString& copy, const QString& codes, const AdoValues& values,
                                            int prefixLength) {
  // Before the first "+" there is no copy to drop: the connection says so, and the copy is made all the same.
  RunStatement(QStringLiteral(" drop table EduCode_tmp "));
  // "select ... into" creates EduCode_tmp and fails if the table exists, hence the drop first.
  if (!RunStatement(copy)) return std::nullopt;
  // Numbered from the highest code present, not by counting: after a code was removed a count would make an
  // existing code again.
  AdoRecordsetPtr rs = records::SharedQuery(codes, values);
  if (!rs->IsOpen()) return std::nullopt;
  // Starting from 0 makes the first code number 1 when no row matches. For grade "03" with "0301"
  // and "0304", prefixLength 2 leaves 1 and 4, so the result is 5 and AddClassCode builds "0305".
  // Text that is not a number counts as 0.
  int highest = 0;
  for (; !rs->IsEOF(); rs->MoveNext())
    highest = std::max(highest, rs->GetCollect(0).toString().mid(prefixLength).toInt());
  return highest + 1;
}

void CAddClassDlg::AddGradeCode() {
  if (!m_bAddGrade) {
    MessageBox(this, QStringLiteral("请选择年级."));
    return;
  }
  const std::optional<int> next =
      NextNumber(QStringLiteral("select  distinct GradeCode into EduCode_tmp from EduCode "),
                 QStringLiteral("select  *  from EduCode_tmp  order by GradeCode desc"), {}, 0);
  if (!next) return;  // no code is made from a count that was not read
  // Pads to at least two digits: 7 becomes "07", and its first class "0701". The pool holds a
  // grade only through its class rows, so a new grade needs one at once.
  const QString grade = QStringLiteral("%1").arg(*next, 2, 10, QChar(u'0'));
  const bool ok =
      RunStatement(QStringLiteral("insert into EduCode (GradeCode, ClassCode) values (?, ?)"), {grade, grade + "01"});
  OnGradeRadio();
  if (ok) MessageBox(this, QStringLiteral("年级代码添加成功."));
}

void CAddClassDlg::DeleteGradeCode() {
  if (!IsCode(m_strGradeCode)) {
    MessageBox(this, QStringLiteral("请选择年级代码."));
    return;
  }
  if (MessageBox(this, QStringLiteral("删除年级代码，其下所有班级代码也将一起删除，确认要删除年级代码?"), QString(),
                 platform::MB_OKCANCEL) != platform::IDOK)
    return;
  if (RunStatement(QStringLiteral("delete from EduCode where GradeCode = ?"), {m_strGradeCode}))
    MessageBox(this, QStringLiteral("年级代码删除成功."));
  // The remembered class may have belonged to this grade; once cleared, DeleteClassCode refuses
  // until another is picked.
  m_strClassCode.clear();
}

void CAddClassDlg::AddClassCode() {
  // Tests m_bClassMode, not m_bAddGrade, because picking the grade needed here has just set
  // m_bAddGrade.
  if (!m_bClassMode) {
    MessageBox(this, QStringLiteral("请选择班级."));
    return;
  }
  // The length of this text is the prefix NextNumber cuts off, so stray blanks would shift the
  // cut.
  const QString grade = m_strGradeCode.trimmed();
  if (!IsCode(grade)) {
    MessageBox(this, QStringLiteral("请选择年级代码."));
    return;
  }
  const std::optional<int> next =
      NextNumber(QStringLiteral("select  distinct GradeCode,ClassCode into EduCode_tmp from EduCode "),
                 QStringLiteral("select ClassCode from EduCode_tmp where GradeCode = ? order by ClassCode desc"),
                 {grade}, int(grade.size()));
  if (!next) return;
  const bool ok = RunStatement(QStringLiteral("insert into EduCode (GradeCode, ClassCode) values (?, ?)"),
                               {grade, grade + QStringLiteral("%1").arg(*next, 2, 10, QChar(u'0'))});
  OnClassRadio();
  if (ok) MessageBox(this, QStringLiteral("班级代码添加成功."));
}

void CAddClassDlg::DeleteClassCode() {
  if (!IsCode(m_strClassCode)) {
    MessageBox(this, QStringLiteral("请选择班级代码."));
    return;
  }
  if (MessageBox(this, QStringLiteral("删除班级代码将会影响班级数据使用，确认要删除班级代码?"), QString(),
                 platform::MB_OKCANCEL) != platform::IDOK)
    return;
  if (RunStatement(QStringLiteral("delete from EduCode where ClassCode = ?"), {m_strClassCode}))
    MessageBox(this, QStringLiteral("班级代码删除成功."));
  m_strClassCode.clear();
}

// ---- Submit ----

bool CAddClassDlg::CodeInUse(const QString& table, const QString& column, const QString& code) {
  // Table and column names cannot be bound as parameters, so they go into the text and callers
  // pass literals; the code itself is bound.
  AdoRecordsetPtr rs =
      records::SharedQuery(QStringLiteral("select count(*) from %1 where %2 = ?").arg(table, column), {code});
  return rs->IsOpen() && !rs->IsEOF() && rs->GetCollect(0).toInt() > 0;
}

void CAddClassDlg::InsertGradeOrClass() {
  // The list texts become the codes, also for the "-" buttons after this submit.
  m_strGradeCode = GetDlgItemText(IDC_GRADECODE);
  m_strClassCode = GetDlgItemText(IDC_CLASSCODE);
  if (!IsDlgButtonChecked(IDC_GRADE_RADIO) && !IsDlgButtonChecked(IDC_CLASS_RADIO)) {
    MessageBox(this, QStringLiteral("请选择年级或班级."));
    return;
  }
  if (!IsCode(m_strGradeCode)) {
    MessageBox(this, QStringLiteral("请选择年级代码."));
    return;
  }
  if (!m_bAddGrade && !IsCode(m_strClassCode)) {
    MessageBox(this, QStringLiteral("请选择班级代码."));
    return;
  }
  // The order matters: the grade insert appends the list whole, while the class insert picks by
  // index because Gradecode stands between name and address.
  const AdoValues details = {GetDlgItemText(IDC_NAME), GetDlgItemText(IDC_ADDR), GetDlgItemText(IDC_LINKMAN),
                             GetDlgItemText(IDC_LINKTEL)};
  // Codes stay unique: a second grade under a code in use would list every student of that grade twice.
  bool ok = false;
  if (m_bAddGrade && CodeInUse(QStringLiteral("Grade"), QStringLiteral("gradecode"), m_strGradeCode)) {
    MessageBox(this, QStringLiteral("该年级代码已存在，请重新选择."));
  } else if (!m_bAddGrade && CodeInUse(QStringLiteral("Class"), QStringLiteral("Classcode"), m_strClassCode)) {
    MessageBox(this, QStringLiteral("该班级代码已存在，请重新选择."));
  } else if (m_bAddGrade) {
    ok = RunStatement(
        QStringLiteral("insert into Grade (gradecode, GradeName, Addr, LinkMan, LinkTel) values (?, ?, ?, ?, ?)"),
        AdoValues{m_strGradeCode} + details);
  } else {
    ok = RunStatement(QStringLiteral("insert into Class (Classcode, ClassName, Gradecode, Addr, LinkMan, LinkTel) "
                                     "values (?, ?, ?, ?, ?, ?)"),
                      AdoValues{m_strClassCode, details[0], m_strGradeCode, details[1], details[2], details[3]});
  }
  // The grades window refills its grade filter whatever came of the insert.
  if (theApp.m_pMainWnd)
    if (auto* view = theApp.m_pMainWnd->ActiveViewOf<platform::CWnd>()) view->SendMessage(WM_CLASSVIEW_FILL_GRADES);
  // A duplicate code also ends here, after its own message. The dialog stays open with the typed
  // details, since only success reaches OnOK.
  if (!ok) {
    MessageBox(this, QStringLiteral("数据添加失败."));
    return;
  }
  MessageBox(this, QStringLiteral("数据添加成功."));
  OnOK();
}
