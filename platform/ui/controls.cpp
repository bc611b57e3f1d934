/*
 * Builds a window's widgets from control templates and widens those whose text does not fit.
 * CreateControl looks the template's kind up, first among the registered factories, then in the
 * built-in table, and the factory found makes the widget under the given parent. Radio buttons
 * keep state between calls in a property of the parent, so they have to be created in template
 * order. FitControlsToText works later, on geometry already set: it takes the direct children
 * marked with a kvId property, measures their text through MeasureText and lets them grow into the
 * free room of their row.
 */
#include "platform/ui/controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSlider>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>
#include <mutex>

#include "platform/diag.h"

namespace platform {
namespace {

QWidget* MakeStatic(QWidget* parent, const ControlTemplate& c) {
  auto* label = new QLabel(c.text, parent);
  // Without this, QLabel would guess the format and could render a text that looks like markup
  // instead of showing it as written.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  Qt::Alignment h = c.has("center") ? Qt::AlignHCenter : c.has("right") ? Qt::AlignRight : Qt::AlignLeft;
  label->setAlignment(h | Qt::AlignTop);
  return label;
}

// A bitmap or icon static shows its picture at the picture's own size, as Windows sizes such statics.
QWidget* MakePicture(QWidget* parent, const ControlTemplate& c) {
  auto* label = new QLabel(parent);
  const QString path = c.attributes.contains("bitmap") ? BitmapResource(c.attributes.value("bitmap").toInt())
                                                       : IconResource(c.attributes.value("icon").toInt());
  QPixmap pixmap(path);
  if (pixmap.isNull()) {
    Diag(1, QStringLiteral("picture %1 is missing").arg(path));
  } else {
    label->setPixmap(pixmap);
    // Set only when the picture loaded, so a label without this property has no picture size to go
    // by.
    label->setProperty("kvNaturalSize", pixmap.size());
  }
  return label;
}

QWidget* MakeGroup(QWidget* parent, const ControlTemplate& c) { return new QGroupBox(c.text, parent); }

QWidget* MakeEdit(QWidget* parent, const ControlTemplate& c) {
  // The multi-line form returns early: the password and number styles apply to single-line edits
  // only.
  if (c.has("multiline")) {
    auto* edit = new QPlainTextEdit(c.text, parent);
    edit->setReadOnly(c.has("readonly"));
    edit->setVerticalScrollBarPolicy(c.has("vscroll") ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    return edit;
  }
  auto* edit = new QLineEdit(c.text, parent);
  edit->setReadOnly(c.has("readonly"));
  if (c.has("password")) edit->setEchoMode(QLineEdit::Password);
  // The pattern also matches an empty text, so the field can be cleared. It limits what the user
  // enters, not what code sets through setText.
  if (c.has("number"))
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  return edit;
}

QWidget* MakeButton(QWidget* parent, const ControlTemplate& c) {
  auto* button = new QPushButton(c.text, parent);
  button->setDefault(c.kind == "defbutton");
  return button;
}

QWidget* MakeCheck(QWidget* parent, const ControlTemplate& c) { return new QCheckBox(c.text, parent); }

// Radio buttons form exclusive groups as Windows does: a group runs from a radio with the "group" style to
// the next one. Each group is a QButtonGroup owned by the window.
QWidget* MakeRadio(QWidget* parent, const ControlTemplate& c) {
  auto* radio = new QRadioButton(c.text, parent);
  // Exclusion is left to the button group alone. The parent's property holds the group opened
  // last: radios A (group), B, C (group), D become the groups A-B and C-D. The first radio opens a
  // group even without the style.
  radio->setAutoExclusive(false);
  QButtonGroup* group = parent->property("kvRadioGroup").value<QButtonGroup*>();
  if (!group || c.has("group")) {
    group = new QButtonGroup(parent);
    parent->setProperty("kvRadioGroup", QVariant::fromValue(group));
  }
  group->addButton(radio);
  return radio;
}

// A combo whose pop-up, widened by Qt to its longest entry, stays within the combo's window (and the screen): a
// longer entry is shown shortened instead.
class WindowBoundCombo : public QComboBox {
 public:
  using QComboBox::QComboBox;
  void showPopup() override {
    // Qt sizes and places the pop-up in this call, so it has to come before the correction below.
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    QRect room(window()->mapToGlobal(QPoint(0, 0)), window()->size());
    if (QScreen* s = screen()) room &= s->availableGeometry();
    if (!room.isValid()) return;
    QRect r = popup->geometry();
    // The width is limited before the move, which keeps the upper bound of the clamp from falling
    // below the lower one. With a room from 100, 400 wide, a pop-up at 350 of width 300 moves to
    // 200 and ends with the room at 499.
    r.setWidth(std::min(r.width(), room.width()));
    r.moveLeft(std::clamp(r.left(), room.left(), room.right() + 1 - r.width()));
    popup->setGeometry(r);
  }
};

QWidget* MakeCombo(QWidget* parent, const ControlTemplate& c) {
  auto* combo = new WindowBoundCombo(parent);
  combo->setEditable(c.kind == "combo");
  return combo;
}

QWidget* MakeListBox(QWidget* parent, const ControlTemplate&) { return new QListWidget(parent); }

QWidget* MakeSlider(QWidget* parent, const ControlTemplate& c) {
  auto* slider = new QSlider(c.has("vertical") ? Qt::Vertical : Qt::Horizontal, parent);
  slider->setRange(0, 100);  // the trackbar's standard range
  if (c.has("ticks")) slider->setTickPosition(QSlider::TicksBothSides);
  if (c.has("tooltips")) {  // the position beside the thumb while it is dragged
    // sliderMoved comes from dragging, so a position set by code shows no tip.
    QObject::connect(slider, &QSlider::sliderMoved, slider,
                     [slider](int value) { QToolTip::showText(QCursor::pos(), QString::number(value), slider); });
  }
  return slider;
}

QWidget* MakeProgress(QWidget* parent, const ControlTemplate&) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  // A new progress bar has no value yet; this puts it at the start of its range.
  bar->setValue(0);
  bar->setTextVisible(false);
  return bar;
}

// Until the report list registers itself, a list view is a plain table.
QWidget* MakeListView(QWidget* parent, const ControlTemplate&) {
  auto* table = new QTableWidget(parent);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->verticalHeader()->hide();
  return table;
}

QWidget* MakeTree(QWidget* parent, const ControlTemplate& c) {
  auto* tree = new QTreeWidget(parent);
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(c.has("linesatroot"));
  return tree;
}

QWidget* MakeDateTime(QWidget* parent, const ControlTemplate&) {
  auto* edit = new QDateTimeEdit(QDate::currentDate(), parent);
  edit->setCalendarPopup(true);
  edit->setDisplayFormat(QStringLiteral("yyyy-M-d"));
  return edit;
}

// Built on the first call and only read afterwards, so it needs no lock of its own.
const QHash<QString, ControlFactory>& BuiltIns() {
  static const QHash<QString, ControlFactory> factories{
      {"static", MakeStatic},     {"frame", [](QWidget* p, const ControlTemplate&) { return new CStaticFrame(p); }},
      {"picture", MakePicture},   {"group", MakeGroup},
      {"edit", MakeEdit},         {"button", MakeButton},
      {"defbutton", MakeButton},  {"check", MakeCheck},
      {"radio", MakeRadio},       {"combo", MakeCombo},
      {"droplist", MakeCombo},    {"listbox", MakeListBox},
      {"slider", MakeSlider},     {"progress", MakeProgress},
      {"listview", MakeListView}, {"tree", MakeTree},
      {"datetime", MakeDateTime},
  };
  return factories;
}

// The side a control's text keeps when the control grows: its alignment (a push button's text is centred).
Qt::Alignment TextSide(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->alignment() & Qt::AlignHorizontal_Mask;
  return qobject_cast<QPushButton*>(w) ? Qt::AlignHCenter : Qt::AlignLeft;
}

std::mutex g_mutex;
QHash<QString, ControlFactory> g_registered;  // take the place of the built-in kinds of the same name

}  // namespace

// An empty factory removes the registration, which brings a built-in kind of that name back.
// Controls that exist already are not affected.
void RegisterControlFactory(const QString& kind, ControlFactory factory) {
  std::lock_guard lock(g_mutex);
  if (factory)
    g_registered.insert(kind, std::move(factory));
  else
    g_registered.remove(kind);
}

QWidget* CreateControl(QWidget* parent, const ControlTemplate& control) {
  ControlFactory factory;
  {
    // The factory is copied out and called after the lock is released, so it may itself create
    // controls or register kinds; the mutex is not recursive and would block it otherwise.
    std::lock_guard lock(g_mutex);
    factory = g_registered.value(control.kind, BuiltIns().value(control.kind));
  }
  if (!factory) {
    Diag(2, QStringLiteral("unknown control kind \"%1\" (id %2)").arg(control.kind).arg(control.id));
    return nullptr;
  }
  return factory(parent, control);
}

// Compares the width of the text set on one line, even for a label that may wrap, with the width
// the widget leaves for it. None for an empty text and for widgets that are neither labels nor
// buttons.
std::optional<TextWidths> MeasureText(QWidget* control) {
  if (auto* label = qobject_cast<QLabel*>(control)) {
    if (label->text().isEmpty()) return std::nullopt;
    return TextWidths{label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width()};
  }
  auto* button = qobject_cast<QAbstractButton*>(control);
  if (!button || button->text().isEmpty()) return std::nullopt;
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  // The style is asked for the part that holds the text, so a check box's or radio button's
  // indicator does not count as room.
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<QCheckBox*>(button)) contents = QStyle::SE_CheckBoxContents;
  if (qobject_cast<QRadioButton*>(button)) contents = QStyle::SE_RadioButtonContents;
  if (auto* push = qobject_cast<QPushButton*>(button); push && push->isDefault())
    option.features |= QStyleOptionButton::DefaultButton;
  return TextWidths{button->fontMetrics().horizontalAdvance(button->text()),
                    button->style()->subElementRect(contents, &option, button).width()};
}

