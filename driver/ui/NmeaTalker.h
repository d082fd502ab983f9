// The NMEA talker the operator or the stored settings give: the first two
// characters of a text, refused when there are fewer, or when one of them
// is a control character or a character that frames a sentence ("$", "!",
// "*", ",", "\", "^", "~"), since the talker is written into every
// sentence's address field unchecked.
#pragma once

#include "platform/mfc/String.h"

// The talker of the text in talker; false (talker unchanged) when refused.
bool TakeNmeaTalker(const CString& text, CString& talker);

// The talker used when none is stored: "PR" for Kongsberg TNT (format 7),
// "--" for every other format.
CString DefaultNmeaTalker(long format);
