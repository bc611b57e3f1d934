// The window layer: templates, dialogs built from them, messages, timers, keys and the close box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/diag.h"
#include "platform/ui/dialog.h"
#include "tests/testmain/screenshot.h"

using namespace platform;

namespace {

const char* kSample = R"(# a dialog with one control of each common kind
dialog 901 "样例" 200 120
font "MS Shell Dlg" 8
style caption sysmenu minimizebox
group     -    "设置"      4  4 190 80
static    -    "语音："    10 14  30  8
combo     1103 ""          44 12 100 60 sorted
slider    1104 ""          44 30 100 15 ticks
edit      1063 "起始"      44 50  92 14 readonly
edit      1094 ""          44 66  60 14 password hidden
check     1109 "记住密码"  150 14  44 10 disabled
radio     1011 "年级"      150 30  32 10 group
radio     1012 "班级"      150 44  32 10
frame     1067 ""          110 66  20 14
tree      1061 ""          150 56  40 20
defbutton 1    "设置"      60 98  40 14
button    2    "取消"     110 98  40 14
)";

// The parser's error text goes into the failure message, so a mistake in kSample shows its line.
// ASSERT_TRUE cannot be used here, because it returns without a value.
DialogTemplate Sample() {
  QString error;
  auto t = ParseDialogTemplate(QString::fromUtf8(kSample), &error);
  EXPECT_TRUE(t) << error.toStdString();
  return *t;
}

// A dialog that counts what reaches it.
class CountingDialog : public CDialog {
 public:
  explicit CountingDialog(const DialogTemplate& t) : CDialog(t) {}
  int inits = 0, oks = 0, cancels = 0, closes = 0, ticks = 0;
  // While this is true, OnClose is counted but the base class is not called, so the close goes no
  // further.
  bool keepOpenOnClose = false;

 protected:
  bool OnInitDialog() override {
    ++inits;
    return true;
  }
  void OnOK() override {
    ++oks;
    // The base call is what ends the dialog with IDOK. With the count alone, DoModal would not
    // return after Enter or a click on OK.
    CDialog::OnOK();
  }
  void OnCancel() override {
    ++cancels;
    CDialog::OnCancel();
  }
  void OnClose() override {
    ++closes;
    if (!keepOpenOnClose) CDialog::OnClose();
  }
  void OnTimer(UINT_PTR id) override {
    // Only timer 7 is counted, so a tick of another timer cannot satisfy the timer test.
    if (id == 7) ++ticks;
  }
};

}  // namespace

TEST(DialogTemplate, MalformedTemplatesAreRefusedWithTheLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no dialog line"},
      {"dialog 1 \"a 10 10", "line 1: unterminated quote"},
      {"dialog 1 \"a\" 10", "line 1: expected: dialog <id> \"caption\" <w> <h>"},
      {"dialog 1 \"a\" 10 10\nedit 5 \"\" 1 2 3", "line 2: expected: <kind> <id|-> \"text\" <x> <y> <w> <h> [styles]"},
      {"dialog 1 \"a\" 10 10\nedit x \"\" 1 2 3 4", "line 2: bad control id x"},
      {"dialog 1 \"a\" 10 10\n\nedit 5 \"\" 1 2 3 y", "line 3: bad rectangle"},
  };
  for (const auto& c : cases) {
    QString error;
    EXPECT_FALSE(ParseDialogTemplate(QString::fromUtf8(c.text), &error)) << c.text;
    // The whole message is compared, so rewording an error in the parser means changing this table
    // too.
    EXPECT_EQ(error.toStdString(), c.error) << c.text;
  }
}

