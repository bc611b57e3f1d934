#include "core/ui/ListCtrlCl.h"

#include <QAbstractTableModel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <numeric>
#include <optional>

#include "platform/diag.h"
#include "platform/ui/controls.h"
#include "platform/msgbox.h"

namespace {

constexpr int kDrawnChars = 511;    // longest cell text drawn
constexpr int kRowMapChars = 1023;  // longest cell text put into a row map
constexpr int kMenuDelete = 32779, kMenuModify = 32778;

// The leading number of `text` as the C function atof reads it in the "C" locale (white space, sign, digits,
// point, exponent, "inf", hexadecimal), else 0. Only ASCII characters can be part of a number in the ANSI code
// page too (every other character starts with a byte above 0x80), so the text is read directly. "nan" counts
// as 0, so that numbers always order.
double LeadingNumber(const QString& text) {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  std::string ascii;
  for (QChar ch : text) {
    if (ch.unicode() == 0 || ch.unicode() >= 0x80) break;
    ascii.push_back(char(ch.unicode()));
  }
  const double value = strtod_l(ascii.c_str(), nullptr, c);
  return std::isnan(value) ? 0 : value;
}

bool IsNumericColumn(int column) { return column == 0 || column == 4; }

// Runs an owner's action from a mouse handler: nothing it throws may leave the handler, so a failure is logged.
template <class Action>
void RunOwnerAction(const char* what, const Action& action) {
  try {
    action();
  } catch (const std::exception& e) {
    platform::Diag(1,
                   QStringLiteral("list: %1 action failed: %2").arg(QLatin1String(what), QString::fromUtf8(e.what())));
  } catch (...) {
    platform::Diag(1, QStringLiteral("list: %1 action failed").arg(QLatin1String(what)));
  }
}

}  // namespace

// ---- The rows ----

struct ListRow {
  QStringList cells;
  quintptr data = 0;
};

