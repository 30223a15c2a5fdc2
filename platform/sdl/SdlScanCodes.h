#pragma once

#include <cstdint>

/// The game names keys by the scan codes of the PC keyboard as DirectInput numbers them, and
/// stores those numbers in its key bindings. SDL numbers keys by USB usage; these translate.

/// The game's scan code of an SDL scancode, or 0 for a key the game has no number for.
uint8_t ScanCodeFromSdl(int sdlScancode);
/// The SDL scancode of a game scan code, or 0 (SDL's unknown key) for a number that names no key.
int SdlFromScanCode(uint8_t scanCode);
/// Keys the table knows.
int ScanCodeTableSize();