TEST(DialogTemplate, ParsesControlsStylesAndAttributes) {
  auto t = ParseDialogTemplate(QString::fromUtf8(
      "dialog 100 \"关于\" 211 98\nfont \"宋体\" 9\nstyle caption\n"
      "picture - \"\" 0 0 469 32 bitmap=314\nstatic - \"say \\\"hi\\\"\" 51 46 135 8 noprefix center\n"));
  ASSERT_TRUE(t);
  EXPECT_EQ(t->id, 100);
  EXPECT_EQ(t->caption, QString::fromUtf8("关于"));
  EXPECT_EQ(t->size, QSize(211, 98));
  EXPECT_EQ(t->fontFamily, QString::fromUtf8("宋体"));
  EXPECT_EQ(t->fontPoints, 9);
  EXPECT_TRUE(t->has("caption"));
  ASSERT_EQ(t->controls.size(), 2);
  // An id of "-" is stored as IDC_STATIC. Several controls may carry it, so such controls are
  // checked by position in the list and not by id.
  EXPECT_EQ(t->controls[0].id, IDC_STATIC);
  // A word with an equals sign is split into a key and a value in `attributes`, while bare words
  // such as `center` are asked for with has().
  EXPECT_EQ(t->controls[0].attributes.value("bitmap"), "314");
  EXPECT_EQ(t->controls[1].text, "say \"hi\"");
  EXPECT_TRUE(t->controls[1].has("noprefix") && t->controls[1].has("center"));
}

TEST(DialogUnits, FollowTheDialogFont) {
  const DialogUnits u8 = DialogUnits::ForFont(8);
  EXPECT_EQ(u8.rect(QRect(4, 8, 40, 16)), QRect(6, 13, 60, 26));  // 1.5 px across, 1.625 px down
  // Halves round up: 547 * 1.5 = 820.5 gives 821, while 34 * 1.625 = 55.25 gives 55.
  EXPECT_EQ(u8.size(QSize(547, 34)), QSize(821, 55));
  const DialogUnits u9 = DialogUnits::ForFont(9);
  // For 9 points only the direction is checked: the same 100 units must come out larger than at 8
  // points, both across and down.
  EXPECT_GT(u9.x(100), u8.x(100));
  EXPECT_GT(u9.y(100), u8.y(100));
}

TEST(Dialog, EveryControlHasItsIdTextAndPlace) {
  CountingDialog dlg(Sample());
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.inits, 1);
  EXPECT_EQ(dlg.GetWindowText(), QString::fromUtf8("样例"));
  EXPECT_EQ(dlg.size(), QSize(300, 195));
  const DialogUnits u = DialogUnits::ForFont(8);
  const struct {
    int id;
    const char* type;
    const char* text;
    QRect units;
  } controls[] = {
      {1103, "QComboBox", "", {44, 12, 100, 60}},         {1104, "QSlider", "", {44, 30, 100, 15}},
      {1063, "QLineEdit", "起始", {44, 50, 92, 14}},      {1094, "QLineEdit", "", {44, 66, 60, 14}},
      {1109, "QCheckBox", "记住密码", {150, 14, 44, 10}}, {1011, "QRadioButton", "年级", {150, 30, 32, 10}},
      {1012, "QRadioButton", "班级", {150, 44, 32, 10}},  {1067, "QFrame", "", {110, 66, 20, 14}},
      {1061, "QTreeWidget", "", {150, 56, 40, 20}},       {1, "QPushButton", "设置", {60, 98, 40, 14}},
      {2, "QPushButton", "取消", {110, 98, 40, 14}},
  };
  for (const auto& c : controls) {
    QWidget* w = dlg.GetDlgItem(c.id);
    ASSERT_TRUE(w) << c.id;
    EXPECT_TRUE(w->inherits(c.type)) << c.id;
    EXPECT_EQ(dlg.GetDlgItemText(c.id), QString::fromUtf8(c.text)) << c.id;
    const QRect px = u.rect(c.units);
    EXPECT_EQ(w->pos(), px.topLeft()) << c.id;
    if (c.id != 1103) {  // a combo's height is its closed height
      EXPECT_EQ(w->size(), px.size()) << c.id;
    }
  }
  EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);
  EXPECT_TRUE(dlg.DlgItem<QLineEdit>(1063)->isReadOnly());
  EXPECT_EQ(dlg.DlgItem<QLineEdit>(1094)->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(dlg.DlgItem<QLineEdit>(1094)->isHidden());
  EXPECT_FALSE(dlg.GetDlgItem(1109)->isEnabled());
  EXPECT_TRUE(dlg.DlgItem<QPushButton>(1)->isDefault());
  EXPECT_EQ(dlg.DlgItem<QSlider>(1104)->maximum(), 100);
  EXPECT_FALSE(dlg.IsWindowVisible());  // a modeless dialog appears when it is shown
  dlg.ShowWindow(SW_SHOW);
  dlg.CenterWindow();
  EXPECT_TRUE(dlg.IsWindowVisible());
  testsupport::SaveScreenshot(&dlg, "ui_sample_dialog");
}