// Holds every row. Rows appended in a burst (the owners' fill loops) are announced to the view once, on the
// next turn of the event loop or before any other change, instead of one announcement per row.
class ListRowsModel : public QAbstractTableModel {
 public:
  explicit ListRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : announced_; }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(captions_.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    return Text(index.row(), index.column());
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return captions_.value(section);
    return {};
  }

  int Count() const { return int(rows_.size()); }
  bool Has(int row) const { return row >= 0 && row < Count(); }
  QString Text(int row, int column) const { return Has(row) ? rows_[size_t(row)].cells.value(column) : QString(); }
  quintptr Data(int row) const { return Has(row) ? rows_[size_t(row)].data : 0; }
  QString Caption(int column) const { return captions_.value(column); }

  int AddColumn(int column, const QString& caption) {
    Announce();
    const int at = std::clamp(column, 0, int(captions_.size()));
    beginInsertColumns({}, at, at);
    captions_.insert(at, caption);
    for (ListRow& r : rows_) {
      if (r.cells.size() > at) r.cells.insert(at, QString());
    }
    endInsertColumns();
    return at;
  }

  int Insert(int row, const QString& text, bool sorted) {
    if (row < 0) return -1;
    if (sorted) {
      auto pos = std::upper_bound(rows_.begin(), rows_.end(), text,
                                  [](const QString& t, const ListRow& r) { return t < r.cells.value(0); });
      row = int(pos - rows_.begin());
    }
    row = std::min(row, Count());
    ListRow added;
    added.cells.reserve(captions_.size());  // the owners fill the row's cells next: no growing one by one
    added.cells.append(text);
    if (row == Count()) {
      rows_.push_back(std::move(added));
      if (!announceQueued_) {
        announceQueued_ = true;
        QTimer::singleShot(0, this, [this] { Announce(); });
      }
      return row;
    }
    Announce();
    beginInsertRows({}, row, row);
    rows_.insert(rows_.begin() + row, std::move(added));
    announced_ = Count();
    endInsertRows();
    return row;
  }

  bool SetText(int row, int column, const QString& text) {
    if (!Has(row) || column < 0 || column >= int(captions_.size())) return false;
    QStringList& cells = rows_[size_t(row)].cells;
    while (cells.size() <= column) cells.append(QString());
    cells[column] = text;
    if (row < announced_) emit dataChanged(index(row, column), index(row, column));
    return true;
  }

  bool SetData(int row, quintptr data) {
    if (!Has(row)) return false;
    rows_[size_t(row)].data = data;
    return true;
  }

  void Clear() {
    beginResetModel();
    rows_.clear();
    announced_ = 0;
    endResetModel();
  }

  // Puts the rows into the order `order` (order[new] = old); views keep their selection on the moved rows.
  void Reorder(const std::vector<int>& order) {
    Announce();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newIndex(order.size());
    for (size_t i = 0; i < order.size(); ++i) newIndex[size_t(order[i])] = int(i);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& ix : from) to.append(index(newIndex[size_t(ix.row())], ix.column()));
    changePersistentIndexList(from, to);
    std::vector<ListRow> sorted;
    sorted.reserve(rows_.size());
    for (int old : order) sorted.push_back(std::move(rows_[size_t(old)]));
    rows_.swap(sorted);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  }

  // Column 0 reads 1, 2, 3 ... from the top.
  void Renumber() {
    if (captions_.isEmpty()) return;
    for (size_t i = 0; i < rows_.size(); ++i) {
      QStringList& cells = rows_[i].cells;
      if (cells.isEmpty()) cells.append(QString());
      cells[0] = QString::number(i + 1);
    }
    if (announced_ > 0) emit dataChanged(index(0, 0), index(announced_ - 1, 0));
  }

  // Tells the views of rows appended since the last announcement.
  void Announce() {
    announceQueued_ = false;
    if (announced_ == Count()) return;
    beginInsertRows({}, announced_, Count() - 1);
    announced_ = Count();
    endInsertRows();
  }

 private:
  QStringList captions_;
  std::vector<ListRow> rows_;
  int announced_ = 0;
  bool announceQueued_ = false;
};

// ---- Cell drawing ----

class ListCellDelegate : public QStyledItemDelegate {
 public:
  explicit ListCellDelegate(CListCtrlCl& list) : QStyledItemDelegate(&list), list_(list) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const int row = index.row(), column = index.column();
    const QRect cell = option.rect;
    painter->save();
    if (option.state & QStyle::State_Selected) {
      painter->fillRect(cell, list_.palette().color(QPalette::Active, QPalette::Highlight));
    } else {
      painter->fillRect(cell, list_.palette().color(QPalette::Base));
      if (auto c = First(list_.m_lstColumnBkColors, -1, column)) painter->fillRect(cell, ColorFromRef(*c));
      if (auto c = First(list_.m_lstCellBkColors, row, column)) painter->fillRect(cell, ColorFromRef(*c));
    }
    // Selected rows keep their ordinary text colours on the highlight.
    const int offset = (cell.height() - option.fontMetrics.height()) / 2;  // the list's own font
    painter->setFont(list_.RowFont());
    painter->setPen(list_.CellTextColor(row, column));
    painter->drawText(cell.translated(0, offset), Qt::AlignTop | list_.m_header.ColumnAlignment(column),
                      index.data().toString().left(kDrawnChars));
    painter->restore();
  }

  // `row` -1: match the column alone (the lists by column).
  static std::optional<COLORREF> First(const std::vector<ColorRecord>& records, int row, int column) {
    for (const ColorRecord& r : records) {
      if (r.column == column && (row < 0 || r.row == row)) return r.color;
    }
    return std::nullopt;
  }

 private:
  CListCtrlCl& list_;
};

// ---- Helpers ----

