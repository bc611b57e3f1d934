#pragma once
// The card registrations report (template 364, "智能卡"): every card bound to a staff member or to a parent whose
// child exists, and every stopped card, with its type and state; filtered by type and state name (exact), a
// card's registration and stop records deleted together, exported as "智能卡报表". No dialogs, no modify.
#include "core/ui/RecordView.h"

class CCardMngView : public records::CRecordView {
 public:
  static constexpr int kTemplateId = 364;
  enum ControlId : int {
    IDC_LIST = 2001,
    IDC_EXPORT = 2002,
    IDC_QUERY = 2003,
    IDC_DELETE = 2004,
    IDC_TYPE_LABEL = 2005,
    IDC_TYPE = 2006,
    IDC_STATE_LABEL = 2007,
    IDC_STATE = 2008,
  };
  explicit CCardMngView(QWidget* parent = nullptr);

  void QueryCards() { Query(); }
  void DeleteCard() { Delete(); }
  void ExportCardReport() { Export(); }

  // The statements that drop and make again the scratch tables the report reads, in their order.
  static QStringList RebuildStatements();

 protected:
  void OnFiltersReady() override;
  // Rebuilds the scratch tables, then selects from the last of them.
  QString QueryStatement(AdoValues& values) override;
  records::RowDelete PrepareDelete(int row) override;
};
