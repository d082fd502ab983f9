// Small readings and rewritings of a CRS entry's WKT tree and of datum
// transformations: polar and southern-origin projections, the prime
// meridian in degrees, a CRS's TOWGS84 as a stand-alone TRANSFORM, the
// TOWGS84 numbers of a Helmert transformation and a few code tests. None
// holds state.
#pragma once

#include "geo2/registry/registry_instance.h"

#include <array>
#include <cstdint>
#include <string>

namespace Hvl::geo2 {

class CrsEntry;
class coordinate_manager;
class transformation;

// A PROJECTION whose name contains "polar" or "Polar".
bool IsPolar(const CrsEntry& entry);
// The PROJCS's latitude_of_origin, else standard_parallel_1, below 0.
bool HasSouthernOrigin(const CrsEntry& entry);
double PrimeMeridianDegrees(const CrsEntry& entry);
// The CRS node's TOWGS84 becomes a TRANSFORM "<GEOGCS name>_to_WGS84" from
// the GEOGCS to the registry's WGS 84 with a position_vector PARAM_MT
// (seven zeros are only removed). A value that is no number throws
// std::invalid_argument("invalid stod argument"), one out of range
// std::out_of_range("stod argument out of range"). False without tree.
bool ConvertTowgs84ToTransform(CrsEntry& entry);
// The seven TOWGS84 numbers (metres, position-vector arc-seconds, ppm) of
// a matrix-family Helmert transformation.
bool HelmertToTowgs84(const transformation* t, std::array<double, 7>& out);
// "WGS_84", else "HG_WGS_84" when the manager has a datum of that name,
// else its WGS 84 record's name; empty without a manager.
std::string Wgs84DatumName(const coordinate_manager* manager);
bool IsHarnCode(int64_t code);
bool IsBritishNationalGridCode(int64_t code);
// The registry's transformation for the bounds (west, east, south, north,
// degrees) as its user-defined area with a minimum overlap of 0.75; 0
// without bounds.
int64_t TransformationForBounds(predefined::guarded_registry registry, const std::array<double, 4>* bounds,
                                int64_t source, int64_t target);
// Neither a shift grid nor an engineering grid.
bool ManagerIsPlain(const coordinate_manager& manager);
uint16_t KindFlagsFromByte(uint8_t byte);

} // namespace Hvl::geo2
