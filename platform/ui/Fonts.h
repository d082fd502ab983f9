// The font families of the machine, through EnumFontFamiliesExA over
// fontconfig: the face name is fontconfig's family (its first name), the full
// name fontconfig's full name, the type TRUETYPE_FONTTYPE for scalable
// outline fonts and RASTER_FONTTYPE for bitmap fonts. Each font fontconfig
// lists is enumerated once per family, face name and style.
#pragma once

#include "platform/win32/Types.h"

#define LF_FACESIZE 32
#define LF_FULLFACESIZE 64

#define RASTER_FONTTYPE 0x0001
#define DEVICE_FONTTYPE 0x0002
#define TRUETYPE_FONTTYPE 0x0004

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1

#ifndef CALLBACK
#define CALLBACK
#endif

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60);

struct ENUMLOGFONTEXA {
    LOGFONTA elfLogFont;
    BYTE elfFullName[LF_FULLFACESIZE];
    BYTE elfStyle[LF_FACESIZE];
    BYTE elfScript[LF_FACESIZE];
};

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// The callback gets an ENUMLOGFONTEXA in the LOGFONTA's place; 0 stops.
using FONTENUMPROCA = int(CALLBACK*)(const LOGFONTA* lpelfe, const TEXTMETRICA* lpntme, DWORD FontType, LPARAM lParam);

// Every family (lfFaceName empty) or the one named; the device context and
// the character set are not looked at (fontconfig's fonts serve them all).
// The last callback's result; 1 when nothing was enumerated.
int EnumFontFamiliesExA(HDC hdc, const LOGFONTA* lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam, DWORD dwFlags);
