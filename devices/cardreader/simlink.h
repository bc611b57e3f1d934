#pragma once
// The local socket of the simulated card reader, through which the card tool lays cards on the reader of a
// running program. The socket lives in the user's runtime folder, named after the program folder, so that two
// program folders (and two tests) never share a reader; it listens only while a simulated port is open.
//
// One command line per connection, one answer line back ("ok ..." or "error ..."):
//   put <serial: 8 hex digits> <key A: 12 hex digits> [<identity bytes: up to 32 hex digits>]
//   take | attach | detach | show
#include <QString>
#include <string>
#include <string_view>

namespace devices::cardsim {

std::string SocketPath(const QString& programFolder);

// Runs one command line against the simulated reader and gives the answer line.
std::string RunCommand(std::string_view line);

// Sends one command line to the simulated reader of the program in `programFolder`; false with a reason in
// `answer` when no such reader listens.
bool SendCommand(const QString& programFolder, std::string_view line, std::string& answer);

// Listens while a simulated port is open and stops (removing the socket) when none is: called by the reader
// after every open and close, outside its own lock.
void SyncListening();

}  // namespace devices::cardsim