QColor ColorFromRef(COLORREF color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

QFont ListFont(int height, int width) {
  QFont font(QStringLiteral("宋体"));
  font.setStyleHint(QFont::Serif);
  if (height != 0) font.setPixelSize(std::abs(height));
  // A font's average character width is about half its height; a width asked for stretches it toward that.
  if (width > 0 && height != 0) font.setStretch(std::clamp(width * 200 / std::abs(height), 1, 4000));
  return font;
}

void RegisterReportListControl() {
  platform::RegisterControlFactory(QStringLiteral("listview"), [](QWidget* parent, const platform::ControlTemplate& c) {
    auto* list = new CListCtrlCl(parent);
    list->SetSingleSelection(c.has(QStringLiteral("singlesel")));
    list->SetSortAscendingOnInsert(c.has(QStringLiteral("sortascending")));
    return list;
  });
}

// ---- Header ----

CHeaderCtrlCl::CHeaderCtrlCl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setSectionsClickable(true);
  setHighlightSections(false);
  setSortIndicatorShown(false);
  setDefaultAlignment(Qt::AlignCenter);
}

QColor CHeaderCtrlCl::GradientColorAt(int line) const {
  auto component = [&](int start) { return std::clamp(start - line * m_nGradientStep, 0, 255); };
  return QColor(component(m_nGradientR), component(m_nGradientG), component(m_nGradientB));
}

Qt::Alignment CHeaderCtrlCl::ColumnAlignment(int column) const {
  const QChar c = column >= 0 && column < m_strAlign.size() ? m_strAlign.at(column) : QChar(u'1');
  if (c == u'0') return Qt::AlignLeft;
  if (c == u'2') return Qt::AlignRight;
  return Qt::AlignHCenter;
}

QSize CHeaderCtrlCl::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  size.setHeight(int(size.height() * m_fHeightScale));
  return size;
}

void CHeaderCtrlCl::FillGradient(QPainter& painter, int left, int right, int height) const {
  for (int y = 0; y < height; ++y) painter.fillRect(QRect(QPoint(left, y), QPoint(right - 1, y)), GradientColorAt(y));
}

void CHeaderCtrlCl::paintEvent(QPaintEvent*) {
  // The owners write the look members directly; a changed height factor is laid out on the next turn.
  if (height() != sizeHint().height() && parentWidget()) {
    QMetaObject::invokeMethod(parentWidget(), "updateGeometries", Qt::QueuedConnection);
  }
  QPainter painter(viewport());
  const int height = viewport()->height();
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Button));
  const QFont font = ListFont(m_nFontHeight, m_nFontWidth);
  const int textHeight = QFontMetrics(font).height();
  painter.setFont(font);
  painter.setPen(ColorFromRef(m_crText));
  int lastRight = -1;
  for (int i = 0; i < count(); ++i) {
    if (isSectionHidden(i)) continue;
    const QRect item(sectionViewportPosition(i), 0, sectionSize(i), height);
    FillGradient(painter, item.left() + 1, item.left() + item.width(), height);
    QRect text = item;
    const Qt::Alignment align = ColumnAlignment(i);
    if (align == Qt::AlignLeft) text.setLeft(text.left() + 3);
    if (align == Qt::AlignRight) text.setRight(text.right() - 3);
    painter.drawText(text.translated(0, (item.height() - textHeight) / 2), Qt::AlignTop | align,
                     m_astrCaptions.value(i));
    lastRight = std::max(lastRight, item.left() + item.width());
  }
  // The gradient goes on right of the last item, restarted from the top colour.
  if (lastRight >= 0) FillGradient(painter, lastRight + 1, viewport()->width(), height);
}

// ---- List ----

