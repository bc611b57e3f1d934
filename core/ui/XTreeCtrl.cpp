#include "core/ui/XTreeCtrl.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "platform/ui/controls.h"

CXTreeCtrl::CXTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setDragEnabled(false);  // the tree starts no drag
  setDragDropMode(QAbstractItemView::NoDragDrop);
  // The tree answers its clicks itself: the window it sits in receives no click notification from it.
  QObject::disconnect(this, SIGNAL(clicked(QModelIndex)), this, SLOT(_q_emitItemClicked(QModelIndex)));
}

QTreeWidgetItem* CXTreeCtrl::ItemLabelAt(const QPoint& point) const {
  QTreeWidgetItem* item = itemAt(point);
  if (!item) return nullptr;
  const QModelIndex index = indexFromItem(item);
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.rect = visualRect(index);
  option.text = item->text(0);
  option.features |= QStyleOptionViewItem::HasDisplay;
  if (!item->icon(0).isNull()) {
    option.icon = item->icon(0);
    option.features |= QStyleOptionViewItem::HasDecoration;
  }
  // The style gives the text the rest of the row; the label is the text itself with the style's margins.
  QRect label = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  label.setWidth(std::min(label.width(), option.fontMetrics.horizontalAdvance(option.text) + 2 * margin));
  return label.contains(point) ? item : nullptr;
}

void CXTreeCtrl::mousePressEvent(QMouseEvent* event) {
  // Taken before the default processing, so it is the item under the cursor, not the one selected before. Only
  // the left button picks: a right or middle press on a person's label leaves the pick as it was.
  if (event->button() == Qt::LeftButton) {
    QTreeWidgetItem* item = ItemLabelAt(event->position().toPoint());
    if (item && item->childCount() == 0) m_strSelectedText = item->text(0);
  }
  QTreeWidget::mousePressEvent(event);
}

void RegisterSelectionTreeControl() {
  platform::RegisterControlFactory(QStringLiteral("tree"), [](QWidget* parent, const platform::ControlTemplate& c) {
    auto* tree = new CXTreeCtrl(parent);
    tree->setRootIsDecorated(c.has(QStringLiteral("linesatroot")));
    return tree;
  });
}
