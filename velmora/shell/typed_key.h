// Whether a key as a field's key filter sees it types a character: a sign
// of Windows-1252 with no Ctrl or Alt held (the run-time folds Shift into
// the sign). Ctrl+A, Ctrl+C and the named keys edit or move instead, and a
// filter that takes them for characters would swallow them.
#pragma once

#include "cvi_userint.h"

inline bool Key_TypesCharacter(int key) { return (key & ~VAL_ASCII_KEY_MASK) == 0 && key >= 0x20 && key != 0x7F; }
