/*
 * Reads a dialog template line by line: a line is split into words, and the first word decides
 * whether it sets the dialog, the font or the styles, or adds a control. The first bad line ends
 * the parse with its number, so a caller gets a whole template or none. Loading adds the resource
 * file and the report of failures. Dialog units are converted to pixels in whole numbers, from a
 * base derived from the font's point size.
 */
#include "platform/ui/dlgtemplate.h"

#include <QFile>
#include <QStringList>

#include "platform/diag.h"

namespace platform {
namespace {

// Splits a line into words; a quoted word keeps its blanks. Returns false on an unterminated quote.
bool Tokenize(const QString& line, QStringList* words, QList<bool>* quoted) {
  int i = 0;
  const int n = line.size();
  while (i < n) {
    if (line[i].isSpace()) {
      ++i;
      continue;
    }
    QString word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < n) {
        QChar c = line[i++];
        // The character after a backslash is taken as it is, so "a\"b" gives a"b and the inner
        // quote does not end the word.
        if (c == '\\' && i < n) {
          word += line[i++];
        } else if (c == '"') {
          closed = true;
          break;
        } else {
          word += c;
        }
      }
      if (!closed) return false;
      // An empty pair of quotes still yields a word, which keeps the positions of the words after
      // it.
      quoted->append(true);
    } else {
      while (i < n && !line[i].isSpace()) word += line[i++];
      quoted->append(false);
    }
    words->append(word);
  }
  return true;
}

bool ToInt(const QString& s, int* out) {
  bool ok = false;
  *out = s.toInt(&ok);
  return ok;
}

}  // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const QString& text, QString* error) {
  DialogTemplate t;
  bool haveDialog = false;
  const QStringList lines = text.split('\n');
  for (int lineNo = 1; lineNo <= lines.size(); ++lineNo) {
    const QString line = lines[lineNo - 1].trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    QStringList w;
    QList<bool> quoted;
    auto fail = [&](const QString& why) {
      if (error) *error = QStringLiteral("line %1: %2").arg(lineNo).arg(why);
      return std::nullopt;
    };
    if (!Tokenize(line, &w, &quoted)) return fail("unterminated quote");
    // A word is sure to exist, because blank lines were skipped above.
    const QString key = w[0];
    if (key == "dialog") {
      if (w.size() != 5 || !quoted[2] || !ToInt(w[1], &t.id)) return fail("expected: dialog <id> \"caption\" <w> <h>");
      int cx = 0, cy = 0;
      if (!ToInt(w[3], &cx) || !ToInt(w[4], &cy)) return fail("bad dialog size");
      t.caption = w[2];
      t.size = QSize(cx, cy);
      haveDialog = true;
    } else if (key == "font") {
      if (w.size() != 3 || !quoted[1] || !ToInt(w[2], &t.fontPoints)) return fail("expected: font \"family\" <points>");
      t.fontFamily = w[1];
    } else if (key == "style") {
      // Several style lines add up.
      for (int i = 1; i < w.size(); ++i) t.styles.insert(w[i]);
    } else {
      ControlTemplate c;
      c.kind = key;
      // Seven words are the least: kind, id, text and the four numbers of the rectangle. Styles
      // start at index 7.
      if (w.size() < 7 || !quoted[2]) return fail("expected: <kind> <id|-> \"text\" <x> <y> <w> <h> [styles]");
      // "-" leaves the id at its default of -1.
      if (w[1] != "-" && !ToInt(w[1], &c.id)) return fail("bad control id " + w[1]);
      c.text = w[2];
      int r[4];
      for (int i = 0; i < 4; ++i)
        if (!ToInt(w[3 + i], &r[i])) return fail("bad rectangle");
      c.rect = QRect(r[0], r[1], r[2], r[3]);
      for (int i = 7; i < w.size(); ++i) {
        const int eq = w[i].indexOf('=');
        // The key must not be empty: "bitmap=314" becomes an attribute, while "=5" is kept as a
        // style word.
        if (eq > 0)
          c.attributes.insert(w[i].left(eq), w[i].mid(eq + 1));
        else
          c.styles.insert(w[i]);
      }
      t.controls.append(c);
    }
  }
  // The dialog line may stand anywhere, but a template without one is refused.
  if (!haveDialog) {
    if (error) *error = QStringLiteral("no dialog line");
    return std::nullopt;
  }
  return t;
}

std::optional<DialogTemplate> LoadDialogTemplate(int id) {
  const QString path = QStringLiteral(":/kv/dialogs/%1.dlg").arg(id);
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    Diag(2, QStringLiteral("dialog template %1 is missing").arg(path));
    return std::nullopt;
  }
  QString error;
  auto t = ParseDialogTemplate(QString::fromUtf8(f.readAll()), &error);
  if (!t) Diag(2, QStringLiteral("dialog template %1: %2").arg(path, error));
  return t;
}

DialogUnits DialogUnits::ForFont(int points) {
  // The reference is "MS Shell Dlg" 8 (11 px at 96 dpi): 6 px average width, 13 px height.
  const int px = (points * 96 + 36) / 72;
  // Adding 11 before dividing by 22 rounds to the nearest whole number. For 9 points px is 12, so
  // the base is 155 / 22 = 7 across and 323 / 22 = 14 down.
  return DialogUnits{(px * 6 * 2 + 11) / 22, (px * 13 * 2 + 11) / 22};
}

// Position and size are rounded separately, so a control has the same pixel size wherever it
// stands.
QRect DialogUnits::rect(const QRect& u) const { return QRect(x(u.x()), y(u.y()), x(u.width()), y(u.height())); }

}  // namespace platform
