#pragma once
// A class terminal, as the station sees one: it finds the station by the discovery request, registers under a
// class code and receives the records of every handover of that class.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <optional>

#include "cloud/TerminalProtocol.h"
#include "station/HandoverRecord.h"

namespace terminalclient {

using terminalprotocol::StationAddress;

// Sends the discovery request to `target` (the station's address, or a broadcast address such as
// "255.255.255.255") on `discoveryPort`, once a second, until an answer arrives or `timeout` has passed.
// An answer without an address means the station that answered.
std::optional<StationAddress> FindStation(const QString& target, uint16_t discoveryPort,
                                          std::chrono::milliseconds timeout, QString* error = nullptr);

// One record with the photograph that follows it, as received.
struct ReceivedRecord {
  QByteArray bytes;  // the record's 3088 bytes
  HandoverRecord record;
  QByteArray photo;
};

class TerminalClient {
 public:
  // A record announcing a longer photograph is taken as a broken stream.
  static constexpr qint32 kMaxPhotoLength = 64 * 1024 * 1024;

  TerminalClient() = default;
  ~TerminalClient();
  TerminalClient(const TerminalClient&) = delete;
  TerminalClient& operator=(const TerminalClient&) = delete;

  bool Connect(const StationAddress& station, std::chrono::milliseconds timeout);
  // Sends one frame registering the terminal under `classCode`.
  bool Register(const QString& classCode);
  // The next whole record with its photograph, waiting at most `timeout`; nothing when the time ran out or the
  // connection ended (then IsConnected() is false). Bytes of an unfinished record are kept for the next call.
  std::optional<ReceivedRecord> Receive(std::chrono::milliseconds timeout);
  bool IsConnected() const { return m_fd >= 0; }
  void Close();
  QString Error() const { return m_error; }

 private:
  std::optional<ReceivedRecord> TakeRecord();

  int m_fd = -1;
  QByteArray m_pending;
  QString m_error;
};

// Writes a record into `folder` (created when missing) as "NNNN-stu.txt" with its fields in UTF-8, and its
// photograph, when it has one, as "NNNN-stu.jpg"; NNNN is `number`, the kind "stu" or "fami".
bool WriteRecordFiles(const QString& folder, int number, const ReceivedRecord& received, QString* error = nullptr);

}  // namespace terminalclient
