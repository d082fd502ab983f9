// The special symbols of the dialogs (the degree sign and the like) in the
// system's default language, as GetLanguageSymbol writes them.
#pragma once

#include "platform/mfc/String.h"

// The symbol of index 0-10 for the system's default language; the table is
// built once, on first use (safe against concurrent first use). An index
// outside 0-10 gives an empty text.
CString GetSymbol(int index);
