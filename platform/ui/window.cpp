/*
 * Gives a Qt widget the calls and messages of a Windows window. BuildControls turns a template
 * into child widgets, files those with an id in controls_ and has Wire connect their signals; a
 * signal then travels through Notify, or for buttons through OnCommand, to the handler stored by
 * MapControl. Messages take a second route, from SendMessage or PostMessage to the handler stored
 * by MapMessage, on the widget's own thread. Timers belong to timers_ and tick into OnTimer. The
 * item calls find nothing until BuildControls has run, while handlers can be mapped before it.
 */
#include "platform/ui/window.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include "platform/ui/controls.h"

namespace platform {
namespace {

// Runs `f` whenever the watched widget is shown.
class ShowWatcher : public QObject {
 public:
  // The watcher is a child of the widget it watches, so it goes with the widget at the latest.
  ShowWatcher(QWidget* w, std::function<void()> f) : QObject(w), f_(std::move(f)) { w->installEventFilter(this); }
  // Returning false lets the widget still receive the event; f_ runs before the widget handles it.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) f_();
    return false;
  }

 private:
  std::function<void()> f_;
};

// Finds the insert position in a list that is already in order, ignoring case. Equal texts count
// as smaller, so a new entry goes behind its equals: "b" into "a", "B", "c" gives 2. An empty list
// gives 0.
int SortedIndex(int count, const std::function<QString(int)>& textAt, const QString& text) {
  int i = 0;
  while (i < count && QString::compare(textAt(i), text, Qt::CaseInsensitive) <= 0) ++i;
  return i;
}

}  // namespace

// self is the widget part of the same object, not owned here. The other methods use it without a
// null check, and a derived class must name its widget base before CWnd so that the widget exists
// by now.
CWnd::CWnd(QWidget* self) : self_(self) {}

CWnd::~CWnd() {
  // The controls outlive this part of the window (the widget deletes them later): cut them loose first.
  for (const auto& c : connections_) QObject::disconnect(c);
  // A watcher's callback captures this CWnd, so it must not survive to see a later show event.
  for (const auto& w : watchers_) delete w.data();
  timers_.clear();
}

// Null for an id that no control has; the item calls below rely on that and then do nothing or
// give an empty value.
QWidget* CWnd::GetDlgItem(int id) const { return controls_.value(id, nullptr); }

QString CWnd::GetDlgItemText(int id) const {
  QWidget* w = GetDlgItem(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* d = qobject_cast<QDateTimeEdit*>(w)) return d->text();
  // A control of some other kind keeps its text in its window title, the same place SetDlgItemText
  // falls back to.
  return w ? w->windowTitle() : QString();
}

void CWnd::SetDlgItemText(int id, const QString& text) {
  QWidget* w = GetDlgItem(id);
  if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(text);
  else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
    e->setPlainText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(text);
  else if (auto* c = qobject_cast<QComboBox*>(w))
    c->setCurrentText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(text);
  else if (w)
    w->setWindowTitle(text);
}

// Text that is not a whole number gives 0, so only ok tells it from a real 0; " 42 " gives 42.
int CWnd::GetDlgItemInt(int id, bool* ok) const { return GetDlgItemText(id).trimmed().toInt(ok); }

void CWnd::EnableDlgItem(int id, bool enable) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

void CWnd::ShowDlgItem(int id, bool show) {
  if (QWidget* w = GetDlgItem(id)) w->setVisible(show);
}

void CWnd::SetDlgItemReadOnly(int id, bool readOnly) {
  QWidget* w = GetDlgItem(id);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setReadOnly(readOnly);
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setReadOnly(readOnly);
}

void CWnd::CheckDlgButton(int id, bool checked) {
  auto* b = DlgItem<QAbstractButton>(id);
  if (!b) return;
  // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is lifted
  // around the call. Without this, a radio group could not be brought back to having nothing
  // chosen.
  QButtonGroup* group = b->group();
  const bool exclusive = group && group->exclusive();
  if (exclusive && !checked) group->setExclusive(false);
  b->setChecked(checked);
  if (exclusive && !checked) group->setExclusive(true);
}

