#include "records/CardReportView.h"

#include "core/TovraneApp.h"

using namespace records;

namespace {

constexpr Column kColumns[] = {
    {"序号", 80},
    {"智能卡编号", 200, "ElecLabelNo"},
    {"智能卡类型", 120, "CardTypeName"},
    {"持有者姓名", 120, "fName"},
    {"学生姓名", 120, "StuName"},
    {"智能卡状态", 80, "StatusName"},
    {"停办卡时间", 160, "fHandlCardTime"},
};

// "查询" is not the default button here.
constexpr Button kButtons[] = {
    {CCardMngView::IDC_EXPORT, "Excel导出", 200, Action::Export},
    {CCardMngView::IDC_QUERY, "查询", 400, Action::Query},
    {CCardMngView::IDC_DELETE, "删除", 300, Action::Delete},
};

// The names of Tab_CardTypeInfo and Tab_CardStatusInfo, matched as they stand.
constexpr ValueName kTypes[] = {{"家长卡", "家长卡"}, {"教师卡", "教师卡"}};
constexpr ValueName kStates[] = {{"未使用", "未使用"}, {"使用中", "使用中"}, {"停用", "停用"}};

constexpr Filter kFilters[] = {
    {FilterKind::Fixed, CCardMngView::IDC_TYPE, "类型：", 50, 50, 100, 100, 40, "CardTypeName", Compare::Equal, kTypes,
     CCardMngView::IDC_TYPE_LABEL},
    {FilterKind::Fixed, CCardMngView::IDC_STATE, "状态：", 220, 50, 270, 100, 40, "StatusName", Compare::Equal, kStates,
     CCardMngView::IDC_STATE_LABEL},
};

constexpr RecordDescription kDescription = {
    .listId = CCardMngView::IDC_LIST,
    .reportTitle = "智能卡报表",
    .columns = kColumns,
    .buttons = kButtons,
    .filters = kFilters,
    .select = "select * from temp3 where ",
    .baseCondition = "1 = 1",
    .emptiedBeforeQuery = false,
};

// The scratch tables, dropped and made again by every query (a missing one is no error): temp1 the bound staff
// and parent cards, temp2 the stopped cards, temp3 both; each union lists identical rows once. Inner joins
// throughout, so a card bound to nobody, or to a staff member or a parent's child that is gone, is not listed.
const char* const kRebuild[] = {
    "drop table temp1",
    "drop table temp2",
    "drop table temp3",
    "select Tab_ElecLabelInfo.ElecLabelNo as ElecLabelNo, Tab_CardTypeInfo.CardTypeName as CardTypeName, "
    "Tab_TeacherInfo.wkName as fName, '' as StuName, Tab_CardStatusInfo.StatusName as StatusName, "
    "Tab_TCherCardInfo.fHandlCardTime as fHandlCardTime into temp1 from Tab_ElecLabelInfo, Tab_CardStatusInfo, "
    "Tab_CardTypeInfo, Tab_TCherCardInfo, Tab_TeacherInfo where Tab_ElecLabelInfo.CardStatus = "
    "Tab_CardStatusInfo.CardStatus and Tab_CardTypeInfo.CardTypeCode = Tab_ElecLabelInfo.CardTypeCode and "
    "Tab_TCherCardInfo.ElecLabelNo = Tab_ElecLabelInfo.ElecLabelNo and Tab_TeacherInfo.wkNo = Tab_TCherCardInfo.wkNo "
    "union select Tab_ElecLabelInfo.ElecLabelNo, Tab_CardTypeInfo.CardTypeName, Tab_FamilyInfo.fName, "
    "Tab_StudentInfo.StuName, Tab_CardStatusInfo.StatusName, Tab_FamilyInfo.fHandlCardTime from Tab_ElecLabelInfo, "
    "Tab_CardTypeInfo, Tab_FamilyInfo, Tab_CardStatusInfo, Tab_StudentInfo where Tab_CardTypeInfo.CardTypeCode = "
    "Tab_ElecLabelInfo.CardTypeCode and Tab_FamilyInfo.ElecLabelNo = Tab_ElecLabelInfo.ElecLabelNo and "
    "Tab_CardStatusInfo.CardStatus = Tab_ElecLabelInfo.CardStatus and Tab_StudentInfo.StuNo = Tab_FamilyInfo.StuNo",
    "select Tab_StopCardInfo.ElecLabelNo as ElecLabelNo, Tab_CardTypeInfo.CardTypeName as CardTypeName, "
    "Tab_StopCardInfo.Person as fName, Tab_StopCardInfo.StuNo as StuName, Tab_CardStatusInfo.StatusName as "
    "StatusName, Tab_StopCardInfo.fHandlCardTime as fHandlCardTime into temp2 from Tab_StopCardInfo, "
    "Tab_CardStatusInfo, Tab_CardTypeInfo where Tab_CardStatusInfo.CardStatus = Tab_StopCardInfo.CardStatus and "
    "Tab_CardTypeInfo.CardTypeCode = Tab_StopCardInfo.CardTypeCode",
    "select * into temp3 from temp1 union select * from temp2",
};

}  // namespace

CCardMngView::CCardMngView(QWidget* parent) : CRecordView(kDescription, parent) {}

void CCardMngView::OnFiltersReady() {
  SelectFilterEntry(IDC_TYPE, QString::fromLatin1(kAll));
  SelectFilterEntry(IDC_STATE, QString::fromLatin1(kAll));
}

QStringList CCardMngView::RebuildStatements() {
  QStringList out;
  for (const char* statement : kRebuild) out << QString::fromUtf8(statement);
  return out;
}

QString CCardMngView::QueryStatement(AdoValues& values) {
  // Each statement on its own: one that fails is shown, and the query goes on with the scratch tables as they are.
  if (theApp.m_adoConn)
    for (const QString& statement : RebuildStatements())
      platform::ShowBoxes(theApp.m_adoConn->RunSql(statement).errors);
  return CRecordView::QueryStatement(values);
}

RowDelete CCardMngView::PrepareDelete(int row) {
  // The card's registration and all its stop records go together. A row may come from a stop record alone, so
  // a row went when either table still holds the card; a card neither holds (deleted meanwhile) is no success.
  return [card = List().GetItemText(row, 1)]() -> long {
    const QString held = Field(SharedQuery(QStringLiteral("select (select count(*) from Tab_ElecLabelInfo where "
                                                          "ElecLabelNo = ?) + (select count(*) from "
                                                          "Tab_StopCardInfo where ElecLabelNo = ?) as held"),
                                           {card, card}),
                               "held");
    if (held.toLong() == 0) return 0;
    return RunDeleteTogether({{QStringLiteral("delete from Tab_ElecLabelInfo where ElecLabelNo = ?"), {card}},
                              {QStringLiteral("delete from Tab_StopCardInfo where ElecLabelNo = ?"), {card}}});
  };
}
