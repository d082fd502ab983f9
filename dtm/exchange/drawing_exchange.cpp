// The engine's drawing converters over GDAL (see drawing_exchange.h),
// installed before main: the import (drawing_import.cpp) and the export
// (drawing_export.cpp). The README of this folder says which file holds
// which part of the exchange.
#include "dtm/exchange/drawing_exchange_internal.h"

namespace
{

using namespace dtm_exchange::detail;

const TM_DrawingConverters g_converters = {DwgIn, DwgOut, DgnIn, DgnOut};

struct Installer {
    Installer() { TM_SetDrawingConverters(&g_converters); }
};
const Installer g_installer;

} // namespace

// Named in the library's link options, so that the linker keeps this file
// (and its installer) in every program that links the library.
extern "C" const int hvl_dtm_exchange_anchor = 1;