bool CWnd::IsDlgButtonChecked(int id) const {
  auto* b = DlgItem<QAbstractButton>(id);
  return b && b->isChecked();
}

// Returns the index of the new entry, or -1 when the id is unknown or the control is neither a
// combo nor a list. In a sorted control a later insertion in front moves the entry, so the index
// is good only until the next change.
int CWnd::AddString(int id, const QString& text, const QVariant& data) {
  QWidget* w = GetDlgItem(id);
  const bool sorted = w && w->property("kvSorted").toBool();
  if (auto* c = qobject_cast<QComboBox*>(w)) {
    const int at = sorted ? SortedIndex(
                                c->count(), [c](int i) { return c->itemText(i); }, text)
                          : c->count();
    c->insertItem(at, text, data);
    return at;
  }
  if (auto* l = qobject_cast<QListWidget*>(w)) {
    const int at = sorted ? SortedIndex(
                                l->count(), [l](int i) { return l->item(i)->text(); }, text)
                          : l->count();
    // The item is made without the list as its parent, because that would append it at once
    // instead of placing it at the computed index. insertItem then hands it to the list.
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, data);
    l->insertItem(at, item);
    return at;
  }
  return -1;
}

QRect CWnd::GetDlgItemRect(int id) const {
  QWidget* w = GetDlgItem(id);
  return w ? w->geometry() : QRect();
}

void CWnd::SetWindowText(const QString& text) { self_->setWindowTitle(text); }
QString CWnd::GetWindowText() const { return self_->windowTitle(); }

void CWnd::ShowWindow(int command) {
  switch (command) {
    case SW_HIDE:
      self_->hide();
      break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
      self_->showNormal();
      break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
      self_->showMinimized();
      break;
    case SW_SHOWMAXIMIZED:
      self_->showMaximized();
      break;
    default:
      // SW_SHOW among others: show() keeps a minimized or maximized state, which showNormal()
      // above would clear.
      self_->show();
      break;
  }
}

bool CWnd::IsWindowVisible() const { return self_->isVisible(); }

// Centres a top-level window over its parent's top-level window, or on the screen's usable area
// when it has no parent. A widget embedded in another one is not moved. Frame sizes are used so
// that the title bar counts: a 400 by 300 frame over an area of 1000 by 800 at the origin lands at
// (300, 250).
void CWnd::CenterWindow() {
  QRect area;
  if (QWidget* parent = self_->parentWidget(); parent && self_->isWindow()) {
    area = parent->window()->frameGeometry();
  } else if (QScreen* screen = self_->screen() ? self_->screen() : QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  if (!self_->isWindow()) return;
  QRect frame = self_->frameGeometry();
  frame.moveCenter(area.center());
  self_->move(frame.topLeft());
}

void CWnd::EnableWindow(bool enable) { self_->setEnabled(enable); }

void CWnd::BringWindowToTop() {
  self_->raise();
  self_->activateWindow();
}

// PostNcDestroy comes last because an override may delete this object. The timers go first, so
// none ticks for a window that is being taken down.
void CWnd::DestroyWindow() {
  timers_.clear();
  self_->hide();
  PostNcDestroy();
}

// One handler per message: mapping the same message again takes the place of the earlier handler.
void CWnd::MapMessage(UINT message, MessageHandler handler) { messages_.insert(message, std::move(handler)); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  // From another thread the call is handed to the widget's thread and this one blocks until the
  // handler returns, which is why the lambda may capture locals by reference. The widget's thread
  // must be running its event loop; if it is itself waiting for the caller, neither goes on.
  if (QThread::currentThread() != self_->thread()) {
    LRESULT result = 0;
    std::weak_ptr<const bool> alive = alive_;
    QMetaObject::invokeMethod(
        self_, [&] { result = alive.lock() ? SendMessage(message, wParam, lParam) : 0; }, Qt::BlockingQueuedConnection);
    return result;
  }
  auto it = messages_.constFind(message);
  // An unmapped message answers 0, which the sender cannot tell from a handler that returned 0.
  if (it == messages_.constEnd()) return 0;
  MessageHandler handler = *it;  // the handler may map messages anew while it runs
  return handler(wParam, lParam);
}

// Returns without waiting, and the handler's result is dropped. Whatever wParam or lParam refers
// to must stay valid until delivery. The result says whether the call was queued, not whether a
// handler exists.
bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  std::weak_ptr<const bool> alive = alive_;
  return QMetaObject::invokeMethod(
      self_,
      [this, alive, message, wParam, lParam] {
        // The message may be delivered after this part of the window is gone; the expired weak
        // pointer then turns it into nothing.
        if (alive.lock()) SendMessage(message, wParam, lParam);
      },
      Qt::QueuedConnection);
}

