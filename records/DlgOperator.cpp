#include "records/DlgOperator.h"

#include "core/MD5.h"
#include "core/StationSettings.h"
#include "core/TovraneApp.h"
#include "core/ui/ListCtrlCl.h"
#include "core/ui/RecordView.h"
#include "platform/clock.h"
#include "platform/msgbox.h"

using namespace platform;

namespace {

// The account that no one may delete; compared exactly, so "Sorel" is an ordinary account.
const QString kSuperUser = QStringLiteral("sorel");

bool RunStatement(const QString& statement, const AdoValues& values) {
  if (!theApp.m_adoConn) return false;
  const AdoResult result = theApp.m_adoConn->RunSql(statement, values);
  platform::ShowBoxes(result.errors);
  return result.ok;
}

}  // namespace

// ---- CDlgOperator ----

CDlgOperator::CDlgOperator(QWidget* parent) : CDialog(IDD, parent) {
  // This must come before Create: the template's controls are made there, and OnInitDialog expects
  // the list to be a CListCtrlCl.
  RegisterReportListControl();  // the template's list is the report list
  MapControl(IDC_ADD, BN_CLICKED, [this] { AddOperator(); });
  MapControl(IDC_QUERY, BN_CLICKED, [this] { ListOperators(); });
  MapControl(IDC_DELETE, BN_CLICKED, [this] { DeleteOperator(); });
  MapControl(IDC_MODIFY, BN_CLICKED, [] {});
}

bool CDlgOperator::OnInitDialog() {
  ShowDlgItem(IDC_MODIFY, false);
  // The installation's choice; without it the password edit opens empty.
  m_strOpPwd = station_settings::Read(station_settings::kDefaultOperatorPassword);
  m_listOperators = DlgItem<CListCtrlCl>(IDC_LIST);
  m_listOperators->AddColumn(0, QStringLiteral("序号"), 80);
  m_listOperators->AddColumn(1, QStringLiteral("用户名"), 140);
  m_listOperators->AddColumn(2, QStringLiteral("创建时间"), 160);
  m_listOperators->ApplyRowHeight();
  m_listOperators->m_header.m_fHeightScale = 1.0f;
  m_listOperators->m_header.m_nFontHeight = 14;
  m_listOperators->m_header.m_nFontWidth = 0;
  m_listOperators->m_nRowFontHeight = 14;
  m_listOperators->m_nRowFontWidth = 0;
  // Grid lines and whole-row selection are the report list's own.
  SetDlgItemText(IDC_OP_NAME, m_strOpName);
  SetDlgItemText(IDC_OP_PWD, m_strOpPwd);
  return true;
}

void CDlgOperator::ReadEdits() {
  m_strOpName = GetDlgItemText(IDC_OP_NAME);
  m_strOpPwd = GetDlgItemText(IDC_OP_PWD);
}

void CDlgOperator::ListOperators() {
  ReadEdits();
  AdoRecordsetPtr rs = records::SharedQuery(QStringLiteral("select * from Operator"));
  m_listOperators->DeleteAllItems();
  if (!rs->IsOpen()) return;  // the database's text has been shown
  for (int n = 0; !rs->IsEOF(); rs->MoveNext(), ++n) {
    m_listOperators->InsertItem(n, QString::number(n));
    // The name as stored: the delete and the super-user test go by this text, and "abc " is not "abc".
    m_listOperators->SetItemText(n, 1, rs->GetCollect(QStringLiteral("OpName")).toString());
    m_listOperators->SetItemText(n, 2, records::Field(rs, "CreateTime"));
  }
}

void CDlgOperator::AddOperator() {
  ReadEdits();
  if (m_strOpName.isEmpty()) {
    MessageBox(this, QStringLiteral("用户名不能为空."));
    return;
  }
  if (m_strOpPwd.isEmpty()) {
    MessageBox(this, QStringLiteral("密码不能为空."));
    return;
  }
  // One account per name: a delete removes every account of its name, and would take the first one along.
  AdoRecordsetPtr named =
      records::SharedQuery(QStringLiteral("select count(*) from Operator where OpName = ?"), {m_strOpName});
  if (!named->IsOpen()) return;  // the database's text has been shown
  if (!named->IsEOF() && named->GetCollect(0).toInt() > 0) {
    MessageBox(this, QStringLiteral("该用户名已存在."));
    return;
  }
  const QString created = Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (RunStatement(QStringLiteral("insert into Operator (OpName, OpPwd, CreateTime) values (?, ?, ?)"),
                   {m_strOpName, CMD5().MD5Hex(m_strOpPwd), created}))
    MessageBox(this, QStringLiteral("用户添加成功."));
  ListOperators();
}

void CDlgOperator::DeleteOperator() {
  for (int row = 0; row < m_listOperators->GetItemCount(); ++row) {
    if (!m_listOperators->GetItemState(row, CListCtrlCl::LVIS_SELECTED)) continue;
    const QString name = m_listOperators->GetItemText(row, 1);  // whole: a cut name is another account's
    if (name == kSuperUser) {
      MessageBox(this, QStringLiteral("超级用户不可删除."));
      return;
    }
    if (MessageBox(this, QStringLiteral("确认要删除？"), QString(), MB_YESNO) != IDYES) continue;
    if (RunStatement(QStringLiteral("delete from Operator where OpName = ?"), {name})) {
      MessageBox(this, QStringLiteral("删除成功."));
      ListOperators();
    } else {
      MessageBox(this, QStringLiteral("删除失败."));
    }
    return;  // one name per click
  }
}

// ---- CDlgModPwd ----

CDlgModPwd::CDlgModPwd(QWidget* parent) : CDialog(IDD, parent) {
  MapControl(IDOK, BN_CLICKED, [this] { ChangeOperatorPassword(); });
}

void CDlgModPwd::ChangeOperatorPassword() {
  m_strOldPwd = GetDlgItemText(IDC_OLD_PWD);
  m_strOldPwdAgain = GetDlgItemText(IDC_OLD_PWD_AGAIN);
  m_strNewPwd = GetDlgItemText(IDC_NEW_PWD);
  if (m_strOldPwd.isEmpty()) {
    MessageBox(this, QStringLiteral("请输入旧密码."));
    return;
  }
  if (m_strOldPwdAgain.isEmpty()) {
    MessageBox(this, QStringLiteral("请再次输入旧密码."));
    return;
  }
  if (m_strOldPwdAgain != m_strOldPwd) {
    MessageBox(this, QStringLiteral("两次输入的旧密码不一致."));
    return;
  }
  const CMD5 md5;
  AdoRecordsetPtr rs = records::SharedQuery(QStringLiteral("select OpName, OpPwd from Operator where OpName = ?"),
                                            {theApp.m_strLoginTel});
  if (!rs->IsOpen()) {  // the database's text has been shown
    DestroyWindow();
    return;
  }
  QString stored;  // the last row's: accounts of one name may differ
  for (; !rs->IsEOF(); rs->MoveNext()) stored = records::Field(rs, "OpPwd");
  if (stored != md5.MD5Hex(m_strOldPwd)) {
    MessageBox(this, QStringLiteral("输入旧密码错误."));
    return;
  }
  if (!RunStatement(QStringLiteral("update Operator set OpPwd = ? where OpName = ?"),
                    {md5.MD5Hex(m_strNewPwd), theApp.m_strLoginTel})) {
    DestroyWindow();
    return;
  }
  MessageBox(this, QStringLiteral("密码修改成功."));
}
