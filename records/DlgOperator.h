#pragma once
// The operator accounts (table Operator): "用户管理" (dialog 340) lists, adds and deletes them; "密码修改"
// (dialog 342) changes the password of the account named like the logged-in platform phone. Passwords are kept
// as MD5 digests only. Both are modeless and own themselves: the main frame creates a new one per command,
//   auto* dlg = new CDlgOperator(frame); dlg->Create(); dlg->ShowWindow(SW_SHOW); dlg->CenterWindow();
// and each deletes itself once it closes.
#include <QString>

#include "platform/ui/dialog.h"

class CListCtrlCl;

class CDlgOperator : public platform::CDialog {
 public:
  static constexpr int IDD = 340;
  enum ControlId : int {
    IDC_OP_NAME = 1095,
    IDC_OP_PWD = 1096,
    IDC_ADD = 1097,
    IDC_QUERY = 1098,
    IDC_LIST = 10941,
    IDC_DELETE = 10990,
    IDC_MODIFY = 11001,
  };

  explicit CDlgOperator(QWidget* parent = nullptr);

  // "查询", and after an add or a delete: every account, numbered from "0" in the order read.
  void ListOperators();
  // "添加": one account of the typed name and password; a name in use already is refused.
  void AddOperator();
  // "删除": the first selected name confirmed, every account of that name; the super user stays.
  void DeleteOperator();

 protected:
  bool OnInitDialog() override;
  void OnOK() override { DestroyWindow(); }
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override { deleteLater(); }

 private:
  void ReadEdits();

  CListCtrlCl* m_listOperators = nullptr;
  QString m_strOpName;
  QString m_strOpPwd;
};

class CDlgModPwd : public platform::CDialog {
 public:
  static constexpr int IDD = 342;
  enum ControlId : int { IDC_OLD_PWD = 10980, IDC_OLD_PWD_AGAIN = 10991, IDC_NEW_PWD = 1100 };

  explicit CDlgModPwd(QWidget* parent = nullptr);

  // "修改" and Enter. Success keeps the dialog open; a failed update closes it.
  void ChangeOperatorPassword();

 protected:
  void OnCancel() override { DestroyWindow(); }
  void PostNcDestroy() override { deleteLater(); }

 private:
  QString m_strOldPwd;
  QString m_strOldPwdAgain;
  QString m_strNewPwd;
};
