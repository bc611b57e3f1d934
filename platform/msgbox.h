#pragma once
#include <QString>
#include <functional>

class QWidget;

// Every message box of the program goes through MessageBox: in production it shows a Qt box, in tests an
// installed answerer records the text and replies. A box asked for on a worker thread is shown on the
// user-interface thread while the worker waits. Never call it while holding a lock.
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
  QWidget* owner = nullptr;  // null: a box without an owner window
  QString text;
  QString caption;
  unsigned type = MB_OK;
};

int MessageBox(QWidget* owner, const QString& text, const QString& caption = QString(), unsigned type = MB_OK);

// Once nobody is at the screen to answer (the program was asked by a signal to end), no box is shown any more:
// each box's text goes to the log (platform::Diag, level 1) and the box answers as if it had been closed.
void AnswerBoxesUnattended();

// Tests: answer every box with `answerer` instead of showing it; an empty function restores real boxes.
using BoxAnswerer = std::function<int(const BoxRequest&)>;
void InstallBoxAnswerer(BoxAnswerer answerer);
// Tests: boxes are shown (or answered) again after AnswerBoxesUnattended.
void ResetBoxesUnattendedForTests();

}  // namespace platform
