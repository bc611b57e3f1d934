// Draws the program's own pictures (banners, splash, icons) into PNG files at build time, so the pictures are
// made from this source rather than kept as opaque files. Usage: draw_images <output folder>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>

namespace {

const QColor kDeep(0x1f, 0x4e, 0x8c);
const QColor kSky(0x8e, 0xc5, 0xf0);
const QColor kSun(0xf6, 0xb9, 0x3b);

QFont Face(int pixels, bool bold) {
  QFont f;
  f.setFamilies({"DejaVu Sans", "WenQuanYi Micro Hei"});
  f.setPixelSize(pixels);
  f.setBold(bold);
  return f;
}

void Sun(QPainter& p, QPointF centre, qreal r) {
  p.setPen(Qt::NoPen);
  p.setBrush(kSun);
  p.drawEllipse(centre, r, r);
}

// A child's figure: head and body in simple shapes.
void Figure(QPainter& p, QRectF box, QColor colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const qreal head = box.width() * 0.36;
  p.drawEllipse(QRectF(box.center().x() - head / 2, box.top(), head, head));
  QPainterPath body;
  body.addRoundedRect(
      QRectF(box.left() + box.width() * 0.2, box.top() + head * 1.1, box.width() * 0.6, box.height() - head * 1.1),
      box.width() * 0.2, box.width() * 0.2);
  p.drawPath(body);
}

QImage Banner(QSize size, const QString& title) {
  QImage img(size, QImage::Format_RGB888);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, size.width(), 0);
  g.setColorAt(0, kDeep);
  g.setColorAt(1, kSky);
  p.fillRect(img.rect(), g);
  Sun(p, QPointF(size.width() - size.height() * 0.7, size.height() * 0.5), size.height() * 0.32);
  p.setPen(Qt::white);
  p.setFont(Face(size.height() * 45 / 100, true));
  p.drawText(QRect(size.height() / 3, 0, size.width(), size.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
  return img;
}

QImage Splash() {
  QImage img(512, 311, QImage::Format_RGB888);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, 311);
  g.setColorAt(0, kSky);
  g.setColorAt(1, Qt::white);
  p.fillRect(img.rect(), g);
  Sun(p, QPointF(430, 70), 38);
  p.setBrush(QColor(0x7c, 0xc5, 0x76));
  p.drawEllipse(QRectF(-80, 230, 700, 200));
  Figure(p, QRectF(60, 150, 46, 90), kDeep);
  Figure(p, QRectF(115, 175, 34, 66), QColor(0xe0, 0x5a, 0x47));
  p.setPen(kDeep);
  p.setFont(Face(56, true));
  p.drawText(QRect(170, 110, 330, 80), Qt::AlignCenter, "Kelvanu");
  p.setFont(Face(16, false));
  p.drawText(QRect(170, 180, 330, 30), Qt::AlignCenter, "V2.0.0.1");
  return img;
}

QImage Icon() {
  QImage img(32, 32, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kDeep);
  p.drawEllipse(QRectF(1, 1, 30, 30));
  p.setPen(Qt::white);
  p.setFont(Face(20, true));
  p.drawText(img.rect(), Qt::AlignCenter, "K");
  return img;
}

// A relay lamp of the broadcast panel: a round lamp with a highlight, lit or dark.
QImage Lamp(bool on) {
  QImage img(34, 34, QImage::Format_ARGB32);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(QPointF(13, 12), 17);
  g.setColorAt(0, on ? QColor(0xd8, 0xff, 0xb0) : QColor(0xc8, 0xc8, 0xc8));
  g.setColorAt(1, on ? QColor(0x2e, 0xa0, 0x2e) : QColor(0x50, 0x50, 0x50));
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
  p.setBrush(g);
  p.drawEllipse(QRectF(3, 3, 28, 28));
  return img;
}
QImage Lit() { return Lamp(true); }
QImage Dark() { return Lamp(false); }

QImage Person() {
  QImage img(50, 76, QImage::Format_RGB888);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Figure(p, QRectF(5, 4, 40, 68), kDeep);
  return img;
}

// The two item images of the pickers' trees, side by side on white (the mask colour): a figure, and the same
// figure on a sun when the item is selected.
QImage TreeItems() {
  QImage img(32, 16, QImage::Format_RGB888);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  Figure(p, QRectF(3, 1, 10, 14), kDeep);
  Sun(p, QPointF(24, 8), 7.5);
  Figure(p, QRectF(19, 1, 10, 14), kDeep);
  return img;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) return 2;
  const QString out = QString::fromLocal8Bit(argv[1]);
  const struct {
    const char* path;
    std::function<QImage()> draw;
  } pictures[] = {
      {"bitmap/314.png",
       [] {
         return Banner({820, 55}, "Kelvanu");
       }},                         // banner of the work dialogs, as wide as the widest of them (326) and more
      {"bitmap/335.png", Splash},  // splash window
      {"bitmap/341.png",
       [] {
         return Banner({319, 60}, "Kelvanu");
       }},                         // login banner
      {"bitmap/343.png", Person},  // login figure
      {"bitmap/325.png", TreeItems},  // item images of the pickers' trees
      {"bitmap/373.png", Dark},    // broadcast panel lamp: relay off
      {"bitmap/374.png", Lit},     // broadcast panel lamp: relay on
      {"icon/128.png", Icon},      // program icon
      {"icon/130.png", Icon},      // about box icon
      {"icon/376.png", Icon},      // notification-area icon
  };
  for (const auto& picture : pictures) {
    const QString path = out + '/' + picture.path;
    QDir().mkpath(QFileInfo(path).path());
    if (!picture.draw().save(path)) return 1;
  }
  return 0;
}
