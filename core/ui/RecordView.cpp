#include "core/ui/RecordView.h"

#include <QComboBox>
#include <QEvent>
#include <QResizeEvent>
#include <algorithm>

#include "core/TovraneApp.h"
#include "core/ui/ListToExcel.h"
#include "core/ui/MainWnd.h"
#include "platform/ui/controls.h"

using platform::LPARAM;
using platform::LRESULT;
using platform::WPARAM;

namespace records {

namespace {

constexpr char kDetails[] = "详细";
constexpr COLORREF kBlue = 0xFF0000;  // RGB(0, 0, 255)
constexpr int kButtonWidth = 80, kButtonHeight = 25, kButtonTop = 40, kFilterHeight = 25;
constexpr int kLabelIdBase = 100000;  // labels without an id of their own are placed under their input's id + this
// A card number column, and the widest number it shows: "01" or "02", the day, the five-digit counter.
constexpr char kCardNumberField[] = "ElecLabelNo";
constexpr char kWidestCardNumber[] = "022024030500001";

// Deletes the dialog it watches as soon as the program hides it (its buttons, its close box). A hide that the
// window system makes, a minimise, is no end: the restored dialog still holds what was typed.
class DeleteOnHide : public QObject {
 public:
  explicit DeleteOnHide(QWidget* dialog) : QObject(dialog) { dialog->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && !event->spontaneous()) watched->deleteLater();
    return false;
  }
};

}  // namespace

// ---- Shared pieces ----

void AddColumns(CListCtrlCl& list, std::span<const Column> columns) {
  for (int c = 0; c < int(columns.size()); ++c)
    list.AddColumn(c, QString::fromUtf8(columns[size_t(c)].caption), columns[size_t(c)].width);
}

void ApplyListLook(CListCtrlCl& list, int rowFontHeight) {
  list.ApplyRowHeight();
  list.m_header.m_fHeightScale = 1.5f;
  list.m_header.m_nFontHeight = 16;
  list.m_header.m_nFontWidth = 0;
  list.m_nRowFontHeight = rowFontHeight;
  list.m_nRowFontWidth = 0;
}

void FitColumns(CListCtrlCl& list, std::span<const Column> columns) {
  const QFontMetrics header(ListFont(list.m_header.m_nFontHeight, list.m_header.m_nFontWidth));
  const QFontMetrics cells(ListFont(list.m_nRowFontHeight, list.m_nRowFontWidth));
  for (int c = 0; c < list.GetColumnCount(); ++c) {
    int needed = header.horizontalAdvance(list.GetColumnCaption(c));
    if (c < int(columns.size()) && qstrcmp(columns[size_t(c)].field, kCardNumberField) == 0)
      needed = std::max(needed, cells.horizontalAdvance(QString::fromLatin1(kWidestCardNumber)));
    needed += 1;  // the line between two columns
    if (list.m_header.sectionSize(c) < needed) list.m_header.resizeSection(c, needed);
  }
}

QString CellText(const AdoRecordsetPtr& rs, const Column& column) {
  if (!column.field) return QString();
  const QString raw = rs->GetCollect(QString::fromUtf8(column.field)).toString();
  const QString text = column.trimmed ? raw.trimmed() : raw;
  if (column.values.empty()) return text;
  for (const ValueName& v : column.values)
    if (text == QString::fromUtf8(v.value)) return QString::fromUtf8(v.text);
  return QString();
}

void PlaceControls(platform::CWnd& wnd, QWidget* list, std::span<const Placement> placements, int cx, int cy) {
  if (list) list->setGeometry(0, kListTop, cx, std::max(0, cy - kListTop));
  for (const Placement& p : placements) {
    if (QWidget* w = wnd.GetDlgItem(p.id))
      w->setGeometry(p.edge == Edge::Right ? cx - p.x : p.x, p.y, p.width, p.height);
  }
  platform::FitControlsToText(wnd.GetSafeWidget());
}

int NarrowestWidth(std::span<const Placement> placements) {
  constexpr int kGap = 10;
  int narrowest = 0;
  for (const Placement& right : placements) {
    if (right.edge != Edge::Right) continue;
    narrowest = std::max(narrowest, right.x);
    for (const Placement& left : placements) {
      const bool sameRow = left.y < right.y + right.height && right.y < left.y + left.height;
      if (left.edge == Edge::Left && sameRow) narrowest = std::max(narrowest, left.x + left.width + kGap + right.x);
    }
  }
  return narrowest;
}

