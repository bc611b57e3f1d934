#pragma once
// The relay controller driver "XZXNYN.so": a shared library of its own, loaded at run time by its absolute path
// in the program folder and used through these exports (looked up by name). The controller has sixteen coils,
// 0 to 15, one per class relay channel; its address is the Modbus slave address (1 to 247, the station uses 1
// to 4).
//
// OpenPort(n) opens the port that "Station.ini" beside the library names in [Devices] COMn (n 1..4):
//   - a serial device path: Modbus RTU over that line at [Devices] RelayBaud (default 9600), 8 data bits,
//     no parity, 1 stop bit, 500 ms answer time-out;
//   - "simulator": coils kept in memory (every address its own sixteen), for demonstrations without hardware.
// Results: 0 when done, -1 otherwise (no open port, an argument out of range, no answer from the controller).
//
// Each request first discards whatever waits on the line, and a request that failed (no answer in time, a
// garbled answer) drains what still arrives for it, so that a late answer or line noise never passes for the
// answer to a later request.
#ifdef __cplusplus
extern "C" {
#endif

int OpenPort(int port);
// Why the last OpenPort failed, as a line for the log (UTF-8, empty after a success), copied into `text` of
// `size` bytes, cut if need be and always ended by a zero byte; gives the line's whole length.
int GetPortError(char* text, int size);
// Closes the open port; 0 also when none was open, since the port is closed afterwards either way.
int ClosePort(void);
// Switches one coil (0..15) on (1) or off (0).
int SetCoil(int address, int coil, int value);
// The states of `count` coils from `first` as a bit mask, bit i for coil first + i; -1 on failure.
int GetCoil(int address, int first, int count);
// Non-zero when bit `bit` (0..31) of `value` is set.
unsigned char BitValueOfInt(int value, int bit);
// Writes the coils from `first` to the controller's last coil (15) from `mask`, bit i for coil first + i.
// `count` is the least number of coils the caller means (1 to 16 - first); mask bits above it are honoured,
// not dropped: the write always runs to coil 15, so a mask of 0x8000 with the count 8 switches coil 15 (relay
// channel 16) on, and every coil whose bit is clear is switched off. One call thus leaves exactly the mask's
// channels on, and a mask of 0 switches every channel off. A mask bit beyond coil 15 is refused (-1).
int SetMultCoil(int address, int first, int count, int mask);

// Tests only: read the port settings from this file instead of "Station.ini" beside the library (null: back
// to that file).
void SetSettingsFileForTests(const char* path);

typedef int (*OpenPortFn)(int);
typedef int (*GetPortErrorFn)(char*, int);
typedef int (*ClosePortFn)(void);
typedef int (*SetCoilFn)(int, int, int);
typedef int (*GetCoilFn)(int, int, int);
typedef unsigned char (*BitValueOfIntFn)(int, int);
typedef int (*SetMultCoilFn)(int, int, int, int);
typedef void (*SetSettingsFileForTestsFn)(const char*);

#ifdef __cplusplus
}
#endif
