#pragma once
// The selection tree of the student and staff pickers: grades, their classes and the people of each class. Its
// one addition to the standard tree is that it remembers the label text of the last item without children
// whose label (not its icon, expander or the rest of its row) the operator pressed with the left button.
#include <QTreeWidget>

class CXTreeCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CXTreeCtrl(QWidget* parent = nullptr);

  // The pick: read by the pickers, written only by the control (and emptied by a picker after a hand-over).
  QString m_strSelectedText;

  // Whether `point` (viewport coordinates) lies on the text of an item's label; the item, or nullptr.
  QTreeWidgetItem* ItemLabelAt(const QPoint& point) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};

// Makes CXTreeCtrl the control of the template kind "tree".
void RegisterSelectionTreeControl();
