#include "geo2/grids/vertical_datum.h"

#include "foundation/string_utils.h"
#include "geo2/grids/vertical_datum_operation.h"

#include <algorithm>

namespace Hvl::geo2 {

namespace {

bool is_height_model_kind(int32_t k)
{
    return k == model_kind::geoid || k == model_kind::geoid_height || k == model_kind::height_correction;
}

const fixed_vertical_offset* as_fixed_offset(const vertical_model& m)
{
    return m.model_kind() == model_kind::fixed_height_offset ? dynamic_cast<const fixed_vertical_offset*>(&m)
                                                             : nullptr;
}

} // namespace

vertical_datum::vertical_datum() : vertical_datum(std::string()) {}

vertical_datum::vertical_datum(const std::string& name) : geodetic_item(name), datum_item(name)
{
    set_default_unit();
}

vertical_datum::vertical_datum(const vertical_datum& other)
    : operation_builder(), geodetic_item(other), datum_item(other), datums_item(other),
      model_reference_(other.model_reference_)
{
    set_models_from(other.models_);
}

vertical_datum& vertical_datum::operator=(const vertical_datum& other)
{
    if (this == &other)
        return *this;
    reset_operation();
    set_name(other.name());
    authorized_status_item::set_status(other.status());
    authority_.set_name(other.authority_name());
    authority_.set_code(other.authority_code());
    unit_.assign(other.unit_);
    area_ = other.area_;
    reference_ = other.reference_;
    assign_references(other);
    model_reference_ = other.model_reference_;
    set_models_from(other.models_);
    return *this;
}

vertical_datum::~vertical_datum()
{
    // The cached operation points at the models' operations: it goes first.
    reset_operation();
    models_.clear();
}

std::unique_ptr<operation> vertical_datum::create_operation() const
{
    return std::make_unique<vertical_datum_operation>(*this);
}

void vertical_datum::set_status(int status)
{
    authorized_status_item::set_status(status);
    for (const auto& m : models_)
        m->set_status(status);
}

void vertical_datum::set_default_unit()
{
    unit_.assign(unit_of_measure::meter());
    normalize_unit();
}

void vertical_datum::set_default_area()
{
    set_world_area();
    normalize_area();
}

vertical_model* vertical_datum::store(const vertical_model& candidate)
{
    if (!candidate.is_valid())
        return nullptr;
    if (candidate.model_kind() != model_kind::fixed_height_offset && find_like_model(candidate))
        return nullptr;
    models_.push_back(candidate.clone());
    vertical_model* stored = models_.back().get();
    if (auto* op = dynamic_cast<vertical_datum_operation*>(cached_operation())) {
        // A model whose operation cannot be built (a grid file that cannot
        // be read) is not kept: the built operation could not apply it.
        try {
            op->add_operation(stored->get_operation());
        } catch (...) {
            models_.pop_back();
            throw;
        }
    }
    return stored;
}

void vertical_datum::detach_from_operation(const vertical_model& model)
{
    if (auto* op = dynamic_cast<vertical_datum_operation*>(cached_operation()))
        op->remove_operation(model.cached_operation());
}

vertical_model* vertical_datum::add_geoid_model(const geoid& g, const std::string& datum_name, int32_t datum_index,
                                                int32_t kind)
{
    return add_geoid_model(&g, datum_name, datum_index, kind);
}

vertical_model* vertical_datum::add_geoid_model(const geoid* g, const std::string& datum_name, int32_t datum_index,
                                                int32_t kind)
{
    return store(geoid_model(g, datum_name, datum_index, kind));
}

vertical_model* vertical_datum::add_fixed_offset_model(double offset_m, const std::string& datum_name,
                                                       int32_t datum_index)
{
    return store(fixed_vertical_offset(offset_m, datum_name, datum_index));
}

vertical_model* vertical_datum::add_fixed_offset_model(double value, const unit_of_measure& unit,
                                                       const std::string& datum_name, int32_t datum_index)
{
    return store(fixed_vertical_offset(value, unit, datum_name, datum_index));
}

vertical_model* vertical_datum::add_model(const vertical_model& model) { return store(model); }

vertical_model* vertical_datum::set_fixed_offset_model(double offset_m, const std::string& datum_name,
                                                       int32_t datum_index)
{
    remove_models_of_kind(model_kind::fixed_height_offset);
    return add_fixed_offset_model(offset_m, datum_name, datum_index);
}

vertical_model* vertical_datum::set_fixed_offset_model(double value, const unit_of_measure& unit,
                                                       const std::string& datum_name, int32_t datum_index)
{
    remove_models_of_kind(model_kind::fixed_height_offset);
    return add_fixed_offset_model(value, unit, datum_name, datum_index);
}

vertical_model* vertical_datum::replace_fixed_offset_model(double new_offset_m, double old_offset_m,
                                                           const std::string& datum_name, int32_t datum_index)
{
    if (vertical_model* old = find_fixed_offset_model(old_offset_m, datum_name, datum_index))
        remove_model(old);
    return add_fixed_offset_model(new_offset_m, datum_name, datum_index);
}

vertical_model* vertical_datum::replace_fixed_offset_model(double new_value, double old_value,
                                                           const unit_of_measure& unit,
                                                           const std::string& datum_name, int32_t datum_index)
{
    if (vertical_model* old = find_fixed_offset_model(old_value, unit, datum_name, datum_index))
        remove_model(old);
    return add_fixed_offset_model(new_value, unit, datum_name, datum_index);
}

vertical_model* vertical_datum::find_like_model(const vertical_model& model) const
{
    for (const auto& m : models_)
        if (m->same_model(model))
            return m.get();
    return nullptr;
}

vertical_model* vertical_datum::find_geoid_model(const geoid* g, const std::string& datum_name,
                                                 int32_t datum_index) const
{
    return find_like_model(geoid_model(g, datum_name, datum_index, model_kind::geoid));
}

vertical_model* vertical_datum::find_fixed_offset_model(double offset_m, const std::string& datum_name,
                                                        int32_t datum_index) const
{
    return find_like_model(fixed_vertical_offset(offset_m, datum_name, datum_index));
}

vertical_model* vertical_datum::find_fixed_offset_model(double value, const unit_of_measure& unit,
                                                        const std::string& datum_name, int32_t datum_index) const
{
    return find_like_model(fixed_vertical_offset(value, unit, datum_name, datum_index));
}

vertical_model* vertical_datum::find_model(int32_t model_id, const std::string& model_file,
                                           const std::string& datum_name, int32_t datum_index) const
{
    for (const auto& m : models_) {
        // A geoid model is known by its geoid's id and file.
        const auto* g = dynamic_cast<const geoid_model*>(m.get());
        const std::string file = g ? g->geoid_model_file() : m->model_file();
        const bool same_datum = m->model_datum_index() == datum_index && m->model_datum_name() == datum_name;
        if (!same_datum)
            continue;
        if (is_tin_model_file(file) ? file == model_file : (g ? g->model_id() : m->hvl_id()) == model_id)
            return m.get();
    }
    return nullptr;
}

double vertical_datum::fixed_offsets(int index) const
{
    double sum = 0.0;
    int k = 0;
    for (const auto& m : models_) {
        const fixed_vertical_offset* f = as_fixed_offset(*m);
        if (!f)
            continue;
        if (index == -1)
            sum += f->offset();
        else if (k == index)
            return f->offset();
        ++k;
    }
    return index == -1 ? sum : 0.0;
}

double vertical_datum::fixed_offset_value(int index, const unit_of_measure& unit) const
{
    return fixed_offsets(index) / unit.factor();
}

void vertical_datum::remove_model(vertical_model* model)
{
    // Only what the datum holds is deleted: the caller may own the pointer.
    const auto found = std::find_if(models_.begin(), models_.end(), [model](const auto& m) { return m.get() == model; });
    if (!model || found == models_.end())
        return;
    detach_from_operation(*model);
    models_.erase(found);
}

void vertical_datum::remove_models_of_kind(int32_t kind)
{
    std::vector<vertical_model*> doomed;
    for (const auto& m : models_)
        if (m->model_kind() == kind)
            doomed.push_back(m.get());
    for (vertical_model* m : doomed)
        remove_model(m);
}

void vertical_datum::clear_models()
{
    for (const auto& m : models_)
        detach_from_operation(*m);
    models_.clear();
}

void vertical_datum::set_models_from(const model_list& models)
{
    if (&models == &models_)
        return;
    clear_models();
    for (const auto& m : models)
        if (m && m->is_valid() &&
            (m->model_kind() == model_kind::fixed_height_offset || !find_like_model(*m)))
            models_.push_back(m->clone());
    // A cached operation may be a clone holding another datum's model
    // operations; it is built again for these models when asked.
    reset_operation();
}

void vertical_datum::rename_model(const std::string& old_name, const std::string& new_name)
{
    if (old_name == new_name)
        return;
    if (model_reference_.name() == old_name)
        model_reference_.set_name(new_name);
    for (const auto& m : models_)
        if (m->model_datum_name() == old_name)
            m->set_model_datum_name(new_name);
}

void vertical_datum::reset()
{
    model_reference_ = authorized_index_item();
    reference_ = authorized_index_item();
    reset_references();
    clear_models();
}

void vertical_datum::complete_names()
{
    if (!name().empty() && !reference_.name().empty() && !third_reference().name().empty())
        return;
    const bool name_was_empty = name().empty();
    const bool reference_was_empty = reference_.name().empty();
    static const std::string separator = " - ";
    std::string description;
    std::string source;
    for (const auto& m : models_) {
        if (is_height_model_kind(m->model_kind())) {
            const auto* gm = dynamic_cast<const geoid_model*>(m.get());
            const std::string g = gm && gm->get_geoid() ? gm->get_geoid()->name() : std::string();
            std::string left;
            std::string right;
            const std::size_t cut = g.find(separator);
            if (cut != std::string::npos) {
                left = g.substr(0, cut);
                right = g.substr(cut + separator.size());
                right = right.substr(0, right.find(separator));
            } else {
                left = right = g;
            }
            if (!g.empty()) {
                if (name_was_empty)
                    set_name(left);
                if (reference_was_empty)
                    reference_.set_name(right);
                description = description.empty() ? left : description + " + " + left;
            }
            if (source.empty())
                source = m->model_datum_name();
        } else if (m->model_kind() == model_kind::fixed_height_offset) {
            description = description.empty() ? "offset" : description + " + offset";
        }
    }
    if (!third_reference().name().empty())
        return;
    if (source.empty())
        source = model_reference_.name();
    source += " to " + name();
    if (!Hvl::ends_with(source, "height", true))
        source += " height";
    if (!description.empty())
        source += " (" + description + ")";
    third_reference().set_name(source);
}

} // namespace Hvl::geo2
