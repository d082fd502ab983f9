// What each family of DXF entities gives of itself in its own groups, which
// GDAL's features lack or round: the colour number and true colour (62,
// 420), the handle (5), a POLYLINE's flags and elevation, the plane
// (210..230), a TEXT's, MTEXT's or ATTDEF's height and angle (an MTEXT's
// direction 11/21), an MLEADER's text height (41 of its context data), and
// whether GDAL makes several features of it (a dimension, a leader, an
// array insert) or none (a type it does not read, an empty POLYLINE, a
// SPLINE it cannot evaluate). The scan (dxf_scan.cpp) hands each entity's
// groups here.
#include "dtm/exchange/drawing_exchange_internal.h"

#include <charconv>
#include <climits>
#include <utility>

namespace dtm_exchange::detail
{

namespace
{

// A group value that must be a whole number: blanks around it, nothing else.
std::optional<long long> WholeNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// An entity type's kind, and whether GDAL 3.6 makes features of it (as
// ogrinfo reads them): of any type not here (XLINE, RAY, VIEWPORT, 3DSOLID,
// BODY, REGION, WIPEOUT, IMAGE, ...) it makes none.
struct DxfType {
    DxfKind kind = DxfKind::Other;
    bool read = false;
};

DxfType TypeOf(std::string_view type)
{
    static const std::pair<const char*, DxfType> types[] = {
        {"POINT", {DxfKind::Point, true}},
        {"INSERT", {DxfKind::Insert, true}},
        {"TEXT", {DxfKind::Text, true}},
        {"MTEXT", {DxfKind::Mtext, true}},
        {"ATTDEF", {DxfKind::Attdef, true}},
        {"POLYLINE", {DxfKind::Polyline, true}},
        {"ARC", {DxfKind::Arc, true}},
        {"SPLINE", {DxfKind::Spline, true}},
        {"HELIX", {DxfKind::Spline, true}}, // GDAL reads it as a spline
        {"DIMENSION", {DxfKind::Dimension, true}},
        {"ARC_DIMENSION", {DxfKind::ArcDimension, false}},
        {"LEADER", {DxfKind::Leader, true}},
        {"MLEADER", {DxfKind::Mleader, true}},
        {"MULTILEADER", {DxfKind::Mleader, true}},
        {"LINE", {DxfKind::Other, true}},
        {"LWPOLYLINE", {DxfKind::Other, true}},
        {"CIRCLE", {DxfKind::Other, true}},
        {"ELLIPSE", {DxfKind::Other, true}},
        {"3DFACE", {DxfKind::Other, true}},
        {"SOLID", {DxfKind::Other, true}},
        {"TRACE", {DxfKind::Other, true}},
        {"HATCH", {DxfKind::Other, true}},
        {"MLINE", {DxfKind::Other, true}},
    };
    for (const auto& [name, found] : types)
        if (SameLetters(type, name))
            return found;
    return DxfType{};
}

double Number(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

bool DxfColour::Take(long code, std::string_view value)
{
    if (code != 62 && code != 420)
        return false;
    const auto n = WholeNumber(value);
    if (code == 62) {
        const bool ok = n && *n >= -257 && *n <= 257;
        aci = static_cast<std::int16_t>(ok ? *n : 256);
        unreadable = unreadable || !ok;
    } else if (n && *n >= INT32_MIN && *n <= UINT32_MAX) {
        rgb = static_cast<std::uint32_t>(*n) & 0xFFFFFFu;
    } else {
        rgb.reset();
        unreadable = true;
    }
    return true;
}

// As ogrinfo reads SPLINEs: of a degree of 1 or more, at least one
// control point more than that, the knots one more than degree and control
// points together, a weight for each control point or none, and the counts
// given (72, 73) those read. A SPLINE of fit points only has none of these.
bool DxfEntityReader::Detail::Evaluable() const
{
    return degree >= 1 && degree < INT32_MAX && control >= degree + 1 &&
           (controlGiven < 0 || controlGiven == control) && knots == control + degree + 1 &&
           (knotsGiven < 0 || knotsGiven == knots) && (weights == 0 || weights == control);
}

bool DxfEntityReader::Part(std::string_view type)
{
    if (!m_inParts ||
        !(SameLetters(type, "VERTEX") || SameLetters(type, "ATTRIB") || SameLetters(type, "SEQEND")))
        return false;
    m_inParts = !SameLetters(type, "SEQEND");
    m_inPart = true;
    m_detail.vertices += SameLetters(type, "VERTEX");
    return true;
}

void DxfEntityReader::Begin(std::string_view type, std::uint64_t offset)
{
    m_reading = true;
    m_current = &m_out.entities.emplace_back();
    const DxfType found = TypeOf(type);
    m_current->kind = found.kind;
    m_detail = Detail{};
    m_colour = DxfColour{};
    m_handle.clear();
    m_handleAt = offset;
    const DxfKind kind = m_current->kind;
    m_inParts = kind == DxfKind::Polyline || kind == DxfKind::Insert;
    if (m_current->InParts() || SameLetters(type, "LARGE_RADIAL_DIMENSION"))
        m_current->bits |= DxfEntity::kSeveral;
    if (!found.read)
        m_current->bits |= DxfEntity::kNoFeature;
    m_out.splines += kind == DxfKind::Spline;
}

void DxfEntityReader::Take(long c, std::string_view v, std::string_view value, std::uint64_t offset)
{
    if (m_inPart || m_embedded)
        return;
    Detail& d = m_detail;
    const DxfKind kind = m_current->kind;
    // An insert of several columns (70) or rows (71) is an array.
    if (kind == DxfKind::Insert && (c == 70 || c == 71) && WholeNumber(v).value_or(1) > 1)
        m_current->bits |= DxfEntity::kSeveral;
    if (c == 101) {
        m_embedded = true;
    } else if (c == 5) {
        // GDAL keeps the value as it stands, blanks and all, in its first 256 bytes.
        m_handle = std::string(value.substr(0, kHandleBytes));
        m_handleAt = offset;
    } else if (c == 62 || c == 420) {
        m_colour.Take(c, v);
    } else if (c == 70 && d.flags == 0) {
        d.flags = static_cast<int>(std::clamp<long long>(WholeNumber(v).value_or(0), INT32_MIN, INT32_MAX));
    } else if (kind == DxfKind::Spline && c == 100) {
        // A HELIX's own groups (10 its axis, 40 its radius, ...) are none of the spline's.
        d.past = d.past || !(SameLetters(v, "AcDbEntity") || SameLetters(v, "AcDbSpline"));
    } else if (kind == DxfKind::Spline && !d.past && (c == 10 || c == 40 || c == 41 || (c >= 71 && c <= 73))) {
        const long long n = WholeNumber(v).value_or(-1);
        switch (c) {
        case 10: ++d.control; break;
        case 40: ++d.knots; break;
        case 41: ++d.weights; break;
        case 71: d.degree = n; break;
        case 72: d.knotsGiven = n; break;
        default: d.controlGiven = n; break;
        }
    } else if (c == 30 && kind == DxfKind::Polyline && !d.elevation) {
        d.elevation = Number(v);
    } else if (c >= 210 && c <= 230 && c % 10 == 0) {
        d.extrusion[static_cast<size_t>(c - 210) / 10] = Number(v);
    } else if (c == 40 && m_current->IsText()) {
        d.height = Number(v);
    } else if (c == 50 && m_current->IsText()) {
        d.rotation = Number(v);
    } else if (c == 11 && kind == DxfKind::Mtext) {
        d.directionX = Number(v);
    } else if (c == 21 && kind == DxfKind::Mtext) {
        d.directionY = Number(v);
    } else if (kind == DxfKind::Mleader && c >= 300 && c <= 305 && (v.ends_with('{') || v == "}")) {
        m_depth += v == "}" ? -1 : 1;
    } else if (kind == DxfKind::Mleader && c == 41 && m_depth == 1 && !d.height) {
        d.height = Number(v);
    }
}

void DxfEntityReader::End()
{
    if (m_reading) {
        const Detail& d = m_detail;
        const DxfKind kind = m_current->kind;
        const size_t k = m_out.entities.size() - 1;
        m_out.unreadableColours += m_colour.unreadable;
        m_current->aci = m_colour.aci;
        if (m_colour.rgb) {
            m_current->rgb = *m_colour.rgb;
            m_current->bits |= DxfEntity::kTrueColour;
        }
        if (m_handle.empty()) {
            m_current->handle = m_handleAt;
            m_current->bits |= DxfEntity::kCopy;
            ++m_out.copies;
        } else if (m_handle.size() <= 8) {
            m_current->handle = PackedHandle(m_handle);
        } else {
            m_current->bits |= DxfEntity::kLongHandle;
            m_out.longHandles[k] = m_handle;
        }
        if (d.extrusion != std::array<double, 3>{0.0, 0.0, 1.0})
            m_current->bits |= DxfEntity::kTilted;
        if ((kind == DxfKind::Polyline && d.vertices == 0) || (kind == DxfKind::Spline && !d.Evaluable()))
            m_current->bits |= DxfEntity::kNoFeature;
        if (kind == DxfKind::Polyline) {
            m_current->first = d.elevation;
            m_current->bits |=
                (d.flags & 8 ? DxfEntity::k3D : 0) | (d.flags & (16 | 64) ? DxfEntity::kMesh : 0);
        } else if (m_current->IsText() || kind == DxfKind::Mleader) {
            m_current->first = d.height;
            // The text's angle: an MTEXT's direction where it gives one, as GDAL reads it.
            if (kind == DxfKind::Mtext && d.directionX && d.directionY)
                m_current->angle = std::atan2(*d.directionY, *d.directionX) * 180.0 / M_PI;
            else
                m_current->angle = d.rotation;
        }
    }
    m_reading = false;
    m_inParts = m_inPart = m_embedded = false;
    m_depth = 0;
}

} // namespace dtm_exchange::detail
