#include "cloud/TerminalProtocol.h"

#include <algorithm>
#include <cstring>

namespace terminalprotocol {

std::optional<QString> NameFromFrames(QString text) {
  std::optional<QString> name;
  while (text.size() > 3) {
    const qsizetype etx = text.indexOf(QChar(kEtx));
    if (etx < 0) break;  // an unfinished frame is dropped with the rest of the read
    // A read that holds no STX is taken as if its first character were one.
    const qsizetype stx = std::max<qsizetype>(text.indexOf(QChar(kStx)), 0);
    const QString frame = etx > stx + 2 ? text.mid(stx + 2, etx - (stx + 2)) : QString();
    const qsizetype colon = frame.indexOf(QLatin1Char(':'));
    name = colon < 0 ? QString() : frame.left(colon);
    text = text.mid(etx + 1);
  }
  return name;
}

QByteArray TerminalFrame(const QString& name, const QString& value) {
  // The character after STX means nothing to the station; "R" reads as "register" for people tracing.
  return QByteArray(1, kStx) + 'R' + name.toLatin1() + ':' + value.toLatin1() + QByteArray(1, kEtx);
}

bool IsDiscoveryRequest(const char* data, size_t size) {
  const size_t length = strnlen(data, size);
  return length == sizeof kDiscoveryRequest - 1 && std::memcmp(data, kDiscoveryRequest, length) == 0;
}

QByteArray DiscoveryAnswer(const QString& address, uint16_t terminalServicePort) {
  QByteArray answer(kDiscoveryAnswerSize, '\0');
  const QByteArray text = QStringLiteral("%1:%2").arg(address).arg(terminalServicePort).toLatin1();
  std::memcpy(answer.data(), text.constData(), std::min<qsizetype>(text.size(), kDiscoveryAnswerSize - 1));
  return answer;
}

std::optional<StationAddress> ParseDiscoveryAnswer(const QByteArray& answer) {
  const QByteArray text(answer.constData(), strnlen(answer.constData(), answer.size()));
  const qsizetype colon = text.lastIndexOf(':');
  if (colon < 0) return std::nullopt;
  bool ok = false;
  const uint port = text.mid(colon + 1).toUInt(&ok);
  if (!ok || port == 0 || port > 65535) return std::nullopt;
  return StationAddress{QString::fromLatin1(text.left(colon)), static_cast<uint16_t>(port)};
}

}  // namespace terminalprotocol
