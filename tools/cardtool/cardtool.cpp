// cardtool: lays a card on the simulated card reader of a running program, takes it off again, or unplugs and
// plugs in the reader, so that every card dialog can be tried by hand without hardware.
//
//   cardtool [--folder DIR] put --id TEXT [--key HEX12] [--serial HEX8]
//   cardtool [--folder DIR] take | show | detach | attach
//
// DIR is the program folder of the running station (default: this tool's own folder). The card's identity
// TEXT is written in code page 936 into its identity block; its key A is --key or else [Devices] CardKeyA of
// that folder's "Station.ini"; its serial number is --serial or else one derived from the identity.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <cstdio>
#include <string>

#include "devices/cardreader/cardsim.h"
#include "devices/cardreader/simlink.h"
#include "platform/appfolder.h"
#include "platform/codepage.h"
#include "platform/profile.h"

namespace {

int Fail(const QString& text) {
  std::fprintf(stderr, "cardtool: %s\n", text.toLocal8Bit().constData());
  return 1;
}

// The "put" command line, or an empty text with the reason in `error`.
std::string PutCommand(const QCommandLineParser& args, const QString& folder, QString& error) {
  const QString identity = args.value("id");
  const std::string bytes = platform::ToAnsi(identity);
  if (platform::FromAnsi(bytes) != identity) {
    error = "the identity holds characters that code page 936 cannot write";
    return {};
  }
  if (bytes.size() > size_t(devices::cardsim::kBlockSize)) {
    error = QStringLiteral("the identity takes %1 bytes; a card holds 16").arg(bytes.size());
    return {};
  }
  QString key = args.value("key");
  if (key.isEmpty()) key = platform::GetPrivateProfileString("Devices", "CardKeyA", "", folder + "Station.ini");
  if (!devices::cardsim::KeyFromHex(key.toStdString())) {
    error = "give the card's key A with --key (12 hex digits), or set [Devices] CardKeyA in Station.ini";
    return {};
  }
  const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
  QString serial = args.value("serial");
  if (serial.isEmpty()) serial = QCryptographicHash::hash(raw, QCryptographicHash::Sha256).toHex().left(8);
  return ("put " + serial + " " + key + " " + raw.toHex()).toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser args;
  args.setApplicationDescription("Lays cards on the simulated card reader of a running station.");
  args.addHelpOption();
  args.addOptions({{"folder", "Program folder of the station (default: this tool's folder).", "dir"},
                   {"id", "Identity text of the card to put.", "text"},
                   {"key", "Key A of the card, 12 hex digits (default: [Devices] CardKeyA).", "hex"},
                   {"serial", "Serial number of the card, 8 hex digits.", "hex"}});
  args.addPositionalArgument("command", "put, take, show, detach or attach");
  args.process(app);
  if (args.positionalArguments().size() != 1) return Fail("give one command: put, take, show, detach or attach");

  QString folder = args.isSet("folder") ? QDir(args.value("folder")).absolutePath() : platform::AppFolder();
  if (!folder.endsWith('/')) folder += '/';
  const QString command = args.positionalArguments().first();
  if (!QStringList{"put", "take", "show", "detach", "attach"}.contains(command))
    return Fail(QStringLiteral("unknown command \"%1\": give put, take, show, detach or attach").arg(command));
  std::string line = command.toStdString();
  if (command == "put") {
    if (!args.isSet("id")) return Fail("put needs --id");
    QString error;
    line = PutCommand(args, folder, error);
    if (line.empty()) return Fail(error);
  }
  std::string answer;
  if (!devices::cardsim::SendCommand(folder, line, answer)) return Fail(QString::fromStdString(answer));
  std::printf("%s\n", answer.c_str());
  return answer.rfind("ok", 0) == 0 ? 0 : 1;
}