CListCtrlCl::CListCtrlCl(QWidget* parent)
    : QTableView(parent), m_header(*new CHeaderCtrlCl(this)), m_model(new ListRowsModel(this)) {
  setHorizontalHeader(&m_header);
  setModel(m_model);
  setItemDelegate(new ListCellDelegate(*this));
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(true);
  setWordWrap(false);
  setSortingEnabled(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  m_styleRowHeight = verticalHeader()->defaultSectionSize();
  m_header.setStretchLastSection(false);
  connect(&m_header, &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
}

CListCtrlCl::~CListCtrlCl() = default;

int CListCtrlCl::AddColumn(int column, const QString& caption, int width) {
  m_header.m_astrCaptions.append(caption);
  m_header.m_strAlign.append(u'1');
  const int at = m_model->AddColumn(column, caption);
  m_header.resizeSection(at, width);
  return at;
}

int CListCtrlCl::GetColumnCount() const { return m_model->columnCount(); }
QString CListCtrlCl::GetColumnCaption(int column) const { return m_model->Caption(column); }

void CListCtrlCl::ApplyRowHeight() {
  m_nRowHeight = 25;
  MeasureRows();
}

void CListCtrlCl::MeasureRows() {
  verticalHeader()->setDefaultSectionSize(m_nRowHeight > 0 ? m_nRowHeight : m_styleRowHeight);
}

int CListCtrlCl::InsertItem(int row, const QString& text) { return m_model->Insert(row, text, m_sortOnInsert); }
bool CListCtrlCl::SetItemText(int row, int column, const QString& text) { return m_model->SetText(row, column, text); }
QString CListCtrlCl::GetItemText(int row, int column) const { return m_model->Text(row, column); }
int CListCtrlCl::GetItemCount() const { return m_model->Count(); }
bool CListCtrlCl::SetItemData(int row, quintptr data) { return m_model->SetData(row, data); }
quintptr CListCtrlCl::GetItemData(int row) const { return m_model->Data(row); }

bool CListCtrlCl::DeleteAllItems() {
  m_model->Clear();
  return true;
}

unsigned CListCtrlCl::GetItemState(int row, unsigned mask) const {
  if (!m_model->Has(row)) return 0;
  m_model->Announce();
  unsigned state = 0;
  if ((mask & LVIS_SELECTED) && selectionModel()->isRowSelected(row, {})) state |= LVIS_SELECTED;
  if ((mask & LVIS_FOCUSED) && currentIndex().isValid() && currentIndex().row() == row) state |= LVIS_FOCUSED;
  return state;
}

bool CListCtrlCl::SetItemState(int row, unsigned state, unsigned mask) {
  m_model->Announce();
  if (row == -1) {
    if (mask & LVIS_SELECTED) {
      if (state & LVIS_SELECTED) {
        selectAll();
      } else {
        clearSelection();
      }
    }
    return true;
  }
  if (!m_model->Has(row)) return false;
  const QModelIndex index = m_model->index(row, 0);
  if (mask & LVIS_FOCUSED) {
    if (state & LVIS_FOCUSED) selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  }
  if (mask & LVIS_SELECTED) {
    selectionModel()->select(index,
                             ((state & LVIS_SELECTED) ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) |
                                 QItemSelectionModel::Rows);
  }
  return true;
}

int CListCtrlCl::GetSelectedCount() const {
  m_model->Announce();
  return int(selectionModel()->selectedRows().size());
}

int CListCtrlCl::GetSelectionMark() const {
  m_model->Announce();
  return currentIndex().isValid() ? currentIndex().row() : -1;
}

void CListCtrlCl::SetSingleSelection(bool single) {
  setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}

void CListCtrlCl::SetSortAscendingOnInsert(bool sorted) { m_sortOnInsert = sorted; }

// Asked for by every painted cell: made again only when an owner has changed its size.
QFont CListCtrlCl::RowFont() const {
  const std::pair size{m_nRowFontHeight, m_nRowFontWidth};
  if (size != m_rowFontSize) {
    m_rowFont = ListFont(size.first, size.second);
    m_rowFontSize = size;
  }
  return m_rowFont;
}

QColor CListCtrlCl::CellTextColor(int row, int column) const {
  COLORREF color = m_crText;
  if (auto c = ListCellDelegate::First(m_lstColumnTextColors, -1, column)) color = *c;
  if (auto c = ListCellDelegate::First(m_lstCellTextColors, row, column)) color = *c;
  return ColorFromRef(color);
}

void CListCtrlCl::SortByColumn(int column) {
  if (column < 0 || column >= GetColumnCount()) return;
  m_model->Announce();
  if (column != m_nSortColumn) {
    m_nSortColumn = column;
    m_bSortAscending = true;
  } else {
    m_bSortAscending = !m_bSortAscending;
  }
  // Column 0 and column 4 order by their leading numbers, the others by UTF-16 code units; equal keys keep
  // their order in both directions.
  const int n = GetItemCount();
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  auto sortBy = [&](const auto& keys) {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return m_bSortAscending ? keys[size_t(a)] < keys[size_t(b)] : keys[size_t(b)] < keys[size_t(a)];
    });
  };
  if (IsNumericColumn(column)) {
    std::vector<double> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) keys[size_t(i)] = LeadingNumber(GetItemText(i, column));
    sortBy(keys);
  } else {
    std::vector<QString> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) keys[size_t(i)] = GetItemText(i, column);
    sortBy(keys);
  }
  m_model->Reorder(order);
  m_model->Renumber();
}

