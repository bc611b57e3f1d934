#pragma once
// The contactless card reader on a serial port (MIFARE 1K style cards: 16 sectors of 4 blocks of 16 bytes,
// the last block of each sector holding its keys).
//
// Which reader stands on a port is the setting [Devices] COM1..COM4 of "Station.ini" in the program folder:
// "simulator" puts the simulated reader of cardsim.h there. The wire protocol of a real serial reader is not
// known to us, so a port that names a device path (or nothing) has no reader: rf_init gives 0.
//
// Every call but rf_init and a_hex takes the handle that rf_init gave; handle 0 (no reader) fails every call.
// Results are 16-bit status values, 0 meaning success; the other values are the RF_* codes below.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  RF_OK = 0,
  RF_NO_READER = 1,    // unknown handle, the port was closed, or the reader does not answer (detached)
  RF_NO_CARD = 2,      // no card answers, or the card is not in the state the call needs
  RF_AUTH_FAILED = 3,  // the loaded key does not open the sector
  RF_BAD_ARGUMENT = 4  // a mode, sector, block, length or key text out of range
};

// Opens the reader on port index 0..3 (COM1..COM4) at `baud` and gives its handle, or 0 when the port has no
// reader, cannot be opened or is open already. The simulated reader takes any speed.
long rf_init(int16_t port, int32_t baud);
// Closes the port; 0 when it was closed.
int16_t rf_exit(long handle);
// The reader's serial number: `length` bytes (at most 16) into `buffer`.
int16_t rf_srd_snr(long handle, int16_t length, uint8_t* buffer);
// The reader's version text, zero-terminated, into a buffer of 30 bytes; 0 when the reader answers.
int16_t rf_get_status(long handle, uint8_t* buffer);
// Beeps for `time` units of 10 ms.
int16_t rf_beep(long handle, uint16_t time);
// Switches the radio field off for `time` units of 10 ms and on again: every card in the field restarts idle.
int16_t rf_reset(long handle, uint16_t time);
// Asks for a card: mode 0 wakes idle cards only, mode 1 halted cards too; gives the card type.
int16_t rf_request(long handle, uint8_t mode, uint16_t* cardType);
// Gives the serial number of the card that answered the request.
int16_t rf_anticoll(long handle, uint8_t bitCount, uint32_t* serial);
// Selects the card with this serial number; gives its size code.
int16_t rf_select(long handle, uint32_t serial, uint8_t* size);
// Stores a 6-byte key in the reader for `sector`; mode 0 is key A (the only kind our cards are opened with).
int16_t rf_load_key(long handle, uint8_t mode, uint8_t sector, const uint8_t* key);
// Opens `sector` of the selected card with the key loaded for it. A failure leaves the card idle.
int16_t rf_authentication(long handle, uint8_t mode, uint8_t sector);
// Reads one 16-byte block (0..63) of the opened sector into `data`; a key A reads as zero bytes.
int16_t rf_read(long handle, uint8_t block, uint8_t* data);
// Puts the selected card to sleep until a request with mode 1 or a reset.
int16_t rf_halt(long handle);
// Turns `length` hexadecimal digits of `text` into length / 2 bytes; 0 when every digit was one.
int16_t a_hex(const char* text, uint8_t* bytes, int16_t length);

#ifdef __cplusplus
}
#endif
