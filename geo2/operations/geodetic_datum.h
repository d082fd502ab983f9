// The horizontal geodetic datum: a named, catalogued pair of a datum
// ellipsoid and a prime meridian, which builds the operation between its
// geographic and geocentric coordinates, and the similarity tests the
// coordinate manager matches datums with.
//
// Two identities are held: the geodetic_item name and authority name the
// CRS ("WGS 84", EPSG 4326); the datum_item reference names the datum
// ("World Geodetic System 1984", EPSG 6326).
#pragma once

#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/objects/datum_meridian.h"
#include "geo2/operations/operation_builder.h"

#include <memory>
#include <string>
#include <vector>

namespace Hvl::geo2 {

class datum_item {
public:
    explicit datum_item(const std::string& name);
    datum_item(const datum_item&) = default;
    datum_item& operator=(const datum_item&) = default;
    virtual ~datum_item() = default;

    // A code text that is not a number gives -1.
    void set_authority(const std::string& authority_name, const std::string& code_text);

    const authorized_index_item& reference() const { return reference_; }
    authorized_index_item& reference() { return reference_; }

protected:
    authorized_index_item reference_;
};

class geodetic_datum : public operation_builder, public geodetic_item, public datum_item {
public:
    // "WGS 84" on the default ellipsoid and Greenwich.
    geodetic_datum();
    geodetic_datum(const std::string& name, const datum_ellipsoid& ellipsoid, const datum_meridian& meridian);
    // Named after the ellipsoid.
    geodetic_datum(const datum_ellipsoid& ellipsoid, const datum_meridian& meridian);
    // No cached operation: the copy builds its own.
    geodetic_datum(const geodetic_datum& other);
    // As assign.
    geodetic_datum& operator=(const geodetic_datum& other)
    {
        assign(other);
        return *this;
    }
    ~geodetic_datum() override = default;

    using authorized_item::set_authority;
    using datum_item::set_authority;

    std::unique_ptr<operation> create_operation() const override;
    int32_t operation_type() const override { return operation_type::geodetic_datum; }
    // Everything, with a clone of the other's cached operation.
    virtual void assign(const geodetic_datum& other);
    // Ellipsoid axes within 0.0001 m and meridians within unit_zero; names
    // and codes are not compared.
    virtual bool is_equal(const geodetic_datum& other) const;

    void set_default_unit() override;
    void set_default_area() override;

    // Mode 0 is_equal; 1 the name test; 2 the axes within the tolerance
    // (metres); 3 both; any other both and a Greenwich meridian.
    // is_like_name tests this datum's name; is_like looks for all words in
    // the name of its ellipsoid.
    bool is_like_name(const std::string& text, const geodetic_datum& other, int mode, double tolerance) const;
    bool is_like(const std::vector<std::string>& words, const geodetic_datum& other, int mode,
                 double tolerance) const;
    bool is_wgs84(int mode, double tolerance) const;
    bool is_grs80(int mode, double tolerance) const;
    bool is_itrf(int mode, double tolerance) const;

    const datum_ellipsoid& ellipsoid() const { return ellipsoid_; }
    const datum_meridian& meridian() const { return meridian_; }

    // A slot no operation of the library fills; the datum owns, copies and
    // releases what it is given.
    void set_extra_operation(std::unique_ptr<operation> extra) { extra_operation_ = std::move(extra); }
    operation* extra_operation() const { return extra_operation_.get(); }
    void clear_extra_operation() { extra_operation_.reset(); }

    static geodetic_datum wgs_84();
    static geodetic_datum grs_1980();

private:
    bool decide(bool name_matches, const geodetic_datum& other, int mode, double tolerance) const;

    datum_ellipsoid ellipsoid_;
    datum_meridian meridian_;
    std::unique_ptr<operation> extra_operation_;
};

// The library's default geodetic datum, built on first use from the
// default datum ellipsoid and meridian (so after them).
const geodetic_datum& default_geodetic_datum();

} // namespace Hvl::geo2
