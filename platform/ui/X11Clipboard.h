// The CLIPBOARD selection of the X display, for plain text. The program's
// texts are cp1252; the selection offers them as UTF8_STRING (and as STRING,
// Latin-1, for older clients) and reads UTF8_STRING first, then STRING. The
// program serves the text it copied from a thread of its own until another
// program takes the selection. Without a display nothing is copied or pasted.
#pragma once

#include <string>

namespace Hvl::ui {

// False when the selection could not be taken (no display).
bool X11SetClipboardText(const std::string& cp1252);
// False (text unchanged) when there is no display, no owner, no text target
// or the owner does not answer within a second.
bool X11GetClipboardText(std::string& cp1252);

// The text conversions the selection uses; characters cp1252 lacks become "?".
std::string Cp1252ToUtf8(const std::string& text);
std::string Utf8ToCp1252(const std::string& text);
// Latin-1 (the STRING type) to cp1252; its 0x80-0x9F controls become "?".
std::string Latin1ToCp1252(const std::string& text);

} // namespace Hvl::ui
