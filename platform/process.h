#pragma once
// Processes of this machine, through /proc.
#include <sys/types.h>

#include <QString>
#include <chrono>
#include <vector>

namespace platform {

// The ids, ascending, of the processes running the executable file `path` (absolute; symbolic links in it are
// resolved first, as /proc/<pid>/exe shows them), byte for byte, also when that file has been replaced or removed
// since the process started; a same-named program in another folder never matches, nor does a process whose
// executable cannot be read (another user's), nor this process.
std::vector<pid_t> ProcessesByExecutable(const QString& path);

// Asks the process to end (SIGTERM), so that it runs its exit routine, and kills it (SIGKILL) when it has not
// ended within `grace`; returns once it has ended (a zombie has), false when it could not be signalled.
bool EndProcess(pid_t pid, std::chrono::milliseconds grace);

}  // namespace platform
