// Independent checks of the autopilot framing, written apart from the
// formatter so that a fault in one is not repeated in the other.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace driver_test
{

// XOR of the characters after "$" up to "*", as two upper-case hex digits.
inline std::string XorChecksum(const std::string& sentence)
{
    unsigned x = 0;
    for (size_t i = 1; i < sentence.size() && sentence[i] != '*'; ++i)
        x ^= static_cast<unsigned char>(sentence[i]);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", x);
    return hex;
}

// Every "$...*hh\r\n" sentence of a message carries its own correct checksum,
// and the message is nothing but such sentences.
inline bool AllChecksumsHold(const std::string& message, int* count = nullptr)
{
    int n = 0;
    size_t at = 0;
    while (at < message.size()) {
        const size_t end = message.find("\r\n", at);
        if (end == std::string::npos || message[at] != '$')
            return false;
        const std::string sentence = message.substr(at, end - at);
        const size_t star = sentence.rfind('*');
        if (star == std::string::npos || star + 3 != sentence.size() ||
            sentence.substr(star + 1) != XorChecksum(sentence))
            return false;
        ++n;
        at = end + 2;
    }
    if (count)
        *count = n;
    return n > 0;
}

// The sum byte of a RobNav-AP9 frame: STX, body, sum, ETX, CR LF.
inline bool RobNavSumHolds(const std::string& frame)
{
    if (frame.size() < 6 || frame[0] != '\x02' || frame.substr(frame.size() - 3) != "\x03\r\n")
        return false;
    unsigned sum = 0;
    for (size_t i = 1; i + 4 < frame.size(); ++i)
        sum += static_cast<unsigned char>(frame[i]);
    return static_cast<unsigned char>(frame[frame.size() - 4]) == sum % 256;
}

// With HVL_SENTENCE_FILE set, appends "id<TAB>hex bytes" of the message to
// that file, for the check of the sentences with another NMEA parser.
inline void DumpForParserCheck(const std::string& id, const std::string& message)
{
    const char* file = std::getenv("HVL_SENTENCE_FILE");
    if (!file)
        return;
    std::ofstream dump(file, std::ios::binary | std::ios::app);
    dump << id << '\t';
    for (unsigned char c : message) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", c);
        dump << hex;
    }
    dump << '\n';
}

} // namespace driver_test
