// The writer's frame: its settings, number formatting, the small node
// builders every other writer operation uses, and the UNIT, AUTHORITY,
// METADATA and AREA nodes.
#include "geo2/wkt/object_writer.h"

#include "foundation/string_format.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/wkt/object_writer_nodes.h"

#include <algorithm>
#include <stdexcept>

namespace Hvl::geo2::wkt {

namespace {

// Equals the initial value of extra_decimals_ in the class, so a writer after reset() has the
// precision of a new one. Change both together.
constexpr int32_t default_extra_decimals = 3;
// The factor's decimals do not depend on extra_decimals_: a low display precision must not round
// the factor that readers multiply by.
constexpr int32_t unit_factor_decimals = 16;

} // namespace

std::string local_time_text(std::time_t time)
{
    std::tm local{};
    if (!localtime_r(&time, &local))
        throw std::runtime_error("could not convert calendar time to local time");
    // A four-digit year gives 19 characters plus the terminator.
    char text[32];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // A year beyond four digits does not fit the picture either.
    if (n == 0)
        throw std::runtime_error("could not convert calendar time to local time");
    return std::string(text, n);
}

object_writer::object_writer(int32_t output_mode) : output_mode_(output_mode) {}

void object_writer::set_extra_decimals(int32_t extra)
{
    if (extra >= 0)
        extra_decimals_ = extra;
}

// Only the precision and the indentation go back; output_mode_ and the public metadata keep their
// values.
void object_writer::reset()
{
    extra_decimals_ = default_extra_decimals;
    indented_ = false;
}

std::string object_writer::format_number(double value, int32_t decimals) const
{
    return format_number_decimals(value, decimals, extra_decimals_);
}

std::string object_writer::format_text_number(const std::string& text) const
{
    // The wkt:: qualifier is needed: inside the class, the plain name finds the member
    // format_number, which takes a count of decimals and not a policy.
    return wkt::format_number(Hvl::string_to_double(text, 0.0), balanced_precision(extra_decimals_));
}

// Callers pass the result of a write call and the node it fills in one argument list. That works
// because the node is a reference, read only in this body, after the write has run. Taken by
// value, it could be copied while still empty.
std::string object_writer::text_if(bool written, const wkt_object& node) const
{
    return written ? node.to_wkt(indented_) : std::string();
}

bool object_writer::write_unit(const unit_of_measure& unit, wkt_object& node) const
{
    node = wkt_object();
    // A nameless unit with factor 1 counts as unset. A nameless unit with another factor, say
    // 0.3048, is still written under the placeholder name, so that its factor is not lost.
    if (unit.name().empty() && unit.factor() == 1.0)
        return false;
    node.set_keyword("UNIT");
    if (unit.name() == "metre")
        node.add_text_value("meter");
    else
        node.add_text_value(unit.name().empty() ? "***UNKNOWN NAME***" : unit.name());
    node.add_number_text(wkt::format_number(unit.factor(), fixed_precision(unit_factor_decimals)));
    add_authority(node, unit.get_authority());
    return true;
}

std::string object_writer::unit_to_text(const unit_of_measure& unit) const
{
    wkt_object node;
    return text_if(write_unit(unit, node), node);
}

bool object_writer::write_authority(const authority& code, wkt_object& node) const
{
    node = wkt_object();
    // Both parts are needed, so a zero or negative code, or a code without an authority name,
    // gives false and an empty node.
    if (code.code() <= 0 || code.name().empty())
        return false;
    node = named_node("AUTHORITY", code.name());
    node.add_text_value(Hvl::to_string(code.code()));
    return true;
}

std::string object_writer::authority_to_text(const authority& code) const
{
    wkt_object node;
    return text_if(write_authority(code, node), node);
}

bool object_writer::write_metadata(const metadata_info& info, wkt_object& node) const
{
    node = named_node("METADATA", info.name);
    // Version 0 means there is no metadata. The node already has its keyword and name here, so
    // callers must go by the result and not by whether the node is empty.
    if (info.version == 0.0)
        return false;
    add_number_parameter(node, "version", info.version);
    // The code is written only along with a source; without one it is dropped silently.
    if (!info.source.empty()) {
        add_text_parameter(node, "source", info.source);
        add_number_parameter(node, "code", info.code);
    }
    // Without a stored timestamp the current time is used, so writing the same info twice can give
    // different texts. This is also the path on which local_time_text can throw.
    add_text_parameter(node, "timestamp", info.timestamp.empty() ? local_time_text(std::time(nullptr)) : info.timestamp);
    if (info.t != 0.0)
        add_unit_parameter(node, "t", info.t, unit_of_measure::year());
    if (!info.area.name().empty()) {
        wkt_object area;
        // A named area whose bounds are refused is left out, and the rest of the metadata is still
        // written.
        if (write_area(info.area, area))
            node.add_child(area);
    }
    if (!info.comment.empty())
        add_text_parameter(node, "comment", info.comment);
    return true;
}

std::string object_writer::metadata_to_text(const metadata_info& info) const
{
    wkt_object node;
    return text_if(write_metadata(info, node), node);
}

bool object_writer::write_area(const degree_area& area, wkt_object& node) const
{
    node = wkt_object();
    const double west = area.west().value();
    const double east = area.east().value();
    const double south = area.south().value();
    const double north = area.north().value();
    // Written as a negated test so that a NaN bound fails too. Equal bounds pass, while west 170
    // with east -170 is refused.
    if (!(east >= west && north >= south))
        return false;
    node = named_node("AREA", area.name().empty() ? std::string("Area") : area.name());
    wkt_object box;
    box.set_keyword("BBOX");
    const balanced_precision policy(extra_decimals_);
    // Nothing labels the four numbers, so their order is part of the format: west, east, south,
    // north.
    for (double v : {west, east, south, north})
        box.add_number_text(wkt::format_number(v, policy));
    node.add_child(box);
    add_authority(node, area.get_authority());
    return true;
}

std::string object_writer::area_to_text(const degree_area& area) const
{
    wkt_object node;
    return text_if(write_area(area, node), node);
}

void object_writer::add_text_parameter(wkt_object& parent, const std::string& name, const std::string& text) const
{
    wkt_object p = named_node("PARAMETER", name);
    p.add_text_value(text);
    parent.add_child(p);
}

void object_writer::add_number_parameter(wkt_object& parent, const std::string& name, double value) const
{
    parent.add_child(make_parameter_node(name, value, balanced_precision(std::max(extra_decimals_, 0))));
}

void object_writer::add_unit_parameter(wkt_object& parent, const std::string& name, double value,
                                       const unit_of_measure& unit) const
{
    wkt_object p = make_parameter_node(name, value, unit_based_precision(unit, extra_decimals_));
    // Adds no child for a nameless unit with factor 1; the parameter then holds the value alone.
    add_unit(p, unit);
    parent.add_child(p);
}

void object_writer::add_rate_parameter(wkt_object& parent, const std::string& name, double value,
                                       const unit_of_measure& unit) const
{
    // With the default setting this passes 6 where the value itself gets 3.
    wkt_object p = make_parameter_node(name, value, unit_based_precision(unit, extra_decimals_ + 3));
    add_unit(p, unit);
    parent.add_child(p);
}

void object_writer::add_mode_unit_parameter(wkt_object& parent, const std::string& name, double value,
                                            const unit_of_measure& unit) const
{
    wkt_object p = make_parameter_node(name, value, unit_based_precision(unit, extra_decimals_));
    // Without the UNIT child the number is still in this unit and rounded for it; the text just
    // does not say so.
    if (output_mode_ == 1)
        add_unit(p, unit);
    parent.add_child(p);
}

void object_writer::add_unit_only_parameter(wkt_object& parent, const std::string& name,
                                            const unit_of_measure& unit) const
{
    wkt_object p = named_node("PARAMETER", name);
    add_unit(p, unit);
    parent.add_child(p);
}

void object_writer::add_accuracy_parameter(wkt_object& parent, double value, const unit_of_measure& unit) const
{
    // Zero is a real accuracy and is written.
    if (value < 0.0)
        return;
    wkt_object p = make_parameter_node("transformation_accuracy", value, balanced_precision(extra_decimals_));
    add_unit(p, unit);
    parent.add_child(p);
}

// Adds nothing when the code is unset, so callers need not test it first.
void object_writer::add_authority(wkt_object& parent, const authority& code) const
{
    wkt_object node;
    if (write_authority(code, node))
        parent.add_child(node);
}

void object_writer::add_unit(wkt_object& parent, const unit_of_measure& unit) const
{
    wkt_object node;
    if (write_unit(unit, node))
        parent.add_child(node);
}

void object_writer::add_axis(wkt_object& parent, const std::string& name, const std::string& direction) const
{
    wkt_object axis = named_node("AXIS", name);
    // Passed as number text because a text value would not stay a bare word.
    axis.add_number_text(direction);
    parent.add_child(axis);
}

wkt_object object_writer::make_parameter_node(const std::string& name, double value, const precision& policy)
{
    wkt_object p = named_node("PARAMETER", name);
    p.add_number_text(wkt::format_number(value, policy));
    return p;
}

} // namespace Hvl::geo2::wkt
