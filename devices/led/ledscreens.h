#pragma once
// The LED screens. Each screen here is simulated: it keeps the last picture it was sent and shows it as the
// image file "screen<N>.png" in [Devices] LedFolder of "Station.ini" (default: the folder "led/" of the program
// folder; a relative folder is taken from the program folder), so a person can look at what the screens show.
// A screen is the area from (0, 0) to the far corner of the last picture, black where nothing was drawn.
// Screen numbers start at 1. Results are non-zero when done, 0 otherwise.
#include <QImage>
#include <QString>

// Shows the part (0, 0, width, height) of `bitmap` at (x, y) of screen `screen`, which needs no opening first.
// A screen is at most 1024 x 1024 pixels.
int User_RealtimeSendData(int screen, int x, int y, int width, int height, const QImage& bitmap);
// Ends the live connection to the screen; it keeps showing its picture.
int User_RealtimeDisConnect(int screen);
// Closes the screen: its picture leaves memory, its file stays as the last thing shown.
int User_CloseScreen(int screen);

namespace devices::led {

struct ScreenState {
  int sends = 0;  // pictures taken since the screen was last closed
  bool connected = false;
  QImage picture;  // what the screen shows; null before the first picture
};

ScreenState Screen(int screen);
QString ScreenFile(int screen);
int LedCallCount();  // every call of the three above, also refused ones

void ResetForTests();

}  // namespace devices::led
