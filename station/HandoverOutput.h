#pragma once
// What a handover sends out besides speech: the child's and the parent's records with their photographs to the
// class terminal, and the LED text drawn as a small picture for the LED screens.
#include <QImage>
#include <QString>
#include <functional>

#include "cloud/NewUser.h"
#include "station/HandoverRecord.h"

// Where the send lines go: level and text. None means the program's log (SuperLog).
using HandoverLog = std::function<void(int level, const QString& text)>;

// Writes one handover to the terminal: the child's record, the child's photograph, a pause of one second, the
// parent's record and the parent's photograph. Every step is attempted whatever the earlier ones gave; each
// failed send (also with no terminal at all) is logged at level 1. Blocks for the sends and the pause.
void SendHandoverToTerminal(const TerminalHandle& terminal, const HandoverRecordValues& values,
                            const HandoverLog& log = {});

// The picture of the LED text for one screen: 64 x 16 pixels, black, the text in red from the top left corner,
// cut off by the edges.
inline constexpr int kLedFrameWidth = 64;
inline constexpr int kLedFrameHeight = 16;
QImage LedFrame(const QString& text);
