#include "platform/ui/Fonts.h"

#include "platform/ui/X11Clipboard.h"

#include <fontconfig/fontconfig.h>

#include <cstring>
#include <set>
#include <string>
#include <strings.h>
#include <tuple>

namespace {

// fontconfig's texts are UTF-8; ours cp1252, cut to the field.
template <size_t N>
void CopyField(const FcChar8* utf8, char (&field)[N])
{
    std::string text = utf8 ? Hvl::ui::Utf8ToCp1252(reinterpret_cast<const char*>(utf8)) : std::string();
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

template <size_t N>
void CopyField(const FcChar8* utf8, BYTE (&field)[N])
{
    CopyField(utf8, reinterpret_cast<char(&)[N]>(field));
}

FcChar8* StringOf(FcPattern* font, const char* object)
{
    FcChar8* value = nullptr;
    return FcPatternGetString(font, object, 0, &value) == FcResultMatch ? value : nullptr;
}

} // namespace

int EnumFontFamiliesExA(HDC, const LOGFONTA* lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam, DWORD)
{
    if (!lpProc)
        return 0;
    std::string wanted;
    if (lpLogfont)
        wanted.assign(lpLogfont->lfFaceName, strnlen(lpLogfont->lfFaceName, LF_FACESIZE));

    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return 1;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_STYLE, FC_SCALABLE, FC_OUTLINE, FC_WEIGHT,
                                            FC_SLANT, FC_SPACING, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
    int result = 1;
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        ENUMLOGFONTEXA elf{};
        TEXTMETRICA tm{};
        CopyField(StringOf(font, FC_FAMILY), elf.elfLogFont.lfFaceName);
        if (!elf.elfLogFont.lfFaceName[0])
            continue;
        if (!wanted.empty() && strcasecmp(wanted.c_str(), elf.elfLogFont.lfFaceName) != 0)
            continue;
        CopyField(StringOf(font, FC_FULLNAME), elf.elfFullName);
        if (!elf.elfFullName[0])
            std::memcpy(elf.elfFullName, elf.elfLogFont.lfFaceName, LF_FACESIZE);
        CopyField(StringOf(font, FC_STYLE), elf.elfStyle);
        std::memcpy(elf.elfScript, "Western", 8);
        auto key = std::make_tuple(std::string(elf.elfLogFont.lfFaceName),
                                   std::string(reinterpret_cast<char*>(elf.elfFullName)),
                                   std::string(reinterpret_cast<char*>(elf.elfStyle)));
        if (!seen.insert(key).second)
            continue;
        FcBool scalable = FcFalse, outline = FcFalse;
        FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
        FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
        const DWORD type = scalable && outline ? TRUETYPE_FONTTYPE : scalable ? 0 : RASTER_FONTTYPE;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, spacing = FC_PROPORTIONAL;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
        elf.elfLogFont.lfWeight = static_cast<LONG>(FcWeightToOpenType(weight));
        elf.elfLogFont.lfItalic = slant != FC_SLANT_ROMAN ? 1 : 0;
        elf.elfLogFont.lfCharSet = ANSI_CHARSET;
        // Fixed pitch 1, variable 2.
        elf.elfLogFont.lfPitchAndFamily = spacing >= FC_MONO ? 1 : 2;
        tm.tmWeight = elf.elfLogFont.lfWeight;
        tm.tmItalic = elf.elfLogFont.lfItalic;
        tm.tmPitchAndFamily = elf.elfLogFont.lfPitchAndFamily;
        tm.tmCharSet = ANSI_CHARSET;
        result = lpProc(&elf.elfLogFont, &tm, type, lParam);
        if (result == 0)
            break;
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return result;
}
