// The operation of a grid transformation: a small chain of member
// operations between two geocentric ends. A geographic shift is the grid
// operation alone; a projected shift goes through the source projection
// forward, the grid, and the target projection backward (mirrored on the
// way back). A Helmert operation, when held, gives the ellipsoidal height
// of the result, and where the grid marks its result as having no value
// for the point the whole Helmert result takes its place, without marks.
// Without a Helmert operation the grid's marks reach the end.
//
// Searches, numbering and end names are passed on to the members, so that
// a datum path can stop at any of them.
#pragma once

#include "geo2/operations/helmert_operation.h"

#include <memory>
#include <string>
#include <vector>

namespace Hvl::geo2
{

class transformation_grid_operation final : public transformation_operation
{
  public:
    // Takes ownership of both; either may be null.
    transformation_grid_operation(std::unique_ptr<operation> grid, std::unique_ptr<operation> helmert);
    // The projections are kept only as a pair: one alone is dropped.
    transformation_grid_operation(std::unique_ptr<operation> source_projection, std::unique_ptr<operation> grid,
                                  std::unique_ptr<operation> target_projection,
                                  std::unique_ptr<operation> helmert);
    // Members cloned; the datum operations are fetched again on demand.
    transformation_grid_operation(const transformation_grid_operation& other);
    ~transformation_grid_operation() override = default;

    void set_grid_operation(std::unique_ptr<operation> grid);
    void set_projection_operations(std::unique_ptr<operation> source_projection,
                                   std::unique_ptr<operation> target_projection);
    void set_helmert_operation(std::unique_ptr<operation> helmert);

    operation* grid_operation() const { return grid_.get(); }
    operation* source_projection_operation() const { return source_projection_.get(); }
    operation* target_projection_operation() const { return target_projection_.get(); }
    operation* helmert_operation() const { return helmert_.get(); }
    bool has_datum_operations() const { return !datums_.empty(); }

    void release() override;
    std::unique_ptr<operation> clone() const override;
    using operation::set_position;
    void set_position(const position_item& p) override;
    void set_owner(operation_owner* owner) override;
    operation* find_by_type_and_end(int32_t type, uint16_t kind, int32_t code) override;
    operation* find_by_type_and_end(int32_t type, uint16_t kind, const std::string& name) override;
    operation* find_by_end(uint16_t kind, int32_t code) override;
    operation* find_by_end(uint16_t kind, const std::string& name) override;
    operation* find_by_number(int32_t n) override;
    operation* find_by_type_and_code(int32_t type, int32_t code) override;
    int32_t assign_numbers(int32_t n) override;
    bool convert_to(position_item& p, int32_t n, int32_t code, uint16_t kind) override;
    bool convert_to(position_item& p, int32_t n, const std::string& name, uint16_t kind) override;
    position_item* forward(const position_item& in) override;
    bool convert_back_to(position_item& p, int32_t n, int32_t code, uint16_t kind) override;
    bool convert_back_to(position_item& p, int32_t n, const std::string& name, uint16_t kind) override;
    position_item* backward(const position_item& in) override;
    bool has_value(int32_t code, uint16_t kind) const override;
    bool has_value(const std::string& name, uint16_t kind) const override;
    bool has_end(int32_t code, uint16_t kind) const override;
    bool has_end(const std::string& name, uint16_t kind) const override;
    void clear_values() override;
    int32_t collect_valued_numbers(std::vector<int32_t>& numbers) const override;
    const position_item& valued_end(int32_t code, uint16_t kind) const override;
    bool ellipsoids_differ(const geodetic_datum& a, const geodetic_datum& b) const override;
    bool ellipsoids_match(const geodetic_datum& a, const geodetic_datum& b) const override;
    void set_end_names(const std::string& source_name, const std::string& target_name, bool swap) override;
    void set_end_codes(int32_t source_code, int32_t target_code, bool swap) override;
    bool resolve_geographic_via_owner(position_item& p, const position_item& end) override;
    bool resolve_geocentric_via_owner(position_item& p, const position_item& end) override;

  private:
    // Source projection, grid, target projection, each possibly null.
    operation* chain(int i) const;
    // One pass of forward (true) or backward through the members.
    position_item* run(const position_item& in, bool forward);
    template <typename Search> operation* first_found(Search search) const;
    template <typename Test> bool any_member(Test test) const;
    template <typename Key> bool convert_forward(position_item& p, int32_t n, const Key& key, uint16_t kind);
    template <typename Key> bool convert_backward(position_item& p, int32_t n, const Key& key, uint16_t kind);

    std::unique_ptr<operation> source_projection_;
    std::unique_ptr<operation> grid_;
    std::unique_ptr<operation> target_projection_;
    std::unique_ptr<operation> helmert_;
    end_datum_operations datums_;
};

} // namespace Hvl::geo2
