/*
 * Turns one parsed control line into a Qt widget by looking up its kind, first among the
 * registered factories and then among the built-in ones. The registered table can change at run
 * time and is guarded by a mutex; the built-in one is constant once made. Radio buttons depend on
 * the order of creation, because the current group is remembered in a property of the parent
 * between calls. The frame control leaves its content to a painter function supplied by its user.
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
#include <QSlider>
#include <QTableWidget>
#include <QToolTip>
#include <QTreeWidget>
#include <mutex>

#include "platform/diag.h"

namespace platform {
namespace {

QWidget* MakeStatic(QWidget* parent, const ControlTemplate& c) {
  auto* label = new QLabel(c.text, parent);
  // Qt would otherwise guess the format and could read a text that looks like markup as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  // "center" wins when both styles are given.
  Qt::Alignment h = c.has("center") ? Qt::AlignHCenter : c.has("right") ? Qt::AlignRight : Qt::AlignLeft;
  label->setAlignment(h | Qt::AlignTop);
  return label;
}

// A bitmap or icon static shows its picture at the picture's own size, as Windows sizes such statics.
QWidget* MakePicture(QWidget* parent, const ControlTemplate& c) {
  auto* label = new QLabel(parent);
  // "bitmap" wins over "icon". With neither attribute the empty value converts to 0, which gives
  // the path ":/kv/icon/0.png".
  const QString path = c.attributes.contains("bitmap") ? BitmapResource(c.attributes.value("bitmap").toInt())
                                                       : IconResource(c.attributes.value("icon").toInt());
  QPixmap pixmap(path);
  if (pixmap.isNull()) {
    Diag(1, QStringLiteral("picture %1 is missing").arg(path));
  } else {
    label->setPixmap(pixmap);
    label->setProperty("kvNaturalSize", pixmap.size());
  }
  return label;
}

QWidget* MakeGroup(QWidget* parent, const ControlTemplate& c) { return new QGroupBox(c.text, parent); }

QWidget* MakeEdit(QWidget* parent, const ControlTemplate& c) {
  if (c.has("multiline")) {
    auto* edit = new QPlainTextEdit(c.text, parent);
    edit->setReadOnly(c.has("readonly"));
    // Without "vscroll" the bar stays hidden even when the text is longer than the box.
    edit->setVerticalScrollBarPolicy(c.has("vscroll") ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    return edit;
  }
  auto* edit = new QLineEdit(c.text, parent);
  edit->setReadOnly(c.has("readonly"));
  if (c.has("password")) edit->setEchoMode(QLineEdit::Password);
  // The pattern also matches the empty text, so the field can be cleared, and it sets no limit on
  // the number of digits: a reader must still expect values too large for an int.
  if (c.has("number"))
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  return edit;
}

QWidget* MakeButton(QWidget* parent, const ControlTemplate& c) {
  auto* button = new QPushButton(c.text, parent);
  // Serves both "button" and "defbutton". CDialog::keyPressEvent looks for this flag when Enter
  // reaches the dialog.
  button->setDefault(c.kind == "defbutton");
  return button;
}

QWidget* MakeCheck(QWidget* parent, const ControlTemplate& c) { return new QCheckBox(c.text, parent); }

// Radio buttons form exclusive groups as Windows does: a group runs from a radio with the "group" style to
// the next one. Each group is a QButtonGroup owned by the window.
QWidget* MakeRadio(QWidget* parent, const ControlTemplate& c) {
  auto* radio = new QRadioButton(c.text, parent);
  // Exclusion comes from the button group alone, not from sharing a parent.
  radio->setAutoExclusive(false);
  QButtonGroup* group = parent->property("kvRadioGroup").value<QButtonGroup*>();
  // The first radio opens a group even without the style. Radios A (group), B, C (group), D give
  // the groups A-B and C-D, provided they are created in template order.
  if (!group || c.has("group")) {
    group = new QButtonGroup(parent);
    parent->setProperty("kvRadioGroup", QVariant::fromValue(group));
  }
  group->addButton(radio);
  return radio;
}

QWidget* MakeCombo(QWidget* parent, const ControlTemplate& c) {
  auto* combo = new QComboBox(parent);
  // "droplist" shares this factory and only lets the user pick an entry.
  combo->setEditable(c.kind == "combo");
  return combo;
}

QWidget* MakeListBox(QWidget* parent, const ControlTemplate&) { return new QListWidget(parent); }

QWidget* MakeSlider(QWidget* parent, const ControlTemplate& c) {
  auto* slider = new QSlider(c.has("vertical") ? Qt::Vertical : Qt::Horizontal, parent);
  slider->setRange(0, 100);  // the trackbar's standard range
  if (c.has("ticks")) slider->setTickPosition(QSlider::TicksBothSides);
  if (c.has("tooltips")) {  // the position beside the thumb while it is dragged
    // sliderMoved is sent while the user drags, so a value set from code shows no tip. With the
    // slider as context object the connection ends with it, and the captured pointer is not used
    // afterwards.
    QObject::connect(slider, &QSlider::sliderMoved, slider,
                     [slider](int value) { QToolTip::showText(QCursor::pos(), QString::number(value), slider); });
  }
  return slider;
}

QWidget* MakeProgress(QWidget* parent, const ControlTemplate&) {
  auto* bar = new QProgressBar(parent);
  bar->setRange(0, 100);
  // A new bar counts as reset, below its minimum; this gives it a real starting value.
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
  // Without "linesatroot" top-level items show no expander.
  tree->setRootIsDecorated(c.has("linesatroot"));
  return tree;
}

QWidget* MakeDateTime(QWidget* parent, const ControlTemplate&) {
  auto* edit = new QDateTimeEdit(QDate::currentDate(), parent);
  edit->setCalendarPopup(true);
  // Month and day have no leading zeros: 5 March 2024 reads 2024-3-5.
  edit->setDisplayFormat(QStringLiteral("yyyy-M-d"));
  return edit;
}

const QHash<QString, ControlFactory>& BuiltIns() {
  // A local static is initialised once even when threads make the first call together, and nothing
  // changes it later, so reading it needs no lock.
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

std::mutex g_mutex;
QHash<QString, ControlFactory> g_registered;  // take the place of the built-in kinds of the same name

}  // namespace

// A later registration of the same kind replaces the earlier one. An empty factory removes the
// entry, and the built-in control, if the kind has one, applies again. Widgets already created
// stay as they are.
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
    // The factory is copied out so that it runs without the lock: one that registers a kind or
    // creates another control would otherwise lock the same mutex twice.
    std::lock_guard lock(g_mutex);
    factory = g_registered.value(control.kind, BuiltIns().value(control.kind));
  }
  if (!factory) {
    Diag(2, QStringLiteral("unknown control kind \"%1\" (id %2)").arg(control.kind).arg(control.id));
    return nullptr;
  }
  return factory(parent, control);
}

QString BitmapResource(int id) { return QStringLiteral(":/kv/bitmap/%1.png").arg(id); }
QString IconResource(int id) { return QStringLiteral(":/kv/icon/%1.png").arg(id); }

CStaticFrame::CStaticFrame(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::Box | QFrame::Plain);
  QPalette p = palette();
  // A plain frame is drawn in the WindowText colour, so this keeps the border black whatever the
  // theme.
  p.setColor(QPalette::WindowText, Qt::black);
  setPalette(p);
}

// The painter is kept until it is replaced, so whatever it captures must live as long. An empty
// one leaves just the border.
void CStaticFrame::SetPainter(Painter painter) {
  painter_ = std::move(painter);
  update();
}

void CStaticFrame::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!painter_) return;
  QPainter p(this);
  // rect() includes the border, which is already drawn, so a painter that fills the whole
  // rectangle covers it.
  painter_(p, rect());
}

}  // namespace platform
