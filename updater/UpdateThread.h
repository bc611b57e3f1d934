#pragma once
// The updater's worker and the process and folder services it uses.
#include <QString>
#include <chrono>
#include <string>

class CFennorkDlg;

// Reads the installed version and the main program's name, asks the server, and when it names another version
// asks the user, stops the main program, fetches and checks every listed file, installs them all only when every
// one is whole and signed (else none, and the stopped program runs again), records the version, offers to start
// the main program and closes the dialog. Returns 0.
int UpdateThreadProc(CFennorkDlg* dialog);

// The first process (by ascending id) running the program folder's own file `name`, never the updater itself nor a
// program of that name elsewhere: asked to end, killed after `grace`; returns once it has ended. False when none
// runs.
inline constexpr std::chrono::milliseconds kProcessEndGrace{10000};
bool KillProcessByName(const std::string& name, std::chrono::milliseconds grace = kProcessEndGrace);

// The program folder, with a trailing "/".
QString GetProgramFolder();
