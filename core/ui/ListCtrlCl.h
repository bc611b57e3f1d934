#pragma once
// The report list of every record and history window: a header drawn with a colour gradient and its own
// captions, cells drawn with per-column alignment and per-column or per-cell colours, rows of a fixed height,
// sorting by a header click with the row numbers of column 0 rewritten, a row menu on a right click, and two
// gestures handed to the owner: a double-click (modify the selected row) and a left click on a "详细" cell
// (show the row read-only).
//
// It is a model/view list (no widget per cell): rows added in a burst are announced to the view once per turn
// of the event loop, so filling and sorting 100,000 rows stays quick.
#include <QHeaderView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QMenu;
class ListRowsModel;

using COLORREF = std::uint32_t;  // 0x00BBGGRR: 0xFF0000 is blue

// One colour for a cell (row, column) or, in the lists by column, for a whole column (row ignored).
struct ColorRecord {
  int row = 0;
  int column = 0;
  COLORREF color = 0;
};

// One list row's cell texts keyed by the column index plus one: "1" is column 0 (the row number).
using RowMap = QMap<QString, QString>;

// The list's header: paints every item with a vertical gradient and the caption of m_astrCaptions.
class CHeaderCtrlCl : public QHeaderView {
  Q_OBJECT
 public:
  explicit CHeaderCtrlCl(QWidget* parent = nullptr);

  QStringList m_astrCaptions;  // the caption of each column, in the order the columns were added
  QString m_strAlign;          // one character per column: '0' left, '1' centre, '2' right; else centre
  int m_nGradientR = 171, m_nGradientG = 199, m_nGradientB = 235;  // colour of the top line
  int m_nGradientStep = 8;      // subtracted from each component per following line, not below 0
  float m_fHeightScale = 1.0f;  // factor on the height the style gives the header
  int m_nFontHeight = 15;       // caption font height in pixels
  int m_nFontWidth = 0;         // caption font width (0: the font's own)
  COLORREF m_crText = 0;        // caption colour

  // The colour of line `line` (0 = top) of the gradient.
  QColor GradientColorAt(int line) const;
  // The alignment that m_strAlign gives `column` (also used for the cells).
  Qt::Alignment ColumnAlignment(int column) const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void FillGradient(QPainter& painter, int left, int right, int height) const;
};

class CListCtrlCl : public QTableView {
  Q_OBJECT
 public:
  explicit CListCtrlCl(QWidget* parent = nullptr);
  ~CListCtrlCl() override;

  // ---- Look (public: owners write them directly after adding the columns) ----
  CHeaderCtrlCl& m_header;
  int m_nRowHeight = 0;  // row height in pixels; 0 keeps the style's own (applied by ApplyRowHeight)
  std::vector<ColorRecord> m_lstColumnBkColors;    // cell background by column; the first match wins
  std::vector<ColorRecord> m_lstCellBkColors;      // cell background by row and column
  std::vector<ColorRecord> m_lstColumnTextColors;  // text colour by column
  std::vector<ColorRecord> m_lstCellTextColors;    // text colour by row and column
  COLORREF m_crText = 0;                           // text colour that no record names
  int m_nRowFontHeight = 12;
  int m_nRowFontWidth = 0;

  // ---- Owner's actions; an empty one does nothing ----
  std::function<void()> m_onEditRow;                      // a double-click anywhere in the list
  std::function<void(const RowMap&)> m_onShowRowDetails;  // a click on a "详细" cell: the last selected row

  // ---- State ----
  std::unique_ptr<RowMap> m_pRowMap;  // the row map of the last details request
  int m_nClickedColumn = -1;          // the column under the cursor at the last left click
  bool m_bSortAscending = true;       // order of the last sort
  int m_nSortColumn = -1;             // column of the last sort; none yet

  // ---- Columns ----
  // Appends a centred column `width` pixels wide at `column` (or at the end, when `column` is past it) and
  // registers its caption with the header. Returns the index it landed at.
  int AddColumn(int column, const QString& caption, int width);
  int GetColumnCount() const;
  QString GetColumnCaption(int column) const;  // empty past the last column
  // Row height 25, applied at once.
  void ApplyRowHeight();

  // ---- Rows (the list operations of the owners) ----
  // Inserts a row with `text` in column 0 at `row` (at the end when past it; -1 for a negative row). With
  // sorted insertion the row lands after the rows whose column-0 text is not greater; the index is returned.
  int InsertItem(int row, const QString& text);
  bool SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;  // empty outside the list
  int GetItemCount() const;
  bool DeleteAllItems();
  bool SetItemData(int row, quintptr data);
  quintptr GetItemData(int row) const;  // 0 outside the list

  // ---- Selection ----
  enum : unsigned { LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2 };
  unsigned GetItemState(int row, unsigned mask) const;
  // Sets the states of `mask` to those of `state`; row -1 means every row (selection only).
  bool SetItemState(int row, unsigned state, unsigned mask);
  int GetSelectedCount() const;
  int GetSelectionMark() const;  // the focused row, -1 when none

  // ---- Styles of a list created from a dialog template ----
  void SetSingleSelection(bool single);        // else several rows can be selected at once
  void SetSortAscendingOnInsert(bool sorted);  // rows are placed by column-0 text as they are inserted

  // ---- Gestures, callable directly ----
  void SortByColumn(int column);  // what a header click does
  void EditRowInParent();         // what a double-click does
  // What a left click does after the list has moved focus and selection (m_nClickedColumn already set).
  void OpenRowDetails();
  void ShowRowMenu(const QPoint& pos);          // what a right click at `pos` (viewport coordinates) does
  QMenu* RowMenu() const { return m_rowMenu; }  // the row menu once shown

  // The colour a cell's text is drawn in: m_crText, then the column's record, then the cell's.
  QColor CellTextColor(int row, int column) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class ListCellDelegate;
  QFont RowFont() const;
  void MeasureRows();

  ListRowsModel* m_model;
  QMenu* m_rowMenu = nullptr;
  bool m_sortOnInsert = false;
  int m_styleRowHeight = 0;
  mutable QFont m_rowFont;  // RowFont() for m_rowFontSize (height, width)
  mutable std::pair<int, int> m_rowFontSize{-1, -1};
};

// Makes CListCtrlCl the control of the template kind "listview" (the report list). The kind's own style words:
// "singlesel" (one row at a time) and "sortascending" (rows placed by column-0 text as they are inserted).
void RegisterReportListControl();

// The font "宋体" at `height` pixels; a nonzero `width` narrows or widens it toward that average width.
QFont ListFont(int height, int width);
// A COLORREF as a QColor.
QColor ColorFromRef(COLORREF color);
