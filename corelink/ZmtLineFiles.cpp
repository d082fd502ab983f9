/*
 * Turns the named primitives of a drawing into survey lines. ReadZmtLineFile opens the drawing,
 * walks the groups directly below its root and passes their children to MakeLineFromPrimitive,
 * which tries point, line and area in turn and gives nothing for other types. The transform is
 * handed down as an argument and applied only for layers marked WGS84. No state is kept between
 * calls.
 */
#include "corelink/ZmtLineFiles.h"

#include "cad/attributes.h"
#include "cad/color.h"
#include "cad/geometry.h"
#include "cad/primitives.h"
#include "cad/survey_line_geometry.h"
#include "cad/zmt_file_types.h"
#include "cad/zmt_reader.h"
#include "foundation/string_utils.h"
#include "infrastructure/CodePageConversion.h"

namespace {

using namespace Hvl;

// The first three keys are looked up on a primitive, kCrs on the layer that holds it.
constexpr cad::attribute_code kName = cad::four_cc("name");
constexpr cad::attribute_code kColour = cad::four_cc("lcol");
constexpr cad::attribute_code kRadius = cad::four_cc("rad1");
constexpr cad::attribute_code kCrs = cad::four_cc("wkte");

void Transform(const ZmtPointTransform& transform, double& x, double& y, double& z)
{
    // Calling an empty std::function throws std::bad_function_call, and empty is the default that
    // ReadZmtLineFile passes on.
    if (transform)
        transform(x, y, z);
}

// Only the first piece of the first ring is used for the area of a geographic
// layer; its vertices are transformed one by one.
void AddTransformedVertices(const ZmtPointTransform& transform, const cad::area& a, CSurveyLine& out)
{
    // front() on an empty vector is undefined, so both levels are checked first. The caller's
    // section count test then decides about the unfilled line.
    if (a.rings.empty() || a.rings.front().geometry.empty())
        return;
    const cad::geom::primitive* piece = a.rings.front().geometry.front().get();
    // The coordinates are taken by value, so the transform changes copies and the drawing's own
    // vertices stay as read.
    auto add = [&](double x, double y, double z) {
        Transform(transform, x, y, z);
        out.AddVertex(x, y, z, 0.0, 0.0, 0.0);
    };
    // A null piece fails both casts and adds nothing, as does a piece of another type.
    if (const auto* l2 = dynamic_cast<const cad::geom::line*>(piece)) {
        for (const auto& v : l2->vertices)
            add(v.x, v.y, 0.0);
    } else if (const auto* l3 = dynamic_cast<const cad::geom::line_3d*>(piece)) {
        for (const auto& v : l3->vertices)
            add(v.x, v.y, v.z);
    }
}

} // namespace

bool IsZmtLineFilePath(const std::u16string& path)
{
    const size_t dot = path.find_last_of(u'.');
    const size_t slash = path.find_last_of(u'/');
    // A dot before the last slash belongs to a directory: in "/a.zmt/b" the dot is at 2 and the
    // slash at 6, so the path has no extension.
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return false;
    const std::u16string ext = Hvl::to_lower(path.substr(dot + 1));
    // The typed extensions are recognised by the file-type table; a plain
    // ".zmt" is the untyped drawing.
    return ext == u"zmt" || zmt::file_type_of_path(path) != zmt::type_unknown;
}

std::optional<CSurveyLine> MakeLineFromPrimitive(const ZmtPointTransform& transform, const std::string& fileName,
                                                 const cad::primitive& primitive, bool geographic)
{
    const auto name = primitive.string_attributes.find(kName);
    // A primitive without a name, or with an empty one, gives no line.
    if (name == primitive.string_attributes.end() || name->second.empty())
        return std::nullopt;
    const std::string& lineName = name->second;
    const int32_t record = static_cast<int32_t>(primitive.id);
    const int32_t colour =
        static_cast<int32_t>(primitive.get_colour_attribute(kColour, Hvl::color(0.0f, 0.0f, 0.0f, 1.0f)).to_rgba32());

    if (const auto* p = dynamic_cast<const cad::point_3d*>(&primitive)) {
        CSurveyLine out;
        out.Initialize(fileName, lineName, CSurveyLine::eLinePoint, record, colour);
        double x = p->x, y = p->y, z = p->z;
        // Points of a geographic layer are given out like its lines and areas.
        if (geographic)
            Transform(transform, x, y, z);
        out.SetToPoint(x, y, z, 0.0, 0.0, primitive.get_double_attribute(kRadius, 0.0));
        return out;
    }
    if (const auto* l = dynamic_cast<const cad::line*>(&primitive)) {
        // One visitor gathers the points of all pieces. They must be transformed before
        // make_survey_line builds the line from them.
        cad::geom::surveyline_visitor v;
        for (const auto& piece : *l)
            if (piece)
                piece->accept(v);
        // Lines of a geographic layer go into line coordinates like its points
        // and areas do.
        if (geographic)
            for (auto& pt : v.points)
                Transform(transform, pt.x, pt.y, pt.z);
        CSurveyLine out;
        v.make_survey_line(out, false);
        if (out.GetSectionCount() < 1)
            return std::nullopt;
        out.SetAttributes(fileName, lineName, record, colour);
        return out;
    }
    if (const auto* a = dynamic_cast<const cad::area*>(&primitive)) {
        CSurveyLine out;
        if (geographic) {
            AddTransformedVertices(transform, *a, out);
        } else {
            // Unlike the geographic case, every piece of every ring goes into the one visitor.
            cad::geom::surveyline_visitor v;
            for (const auto& ring : a->rings)
                for (const auto& piece : ring.geometry)
                    if (piece)
                        piece->accept(v);
            v.make_survey_line(out, false);
        }
        // Stricter than for lines: an area with exactly one section is dropped, a line with one is
        // kept.
        if (out.GetSectionCount() <= 1)
            return std::nullopt;
        out.SetAttributes(fileName, lineName, record, colour);
        return out;
    }
    return std::nullopt;
}

std::vector<CSurveyLine> ReadZmtLineFile(const std::u16string& path, const ZmtPointTransform& transform)
{
    // Declared outside the try block so that lines already collected survive an exception,
    // including one thrown by the transform.
    std::vector<CSurveyLine> lines;
    const std::string fileName = static_cast<LPCSTR>(WideToAnsi(path));
    try {
        const cad::group root(path);
        for (const auto& child : root.children) {
            // The cast also yields null for an empty child. Primitives placed directly under the
            // root are skipped.
            const auto* layer = dynamic_cast<const cad::group*>(child.get());
            if (!layer)
                continue;
            const bool geographic = layer->attribute_equals(kCrs, "WGS84");
            for (const auto& primitive : layer->children) {
                if (!primitive)
                    continue;
                if (auto line = MakeLineFromPrimitive(transform, fileName, *primitive, geographic))
                    lines.push_back(std::move(*line));
            }
        }
    } catch (const std::exception&) {
        // What was collected stays; the caller sees the missing lines.
    }
    return lines;
}