void CWnd::MapControl(int id, Notification code, std::function<void()> handler) {
  notifications_[{id, code}] = std::move(handler);
}

// The result tells whether a handler was mapped, not what it did. CDialog::OnCommand depends on
// this: on false it goes on to OnOK or OnCancel for the ids IDOK and IDCANCEL.
bool CWnd::Notify(int id, Notification code) {
  auto it = notifications_.find({id, code});
  if (it == notifications_.end()) return false;
  std::function<void()> handler = it->second;  // the handler may map controls anew while it runs
  handler();
  return true;
}

bool CWnd::OnCommand(int id) { return Notify(id, BN_CLICKED); }

void CWnd::TimerDeleter::operator()(QTimer* timer) const {
  // A timer killed from its own tick is still delivering that tick: it goes once the tick is over.
  timer->stop();
  if (timer->property("kvTicking").toBool())
    timer->deleteLater();
  else
    delete timer;
}

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapseMs) {
  std::unique_ptr<QTimer, TimerDeleter> timer(new QTimer);
  timer->setInterval(static_cast<int>(elapseMs));
  QTimer* t = timer.get();
  // The flag tells TimerDeleter that this tick is still running. If OnTimer kills or replaces its
  // own timer, deletion is put off, and clearing the flag afterwards still finds a live object.
  // After OnTimer only t is used, not this.
  QObject::connect(t, &QTimer::timeout, t, [this, id, t] {
    t->setProperty("kvTicking", true);
    OnTimer(id);
    t->setProperty("kvTicking", false);
  });
  timer->start();
  // An earlier timer with the same id is stopped and dropped by this assignment, so setting an id
  // again restarts it with the new interval.
  timers_[id] = std::move(timer);
  return id;
}

bool CWnd::KillTimer(UINT_PTR id) { return timers_.erase(id) > 0; }

// A control that cannot be created is left out and the rest are still built; the result is then
// false.
bool CWnd::BuildControls(const DialogTemplate& t) {
  units_ = DialogUnits::ForFont(t.fontPoints);
  QFont font;
  // The Windows dialog fonts are not here; a CJK sans face keeps Chinese and Latin text readable.
  font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), t.fontFamily, QStringLiteral("DejaVu Sans")});
  font.setPointSize(t.fontPoints);
  self_->setFont(font);
  bool complete = true;
  QList<QWidget*> groups;
  for (const ControlTemplate& c : t.controls) {
    QWidget* w = CreateControl(self_, c);
    if (!w) {
      complete = false;
      continue;
    }
    // The control holds the template's font itself: a style sheet of the window that owns the dialog (the frame's
    // look) would otherwise give it the application's font when it is polished.
    w->setFont(font);
    QRect r = units_.rect(c.rect);
    // A control that reports its own size keeps the template's position only. Without the property
    // the size is invalid and the template's size stands.
    if (QSize natural = w->property("kvNaturalSize").toSize(); natural.isValid()) r.setSize(natural);
    // In Windows templates a combo's height includes its opened list, so it is cut to the height
    // of the closed box.
    if (qobject_cast<QComboBox*>(w)) r.setHeight(std::min(r.height(), w->sizeHint().height()));
    w->setGeometry(r);
    w->setProperty("kvId", c.id);
    w->setProperty("kvSorted", c.has("sorted"));
    if (c.has("disabled")) w->setEnabled(false);
    if (c.has("hidden")) w->hide();
    if (qobject_cast<QGroupBox*>(w)) groups << w;
    if (c.id != IDC_STATIC) {
      w->setObjectName(QStringLiteral("ctl_%1").arg(c.id));
      // When an id occurs twice, lookups find the later control, but both are wired and reach the
      // same handlers.
      controls_.insert(c.id, w);
      Wire(w, c.id);
    }
  }
  for (QWidget* g : groups) g->lower();  // frames stay behind the controls they surround
  // With base units 6 by 13, a template of 211 by 98 becomes 317 by 159 pixels. This has to come
  // before the fitting below, which takes the window's edges as limits and needs fonts and
  // positions to be final.
  self_->resize(units_.size(t.size));
  FitControlsToText(self_);
  return complete;
}