// Texts longer than their controls, each in a row of its own; 15 is an edit beside 14, 16 stands in a group box.
const char* kLongTexts = R"(dialog 902 "长文字" 300 110
font "MS Shell Dlg" 8
static    11 "控制器地址："          10  4  20  8
static    12 "控制器地址："         100  4  20  8 right
static    13 "控制器地址："         200  4  20  8 center
static    14 "控制器地址："          60 20  20  8
edit      15 ""                      82 18  40 14
group     -  "框"                    80 34 100 30
static    16 "控制器地址控制器地址控制器地址控制器地址"  84 44  20  8 right
button    17 "控制器地址"            10 70  20 14
check     18 "控制器地址"           100 70  20 10
static    19 "短"                   200 70  20  8
)";

TEST(Dialog, AControlGrowsToItsTextIntoTheFreeRoomBesideIt) {
  QString error;
  auto t = ParseDialogTemplate(QString::fromUtf8(kLongTexts), &error);
  ASSERT_TRUE(t) << error.toStdString();
  CDialog dlg(*t);
  ASSERT_TRUE(dlg.Create());
  const DialogUnits u = DialogUnits::ForFont(8);
  enum Keeps { LeftEdge, RightEdge, Centre, Neither, Place };
  const struct {
    int id;
    Keeps keeps;
    bool whole;
  } cases[] = {
      {11, LeftEdge, true},   // free to the right
      {12, RightEdge, true},  // right-aligned
      {13, Centre, true},     // centred
      {14, Neither, true},    // its right side is taken by the edit: it grows to the left
      {16, Neither, false},   // no further than the frame around it: still cut
      {17, Centre, true},     // a push button's text is centred
      {18, LeftEdge, true},   // a check box's text follows its box
      {19, Place, true},      // fits as it is
  };
  for (const auto& c : cases) {
    const auto line = std::find_if(t->controls.begin(), t->controls.end(), [&](auto& l) { return l.id == c.id; });
    const QRect was = u.rect(line->rect);
    const QRect is = dlg.GetDlgItem(c.id)->geometry();
    EXPECT_EQ(is.top(), was.top()) << c.id;
    EXPECT_EQ(is.height(), was.height()) << c.id;
    switch (c.keeps) {
      case LeftEdge:
        EXPECT_EQ(is.left(), was.left()) << c.id;
        break;
      case RightEdge:
        EXPECT_EQ(is.right(), was.right()) << c.id;
        break;
      case Centre:
        EXPECT_LE(std::abs(is.center().x() - was.center().x()), 1) << c.id;
        break;
      case Neither:
        break;
      case Place:
        EXPECT_EQ(is, was) << c.id;
        break;
    }
    const auto text = MeasureText(dlg.GetDlgItem(c.id));
    ASSERT_TRUE(text) << c.id;
    EXPECT_EQ(text->needed <= text->given, c.whole) << c.id;
    EXPECT_TRUE(c.keeps == Place || is.width() > was.width()) << c.id;
  }
  EXPECT_FALSE(dlg.GetDlgItem(14)->geometry().intersects(dlg.GetDlgItem(15)->geometry()));
  EXPECT_TRUE(dlg.findChild<QGroupBox*>()->geometry().contains(dlg.GetDlgItem(16)->geometry()));
}

