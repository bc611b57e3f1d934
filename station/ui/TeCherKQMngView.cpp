/*
 * Describes the staff attendance history window to its base class and supplies its two extra
 * filters. The column, placement and query tables are gathered in one constant description, which
 * the constructor hands to CHistoryView. From then on, a change in the job number or name edit
 * rebuilds the matching stored condition, and FilterConditions returns the stored pair on request.
 * The controls are therefore not read when the filters are collected.
 */
#include "station/ui/TeCherKQMngView.h"

#include "station/ui/DlgTCherKQin.h"

using records::Column;
using records::Condition;
using records::Edge;
using records::Placement;

namespace {

// List columns; all centred.
constexpr Column kColumns[] = {
    {"序号", 80},
    {"考勤流水号", 120, "HistoryNo"},
    {"ID卡编号", 120, "ElecLabelNo"},
    {"工号", 120, "wkNo"},
    {"姓名", 120, "wkName"},
    {"年级", 100, "GradeName"},
    {"班级", 100, "ClassName"},
    {"职务", 100, "wkAcaTitle"},
    {"刷卡时间", 160, "SwingCardTime"},
};

// Neighbours fit by their numbers, so moving or widening one means adjusting the next: label 7005
// starts at 50 and is 50 wide, which is where the job number edit begins at 100. The buttons held
// to the right edge are 80 wide at offsets 100 apart, leaving 20 between them.
constexpr Placement kPlacements[] = {
    {CTeCherKQMngView::IDC_EXPORT, Edge::Right, 200, 40, 80, 25},
    {CTeCherKQMngView::IDC_START, Edge::Right, 500, 40, 80, 25},
    {CTeCherKQMngView::IDC_QUERY, Edge::Right, 400, 40, 80, 25},
    {CTeCherKQMngView::IDC_DELETE, Edge::Right, 300, 40, 80, 25},
    {7005, Edge::Left, 50, 40, 50, 25},
    {CTeCherKQMngView::IDC_WKNO, Edge::Left, 100, 40, 100, 25},
    {7007, Edge::Left, 220, 40, 50, 25},
    {CTeCherKQMngView::IDC_WKNAME, Edge::Left, 270, 40, 100, 25},
    {7009, Edge::Left, 400, 40, 70, 25},
    {CTeCherKQMngView::IDC_DATE, Edge::Left, 475, 40, 120, 25},
};

// The query and platform attendances find the staff member by the event's UserID; card attendances by the card,
// through its current staff card binding, so an attendance with a card changed since is not listed.
const HistoryDescription kDescription = {
    CTeCherKQMngView::kTemplateId,
    CTeCherKQMngView::IDC_LIST,
    CTeCherKQMngView::IDC_START,
    CTeCherKQMngView::IDC_QUERY,
    CTeCherKQMngView::IDC_DELETE,
    CTeCherKQMngView::IDC_EXPORT,
    CTeCherKQMngView::IDC_DATE,
    kColumns,
    kPlacements,
    CTeCherKQMngView::kAttendanceCardType,
    {"select Tab_HistoryInfo.SerialNo as SerialNo, Tab_HistoryInfo.HistoryNo as HistoryNo, "
     "Tab_HistoryInfo.SwingCardTime as SwingCardTime, Tab_HistoryInfo.ElecLabelNo as ElecLabelNo, "
     "Tab_TeacherInfo.wkNo as wkNo, Tab_TeacherInfo.wkName as wkName, Tab_TeacherInfo.wkAcaTitle as wkAcaTitle, "
     "Grade.GradeName as GradeName, Class.ClassName as ClassName from Tab_HistoryInfo, Tab_TeacherInfo, Grade, "
     "Class where",
     "Tab_HistoryInfo.UserID = Tab_TeacherInfo.UserID AND Grade.Gradecode = Tab_TeacherInfo.GradeCode AND "
     "Class.Classcode = Tab_TeacherInfo.ClassCode"},
    {"select Tab_HistoryInfo.SerialNo as SerialNo, Tab_HistoryInfo.HistoryNo as HistoryNo, "
     "Tab_HistoryInfo.SwingCardTime as SwingCardTime, Tab_HistoryInfo.ElecLabelNo as ElecLabelNo, "
     "Tab_TCherCardInfo.wkNo as wkNo, Tab_TeacherInfo.wkName as wkName, Tab_TeacherInfo.wkAcaTitle as wkAcaTitle, "
     "Grade.GradeName as GradeName, Class.ClassName as ClassName from Tab_HistoryInfo, Tab_TeacherInfo, Grade, "
     "Class, Tab_TCherCardInfo where",
     "Tab_HistoryInfo.ElecLabelNo = Tab_TCherCardInfo.ElecLabelNo AND Grade.Gradecode = Tab_TeacherInfo.GradeCode "
     "AND Tab_TCherCardInfo.wkNo = Tab_TeacherInfo.wkNo AND Class.Classcode = Tab_TeacherInfo.ClassCode"},
    false,
    WM_ATTENDVIEW_SHOW_LATEST,
    [](const QDate& today) { return today.toString(QStringLiteral("yyyy-MM-dd")); },
    "考勤报表",
    [](QWidget* topLevel) { CDlgTCherKQin::Open(topLevel); },
};

}  // namespace

CTeCherKQMngView::CTeCherKQMngView(QWidget* parent) : CHistoryView(kDescription, parent) {
  MapControl(IDC_WKNO, platform::EN_CHANGE, [this] {
    const QString text = GetDlgItemText(IDC_WKNO);
    // The table prefix is required: the card join also reads Tab_TCherCardInfo, which has a wkNo
    // too. The text is kept apart from the SQL as the placeholder's value, so a quote in it stays
    // data. Typing 10% finds the job numbers beginning with 10, typing 10 finds just 10.
    m_wkNoCond = text.isEmpty() ? Condition{} : Condition{QStringLiteral("Tab_TeacherInfo.wkNo LIKE ?"), text};
  });
  MapControl(IDC_WKNAME, platform::EN_CHANGE, [this] {
    const QString text = GetDlgItemText(IDC_WKNAME);
    m_wkNameCond = text.isEmpty() ? Condition{} : Condition{QStringLiteral("Tab_TeacherInfo.wkName LIKE ?"), text};
  });
}

// The list has two entries whatever was typed; an emptied edit contributes an empty condition.
QList<Condition> CTeCherKQMngView::FilterConditions() { return {m_wkNoCond, m_wkNameCond}; }