// Widens controls sideways only; top and height stay. A control that finds too little room takes
// what there is, and its text may still be cut.
void FitControlsToText(QWidget* window) {
  constexpr int kGap = 2;  // kept free beside a neighbour and inside a group box's frame
  QList<QWidget*> controls;
  for (QWidget* w : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->property("kvId").isValid()) controls << w;
  // Geometry is read afresh for each control, so one widened earlier in the pass already limits
  // its neighbours and two controls cannot claim the same gap.
  for (QWidget* w : controls) {
    const std::optional<TextWidths> text = MeasureText(w);
    if (!text || text->needed <= text->given) continue;
    const int missing = text->needed - text->given;
    const QRect r = w->geometry();
    // The free room of its row: up to the nearest control on either side, within the group box around it.
    int left = 0, right = window->width();
    for (QWidget* other : controls) {
      const QRect o = other->geometry();
      if (other == w || o.bottom() < r.top() || o.top() > r.bottom()) continue;
      // A group box around the control bounds it from inside; any other control of the row bounds
      // it from the side it lies on. One that already overlaps it horizontally sets no limit.
      if (qobject_cast<QGroupBox*>(other) && o.contains(r)) {
        left = std::max(left, o.left() + kGap);
        right = std::min(right, o.right() + 1 - kGap);
      } else if (o.right() < r.left()) {
        left = std::max(left, o.right() + 1 + kGap);
      } else if (o.left() > r.right()) {
        right = std::min(right, o.left() - kGap);
      }
    }
    // QRect::right() is the last pixel inside, hence the + 1. A neighbour closer than the gap
    // would give negative room, which counts as 0.
    const int roomLeft = std::max(0, r.left() - left), roomRight = std::max(0, right - (r.right() + 1));
    const Qt::Alignment side = TextSide(w);
    int toLeft = 0, toRight = 0;
    if (side & Qt::AlignRight) {
      toLeft = std::min(missing, roomLeft);
      toRight = std::min(missing - toLeft, roomRight);
    } else if (side & Qt::AlignHCenter) {
      // Half goes to each side, and what one side lacks goes to the other. Missing 31 with 20 free
      // on the left and 10 on the right: 16 left, then 10 right, then the left is raised to 20, so
      // 1 stays missing.
      toLeft = std::min((missing + 1) / 2, roomLeft);
      toRight = std::min(missing - toLeft, roomRight);
      toLeft = std::min(missing - toRight, roomLeft);
    } else {
      // Text at the left keeps its place while the right side has room. Missing 30 with 18 free on
      // the right and 10 on the left: 18 right, 10 left, 2 stay missing.
      toRight = std::min(missing, roomRight);
      toLeft = std::min(missing - toRight, roomLeft);
    }
    w->setGeometry(r.adjusted(-toLeft, 0, toRight, 0));
  }
}

// Only forms the resource path, for example ":/kv/bitmap/130.png" for 130; whether the picture
// exists shows when it is loaded.
QString BitmapResource(int id) { return QStringLiteral(":/kv/bitmap/%1.png").arg(id); }
QString IconResource(int id) { return QStringLiteral(":/kv/icon/%1.png").arg(id); }

CStaticFrame::CStaticFrame(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  QPalette p = palette();
  // A plain frame is drawn in the WindowText colour, so this keeps the line black whatever the
  // theme.
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
}

// An empty painter leaves the bare frame; the repaint is scheduled, not done here.
void CStaticFrame::SetPainter(Painter painter) {
  painter_ = std::move(painter);
  update();
}

void CStaticFrame::paintEvent(QPaintEvent* event) {
  // The base class draws the frame with its own painter, which has to be finished before another
  // one opens on this widget. The callback draws afterwards and gets the whole rectangle, so it
  // can cover the frame line.
  QFrame::paintEvent(event);
  if (!painter_) return;
  QPainter p(this);
  painter_(p, rect());
}

}  // namespace platform
