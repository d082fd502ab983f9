// Test equipment of the operation tests: a plain invertible transform, a
// projection-like operation of type 8 on it, an operation whose step can
// fail, a definition that counts its builds, and a small owner holding
// geodetic datum operations and chains, answering the look-ups from them.
#pragma once

#include "geo2/operations/datum_operations.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/operation_builder.h"
#include "geo2/operations/operation_sequences.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Hvl::geo2::testing {

// x -> x * scale + shift in each coordinate; order-sensitive in a chain.
class linear_transform : public transform {
public:
    linear_transform(double scale, double shift, uint16_t from = 0, uint16_t to = 0)
        : scale_(scale), shift_(shift), from_(from), to_(to)
    {
    }
    vertex3 apply(const vertex3& v) const override
    {
        return {v.x * scale_ + shift_, v.y * scale_ + shift_, v.z * scale_ + shift_};
    }
    std::unique_ptr<transform> clone() const override { return std::make_unique<linear_transform>(*this); }
    std::unique_ptr<transform> inverse() const override
    {
        return std::make_unique<linear_transform>(1.0 / scale_, -shift_ / scale_, to_, from_);
    }
    uint16_t source_kind() const override { return from_; }
    uint16_t target_kind() const override { return to_; }
    double scale() const { return scale_; }
    double shift() const { return shift_; }

private:
    double scale_;
    double shift_;
    uint16_t from_;
    uint16_t to_;
};

// Counts the computations it makes; follows the forward contract of the
// operation base. With fail_above set, an input x above it has no result.
class counting_operation : public operation {
public:
    counting_operation(int32_t type, uint16_t source_kind, uint16_t target_kind, const std::string& name,
                       int32_t code)
        : operation(source_kind, target_kind, name, name, type)
    {
        set_codes(code);
    }
    void release() override {}
    std::unique_ptr<operation> clone() const override { return std::make_unique<counting_operation>(*this); }

    position_item* forward(const position_item& in) override
    {
        if (!accepts_source(in))
            return reject_input(in, target_, target_);
        const vertex3 v = in.value();
        if (needs_forward(v)) {
            ++forward_count;
            store_result(source_, v);
            if (v.x > fail_above)
                store_failed_result(target_, state::no_value_for_point, v, height_only);
            else
                store_result(target_, step.apply(v));
        }
        return &target_;
    }
    position_item* backward(const position_item& in) override
    {
        if (!accepts_target(in))
            return reject_input(in, source_, target_);
        const vertex3 v = in.value();
        if (needs_inverse(v)) {
            ++backward_count;
            store_result(target_, v);
            store_result(source_, step.inverse()->apply(v));
        }
        return &source_;
    }

    linear_transform step{2.0, 1.0};
    double fail_above = 1e300;
    bool height_only = false;
    int forward_count = 0;
    int backward_count = 0;
};

// A map projection stand-in: type 8, geographic radians to projected metres.
inline std::unique_ptr<counting_operation> make_projection(const std::string& datum, int32_t code)
{
    auto op = std::make_unique<counting_operation>(operation_type::map_projection, kind::geographic_radians,
                                                   kind::projected_metres, datum, code);
    op->step = linear_transform(6.4e6, 0.0);
    return op;
}

// Owns datum operations (one per datum index) and other operations, the
// conversion chains and the datum transformations, as a coordinate
// manager would.
class test_owner : public operation_owner {
public:
    // Datum index = position in the list; the datum's operation gets the index as code.
    int32_t add_datum(const geodetic_datum& datum)
    {
        const int32_t index = static_cast<int32_t>(datums.size());
        datums.push_back(datum.create_operation());
        datums.back()->set_codes(index);
        datums.back()->set_owner(this);
        names.push_back(datum.name());
        chains.add(index, datums.back().get());
        return index;
    }
    operation* adopt(std::unique_ptr<operation> op)
    {
        op->set_owner(this);
        others.push_back(std::move(op));
        return others.back().get();
    }

    operation* find_operation(int32_t type, uint16_t kind, int32_t code) override
    {
        for (auto* list : {&datums, &others})
            for (auto& op : *list)
                if (operation* found = op->find_by_type_and_end(type, kind, code))
                    return found;
        return nullptr;
    }
    operation* find_operation(int32_t type, uint16_t kind, const std::string& name) override
    {
        const int32_t index = index_of(name);
        return index < 0 ? nullptr : find_operation(type, kind, index);
    }
    operation* find_operation_by_end(uint16_t kind, int32_t code) override
    {
        for (auto* list : {&datums, &others})
            for (auto& op : *list)
                if (operation* found = op->find_by_end(kind, code))
                    return found;
        return nullptr;
    }
    operation* find_operation_by_end(uint16_t kind, const std::string& name) override
    {
        const int32_t index = index_of(name);
        return index < 0 ? nullptr : find_operation_by_end(kind, index);
    }
    operation* find_operation_by_code(int32_t type, int32_t code) override
    {
        for (auto* list : {&datums, &others})
            for (auto& op : *list)
                if (operation* found = op->find_by_type_and_code(type, code))
                    return found;
        return nullptr;
    }
    operation* find_operation_by_code(int32_t type, const std::string& name) override
    {
        const int32_t index = index_of(name);
        return index < 0 ? nullptr : find_operation_by_code(type, index);
    }
    void position_to(position_item& p, int32_t datum, uint16_t kind) override
    {
        if (datum < 0)
            return;
        if (p.code() != datum) {
            chains.convert_to(p, kind::geographic_radians);
            if (datum_transformation* path = transformations.find(p.code(), datum))
                path->apply(p, datum, kind::geographic_radians);
        }
        chains.convert_to(p, kind);
    }
    void position_to(position_item& p, const std::string& datum, uint16_t kind) override
    {
        position_to(p, index_of(datum), kind);
    }
    void set_result_policy(int32_t mode) override { result.set_mode(mode); }
    error_policy& result_policy() override { return result; }
    void set_second_policy(int32_t mode) override { second.set_mode(mode); }
    error_policy& second_policy() override { return second; }

    int32_t index_of(const std::string& name) const
    {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return static_cast<int32_t>(i);
        return -1;
    }

    std::vector<std::unique_ptr<operation>> datums;
    std::vector<std::unique_ptr<operation>> others;
    std::vector<std::string> names;
    operation_map chains;
    datum_transformation_map transformations;
    error_policy result{0};
    error_policy second{0};
};

} // namespace Hvl::geo2::testing
