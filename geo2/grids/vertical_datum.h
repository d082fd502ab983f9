// The height datum: a named height reference (a national levelling datum,
// say) with the vertical models that realise it from ellipsoidal heights
// (geoid models, height-correction models, fixed offsets). Its operation
// applies all models at once; once built, the datum keeps that operation's
// model list in step as models are added or removed.
//
// Every stored model is a clone the datum owns. Models other than fixed
// offsets are stored once: adding one like a stored model adds nothing.
#pragma once

#include "geo2/grids/datums_item.h"
#include "geo2/grids/vertical_models.h"
#include "geo2/operations/geodetic_datum.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Hvl::geo2 {

class vertical_datum : public operation_builder, public geodetic_item, public datum_item, public datums_item {
public:
    using model_list = std::vector<std::unique_ptr<vertical_model>>;

    vertical_datum();
    // The name of the definition and of its datum reference.
    explicit vertical_datum(const std::string& name);
    // No cached operation; the models as set_models_from copies them.
    vertical_datum(const vertical_datum& other);
    // Everything but the cached operation, which is left empty: a clone of
    // the other's would hold the other's model operations, not ours.
    vertical_datum& operator=(const vertical_datum& other);
    ~vertical_datum() override;

    using authorized_item::set_authority;
    using datum_item::set_authority;

    // A vertical_datum_operation over the models' operations.
    std::unique_ptr<operation> create_operation() const override;
    int32_t operation_type() const override { return operation_type::vertical_datum; }
    // Also on every stored model.
    void set_status(int status) override;
    // The metre.
    void set_default_unit() override;
    // "World".
    void set_default_area() override;

    // The datum in which the models are given.
    const authorized_index_item& model_reference() const { return model_reference_; }
    authorized_index_item& model_reference() { return model_reference_; }
    void set_model_reference_name(const std::string& name) { model_reference_.set_name(name); }
    const std::string& model_reference_name() const { return model_reference_.name(); }
    void set_model_reference_index(int32_t index) { model_reference_.set_index(index); }
    int32_t model_reference_index() const { return model_reference_.index(); }

    // Each add returns the stored clone, or null for an invalid model or a
    // non-offset model like a stored one. A null geoid adds nothing. Once
    // the operation is built, a model whose operation cannot be built is
    // not kept, and the operation's error passes on.
    vertical_model* add_geoid_model(const geoid& g, const std::string& datum_name, int32_t datum_index,
                                    int32_t kind = model_kind::geoid);
    vertical_model* add_geoid_model(const geoid* g, const std::string& datum_name, int32_t datum_index,
                                    int32_t kind = model_kind::geoid);
    vertical_model* add_fixed_offset_model(double offset_m, const std::string& datum_name, int32_t datum_index);
    // The offset is value times the unit's factor.
    vertical_model* add_fixed_offset_model(double value, const unit_of_measure& unit, const std::string& datum_name,
                                           int32_t datum_index);
    vertical_model* add_model(const vertical_model& model);
    // Removes every fixed offset first.
    vertical_model* set_fixed_offset_model(double offset_m, const std::string& datum_name, int32_t datum_index);
    vertical_model* set_fixed_offset_model(double value, const unit_of_measure& unit, const std::string& datum_name,
                                           int32_t datum_index);
    // Removes the stored offset like the old one (when there is one) and
    // adds the new one.
    vertical_model* replace_fixed_offset_model(double new_offset_m, double old_offset_m,
                                               const std::string& datum_name, int32_t datum_index);
    vertical_model* replace_fixed_offset_model(double new_value, double old_value, const unit_of_measure& unit,
                                               const std::string& datum_name, int32_t datum_index);

    // The first stored model whose same_model holds for the given one.
    vertical_model* find_like_model(const vertical_model& model) const;
    vertical_model* find_geoid_model(const geoid* g, const std::string& datum_name, int32_t datum_index) const;
    vertical_model* find_fixed_offset_model(double offset_m, const std::string& datum_name,
                                            int32_t datum_index) const;
    vertical_model* find_fixed_offset_model(double value, const unit_of_measure& unit,
                                            const std::string& datum_name, int32_t datum_index) const;
    // By the maker's model id, or for a drawing (TIN) model by its file
    // name; the model datum index and name must agree too.
    vertical_model* find_model(int32_t model_id, const std::string& model_file, const std::string& datum_name,
                               int32_t datum_index) const;

    // Over the fixed offsets in list order: -1 sums them, k is the k-th
    // (from 0); an index matching none gives 0. Metres.
    double fixed_offsets(int index) const;
    // The same in the unit.
    double fixed_offset_value(int index, const unit_of_measure& unit) const;

    // Removes and deletes the model when it is stored (every occurrence);
    // a pointer the datum does not hold is left alone.
    void remove_model(vertical_model* model);
    void remove_models_of_kind(int32_t kind);
    void clear_models();
    // clear_models, then clones of the valid models as adding takes them.
    // The cached operation is dropped: it is rebuilt for the new models.
    void set_models_from(const model_list& models);
    // The model reference and every model datum named old_name get new_name.
    void rename_model(const std::string& old_name, const std::string& new_name);
    // All references empty, no models.
    void reset();
    // Fills the datum's name, its datum reference name and the third
    // related reference's name, where empty, from the models.
    void complete_names();

    const model_list& models() const { return models_; }

private:
    // Validity, duplicate test, clone, store, and the cached operation told.
    vertical_model* store(const vertical_model& candidate);
    // Takes the model's operation out of a cached vertical_datum_operation.
    void detach_from_operation(const vertical_model& model);

    authorized_index_item model_reference_;
    model_list models_;
};

} // namespace Hvl::geo2
