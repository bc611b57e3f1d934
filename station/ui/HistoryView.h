#pragma once
// The history windows of the station (handovers, staff attendances): a form on a template of its own that lists
// one kind of Tab_HistoryInfo row filtered by day and the window's own filters, deletes one event, exports the
// list, starts the window's station dialog, and lists the day's events again when that dialog records one while
// the window is the active view. A window is a CHistoryView with its HistoryDescription (the table of what
// differs) and its own filters. Everything runs on the user-interface thread.
//
// Each listed row keeps the event's auto-numbered key (Tab_HistoryInfo.SerialNo) as its item data, so a delete
// removes exactly that event, never another one that carries the same history number.
#include <QDate>
#include <QString>
#include <span>

#include "core/ui/ListCtrlCl.h"
#include "core/ui/RecordView.h"
#include "platform/ado/adoconn.h"
#include "platform/ui/formview.h"

// The tables and fixed joins of one query: the statement's text up to its WHERE, and the conditions that join
// the tables (the kind condition comes first, the filters' conditions after them).
struct HistoryJoin {
  const char* select;
  const char* joins;
};

struct HistoryDescription {
  int templateId;
  int listId, startId, queryId, deleteId, exportId, dateId;
  std::span<const records::Column> columns;
  std::span<const records::Placement> placements;
  const char* cardType;           // Tab_HistoryInfo.IdCardType of the listed rows
  HistoryJoin query;              // the button "查询" and the "weixin" refresh
  HistoryJoin device;             // the "device" refresh: card events whose card is still bound
  bool clearsFirst;               // queries and refreshes empty the list first, else only once a statement opened
  platform::UINT refreshMessage;  // sent by the station dialog: wParam the day, lParam the source word
  QString (*dayAtStart)(const QDate& today);
  const char* reportTitle;
  void (*start)(QWidget* topLevel);  // opens the one station dialog
};

class CHistoryView : public platform::CFormView {
 public:
  explicit CHistoryView(const HistoryDescription& description, QWidget* parent = nullptr);

  // Button "查询": the events that the conditions select.
  void QueryRecords();
  // The refresh message: the events of `day` ("%d-%d-%d") recorded from `source` ("device": card events, whose
  // card is still bound; "weixin": platform events, listed as the query lists them). The day stays the date
  // condition of later queries. Returns 1.
  platform::LRESULT OnRefreshLatest(const QString& day, const QString& source);
  // Button "删除": asks for each selected row from the top until the operator answers Yes, then deletes that
  // one event.
  void OnDeleteRecord();
  // Button "Excel导出": the list as the window's workbook.
  void OnExportExcel();
  // The start button: the one station dialog, created when none is open, else brought to the front. It belongs
  // to the top-level frame, so closing the history window leaves it open.
  void OnStart();

  CListCtrlCl& List() const { return *m_list; }
  QString Source() const { return m_strSource; }
  QString DateText() const { return m_strDate; }

 protected:
  void OnInitialUpdate() override;
  void resizeEvent(QResizeEvent* event) override;
  // The end of the initial update, before the delete button is enabled: the window's filters.
  virtual void OnFiltersReady() {}
  // The window's own filter conditions, in the order they are appended after the day's.
  virtual QList<records::Condition> FilterConditions() = 0;

 private:
  void OnSize(int cx, int cy);
  void OnDateChanged();
  void RunQuery(const HistoryJoin& join);

  const HistoryDescription& m_description;
  QString m_strSource;
  CListCtrlCl* m_list = nullptr;
  QString m_strDate;
};