TEST(Dialog, ControlsChangeByIdAndNotifyTheirHandlers) {
  CountingDialog dlg(Sample());
  ASSERT_TRUE(dlg.Create());
  int changes = 0, selections = 0, clicks = 0;
  dlg.MapControl(1063, EN_CHANGE, [&] { ++changes; });
  dlg.MapControl(1103, CBN_SELCHANGE, [&] { ++selections; });
  dlg.MapControl(1109, BN_CLICKED, [&] { ++clicks; });

  dlg.SetDlgItemText(1063, "新");  // as EN_CHANGE, also when the program sets the text
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(dlg.GetDlgItemText(1063), QString::fromUtf8("新"));

  // A sorted combo keeps its entries in order with their item data; selecting by code is not a user's change.
  EXPECT_EQ(dlg.AddString(1103, "b", 2), 0);
  EXPECT_EQ(dlg.AddString(1103, "a", 1), 0);
  EXPECT_EQ(dlg.AddString(1103, "C", 3), 2);
  auto* combo = dlg.DlgItem<QComboBox>(1103);
  EXPECT_EQ(combo->itemText(1), "b");
  EXPECT_EQ(combo->itemData(2).toInt(), 3);
  // Qt sends activated() when the user picks an entry but not for setCurrentIndex(), so the
  // handler must stay silent here. The test then emits the signal itself to stand in for the user.
  combo->setCurrentIndex(1);
  EXPECT_EQ(selections, 0);
  emit combo->activated(2);
  EXPECT_EQ(selections, 1);

  // The template disables this box, and Qt ignores clicks on a disabled button, so it must be
  // enabled before the click below can count.
  dlg.EnableDlgItem(1109, true);
  dlg.ShowWindow(SW_SHOW);
  QTest::mouseClick(dlg.GetDlgItem(1109), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(dlg.IsDlgButtonChecked(1109));

  // Radios of one group exclude each other; unchecking leaves none checked.
  dlg.CheckDlgButton(1011, true);
  dlg.CheckDlgButton(1012, true);
  EXPECT_FALSE(dlg.IsDlgButtonChecked(1011));
  // Qt refuses to uncheck the checked radio of an exclusive group through a plain
  // setChecked(false), so CheckDlgButton needs more than that call to leave the group empty.
  dlg.CheckDlgButton(1012, false);
  EXPECT_FALSE(dlg.IsDlgButtonChecked(1011) || dlg.IsDlgButtonChecked(1012));

  dlg.SetDlgItemReadOnly(1063, false);
  EXPECT_FALSE(dlg.DlgItem<QLineEdit>(1063)->isReadOnly());
  dlg.ShowDlgItem(1094);
  // isVisible() also needs a visible parent, so this relies on the ShowWindow call further up.
  EXPECT_TRUE(dlg.GetDlgItem(1094)->isVisible());
}

TEST(Dialog, SliderDrawNotificationFollowsThePosition) {
  CountingDialog dlg(Sample());
  ASSERT_TRUE(dlg.Create());
  // The slider cannot have the value -1, so any other value proves that the handler ran.
  int position = -1;
  dlg.MapControl(1104, NM_CUSTOMDRAW, [&] { position = dlg.DlgItem<QSlider>(1104)->value(); });
  dlg.DlgItem<QSlider>(1104)->setValue(40);
  EXPECT_EQ(position, 40);
  // Showing the dialog must notify as well, although the value stays at 40. Without the reset the
  // old 40 would hide a missing notification.
  position = -1;
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(position, 40);
}

TEST(Dialog, SendMessageRunsTheHandlerBeforeItReturnsPostMessageLater) {
  CountingDialog dlg(Sample());
  ASSERT_TRUE(dlg.Create());
  constexpr UINT WM_TEST_SHOW = WM_USER + 0x77;
  QList<WPARAM> seen;
  // Returning l + 1 checks both directions at once: 41 goes in as lParam and 42 must come back
  // from SendMessage.
  dlg.MapMessage(WM_TEST_SHOW, [&](WPARAM w, LPARAM l) -> LRESULT {
    seen << w;
    return l + 1;
  });
  EXPECT_EQ(dlg.SendMessage(WM_TEST_SHOW, 5, 41), 42);
  EXPECT_EQ(seen, QList<WPARAM>{5});
  EXPECT_EQ(dlg.SendMessage(WM_USER + 1), 0);  // no handler

  EXPECT_TRUE(dlg.PostMessage(WM_TEST_SHOW, 6));
  // The posted message waits in the event queue, and no events have been processed since, so the
  // count is still 1. The wait below runs the queue and lets the handler add the second entry.
  EXPECT_EQ(seen.size(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2; }, 5000));

  // From a worker thread the handler runs on the user-interface thread while the worker waits.
  QThread* handlerThread = nullptr;
  dlg.MapMessage(WM_TEST_SHOW + 1, [&](WPARAM, LPARAM) -> LRESULT {
    handlerThread = QThread::currentThread();
    return 9;
  });
  std::atomic<LRESULT> fromWorker{0};  // written by the worker while this thread polls it
  std::thread worker([&] { fromWorker = dlg.SendMessage(WM_TEST_SHOW + 1); });
  // The worker is blocked until this thread processes events, so the wait must come before join();
  // joining first would leave both threads waiting for each other. EXPECT is used because a failed
  // ASSERT would return with the thread still joinable, and its destructor would then end the
  // program.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fromWorker == 9; }, 5000));
  worker.join();
  EXPECT_EQ(handlerThread, qApp->thread());
}