AdoRecordsetPtr SharedQuery(const QString& statement, const AdoValues& values) {
  if (!theApp.m_adoConn) return AdoRecordset::Failed(NoConnectionText());
  AdoRecordsetPtr rs = theApp.m_adoConn->OpenQuery(statement, values);
  platform::ShowBoxes(rs->Errors());
  return rs;
}

QString Field(const AdoRecordsetPtr& rs, const char* name) {
  return rs->GetCollect(QString::fromLatin1(name)).toString().trimmed();
}

QString SelectAllEntry(platform::CWnd& wnd, int comboId) {
  auto* combo = wnd.DlgItem<QComboBox>(comboId);
  if (!combo) return QString();
  combo->insertItem(0, QString::fromLatin1(kAll));
  combo->setCurrentIndex(0);
  return combo->currentText();
}

// ---- Grade and class filters ----

GradeClassFilter::GradeClassFilter(platform::CWnd& wnd, int gradeComboId, int classComboId, QString gradeColumn,
                                   QString classColumn)
    : m_wnd(wnd),
      m_gradeId(gradeComboId),
      m_classId(classComboId),
      m_gradeColumn(std::move(gradeColumn)),
      m_classColumn(std::move(classColumn)),
      m_strGradeName(QString::fromLatin1(kAll)),
      m_strClassName(QString::fromLatin1(kAll)) {}

void GradeClassFilter::FillGrades() {
  AdoRecordsetPtr rs = SharedQuery(QStringLiteral("select GradeName, gradecode from Grade"));
  for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext())
    m_wnd.AddString(m_gradeId, rs->GetCollect(QStringLiteral("GradeName")).toString(), Field(rs, "gradecode"));
  m_strGradeName = SelectAllEntry(m_wnd, m_gradeId);
  m_strClassName = SelectAllEntry(m_wnd, m_classId);
}

void GradeClassFilter::OnGradeChanged() {
  auto* grades = m_wnd.DlgItem<QComboBox>(m_gradeId);
  auto* classes = m_wnd.DlgItem<QComboBox>(m_classId);
  if (!grades || !classes) return;
  m_strGradeName = grades->currentText();
  classes->clear();
  if (m_strGradeName.isEmpty() || m_strGradeName == QLatin1String(kAll) || grades->currentIndex() < 0) {
    m_strClassName = QString::fromLatin1(kAll);
    m_gradeCond = {};  // the class condition stays, unused without a grade
    return;
  }
  // The classes of the chosen grade entry, each with its own code: a class of the same name in another grade
  // is not this one.
  m_strGradeCode = grades->currentData().toString();
  AdoRecordsetPtr rs = SharedQuery(
      QStringLiteral("select ClassName, Classcode from Class where Gradecode = ? order by SNo"), {m_strGradeCode});
  for (; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext())
    m_wnd.AddString(m_classId, rs->GetCollect(QStringLiteral("ClassName")).toString(), Field(rs, "Classcode"));
  m_strClassName = SelectAllEntry(m_wnd, m_classId);
  m_classCond = {};
  m_gradeCond = {m_gradeColumn + QStringLiteral(" LIKE ?"), m_strGradeCode};
}

void GradeClassFilter::OnClassChanged() {
  auto* classes = m_wnd.DlgItem<QComboBox>(m_classId);
  if (!classes) return;
  m_strClassName = classes->currentText();
  if (m_strClassName.isEmpty() || m_strClassName == QLatin1String(kAll)) {
    m_classCond = {};
    return;
  }
  m_strClassCode = classes->currentData().toString();
  m_classCond = {m_classColumn + QStringLiteral(" LIKE ?"), m_strClassCode};
}

QList<Condition> GradeClassFilter::Conditions() {
  if (!m_gradeCond.IsSet()) m_classCond = {};
  return {m_gradeCond, m_classCond};
}

// ---- Delete ----