void CListCtrlCl::EditRowInParent() {
  if (m_onEditRow) RunOwnerAction("modify", m_onEditRow);
}

void CListCtrlCl::OpenRowDetails() {
  m_model->Announce();
  const int focused = GetSelectionMark();
  if (focused < 0) return;
  if (GetItemText(focused, m_nClickedColumn) == QStringLiteral("详细")) {
    const QModelIndexList selected = selectionModel()->selectedRows();
    if (selected.isEmpty()) {
      platform::MessageBox(this, QStringLiteral("请选中行..."));
    } else {
      // Several selected rows: each overwrites the one before, so the map holds the last in list order.
      int last = -1;
      for (const QModelIndex& ix : selected) last = std::max(last, ix.row());
      auto map = std::make_unique<RowMap>();
      for (int i = 0; i < GetColumnCount(); ++i) {
        map->insert(QString::number(i + 1), GetItemText(last, i).left(kRowMapChars));
      }
      m_pRowMap = std::move(map);
      if (m_onShowRowDetails) RunOwnerAction("details", [this] { m_onShowRowDetails(*m_pRowMap); });
    }
  }
  const QRect rowRect = visualRect(m_model->index(focused, 0));
  viewport()->update(QRect(0, rowRect.top(), viewport()->width(), rowRect.height()));
}

void CListCtrlCl::ShowRowMenu(const QPoint& pos) {
  if (!indexAt(pos).isValid()) return;
  if (!m_rowMenu) {
    // The entries of menu 315 ("菜单"); no window handles their commands, so choosing one does nothing.
    m_rowMenu = new QMenu(this);
    m_rowMenu->addAction(QStringLiteral("删除"))->setData(kMenuDelete);
    m_rowMenu->addAction(QStringLiteral("修改"))->setData(kMenuModify);
  }
  m_rowMenu->popup(viewport()->mapToGlobal(pos));
}

// Rows filled just now are made known to the view before it hit-tests or moves.
void CListCtrlCl::keyPressEvent(QKeyEvent* event) {
  m_model->Announce();
  QTableView::keyPressEvent(event);
}

void CListCtrlCl::mousePressEvent(QMouseEvent* event) {
  m_model->Announce();
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::LeftButton) m_nClickedColumn = columnAt(pos.x());
  QTableView::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) OpenRowDetails();
  if (event->button() == Qt::RightButton) ShowRowMenu(pos);
}

void CListCtrlCl::mouseDoubleClickEvent(QMouseEvent* event) {
  m_model->Announce();
  QTableView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) EditRowInParent();
}