TEST(Dialog, PostedMessagesToADestroyedDialogAreDropped) {
  bool ran = false;
  {
    CountingDialog dlg(Sample());
    ASSERT_TRUE(dlg.Create());
    dlg.MapMessage(WM_USER + 3, [&](WPARAM, LPARAM) -> LRESULT { return ran = true; });
    // The message is still queued when the block ends and the dialog is destroyed, because no
    // events run in between. The wait after the block gives a leftover message its chance to
    // arrive. `ran` lives outside the block so that it can be read then.
    dlg.PostMessage(WM_USER + 3);
  }
  QTest::qWait(50);
  EXPECT_FALSE(ran);
}

TEST(Dialog, ModelessDialogReceivesTimerTicksUntilKilled) {
  CountingDialog dlg(Sample());
  ASSERT_TRUE(dlg.Create());
  dlg.ShowWindow(SW_SHOW);
  EXPECT_EQ(dlg.SetTimer(7, 10), 7u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.ticks >= 3; }, 5000));
  EXPECT_TRUE(dlg.KillTimer(7));
  // The second call returns false because timer 7 no longer exists.
  EXPECT_FALSE(dlg.KillTimer(7));
  const int ticks = dlg.ticks;
  // 60 ms is six times the interval of 10 ms, so a timer that was still alive would have raised
  // the count.
  QTest::qWait(60);
  EXPECT_EQ(dlg.ticks, ticks);
}

// How a modal dialog ends, driven from inside its own loop.
TEST(Dialog, KeysButtonsAndCloseBoxEndTheDialogAsWindowsDoes) {
  enum Action { kEscape, kEnter, kCloseBox, kCancelButton, kOkButton };
  // Each row gives the way out, the expected DoModal result and how often each handler ran. The
  // close box passes through OnClose and then takes the cancel route, hence one close and one
  // cancel. With a mapped IDCANCEL handler the result is 77 and OnCancel is not reached, but
  // OnClose still counts for the close box.
  const struct {
    Action action;
    bool mapCancel;  // a handler mapped to IDCANCEL takes the place of OnCancel
    int result, oks, cancels, closes;
  } cases[] = {
      {kEscape, false, IDCANCEL, 0, 1, 0},   {kEnter, false, IDOK, 1, 0, 0},
      {kCloseBox, false, IDCANCEL, 0, 1, 1}, {kCancelButton, false, IDCANCEL, 0, 1, 0},
      {kOkButton, false, IDOK, 1, 0, 0},     {kEscape, true, 77, 0, 0, 0},
      {kCloseBox, true, 77, 0, 0, 1},
  };
  for (const auto& c : cases) {
    CountingDialog dlg(Sample());
    if (c.mapCancel) dlg.MapControl(IDCANCEL, BN_CLICKED, [&] { dlg.EndDialog(77); });
    // DoModal blocks until the dialog ends, so the action is queued first and runs inside the
    // modal loop.
    QTimer::singleShot(0, &dlg, [&] {
      switch (c.action) {
        case kEscape:
          QTest::keyClick(&dlg, Qt::Key_Escape);
          break;
        case kEnter:
          // The key goes to an edit field and not to a button, so it tests that Enter in a field
          // triggers the default button.
          QTest::keyClick(dlg.GetDlgItem(1063), Qt::Key_Return);
          break;
        case kCloseBox:
          dlg.close();
          break;
        case kCancelButton:
          QTest::mouseClick(dlg.GetDlgItem(IDCANCEL), Qt::LeftButton);
          break;
        case kOkButton:
          QTest::mouseClick(dlg.GetDlgItem(IDOK), Qt::LeftButton);
          break;
      }
    });
    EXPECT_EQ(dlg.DoModal(), c.result) << c.action;
    EXPECT_EQ(dlg.oks, c.oks) << c.action;
    EXPECT_EQ(dlg.cancels, c.cancels) << c.action;
    EXPECT_EQ(dlg.closes, c.closes) << c.action;
  }
}