bool DeleteFirstConfirmedRow(QWidget* owner, CListCtrlCl& list, const std::function<RowDelete(int row)>& prepare) {
  // While a question is open the list can be filled anew (a station dialog refreshes its history window), so
  // the rows are read once, before the first question.
  QList<RowDelete> selected;
  for (int row = 0; row < list.GetItemCount(); ++row)
    if (list.GetItemState(row, CListCtrlCl::LVIS_SELECTED) & CListCtrlCl::LVIS_SELECTED) selected << prepare(row);
  for (const RowDelete& deleteRow : selected) {
    if (platform::MessageBox(owner, QStringLiteral("确认要删除？"), QString(), platform::MB_YESNO) != platform::IDYES)
      continue;
    // A statement that removed nothing (the row is gone, or its key no longer matches) is no success.
    if (deleteRow() > 0) {
      platform::MessageBox(owner, QStringLiteral("删除成功."));
      return true;
    }
    platform::MessageBox(owner, QStringLiteral("删除失败."));
    return false;
  }
  return false;
}

long RunDelete(const QString& statement, const AdoValues& values) {
  if (!theApp.m_adoConn) return -1;
  long changed = 0;
  const AdoResult result = theApp.m_adoConn->RunSql(statement, values, &changed);
  platform::ShowBoxes(result.errors);
  return result ? changed : -1;
}

long RunDeleteTogether(const AdoStatements& statements) {
  if (!theApp.m_adoConn) return -1;
  const AdoResult result = theApp.m_adoConn->RunSqlTogether(statements);
  platform::ShowBoxes(result.errors);
  return result ? 1 : -1;
}

// ---- Dialogs ----

void DeleteWhenHidden(QWidget* dialog) {
  if (!dialog) return;
  if (!dialog->isVisible()) {
    dialog->deleteLater();
    return;
  }
  if (dialog->property("kvDeleteWhenHidden").toBool()) return;
  dialog->setProperty("kvDeleteWhenHidden", true);
  new DeleteOnHide(dialog);
}

QWidget* RecordDialogParent(QWidget* view) {
  return theApp.m_pMainWnd ? static_cast<QWidget*>(theApp.m_pMainWnd) : view->window();
}

void ShowRecordDialog(QWidget* dialog, const QString& title, bool deleteWhenHidden) {
  auto* wnd = dynamic_cast<platform::CWnd*>(dialog);
  if (!wnd) return;
  wnd->SetWindowText(title);
  wnd->ShowWindow(platform::SW_SHOW);
  wnd->CenterWindow();
  if (deleteWhenHidden) DeleteWhenHidden(dialog);
}

// ---- The record view ----

CRecordView::CRecordView(const RecordDescription& description, QWidget* parent)
    : CFormView(BuildTemplate(description), parent), m_description(description) {
  RegisterReportListControl();  // the described list is the report list
  for (const Button& b : m_description.buttons) {
    MapControl(b.id, platform::BN_CLICKED, [this, action = b.action] {
      switch (action) {
        case Action::Add:
          Add();
          break;
        case Action::Query:
          Query();
          break;
        case Action::Modify:
          Modify();
          break;
        case Action::Delete:
          Delete();
          break;
        case Action::Export:
          Export();
          break;
        case Action::Own:
          break;
      }
    });
  }
  const Filter* grade = nullptr;
  const Filter* cls = nullptr;
  for (const Filter& f : m_description.filters) {
    if (f.kind == FilterKind::Grade) grade = &f;
    if (f.kind == FilterKind::Class) cls = &f;
    if (f.kind == FilterKind::Own) continue;
    MapControl(f.id, f.kind == FilterKind::Edit ? platform::EN_CHANGE : platform::CBN_SELCHANGE,
               [this, &f] { OnFilterChanged(f); });
  }
  if (grade && cls)
    m_gradeClass = std::make_unique<GradeClassFilter>(*this, grade->id, cls->id, QString::fromUtf8(grade->column),
                                                      QString::fromUtf8(cls->column));
}

CRecordView::~CRecordView() {
  // The dialogs belong to the main frame and outlive this window; the ones it kept are shown by nobody now.
  for (const QPointer<QWidget>& dialog : m_keptDialogs) DeleteWhenHidden(dialog.data());
}

