// platformweb: the demo platform's web host for trying the station by hand.
//
//   platformweb serve --root DIR [--port PORT]   answers the web service and serves DIR/easy/ on 127.0.0.1
//   platformweb queue readx|readkq TEXT          hands the running tool a notice, exactly as typed
//
// The two find each other through a local socket named after this tool's folder. SIGINT and SIGTERM end the
// serving in order: the socket goes with it.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

#include "platform/appfolder.h"
#include "platform/stop_signals.h"
#include "tools/platformweb/PlatformWeb.h"

namespace {

int Fail(const QString& text) {
  std::fprintf(stderr, "platformweb: %s\n", text.toLocal8Bit().constData());
  return 2;
}

void Print(const QString& line) {
  std::printf("%s\n", line.toLocal8Bit().constData());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser args;
  args.setApplicationDescription("The demo platform's web host: web service and photographs.");
  args.addHelpOption();
  args.addOptions({{"root", "Folder holding easy/, whose files are served (serve).", "dir"},
                   {"port", "Port on 127.0.0.1 (serve; default 0: a free one).", "port", "0"}});
  args.addPositionalArgument("command", "serve, or queue readx|readkq TEXT");
  args.process(app);
  const QStringList words = args.positionalArguments();
  const QString folder = platform::AppFolder();

  if (words.size() == 3 && words[0] == QLatin1String("queue")) {
    if (words[1] != QLatin1String("readx") && words[1] != QLatin1String("readkq"))
      return Fail("queue takes readx or readkq, then the notice");
    QString error;
    if (!platformweb::SendQueueCommand(folder, words[1], words[2], error)) return Fail(error);
    return 0;
  }
  if (words.size() != 1 || words[0] != QLatin1String("serve"))
    return Fail("give: serve --root DIR [--port PORT], or queue readx|readkq TEXT");
  if (!args.isSet("root")) return Fail("serve needs --root");
  bool ok = false;
  const int port = args.value("port").toInt(&ok);
  if (!ok || port < 0 || port > 65535) return Fail("--port takes a number from 0 to 65535");

  platformweb::WebHost host(args.value("root"), Print);
  if (!host.Listen(port)) return Fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
  platformweb::QueueListener queue(host, folder);
  if (!queue.IsListening()) return Fail("cannot open the local socket for queue commands");
  platform::StopOnSignals(app, [] { QCoreApplication::exit(0); });
  Print(QStringLiteral("listening on 127.0.0.1:%1").arg(host.Port()));
  return QCoreApplication::exec();
}
