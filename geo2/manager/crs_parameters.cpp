/*
 * Answers questions about a coordinate reference system from its WKT tree, its EPSG code or its
 * coordinate manager, and moves seven-parameter datum shifts between forms. The tree readers
 * search the entry's WKT and take a missing tree or node as a plain no. ConvertTowgs84ToTransform
 * is the one function here that edits an entry, turning an inline TOWGS84 into a top-level
 * TRANSFORM, while HelmertToTowgs84 goes the other way from a transformation object to seven
 * numbers. The functions that query the EPSG registry here hold its mutex while they do so.
 */
#include "geo2/manager/crs_parameters.h"

#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/wkt_definition_utils.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/wkt_object.h"

#include <cmath>
#include <functional>
#include <mutex>
#include <stdexcept>

namespace Hvl::geo2 {

namespace {

const wkt::wkt_object* tree_find(const CrsEntry& entry, const char* keyword)
{
    return entry.wkt ? entry.wkt->find(keyword) : nullptr;
}

// Rethrows stod's two failures with fixed messages, so the text does not depend on the standard
// library in use; the exception types stay the same.
double text_to_double(const std::string& text)
{
    try {
        return std::stod(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stod argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stod argument out of range");
    }
}

} // namespace

bool IsPolar(const CrsEntry& entry)
{
    const wkt::wkt_object* projection = tree_find(entry, "PROJECTION");
    if (!projection)
        return false;
    const std::string name = projection->name();
    // The match is case-sensitive and covers two spellings: "Polar_Stereographic" counts, "POLAR"
    // does not.
    return name.find("polar") != std::string::npos || name.find("Polar") != std::string::npos;
}

bool HasSouthernOrigin(const CrsEntry& entry)
{
    const wkt::wkt_object* projcs = tree_find(entry, "PROJCS");
    if (!projcs)
        return false;
    // The standard parallel is consulted only when there is no latitude_of_origin at all. An
    // origin of 0 with a first parallel of -30 therefore answers false.
    const wkt::wkt_object* p = projcs->find_child("PARAMETER", "latitude_of_origin");
    if (!p)
        p = projcs->find_child("PARAMETER", "standard_parallel_1");
    return p && p->value_as_double(1) < 0.0;
}

double PrimeMeridianDegrees(const CrsEntry& entry) { return PrimeMeridianDegreesOfTree(entry.registry, entry.wkt.get()); }

// False means only that the entry has no tree; having nothing to convert is a success.
bool ConvertTowgs84ToTransform(CrsEntry& entry)
{
    if (!entry.wkt)
        return false;
    wkt::wkt_object* crs = entry.wkt->child(0);
    if (!crs)
        return true;
    const wkt::wkt_object* towgs84 = crs->find("TOWGS84");
    if (!towgs84)
        return true;
    std::array<std::string, 7> texts;
    bool all_zero = true;
    // Every value is parsed before the tree is changed, so a text stod rejects throws with the
    // entry still as it was.
    for (size_t i = 0; i < texts.size(); ++i) {
        texts[i] = towgs84->value(i);
        if (text_to_double(texts[i]) != 0.0)
            all_zero = false;
    }
    if (all_zero) {
        wkt::remove_first_node(*crs, "TOWGS84");
        return true;
    }

    wkt::wkt_object param_mt;
    param_mt.set_keyword("PARAM_MT");
    param_mt.add_text_value("position_vector");
    static const char* const names[] = {"dx", "dy", "dz", "ex", "ey", "ez", "ppm"};
    for (size_t i = 0; i < texts.size(); ++i) {
        wkt::wkt_object parameter;
        parameter.set_keyword("PARAMETER");
        parameter.add_text_value(names[i]);
        // The text goes in as it was written, not the parsed double, so no digits are lost to
        // reformatting.
        parameter.add_number_text(texts[i]);
        param_mt.add_child(parameter);
    }

    wkt::wkt_object* geogcs = entry.wkt->find("GEOGCS");
    if (!geogcs)
        return true;
    // Must come before geogcs is added to the TRANSFORM, or the source CRS in there would carry
    // the same shift a second time.
    wkt::remove_first_node(*geogcs, "TOWGS84");
    std::string wgs84;
    if (entry.registry) {
        const std::lock_guard lock(*entry.registry.mutex);
        wgs84 = entry.registry.registry->crs_wkt(4326, false, 0, nullptr);
    }
    wkt::wkt_object transform;
    transform.set_keyword("TRANSFORM");
    transform.add_text_value(geogcs->name() + "_to_WGS84");
    transform.add_child(*geogcs);
    const wkt::wkt_object wgs84_document(wgs84);
    if (const wkt::wkt_object* node = wgs84_document.child(0))
        transform.add_child(*node);
    transform.add_child(param_mt);
    entry.wkt->add_child(transform);
    return true;
}

// Fills out in TOWGS84 order: metres, arcseconds, parts per million. A null or non-Helmert
// transformation gives false and leaves out untouched.
bool HelmertToTowgs84(const transformation* t, std::array<double, 7>& out)
{
    const auto* matrix = dynamic_cast<const transformation_matrix*>(t);
    if (!matrix || matrix->family() != transformation_family::helmert)
        return false;
    const double metre = unit_of_measure::meter().factor();
    for (int i = 0; i < 3; ++i)
        out[static_cast<size_t>(i)] = matrix->translations()[i] * matrix->linear_unit().factor() / metre;
    // TOWGS84 rotations are position-vector ones: a coordinate-frame
    // transformation's change sign. (The convention is held beside the
    // rotations here, not as a negative unit factor.)
    constexpr double arcsecond = 4.84813681109536e-6;
    const double sign = matrix->convention() == helmert_convention::coordinate_frame ? -1.0 : 1.0;
    // Only the size of the angular factor is used, as the sign comes from the convention alone. A
    // coordinate-frame rotation of 2 arcseconds becomes -2.
    for (int i = 0; i < 3; ++i)
        out[static_cast<size_t>(3 + i)] =
            sign * matrix->rotations()[i] * std::fabs(matrix->angular_unit().factor()) / arcsecond;
    // With a scale unit factor of 1e-6 the difference passes through unchanged; with a factor of
    // 1, 0.0000025 becomes 2.5.
    out[6] = matrix->scale_unit().factor() / 1e-6 * matrix->scale_difference();
    return true;
}

std::string Wgs84DatumName(const coordinate_manager* manager)
{
    if (!manager)
        return {};
    if (manager->find_datum_by_name("WGS_84"))
        return "WGS_84";
    if (manager->find_datum_by_name("HG_WGS_84"))
        return "HG_WGS_84";
    return manager->wgs84_datum_name();
}

bool IsHarnCode(int64_t code) { return code == 4152; }

bool IsBritishNationalGridCode(int64_t code) { return code == 27700 || code == 7405; }

int64_t TransformationForBounds(predefined::guarded_registry registry, const std::array<double, 4>* bounds,
                                int64_t source, int64_t target)
{
    if (!bounds || !registry)
        return 0;
    // One lock spans both calls because the search refers to the area just set through
    // user_defined_area_code; another thread could otherwise replace it in between.
    const std::lock_guard lock(*registry.mutex);
    registry.registry->set_user_defined_area((*bounds)[0], (*bounds)[1], (*bounds)[2], (*bounds)[3]);
    std::string version;
    return registry.registry->find_transformation_for_overlap(source, target, user_defined_area_code, 0, version,
                                                              0.75);
}

bool ManagerIsPlain(const coordinate_manager& manager)
{
    return manager.shift_grid() == nullptr && manager.engineering_operation() == nullptr;
}

uint16_t KindFlagsFromByte(uint8_t byte)
{
    uint16_t kind = byte;
    // Either bit of 0x24 adds 0x1000, and both together still add it once. For example 0x26 gives
    // 0x1126; the original byte stays in the low eight bits.
    if (byte & 0x24)
        kind = static_cast<uint16_t>(kind + 0x1000);
    if (byte & 0x02)
        kind = static_cast<uint16_t>(kind + 0x100);
    return kind;
}

} // namespace Hvl::geo2
