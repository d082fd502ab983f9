// Outside bytes through the UTF-8 and cp1252 decoders and back: nothing may
// read or write past a buffer, the measuring call must agree with the
// conversion, and valid text must survive the round trip.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/win32/CodePage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    const auto* text = reinterpret_cast<const char*>(data);
    const int length = static_cast<int>(size);

    for (UINT page : {CP_UTF8, CP_ACP}) {
        const int needed = MultiByteToWideChar(page, 0, text, length, nullptr, 0);
        if (needed <= 0)
            std::abort(); // every input decodes, invalid UTF-8 as U+FFFD
        std::vector<WCHAR> wide(static_cast<size_t>(needed));
        if (MultiByteToWideChar(page, 0, text, length, wide.data(), needed) != needed)
            std::abort();
        if (needed > 1 && MultiByteToWideChar(page, 0, text, length, wide.data(), needed - 1) != 0)
            std::abort();

        const int bytes = WideCharToMultiByte(page, 0, wide.data(), needed, nullptr, 0, nullptr, nullptr);
        if (bytes <= 0)
            std::abort();
        std::vector<char> back(static_cast<size_t>(bytes));
        if (WideCharToMultiByte(page, 0, wide.data(), needed, back.data(), bytes, nullptr, nullptr) != bytes)
            std::abort();

        const bool valid = page == CP_ACP || MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, text, length,
                                                                  nullptr, 0) > 0;
        if (valid && (back.size() != size || !std::equal(back.begin(), back.end(), text)))
            std::abort();
    }
    return 0;
}
