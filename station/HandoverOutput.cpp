#include "station/HandoverOutput.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <chrono>
#include <thread>

#include "core/SuperLog.h"

void SendHandoverToTerminal(const TerminalHandle& terminal, const HandoverRecordValues& values,
                            const HandoverLog& sink) {
  const auto log = [&sink](int level, const QString& text) {
    if (sink)
      sink(level, text);
    else
      SuperLog::Write(level, text);
  };
  // No terminal under the class code fails every send, as a closed connection does.
  const auto send = [&terminal](const QByteArray& bytes) {
    return terminal ? terminal->Send(bytes.constData(), static_cast<size_t>(bytes.size())) : -1;
  };
  if (send(StudentHandoverRecord(values).Encode()) == -1) log(1, QStringLiteral(" 网络发送学生结构体失败."));
  if (send(values.childPhoto) == -1) log(1, QStringLiteral(" 网络发送学生照片失败."));
  // The terminal shows the child's record first; the parent's follows a second later.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  if (send(ParentHandoverRecord(values).Encode()) == -1) log(1, QStringLiteral("网络发送学生结构体失败."));
  if (send(values.parentPhoto) == -1) log(1, QStringLiteral("网络发送家长照片失败."));
}

QImage LedFrame(const QString& text) {
  QImage frame(kLedFrameWidth, kLedFrameHeight, QImage::Format_RGB32);
  frame.fill(Qt::black);
  // The screens' own face; the font system stands in another one where it is missing. The height of 12 is the
  // whole character cell, so the size is scaled until the cell fits. LED pixels are on or off: no smoothing.
  QFont font(QStringLiteral("华文行楷"));
  font.setStyleStrategy(QFont::NoAntialias);
  font.setPixelSize(12);
  const int cellHeight = QFontMetrics(font).height();
  if (cellHeight > 12) font.setPixelSize(std::max(1, 12 * 12 / cellHeight));
  QPainter painter(&frame);
  painter.setFont(font);
  painter.setPen(QColor(255, 0, 0));
  painter.drawText(QRect(0, 0, kLedFrameWidth, kLedFrameHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   text);
  return frame;
}