platform::DialogTemplate CRecordView::BuildTemplate(const RecordDescription& d) {
  // These windows have no template of their own: the controls are described here and placed by OnSize.
  platform::DialogTemplate t;
  t.size = QSize(800, 400);
  auto add = [&t](const char* kind, int id, const QString& text, QSet<QString> styles = {}) {
    platform::ControlTemplate c;
    c.kind = QString::fromLatin1(kind);
    c.id = id;
    c.text = text;
    c.styles = std::move(styles);
    t.controls << c;
  };
  add("listview", d.listId, QString());
  auto addButtons = [&] {
    for (const Button& b : d.buttons) add(b.isDefault ? "defbutton" : "button", b.id, QString::fromUtf8(b.caption));
  };
  auto addFilters = [&] {
    for (const Filter& f : d.filters) {
      add("static", f.labelId ? f.labelId : f.id + kLabelIdBase, QString::fromUtf8(f.label),
          {QStringLiteral("center")});
      if (f.kind == FilterKind::Edit)
        add("edit", f.id, QString());
      else
        add("droplist", f.id, QString(), {QStringLiteral("sorted")});
    }
  };
  if (d.filtersBeforeButtons) {
    addFilters();
    addButtons();
  } else {
    addButtons();
    addFilters();
  }
  return t;
}

QList<Placement> CRecordView::Placements() const {
  QList<Placement> out;
  for (const Button& b : m_description.buttons)
    out << Placement{b.id, b.edge, b.fromRight, kButtonTop, b.width ? b.width : kButtonWidth, kButtonHeight};
  for (const Filter& f : m_description.filters) {
    out << Placement{
        f.labelId ? f.labelId : f.id + kLabelIdBase, Edge::Left, f.labelX, f.y, f.labelWidth, kFilterHeight};
    out << Placement{f.id, Edge::Left, f.x, f.y, f.width, kFilterHeight};
  }
  return out;
}

void CRecordView::OnInitialUpdate() {
  // The controls are placed by the client size: the form is as narrow as they allow, so that a smaller window
  // scrolls instead of letting the buttons slide over the filters.
  setMinimumSize(NarrowestWidth(Placements()), 0);
  m_list = DlgItem<CListCtrlCl>(m_description.listId);
  if (!m_list) return;
  AddColumns(*m_list, m_description.columns);
  if (m_description.detailsWidth > 0) {
    const int column =
        m_list->AddColumn(m_list->GetColumnCount(), QStringLiteral("详细信息"), m_description.detailsWidth);
    m_list->m_lstColumnTextColors.push_back({0, column, kBlue});
  }
  ApplyListLook(*m_list, m_description.rowFontHeight);
  FitColumns(*m_list, m_description.columns);
  // A double-click modifies, in a window that offers a modify.
  if (std::any_of(m_description.buttons.begin(), m_description.buttons.end(),
                  [](const Button& b) { return b.action == Action::Modify; }))
    m_list->m_onEditRow = [this] { Modify(); };
  if (m_description.detailsWidth > 0) m_list->m_onShowRowDetails = [this](const RowMap& row) { OnShowDetails(row); };

  for (const Filter& f : m_description.filters) {
    if (f.kind != FilterKind::Fixed) continue;
    AddString(f.id, QString::fromLatin1(kAll));
    for (const ValueName& e : f.entries) AddString(f.id, QString::fromUtf8(e.text), QString::fromUtf8(e.value));
  }
  OnFiltersReady();
  for (const Button& b : m_description.buttons)
    if (b.action == Action::Delete) EnableDlgItem(b.id, theApp.m_bCanDelete != FALSE);  // read only here
  PlaceControls(*this, m_list, Placements(), width(), height());
}

void CRecordView::resizeEvent(QResizeEvent* event) {
  CFormView::resizeEvent(event);
  if (m_list) PlaceControls(*this, m_list, Placements(), event->size().width(), event->size().height());
}

const Filter* CRecordView::FindFilter(int id) const {
  for (const Filter& f : m_description.filters)
    if (f.id == id) return &f;
  return nullptr;
}

void CRecordView::OnFiltersReady() {
  if (m_gradeClass) m_gradeClass->FillGrades();
}

Condition CRecordView::FilterCondition(int id) const { return m_conditions.value(id); }

void CRecordView::SelectFilterEntry(int id, const QString& text) {
  auto* combo = DlgItem<QComboBox>(id);
  const Filter* f = FindFilter(id);
  if (!combo || !f) return;
  combo->setCurrentIndex(combo->findText(text));
  OnFilterChanged(*f);
}

