// Every caption whole: each dialog template and each record and history window, at its own size, shows the whole
// text of every label, button, check box, radio button and list header, measured with the control's own font;
// a card number fits the list columns that show one; and a combo's pop-up, however long its entries, stays within
// its window's width.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <functional>
#include <memory>

#include "platform/ui/controls.h"
#include "records/CardMngViews.h"
#include "records/CardReportView.h"
#include "records/ClassMngView.h"
#include "records/StuMngView.h"
#include "records/TeacherMngView.h"
#include "station/ui/TeCherKQMngView.h"
#include "station/ui/TovraneView.h"
#include "tests/records/records_fixture.h"
#include "tests/testmain/screenshot.h"

namespace recordstest {
namespace {

// The widest text the lists show in a card number column: "01" or "02", the day, the five-digit counter.
constexpr char kCardNumber[] = "022024030500001";
const QStringList kCardNumberCaptions = {QStringLiteral("ID卡编号"), QStringLiteral("智能卡编号")};
// A grade name longer than any window is wide.
const QString kLongGrade = QStringLiteral("二〇二四年秋季入学的大班（实验班，含双语课程与艺术特长）").repeated(3);

// Every control of `window` whose text is cut, as "<window> <id> "<text>": needs N px, has M px".
QStringList CutCaptions(const QString& name, QWidget* window) {
  QStringList cuts;
  auto cut = [&](const QString& id, const QString& text, platform::TextWidths widths) {
    if (widths.needed > widths.given)
      cuts << QStringLiteral("%1 %2 \"%3\": needs %4 px, has %5 px")
                  .arg(name, id, text)
                  .arg(widths.needed)
                  .arg(widths.given);
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const QVariant id = w->property("kvId");
    if (!id.isValid()) continue;  // a part of a control, not a control of the template
    // A control its template hides is never shown: the login's 1099 and 1109, the operators' 11001.
    if (!w->isVisibleTo(window)) continue;
    if (auto widths = platform::MeasureText(w))
      cut(QString::number(id.toInt()), w->property("text").toString(), *widths);
    auto* list = qobject_cast<CListCtrlCl*>(w);
    if (!list) continue;
    const QFontMetrics header(ListFont(list->m_header.m_nFontHeight, list->m_header.m_nFontWidth));
    const QFontMetrics cells(ListFont(list->m_nRowFontHeight, list->m_nRowFontWidth));
    for (int c = 0; c < list->GetColumnCount(); ++c) {
      const QString caption = list->GetColumnCaption(c);
      const int given = list->m_header.sectionSize(c) - 1;  // the line between two columns
      const QString where = QStringLiteral("%1 column %2").arg(id.toInt()).arg(c);
      cut(where, caption, {header.horizontalAdvance(caption), given});
      if (kCardNumberCaptions.contains(caption)) cut(where, kCardNumber, {cells.horizontalAdvance(kCardNumber), given});
    }
  }
  return cuts;
}

// Every combo of `window`, given the long grade name, opens its pop-up within the window's width.
QStringList PopupsOutside(const QString& name, QWidget* window) {
  QStringList outside;
  const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
  for (auto* combo : window->findChildren<QComboBox*>()) {
    if (!combo->property("kvId").isValid()) continue;
    combo->addItem(kLongGrade);
    combo->showPopup();
    QWidget* popup = combo->view()->window();
    const QRect shown(popup->mapToGlobal(QPoint(0, 0)), popup->size());
    if (shown.left() < area.left() || shown.right() > area.right())
      outside << QStringLiteral("%1 %2: pop-up %3..%4 outside %5..%6")
                     .arg(name)
                     .arg(combo->property("kvId").toInt())
                     .arg(shown.left())
                     .arg(shown.right())
                     .arg(area.left())
                     .arg(area.right());
    combo->hidePopup();
  }
  return outside;
}

// One window to walk: its name and how it is made; it is shown at its own size.
struct Window {
  QString name;
  std::function<QWidget*()> make;
};

// A form view at the narrowest size it is laid out for.
template <class View>
Window Form(const char* name) {
  return {QString::fromLatin1(name), [] {
            auto* view = new View;
            view->Create();
            view->resize(view->minimumSize().expandedTo(QSize(0, 400)));
            return static_cast<QWidget*>(view);
          }};
}

QList<Window> EveryWindow() {
  QList<Window> windows;
  for (const QString& file : QDir(":/kv/dialogs").entryList({"*.dlg"})) {
    const int id = file.section('.', 0, 0).toInt();
    // Parented to the main frame, as the program's dialogs are: they take its style.
    windows << Window{QStringLiteral("dialog_%1").arg(id), [id]() -> QWidget* {
                        auto* dlg = new platform::CDialog(id, theApp.m_pMainWnd);
                        dlg->Create();
                        return dlg;
                      }};
  }
  windows << Form<CClassMngView>("classes") << Form<CStuMngView>("students") << Form<CTeacherMngView>("staff")
          << Form<CFamilyMngView>("parent_cards") << Form<CTeCherCardMngView>("staff_cards")
          << Form<CCardMngView>("card_registrations") << Form<CTovraneView>("handover_history")
          << Form<CTeCherKQMngView>("attendance_history");
  return windows;
}

class Captions : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    AddGrade("01", kLongGrade);
  }
};

TEST_F(Captions, EveryTextFitsItsControlAndEveryPopupItsWindow) {
  QStringList cuts, outside;
  for (const Window& w : EveryWindow()) {
    std::unique_ptr<QWidget> window(w.make());
    window->show();
    QApplication::processEvents();
    cuts << CutCaptions(w.name, window.get());
    outside << PopupsOutside(w.name, window.get());
    testsupport::SaveScreenshot(window.get(), QStringLiteral("captions_") + w.name);
  }
  EXPECT_TRUE(cuts.isEmpty()) << cuts.join('\n').toStdString();
  EXPECT_TRUE(outside.isEmpty()) << outside.join('\n').toStdString();
  EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join('|').toStdString();
}

}  // namespace
}  // namespace recordstest