// Connects the signals of a control according to its widget class. The lambdas capture this
// without a context object, so each connection is kept in connections_ for the destructor to cut.
// List and tree widgets are tested before QAbstractItemView, their base class, which would
// otherwise catch them.
void CWnd::Wire(QWidget* w, int id) {
  auto on = [this, id](Notification code) { return [this, id, code] { Notify(id, code); }; };
  if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    // Buttons go through the virtual OnCommand, so a dialog can act on IDOK and IDCANCEL without a
    // mapped handler. clicked is not emitted by setChecked, so CheckDlgButton does not run the
    // handler.
    connections_ << QObject::connect(b, &QAbstractButton::clicked, [this, id] { OnCommand(id); });
  } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // textChanged also fires when code sets the text, so SetDlgItemText can run the EN_CHANGE
    // handler.
    connections_ << QObject::connect(e, &QLineEdit::textChanged, on(EN_CHANGE));
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    connections_ << QObject::connect(e, &QPlainTextEdit::textChanged, on(EN_CHANGE));
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // activated and textEdited come from the user's actions only; filling or selecting from code
    // stays silent. A drop-down list has no line edit.
    connections_ << QObject::connect(c, &QComboBox::activated, on(CBN_SELCHANGE));
    if (c->lineEdit()) connections_ << QObject::connect(c->lineEdit(), &QLineEdit::textEdited, on(CBN_EDITCHANGE));
  } else if (auto* s = qobject_cast<QSlider*>(w)) {
    connections_ << QObject::connect(s, &QSlider::valueChanged, on(NM_CUSTOMDRAW));
    // Being shown counts as a notification too, so the handler runs for the initial value before
    // the slider is ever moved.
    watchers_ << new ShowWatcher(s, on(NM_CUSTOMDRAW));
  } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
    connections_ << QObject::connect(d, &QDateTimeEdit::dateTimeChanged, on(DTN_DATETIMECHANGE));
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    connections_ << QObject::connect(l, &QListWidget::currentRowChanged, on(LBN_SELCHANGE));
    connections_ << QObject::connect(l, &QListWidget::itemDoubleClicked, on(LBN_DBLCLK));
  } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
    connections_ << QObject::connect(t, &QTreeWidget::currentItemChanged, on(TVN_SELCHANGED));
    connections_ << QObject::connect(t, &QTreeWidget::itemDoubleClicked, on(NM_DBLCLK));
    connections_ << QObject::connect(t, &QTreeWidget::itemClicked, on(NM_CLICK));
  } else if (auto* v = qobject_cast<QAbstractItemView*>(w)) {
    connections_ << QObject::connect(v, &QAbstractItemView::clicked, on(NM_CLICK));
    connections_ << QObject::connect(v, &QAbstractItemView::doubleClicked, on(NM_DBLCLK));
  }
}

}  // namespace platform
