#include "records/DlgInfoModify.h"

#include <QComboBox>

#include "core/TovraneApp.h"
#include "platform/ado/adoconn.h"

CDlgInfoModify::CDlgInfoModify(QWidget* parent) : CDialog(kTemplateId, parent) {
  MapControl(platform::IDOK, platform::BN_CLICKED, [this] { SubmitGradeOrClass(); });
}

void CDlgInfoModify::Fill(const RowMap& row, bool classRow) {
  m_bClassRow = classRow;
  for (const auto& [id, key] : {std::pair{IDC_GRADECODE, "2"}, {IDC_CLASSCODE, "4"}}) {
    if (auto* codes = DlgItem<QComboBox>(id)) {
      codes->clear();
      codes->addItem(row.value(QLatin1String(key)));  // the only item, also when empty
      codes->setCurrentIndex(0);
    }
  }
  for (const auto& [id, key] :
       {std::pair{IDC_GRADENAME, "3"}, {IDC_CLASSNAME, "5"}, {IDC_ADDR, "6"}, {IDC_LINKMAN, "7"}, {IDC_LINKTEL, "8"}})
    SetDlgItemText(id, row.value(QLatin1String(key)));
  // Only the row's own name is open to change; a class row's grade name belongs to the Grade
  // record.
  EnableDlgItem(IDC_GRADENAME, !classRow);
  EnableDlgItem(IDC_CLASSCODE, classRow);
  EnableDlgItem(IDC_CLASSNAME, classRow);
}

void CDlgInfoModify::SubmitGradeOrClass() {
  if (!theApp.m_adoConn) return;
  const QString statement =
      m_bClassRow
          ? QStringLiteral("update Class set ClassName = ?, Addr = ?, LinkMan = ?, LinkTel = ? where Classcode = ?")
          : QStringLiteral("update Grade set GradeName = ?, Addr = ?, LinkMan = ?, LinkTel = ? where gradecode = ?");
  const AdoValues values = {GetDlgItemText(m_bClassRow ? IDC_CLASSNAME : IDC_GRADENAME), GetDlgItemText(IDC_ADDR),
                            GetDlgItemText(IDC_LINKMAN), GetDlgItemText(IDC_LINKTEL),
                            GetDlgItemText(m_bClassRow ? IDC_CLASSCODE : IDC_GRADECODE)};
  long changed = 0;
  const AdoResult result = theApp.m_adoConn->RunSql(statement, values, &changed);
  platform::ShowBoxes(result.errors);
  if (!result) return;
  // A record deleted meanwhile: nothing was changed, so nothing is reported as done.
  if (changed == 0) {
    MessageBox(this, QStringLiteral("数据修改失败."));
    return;
  }
  MessageBox(this, QStringLiteral("数据修改成功."));
  OnOK();
}
