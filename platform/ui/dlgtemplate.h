#pragma once
// Dialog templates: the one text form in which every dialog and form of the programs is described.
//
//   # comment
//   dialog 100 "关于Kelvanu" 211 98            id, caption, client width and height in dialog units
//   font "MS Shell Dlg" 9                      family and points (default "MS Shell Dlg" 8)
//   style caption sysmenu modalframe           window styles (below)
//   picture   -     ""         0  0 469 32 bitmap=314
//   static    -     "Kelvanu"  51 46 135  8 noprefix
//   defbutton 1     "确定"     105 76  37 14
//
// A control line is: kind, id ("-" for none), text in double quotes, x y width height in dialog units,
// then styles (words) and attributes (key=value). Inside quotes \" and \\ stand for " and \.
//
// Kinds: static, frame (a black frame that code draws into), picture (bitmap=N or icon=N), group, edit,
// button, defbutton, check, radio, combo (drop-down, editable), droplist (drop-down list), listbox, slider,
// progress, listview (report list), tree, datetime. Other code may register more (controls.h).
// Styles for every control: disabled, hidden, group (first of a radio group). By kind: static center right;
// edit readonly password multiline number vscroll; combo/droplist/listbox sorted; slider ticks tooltips
// vertical; tree linesatroot. Other words (noprefix, smooth, ...) are kept as written, so the template says
// what the original said and a registered control can read its own.
// Dialog styles: caption (a title bar; without it the window has none), sysmenu, minimizebox, modalframe,
// visible (shown as soon as it is created), center, toolwindow (a small window without a taskbar entry).
#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>
#include <QString>
#include <optional>

namespace platform {

struct ControlTemplate {
  QString kind;
  int id = -1;  // -1: a control without an id (IDC_STATIC)
  QString text;
  QRect rect;  // dialog units
  QSet<QString> styles;
  QHash<QString, QString> attributes;
  bool has(const QString& style) const { return styles.contains(style); }
};

struct DialogTemplate {
  int id = 0;
  QString caption;
  QSize size;  // client area, dialog units
  QString fontFamily = QStringLiteral("MS Shell Dlg");
  int fontPoints = 8;
  QSet<QString> styles;
  QList<ControlTemplate> controls;
  bool has(const QString& style) const { return styles.contains(style); }
};

// Parses the text form; a malformed template gives nothing and an explanation in `error`.
std::optional<DialogTemplate> ParseDialogTemplate(const QString& text, QString* error = nullptr);

// The template of dialog `id` from the program's resources (":/kv/dialogs/<id>.dlg"); failures go to Diag.
std::optional<DialogTemplate> LoadDialogTemplate(int id);

// Dialog units to pixels as Windows converts them: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height. For "MS Shell Dlg" 8 at 96 dpi that is 6 by 13
// pixels per 4 by 8 units (1.5 px across, 1.625 px down); other sizes scale with the font's pixel size.
struct DialogUnits {
  int baseX = 6;
  int baseY = 13;
  static DialogUnits ForFont(int points);
  int x(int units) const { return (units * baseX + 2) / 4; }
  int y(int units) const { return (units * baseY + 4) / 8; }
  QRect rect(const QRect& units) const;
  QSize size(const QSize& units) const { return {x(units.width()), y(units.height())}; }
};

}  // namespace platform
