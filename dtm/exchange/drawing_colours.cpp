// The colours of the exchange: GDAL's style strings read by its own style
// parser, the nearest EGA colour of an RGB colour, the RGB colours GDAL
// gives the DXF colour numbers, and the EGA colour of a DXF entity's or
// layer's colour.
#include "dtm/exchange/drawing_exchange_internal.h"

#include <ogr_featurestyle.h>

#include <cpl_vsi.h>

#include <cstdlib>
#include <memory>

namespace dtm_exchange::detail
{

Style ParseStyle(const char* style)
{
    Style out;
    OGRStyleMgr manager;
    if (!style || !manager.InitStyleString(style))
        return out;
    for (int k = 0, n = manager.GetPartCount(); k < n; ++k) {
        std::unique_ptr<OGRStyleTool> tool(manager.GetPart(k));
        if (!tool)
            continue;
        tool->SetUnit(OGRSTUGround, 1.0);
        GBool none = TRUE;
        const char* colour = nullptr;
        switch (tool->GetType()) {
        case OGRSTCPen:
            colour = static_cast<OGRStylePen*>(tool.get())->Color(none);
            break;
        case OGRSTCBrush:
            colour = static_cast<OGRStyleBrush*>(tool.get())->ForeColor(none);
            break;
        case OGRSTCSymbol:
            colour = static_cast<OGRStyleSymbol*>(tool.get())->Color(none);
            break;
        case OGRSTCLabel: {
            auto* label = static_cast<OGRStyleLabel*>(tool.get());
            colour = label->ForeColor(none);
            if (!out.label) {
                out.label = true;
                GBool unset = TRUE;
                if (const char* text = label->TextString(unset); text && !unset)
                    out.text = text;
                if (const double height = label->Size(unset); !unset)
                    out.height = height;
                if (const double angle = label->Angle(unset); !unset)
                    out.angle = angle;
            }
            break;
        }
        default:
            break;
        }
        int r = 0, g = 0, b = 0, a = 0;
        if (!out.rgb && colour && !none && tool->GetRGBFromString(colour, r, g, b, a))
            out.rgb = static_cast<std::uint32_t>((r & 255) << 16 | (g & 255) << 8 | (b & 255));
    }
    return out;
}

std::optional<std::uint32_t> StyleColour(const char* style)
{
    return ParseStyle(style).rgb;
}

// 0x00RRGGBB, opaque.
Hvl::color ColourOf(std::uint32_t rgb)
{
    return Hvl::color::from_bgra32(0xFF000000u | rgb);
}

// Record colour 0 means "the layer's": an own colour takes the nearest of
// the EGA colours 1..15, never that one (so black becomes dark grey).
int EgaOfRgb(std::uint32_t rgb)
{
    const auto k = Hvl::cad::nearest_palette_index(ColourOf(rgb), 15,
                                                   [](std::uint32_t i) { return Hvl::cad::ega_color(i + 1); });
    return static_cast<int>(k) + 1;
}

std::string HexColour(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

// The RGB colours GDAL gives the DXF colour numbers 1..255: found once by
// reading a drawing of a point of each number from memory.
const std::array<std::uint32_t, 256>& DxfColourTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        std::string dxf = "0\nSECTION\n2\nENTITIES\n";
        for (int k = 1; k < 256; ++k)
            dxf += "0\nPOINT\n5\n" + std::to_string(k) + "\n8\n0\n62\n" + std::to_string(k) +
                   "\n10\n0\n20\n0\n30\n0\n";
        dxf += "0\nENDSEC\n0\nEOF\n";
        const char* path = "/vsimem/dtm_exchange_colours.dxf";
        VSIFCloseL(VSIFileFromMemBuffer(path, reinterpret_cast<GByte*>(dxf.data()), dxf.size(), FALSE));
        if (GDALDatasetH in = OpenVector(path, "DXF")) {
            OGRLayerH l = GDALDatasetGetLayer(in, 0);
            while (OGRFeatureH raw = l ? OGR_L_GetNextFeature(l) : nullptr) {
                FeatureHolder f(raw);
                const int i = OGR_F_GetFieldIndex(raw, "EntityHandle");
                const long k = i >= 0 ? std::strtol(OGR_F_GetFieldAsString(raw, i), nullptr, 10) : 0;
                if (k > 0 && k < 256)
                    t[static_cast<size_t>(k)] = StyleColour(OGR_F_GetStyleString(raw)).value_or(0);
            }
            GDALClose(in);
        }
        VSIUnlink(path);
        return t;
    }();
    return table;
}

// The EGA colour of a DXF colour number 1..255 (sign: layer off) or true
// colour; 0 (the layer's) for by-layer, by-block and by-entity. Number 7 is
// drawn white on dark and black on light backgrounds (GDAL gives it as
// black): it takes the palette's white, which the project draws the same way.
int EgaOfDxfColour(const DxfColour& colour)
{
    if (colour.rgb)
        return EgaOfRgb(*colour.rgb);
    const int aci = std::abs(static_cast<int>(colour.aci));
    if (aci < 1 || aci > 255)
        return 0;
    if (aci == 7)
        return 15;
    return EgaOfRgb(DxfColourTable()[static_cast<size_t>(aci)]);
}

// The entity each of GDAL's features stands for, by the handle GDAL gives

} // namespace dtm_exchange::detail