TEST(Dialog, AnOverriddenCloseKeepsAModelessDialogOpen) {
  CountingDialog dlg(Sample());
  ASSERT_TRUE(dlg.Create());
  dlg.ShowWindow(SW_SHOW);
  dlg.keepOpenOnClose = true;
  dlg.close();
  EXPECT_TRUE(dlg.IsWindowVisible());
  dlg.keepOpenOnClose = false;
  dlg.close();  // the default: IDCANCEL, which hides a modeless dialog
  EXPECT_FALSE(dlg.IsWindowVisible());
  // One cancel after two closes: the first close stopped in the override and did not reach
  // OnCancel.
  EXPECT_EQ(dlg.cancels, 1);
}

TEST(Dialog, DestroyWindowStopsTimersAndReachesPostNcDestroy) {
  struct SelfOwned : CDialog {
    explicit SelfOwned(const DialogTemplate& t, bool* gone) : CDialog(t), gone_(gone) {}
    ~SelfOwned() override { *gone_ = true; }
    // deleteLater() puts the deletion off until events are processed, so DestroyWindow can finish
    // on an object that still exists.
    void PostNcDestroy() override { deleteLater(); }
    bool* gone_;
  };
  bool gone = false;
  auto* dlg = new SelfOwned(Sample(), &gone);
  ASSERT_TRUE(dlg->Create());
  dlg->ShowWindow(SW_SHOW);
  // This timer is left running on purpose, so that DestroyWindow has one to stop.
  dlg->SetTimer(1, 5);
  // From here on the dialog owns its own end, and the pointer must not be used again. The
  // destructor reports through `gone`, which belongs to the test.
  dlg->DestroyWindow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone; }, 5000));
}

TEST(Dialog, AMissingTemplateCannotBeShown) {
  CDialog dlg(999999);
  // -1 is the failure result of DoModal, distinct from the IDOK and IDCANCEL of a finished run.
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_FALSE(dlg.Create());
}

TEST(Dialog, ARegisteredControlKindIsCreatedForItsTemplateLines) {
  auto t = ParseDialogTemplate("dialog 1 \"\" 100 100\nlistview 10941 \"\" 0 0 50 50 report\n");
  ASSERT_TRUE(t);
  {
    CDialog plain(*t);
    ASSERT_TRUE(plain.Create());
    // Without a registered factory a listview line becomes a QTableWidget.
    EXPECT_TRUE(plain.GetDlgItem(10941)->inherits("QTableWidget"));
  }
  struct ReportList : QLabel {
    explicit ReportList(QWidget* parent) : QLabel("report", parent) {}
  };
  // The registration outlives this test's dialogs, so it has to be undone at the end. The label's
  // own text proves which class was built, and the empty text of the template line must not
  // overwrite it.
  RegisterControlFactory("listview", [](QWidget* parent, const ControlTemplate&) { return new ReportList(parent); });
  CDialog dlg(*t);
  ASSERT_TRUE(dlg.Create());
  EXPECT_EQ(dlg.GetDlgItemText(10941), "report");
  // 50 * 1.5 = 75 across and 50 * 1.625 = 81.25, rounded to 81, down.
  EXPECT_EQ(dlg.GetDlgItemRect(10941), QRect(0, 0, 75, 81));
  RegisterControlFactory("listview", {});  // back to the plain table for the other tests
}

TEST(Dialog, ATimerKilledOrRestartedFromItsOwnTickIsSafe) {
  struct OneShot : CDialog {
    using CDialog::CDialog;
    int ticks = 0;
    void OnTimer(UINT_PTR id) override {
      ++ticks;
      // Ticks one and two each restart the timer. Tick three restarts it and then kills it, so
      // KillTimer must remove the timer set a moment before and not just the one that is ticking.
      if (id == 1) SetTimer(1, 5);  // restarting replaces the ticking timer
      if (ticks >= 3) KillTimer(1);
    }
  };
  OneShot dlg(Sample());
  ASSERT_TRUE(dlg.Create());
  dlg.SetTimer(1, 5);
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.ticks >= 3; }, 5000));
  // 40 ms is eight intervals, time enough for a timer that survived to push the count past three.
  QTest::qWait(40);
  EXPECT_EQ(dlg.ticks, 3);
}

