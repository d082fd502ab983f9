// The datum transformation definition (family 2) of shifts read from grid
// files: NADCON (and its HARN grids), NTv2, the British OSTN02 and OSTN15
// grids on projected coordinates, and the Dutch rdtrans2018 NTv2 grid with
// a Helmert part. It holds copies of a grid shift definition, of the two
// map projections a projected shift works in, and of a Helmert
// transformation that gives the ellipsoidal height (and the whole result
// where the grid has no value). create_operation joins them into a
// transformation_grid_operation; no file is opened here, the grid
// operation's loaders open the files the names lead to.
#pragma once

#include "geo2/operations/transformation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Hvl::geo2
{

class geodetic_datum;
class map_projection;
class shift_grid;
class transformation_matrix;

// The variants (transformation parameter 23) and what they select.
namespace transformation_grid_variant
{
inline constexpr int32_t nadcon = 1;      // a .los/.las pair
inline constexpr int32_t nadcon_hpgn = 2; // the HARN grids, "hpgn" in the name
inline constexpr int32_t ntv2 = 3;        // one .gsb file
inline constexpr int32_t ostn02 = 7952;
inline constexpr int32_t ostn15 = 7953;
inline constexpr int32_t rdtrans2018 = 9282; // NTv2 with a Helmert part
} // namespace transformation_grid_variant

class transformation_grid : public transformation
{
  public:
    // Coordinate kind 0, zero offsets, unit factor 1; nothing held.
    explicit transformation_grid(int32_t variant);
    // Coordinate kind 530, then the shift's; copies of both (null allowed).
    transformation_grid(int32_t variant, const shift_grid* shift, const transformation* helmert);
    transformation_grid(int32_t variant, const transform* source_projection, const shift_grid* shift,
                        const transform* target_projection, const transformation* helmert);
    // Copies of every member; no operation copied.
    transformation_grid(const transformation_grid& other);
    transformation_grid& operator=(const transformation_grid&) = delete;
    ~transformation_grid() override;

    // Each replaces its member by a copy; the member itself changes nothing.
    // A transform that is no map projection leaves no projection.
    void set_source_projection(const transform* projection);
    void set_target_projection(const transform* projection);
    // A plain shift_grid copy (shift fields and the three file names); the
    // transformation takes the shift's coordinate kind.
    void set_shift(const shift_grid* shift);
    // Null and identities hold nothing.
    void set_helmert(const transformation* helmert);

    const shift_grid* shift() const { return shift_.get(); }
    const map_projection* source_projection() const { return source_projection_.get(); }
    const map_projection* target_projection() const { return target_projection_.get(); }
    const transformation* helmert() const { return helmert_.get(); }

    // Null without shift, and for a projected shift without both projections.
    std::unique_ptr<operation> create_operation() const override;
    int32_t operation_type() const override;
    std::unique_ptr<transformation> clone() const override;
    // An identity without shift; null with one (only its operation shifts).
    std::unique_ptr<transform> create_transform() const override;
    bool is_identity() const override;
    // "NADCON" 9613, "NTv2" 9615, "OSTN" 9633, else "unknown transformation" -1.
    int32_t class_method_code() const override;
    std::string class_method_name() const override;
    void update_derived() override {}

  private:
    std::unique_ptr<shift_grid> shift_;
    std::unique_ptr<map_projection> source_projection_;
    std::unique_ptr<map_projection> target_projection_;
    std::unique_ptr<transformation> helmert_;
};

// The standard grid transformations; each returns a new definition or null.
// NADCON: ".los" and ".las" appended to the name unless it holds them
// already (in any case); "hpgn" in the name gives the HARN variant. Null
// for an empty name.
std::unique_ptr<transformation_grid> make_nadcon_transformation(const std::string& file_name);
// NTv2: ".gsb" appended unless the name holds it. Null for an empty name.
std::unique_ptr<transformation_grid> make_ntv2_transformation(const std::string& file_name);
// OSTN: the projection on GRS 1980 as source and on Airy 1830 as target.
// Null for a null transform or one that is no map projection.
std::unique_ptr<transformation_grid> make_ostn02_transformation(const transform* projection);
std::unique_ptr<transformation_grid> make_ostn15_transformation(const transform* projection);
// The rdtrans2018 grid ("rdtrans2018" for an empty name) with the Helmert
// transformation on the datums' ellipsoids and its fixed heights.
std::unique_ptr<transformation_grid> make_rdnaptrans_transformation(const std::string& file_name,
                                                                    const transformation_matrix* helmert,
                                                                    const geodetic_datum* source,
                                                                    const geodetic_datum* target);

} // namespace Hvl::geo2
