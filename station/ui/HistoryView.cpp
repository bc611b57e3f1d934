#include "station/ui/HistoryView.h"

#include <QDateTimeEdit>
#include <QResizeEvent>

#include "core/FolderDateHelpers.h"
#include "core/ui/ListToExcel.h"
#include "core/TovraneApp.h"
#include "platform/clock.h"

using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;
using records::Condition;

namespace {

// records::CellText of the current row for a field already looked up; a column that maps values to texts
// takes that one's way.
QString FieldText(const AdoRecordsetPtr& rs, int field, const records::Column& column) {
  if (!column.field) return QString();
  if (!column.values.empty()) return records::CellText(rs, column);
  const QString text = rs->GetCollect(field).toString();
  return column.trimmed ? text.trimmed() : text;
}

}  // namespace

CHistoryView::CHistoryView(const HistoryDescription& description, QWidget* parent)
    : CFormView(description.templateId, parent), m_description(description) {
  RegisterReportListControl();  // the template's list is the report list
  MapMessage(description.refreshMessage, [this](WPARAM wParam, LPARAM lParam) -> LRESULT {
    return OnRefreshLatest(*reinterpret_cast<const QString*>(wParam), *reinterpret_cast<const QString*>(lParam));
  });
  MapControl(description.dateId, platform::DTN_DATETIMECHANGE, [this] { OnDateChanged(); });
  MapControl(description.queryId, platform::BN_CLICKED, [this] { QueryRecords(); });
  MapControl(description.deleteId, platform::BN_CLICKED, [this] { OnDeleteRecord(); });
  MapControl(description.exportId, platform::BN_CLICKED, [this] { OnExportExcel(); });
  MapControl(description.startId, platform::BN_CLICKED, [this] { OnStart(); });
}

void CHistoryView::OnInitialUpdate() {
  m_list = DlgItem<CListCtrlCl>(m_description.listId);
  records::AddColumns(*m_list, m_description.columns);
  records::ApplyListLook(*m_list);
  records::FitColumns(*m_list, m_description.columns);

  // Today, shown by the picker without counting as a pick.
  const QDate today = platform::Now().date();
  if (auto* picker = DlgItem<QDateTimeEdit>(m_description.dateId)) {
    QSignalBlocker quiet(picker);
    picker->setDate(today);
  }
  m_strDate = m_description.dayAtStart(today);

  OnFiltersReady();
  EnableDlgItem(m_description.deleteId, theApp.m_bCanDelete != FALSE);  // read only here, for the window's life
  OnSize(width(), height());
}

void CHistoryView::resizeEvent(QResizeEvent* event) {
  CFormView::resizeEvent(event);
  OnSize(event->size().width(), event->size().height());
}

void CHistoryView::OnSize(int cx, int cy) {
  if (m_list) records::PlaceControls(*this, m_list, m_description.placements, cx, cy);
}

void CHistoryView::OnDateChanged() {
  auto* picker = DlgItem<QDateTimeEdit>(m_description.dateId);
  if (!picker) return;
  m_strDate = FormatDateYmd(QDateTime(picker->date(), QTime(0, 0)));
  picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

void CHistoryView::QueryRecords() { RunQuery(m_description.query); }

LRESULT CHistoryView::OnRefreshLatest(const QString& day, const QString& source) {
  m_strDate = day;
  m_strSource = source;
  if (m_strSource == QLatin1String("weixin"))
    RunQuery(m_description.query);
  else if (m_strSource == QLatin1String("device"))
    RunQuery(m_description.device);
  else if (m_description.clearsFirst)
    m_list->DeleteAllItems();
  return 1;
}

void CHistoryView::RunQuery(const HistoryJoin& join) {
  QStringList where = {QStringLiteral("Tab_HistoryInfo.IdCardType = ?"), QString::fromUtf8(join.joins)};
  AdoValues values = {QString::fromLatin1(m_description.cardType)};
  const Condition dateCond =
      m_strDate.isEmpty() ? Condition{} : Condition{QStringLiteral("Tab_HistoryInfo.SwingDay = kv_day(?)"), m_strDate};
  for (const Condition& c : QList<Condition>{dateCond} + FilterConditions()) {
    if (!c.IsSet()) continue;
    where << c.sql;
    values << c.value;
  }
  // In the order the events were recorded.
  const QString statement = QStringLiteral("%1 %2 order by Tab_HistoryInfo.SerialNo")
                                .arg(QString::fromUtf8(join.select), where.join(QStringLiteral(" AND ")));
  if (m_description.clearsFirst) m_list->DeleteAllItems();
  AdoRecordsetPtr rs = records::SharedQuery(statement, values);
  if (!rs->IsOpen()) return;  // the database's text has been shown
  m_list->DeleteAllItems();
  // A day can hold thousands of events: every field is looked up by its name once, not once a row.
  const auto columns = m_description.columns;
  const int keyField = rs->GetFieldIndex(QStringLiteral("SerialNo"));
  QList<int> fields(columns.size(), -1);
  for (int c = 1; c < int(columns.size()); ++c)
    if (columns[c].field) fields[c] = rs->GetFieldIndex(QString::fromUtf8(columns[c].field));
  for (int n = 0; !rs->IsEOF(); rs->MoveNext(), ++n) {
    const AdoValue& key = rs->GetCollect(keyField);
    if (key.IsNull()) continue;
    const int row = m_list->InsertItem(n, QString::number(n));
    m_list->SetItemData(row, quintptr(key.toInt()));
    for (int c = 1; c < int(columns.size()); ++c) m_list->SetItemText(row, c, FieldText(rs, fields[c], columns[c]));
  }
  rs->Close();
}

void CHistoryView::OnDeleteRecord() {
  // The event itself, by its key: the history number alone is shared after a counter restart and by the other
  // kind's event of the same number.
  const bool deleted = records::DeleteFirstConfirmedRow(this, *m_list, [this](int row) -> records::RowDelete {
    return [key = qint64(m_list->GetItemData(row)), type = QString::fromLatin1(m_description.cardType)] {
      return records::RunDelete(QStringLiteral("delete from Tab_HistoryInfo where SerialNo = ? and IdCardType = ?"),
                                {key, type});
    };
  });
  if (deleted) QueryRecords();
}

void CHistoryView::OnExportExcel() {
  CListToExcel().ExportListAsWorkbook(*m_list, QString::fromUtf8(m_description.reportTitle));
}

void CHistoryView::OnStart() { m_description.start(window()); }
