#pragma once
// Special symbols (degree sign, umlauts and the like) as one language writes
// them in 8-bit text.

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// The symbol of index 0-10 (broken bar, copyright, registered, degree,
// plus-minus, sharp s, U umlaut, u umlaut, O umlaut, o umlaut, superscript
// two) for a Windows language id. Languages whose texts hold these Latin-1
// characters get the single byte; every other language an ASCII stand-in
// ("|", "(c)", "(r)", "deg", "+/-", "B", "UE", "ue", "OE", "oe", "2").
// Another index gives "".
CString GetLanguageSymbol(LANGID language, int index);

// Index of the degree symbol.
inline constexpr int LANGUAGE_SYMBOL_DEGREE = 3;