TEST(Dialog, AFrameIsDrawnByItsWindowsPainter) {
  CountingDialog dlg(Sample());
  ASSERT_TRUE(dlg.Create());
  auto* frame = dlg.DlgItem<CStaticFrame>(1067);
  ASSERT_TRUE(frame);
  // The painter leaves a margin of one pixel, so the corner pixel shows the frame's own border and
  // the centre shows the painter's red.
  frame->SetPainter([](QPainter& p, const QRect& r) { p.fillRect(r.adjusted(1, 1, -1, -1), Qt::red); });
  dlg.ShowWindow(SW_SHOW);
  const QImage shot = frame->grab().toImage();
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::red));
  EXPECT_EQ(shot.pixelColor(0, 0), QColor(Qt::black));  // the black frame around it
}

TEST(Dialog, WindowStylesOfTheTemplate) {
  // Dialogs without `caption` come out frameless, `visible` makes Create show the dialog at once,
  // and `toolwindow` changes the window type to Qt::Tool.
  const struct {
    const char* style;
    bool visibleAtCreate, frameless, minimizeBox, tool;
  } cases[] = {
      {"caption sysmenu", false, false, false, false},
      {"caption sysmenu minimizebox visible", true, false, true, false},
      {"sysmenu modalframe", false, true, false, false},
      {"sysmenu toolwindow", false, true, false, true},
  };
  for (const auto& c : cases) {
    auto t = ParseDialogTemplate(QStringLiteral("dialog 5 \"t\" 80 40\nstyle %1\n").arg(c.style));
    ASSERT_TRUE(t);
    CDialog dlg(*t);
    ASSERT_TRUE(dlg.Create());
    EXPECT_EQ(dlg.isVisible(), c.visibleAtCreate) << c.style;
    EXPECT_EQ(bool(dlg.windowFlags() & Qt::FramelessWindowHint), c.frameless) << c.style;
    EXPECT_EQ(bool(dlg.windowFlags() & Qt::WindowMinimizeButtonHint), c.minimizeBox) << c.style;
    EXPECT_EQ(dlg.windowType() == Qt::Tool, c.tool) << c.style;
  }
}

// As in Windows, only EndDialog ends a modal run: a dialog that hides itself in OnInitDialog stays hidden, and
// hiding or showing it later does not end the run.
TEST(Dialog, AModalRunSurvivesHidingAndEndsOnlyWithEndDialog) {
  struct HiddenAtStart : CDialog {
    using CDialog::CDialog;
    bool OnInitDialog() override {
      // DoModal must respect this: `seen` starts with false, taken 20 ms into the run.
      ShowWindow(SW_HIDE);
      return true;
    }
  };
  HiddenAtStart dlg(Sample());
  std::vector<bool> seen;
  QTimer::singleShot(20, &dlg, [&] {
    seen.push_back(dlg.isVisible());
    dlg.ShowWindow(SW_SHOW);
    seen.push_back(dlg.isVisible());
    dlg.ShowWindow(SW_HIDE);
    // The second timer leaves the loop running for 20 ms after the hide. If hiding ended the run,
    // DoModal would return early without 42 and `seen` would lack its third entry.
    QTimer::singleShot(20, &dlg, [&] {
      seen.push_back(dlg.isVisible());
      dlg.EndDialog(42);
    });
  });
  EXPECT_EQ(dlg.DoModal(), 42);
  EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

TEST(Dialog, AnUnknownControlKindIsReportedAndLeftOut) {
  QStringList complaints;
  SetDiagSink([&](int, const QString& text) { complaints << text; });
  auto t = ParseDialogTemplate("dialog 6 \"\" 80 40\ngizmo 5 \"\" 0 0 10 10\nedit 6 \"\" 0 12 10 10\n");
  ASSERT_TRUE(t);
  CDialog dlg(*t);
  EXPECT_TRUE(dlg.Create());
  // The sink writes to the local `complaints`, so it is taken out before that list goes away.
  SetDiagSink({});
  EXPECT_EQ(dlg.GetDlgItem(5), nullptr);
  EXPECT_NE(dlg.GetDlgItem(6), nullptr);
  // Exactly one complaint is expected: the valid edit line after the unknown one is built without
  // any.
  EXPECT_EQ(complaints, QStringList{"unknown control kind \"gizmo\" (id 5)"});
}
