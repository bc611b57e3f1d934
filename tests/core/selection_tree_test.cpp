// The selection tree: which presses remember a label (the left button's only), and that the window it sits in
// hears no click from it.
#include <gtest/gtest.h>

#include <QTest>

#include "core/ui/XTreeCtrl.h"
#include "platform/ui/formview.h"

namespace {

// A window with the tree of the template kind "tree": a grade with a class of two people, a class without people.
struct TreeWindow {
  TreeWindow() {
    // The kind has to be registered before Create builds the controls from the template.
    RegisterSelectionTreeControl();
    platform::DialogTemplate t;
    t.size = {200, 200};
    t.controls << platform::ControlTemplate{"tree", 1061, "", QRect(0, 0, 200, 200), {"linesatroot"}, {}};
    form = std::make_unique<platform::CFormView>(t);
    form->Create();
    form->MapControl(1061, platform::NM_CLICK, [this] { ++clicks; });
    tree = form->DlgItem<CXTreeCtrl>(1061);
    grade = new QTreeWidgetItem(tree, {"小班"});
    auto* full = new QTreeWidgetItem(grade, {"小一班"});
    new QTreeWidgetItem(full, {"王小丫(S001)"});
    new QTreeWidgetItem(full, {"李四(S002)"});
    new QTreeWidgetItem(grade, {"小二班"});
    // Items under a closed parent have no rectangle on screen, and the presses are aimed by
    // rectangles.
    tree->expandAll();
    form->resize(300, 300);
    form->show();
  }
  QTreeWidgetItem* Item(const char* text) const {
    return tree->findItems(QString::fromUtf8(text), Qt::MatchRecursive).value(0);
  }
  void Press(const QPoint& at, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseClick(tree->viewport(), button, {}, at);
  }
  QPoint OnLabel(const char* text) const {
    const QRect r = tree->visualItemRect(Item(text));
    // Aims at the middle of the text, which is taken to start 4 pixels into the item: a text 80
    // pixels wide is pressed 44 pixels in.
    return {r.left() + 4 + tree->fontMetrics().horizontalAdvance(QString::fromUtf8(text)) / 2, r.center().y()};
  }

  std::unique_ptr<platform::CFormView> form;
  CXTreeCtrl* tree = nullptr;
  QTreeWidgetItem* grade = nullptr;
  int clicks = 0;
};

// The presses run in order and share one tree, so a repeated text means that the press was
// ignored. Two presses change it, the left one on a person and the one on the class without
// people; both items have no children.
TEST(SelectionTree, RemembersTheLabelOfALeafPressedOnItsText) {
  TreeWindow w;
  EXPECT_TRUE(w.tree->m_strSelectedText.isEmpty());
  EXPECT_FALSE(w.tree->dragEnabled());
  struct Press {
    const char* what;
    // The point is computed at the moment of the press because the layout changes along the way:
    // the expander press closes 小一班, and 小二班 moves up two rows.
    std::function<QPoint()> at;
    const char* remembered;
    Qt::MouseButton button = Qt::LeftButton;
  } presses[] = {
      {"a person's label", [&] { return w.OnLabel("王小丫(S001)"); }, "王小丫(S001)"},
      {"another person's label, right button", [&] { return w.OnLabel("李四(S002)"); }, "王小丫(S001)",
       Qt::RightButton},
      {"another person's label, middle button", [&] { return w.OnLabel("李四(S002)"); }, "王小丫(S001)",
       Qt::MiddleButton},
      {"a grade's label", [&] { return w.OnLabel("小班"); }, "王小丫(S001)"},
      {"beside a label on its row",
       [&] {
         const QRect r = w.tree->visualItemRect(w.Item("李四(S002)"));
         return QPoint(r.right() - 2, r.center().y());
       },
       "王小丫(S001)"},
      {"a class's expander",
       [&] {
         const QRect r = w.tree->visualItemRect(w.Item("小一班"));
         return QPoint(r.left() - w.tree->indentation() / 2, r.center().y());
       },
       "王小丫(S001)"},
      {"a class without people", [&] { return w.OnLabel("小二班"); }, "小二班"},
      {"empty space", [&] { return QPoint(5, w.tree->viewport()->height() - 3); }, "小二班"},
  };
  for (const Press& p : presses) {
    w.Press(p.at(), p.button);
    EXPECT_EQ(w.tree->m_strSelectedText, QString::fromUtf8(p.remembered)) << p.what;
  }
  // The counter is mapped to the tree's click notification, so zero shows that none of the eight
  // presses was passed on.
  EXPECT_EQ(w.clicks, 0);  // no click reaches the window
}

}  // namespace
