#pragma once
// Processes of this machine, through /proc.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace platform {

// The ids, ascending, of the processes whose running executable (/proc/<pid>/exe) has the file name `name`, byte
// for byte; a process whose executable cannot be read (another user's) never matches, nor does this process.
std::vector<pid_t> ProcessesByExecutableName(const std::string& name);

// Asks the process to end (SIGTERM), so that it runs its exit routine, and kills it (SIGKILL) when it has not
// ended within `grace`; returns once it has ended (a zombie has), false when it could not be signalled.
bool EndProcess(pid_t pid, std::chrono::milliseconds grace);

}  // namespace platform