void CRecordView::OnFilterChanged(const Filter& f) {
  switch (f.kind) {
    case FilterKind::Edit:
      SetEditCondition(f.id, GetDlgItemText(f.id));  // as typed, not trimmed
      break;
    case FilterKind::Fixed: {
      auto* combo = DlgItem<QComboBox>(f.id);
      const QString text = combo ? combo->currentText() : QString();
      m_conditions[f.id] = text.isEmpty() || text == QLatin1String(kAll)
                               ? Condition{}
                               : Condition{ConditionSql(f), combo->currentData().toString()};
      break;
    }
    case FilterKind::Grade:
      if (m_gradeClass) m_gradeClass->OnGradeChanged();
      break;
    case FilterKind::Class:
      if (m_gradeClass) m_gradeClass->OnClassChanged();
      break;
    case FilterKind::Own:
      break;
  }
}

QString CRecordView::ConditionSql(const Filter& f) {
  return QString::fromUtf8(f.column) +
         (f.compare == Compare::Like ? QStringLiteral(" LIKE ?") : QStringLiteral(" = ?"));
}

void CRecordView::SetEditCondition(int id, const QString& text) {
  const Filter* f = FindFilter(id);
  if (!f || f->kind != FilterKind::Edit) return;
  m_conditions[id] = text.isEmpty() ? Condition{} : Condition{ConditionSql(*f), text};
}

QString CRecordView::QueryStatement(AdoValues& values) {
  QString where = QString::fromUtf8(m_description.baseCondition);
  QList<Condition> pair = m_gradeClass ? m_gradeClass->Conditions() : QList<Condition>();
  QList<int> order;
  for (int id : m_description.conditionOrder) order << id;
  if (order.isEmpty())
    for (const Filter& f : m_description.filters) order << f.id;
  for (int id : order) {
    const Filter* f = FindFilter(id);
    if (!f) continue;
    const Condition c = f->kind == FilterKind::Grade   ? pair.value(0)
                        : f->kind == FilterKind::Class ? pair.value(1)
                                                       : m_conditions.value(id);
    if (!c.IsSet()) continue;
    where += QStringLiteral(" and ") + c.sql;
    values << c.value;
  }
  return QString::fromUtf8(m_description.select) + where;
}

void CRecordView::FillRow(int row, const AdoRecordsetPtr& rs) {
  for (int c = 1; c < int(m_description.columns.size()); ++c)
    m_list->SetItemText(row, c, CellText(rs, m_description.columns[size_t(c)]));
  if (m_description.detailsWidth > 0)
    m_list->SetItemText(row, int(m_description.columns.size()), QString::fromUtf8(kDetails));
}

void CRecordView::Query() {
  if (m_description.emptiedBeforeQuery) m_list->DeleteAllItems();
  AdoValues values;
  const QString statement = QueryStatement(values);
  AdoRecordsetPtr rs = SharedQuery(statement, values);  // a failure is shown once, by SharedQuery
  m_list->DeleteAllItems();
  for (int n = 0; rs->IsOpen() && !rs->IsEOF(); rs->MoveNext(), ++n) {
    const int row = m_list->InsertItem(n, QString::number(n));
    FillRow(row, rs);
  }
  rs->Close();
}

RowDelete CRecordView::PrepareDelete(int row) {
  return [statement = QString::fromUtf8(m_description.deleteStatement),
          key = m_list->GetItemText(row, m_description.deleteKeyColumn)] { return RunDelete(statement, {key}); };
}

void CRecordView::Delete() {
  if (DeleteFirstConfirmedRow(this, *m_list, [this](int row) { return PrepareDelete(row); })) Query();
}

void CRecordView::Add() {
  if (!AddAllowed()) return;
  m_strMode = QString::fromUtf8(kModeAdd);
  OnAdd();
}

void CRecordView::Modify() {
  m_strMode = QString::fromUtf8(kModeModify);
  m_rowMap.clear();
  if (m_list->GetSelectedCount() == 0) {
    platform::MessageBox(this, QString::fromUtf8(m_description.noRowMessage));
    return;
  }
  // Each selected row overwrites the one before, so the map holds the last in list order. The cells go whole:
  // a modify writes them back, and must not shorten a stored text.
  for (int row = 0; row < m_list->GetItemCount(); ++row) {
    if (!(m_list->GetItemState(row, CListCtrlCl::LVIS_SELECTED) & CListCtrlCl::LVIS_SELECTED)) continue;
    for (int c = 0; c < m_list->GetColumnCount(); ++c)
      m_rowMap.insert(QString::number(c + 1), m_list->GetItemText(row, c));
  }
  OnModify(m_rowMap);
}

void CRecordView::Export() {
  CListToExcel().ExportListAsWorkbook(*m_list, QString::fromUtf8(m_description.reportTitle));
}

}  // namespace records
