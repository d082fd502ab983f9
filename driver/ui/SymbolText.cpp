#include "driver/ui/SymbolText.h"

#include "foundation/LanguageSymbol.h"
#include "platform/win32/Locale.h"

#include <array>

namespace
{

constexpr int kSymbolCount = 11;

const std::array<CString, kSymbolCount>& SymbolTable()
{
    static const std::array<CString, kSymbolCount> table = [] {
        std::array<CString, kSymbolCount> symbols;
        const LANGID language = GetSystemDefaultLangID();
        for (int i = 0; i < kSymbolCount; ++i)
            symbols[i] = GetLanguageSymbol(language, i);
        return symbols;
    }();
    return table;
}

} // namespace

CString GetSymbol(int index)
{
    if (index < 0 || index >= kSymbolCount)
        return CString();
    return SymbolTable()[index];
}
