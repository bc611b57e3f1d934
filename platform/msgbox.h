#pragma once
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

// Every message box of the program goes through MessageBox: in production it shows the box that the
// user-interface layer installed (a Qt box, platform/ui/qtbox.h), in tests an installed answerer records the
// text and replies. A box asked for on a worker thread is shown on the user-interface thread while the worker
// waits. Never call it while holding a lock.
namespace platform {

enum BoxType : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};
enum BoxAnswer : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

struct BoxRequest {
  QObject* owner = nullptr;  // the window the box belongs to; null: a box without an owner window
  QString text;
  QString caption;
  unsigned type = MB_OK;
};

int MessageBox(QObject* owner, const QString& text, const QString& caption = QString(), unsigned type = MB_OK);
// One box each for `texts`, in their order, without an owner window: how a window shows the texts a lower layer
// gave back (the shared database connection's, for one).
void ShowBoxes(const QStringList& texts);

// What shows a box on the user-interface thread and gives the person's answer: installed by the user-interface
// layer when the application is set up. Without one (a program without windows) a box's text goes to the log
// (platform::Diag, level 1) and the box answers as if it had been closed.
using BoxShower = int (*)(const BoxRequest& request);
void InstallBoxShower(BoxShower shower);
// The answer of a box of `type` closed without a choice (its close box or Escape).
int DismissedAnswer(unsigned type);

// Once nobody is at the screen to answer (the program was asked by a signal to end), no box is shown any more:
// each box's text goes to the log (platform::Diag, level 1) and the box answers as if it had been closed.
void AnswerBoxesUnattended();

// Tests: answer every box with `answerer` instead of showing it; an empty function restores real boxes.
using BoxAnswerer = std::function<int(const BoxRequest&)>;
void InstallBoxAnswerer(BoxAnswerer answerer);
// Tests: boxes are shown (or answered) again after AnswerBoxesUnattended.
void ResetBoxesUnattendedForTests();

}  // namespace platform
