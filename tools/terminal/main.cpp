// classterminal: a class terminal on the command line. It finds the station, registers under a class code and
// writes every record and photograph of that class's handovers into a folder.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "tools/terminal/TerminalClient.h"

namespace {

// Flushes after each line so that progress shows at once even when the output goes to a pipe or a
// file.
void Say(const QString& text) {
  std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
  std::fflush(stdout);
}

// Returns the exit status so that main can report and leave in one statement.
int Fail(const QString& text) {
  std::fprintf(stderr, "classterminal: %s\n", text.toLocal8Bit().constData());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Class terminal: receives the handover records of one class."));
  parser.addHelpOption();
  const QCommandLineOption classOption(QStringLiteral("class"), QStringLiteral("Class code to register under."),
                                       QStringLiteral("code"));
  const QCommandLineOption stationOption(QStringLiteral("station"),
                                         QStringLiteral("Station address to ask (default: broadcast)."),
                                         QStringLiteral("address"), QStringLiteral("255.255.255.255"));
  const QCommandLineOption portOption(QStringLiteral("discovery-port"), QStringLiteral("Discovery port."),
                                      QStringLiteral("port"), QString::fromLatin1(terminalprotocol::kDiscoveryPort));
  const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("Folder for the received files."),
                                        QStringLiteral("folder"), QStringLiteral("."));
  parser.addOptions({classOption, stationOption, portOption, folderOption});
  // Handles --help and unknown options itself by ending the program, so the code below sees just
  // parsed options.
  parser.process(app);
  if (!parser.positionalArguments().isEmpty())
    return Fail(QStringLiteral("unexpected argument \"%1\" (see --help)").arg(parser.positionalArguments().first()));

  const QString classCode = parser.value(classOption);
  // Covers both a missing option and an empty value.
  if (classCode.isEmpty()) return Fail(QStringLiteral("--class is required"));
  bool portOk = false;
  const uint discoveryPort = parser.value(portOption).toUInt(&portOk);
  // The range check keeps the cast to uint16_t below exact; 65536 would otherwise turn into port
  // 0.
  if (!portOk || discoveryPort == 0 || discoveryPort > 65535) return Fail(QStringLiteral("bad --discovery-port"));
  const QString folder = parser.value(folderOption);

  QString error;
  // Looking for the station and connecting have 5 seconds each, so an absent station is reported
  // rather than waited for.
  const auto station = terminalclient::FindStation(parser.value(stationOption), static_cast<uint16_t>(discoveryPort),
                                                   std::chrono::seconds(5), &error);
  if (!station) return Fail(error);
  terminalclient::TerminalClient client;
  // Register runs just after a successful Connect, and whichever of the two failed has left its
  // reason in Error().
  if (!client.Connect(*station, std::chrono::seconds(5)) || !client.Register(classCode)) return Fail(client.Error());
  Say(QStringLiteral("registered as %1 at %2:%3; files go to %4")
          .arg(classCode, station->address)
          .arg(station->port)
          .arg(QDir(folder).absolutePath()));

  // Receive returns nothing both when a second passes quietly and when the connection ends; the
  // loop condition tells them apart. The number grows after a record is written, so quiet seconds
  // leave no gaps: the first record is 0001, the next 0002. Each run starts at 1 again, so files
  // of the same name in the folder are replaced.
  for (int number = 1; client.IsConnected();) {
    const auto received = client.Receive(std::chrono::seconds(1));
    if (!received) continue;
    // Stops at the first record that cannot be stored, with exit status 1, instead of going on and
    // losing records silently.
    if (!terminalclient::WriteRecordFiles(folder, number, *received, &error)) return Fail(error);
    Say(QStringLiteral("%1 %2: %3 %4, photograph %5 bytes")
            .arg(number, 4, 10, QLatin1Char('0'))
            .arg(received->record.recordKind, received->record.studentName, received->record.parentTitle)
            .arg(received->photo.size()));
    ++number;
  }
  // Reached once the connection is gone; Receive or TakeRecord has set the text that says why.
  Say(client.Error());
  return 0;
}
