// The PRO drawing reader over CTMProjectFile.
//
// What the reader guards:
// - A path that is no existing regular file is refused with the "cannot be
//   read" error before the project is opened: opening a missing path would
//   copy a "Template.pro" to it or start a new project there, so a read
//   would write a file, or hand back an empty drawing as if one was read.
// - The colour of a layer (group and mesh) is taken with the palette's
//   fallback, opaque black, as for records: a negative layer colour must
//   not end the whole read and lose every later layer and every record.
// - The link angle comes in degrees and goes to the engine in radians, the
//   unit of the engine's setting.
#include "dtm/pro_reader.h"

#include "cad/colour_palette.h"
#include "cad/visitor.h"
#include "dtm/TMProjectFile.h"
#include "dtm/pro_triangle_mesh.h"
#include "foundation/unicode.h"
#include "geo2/operations/transform.h"
#include "geo2/projections/projection_formulas.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace Hvl::cad::pro {

namespace {

// Turns a project file into a tree of cad groups, one group per layer. convert runs read and then
// drops the layers that were not asked for, while read_layers builds the bare groups. read goes
// over the project twice: first over the layers, making their groups and triangle meshes and
// gathering in skip the records to leave out, then over the records, which it sorts into the
// groups by layer number. open_project reports a bad file by throwing; convert and read_layers
// turn exceptions into log lines, whereas read lets them through to its caller.
constexpr attribute_code idnr_code = four_cc("idnr");
constexpr attribute_code info_code = four_cc("info");
constexpr attribute_code hlnk_code = four_cc("hlnk");
constexpr attribute_code fncl_code = four_cc("fncl");
constexpr attribute_code rad1_code = four_cc("rad1");
constexpr attribute_code rad2_code = four_cc("rad2");
constexpr attribute_code zma1_code = four_cc("zma1");
constexpr attribute_code zma2_code = four_cc("zma2");
constexpr attribute_code icid_code = four_cc("icid");
constexpr attribute_code lpox_code = four_cc("lpox");
constexpr attribute_code vxmp_code = four_cc("vxmp");

constexpr color opaque_black{0.0f, 0.0f, 0.0f, 1.0f};
constexpr double radians_per_degree = std::numbers::pi / 180.0;

// The palette colour of a layer colour modulo 16 (the remainder keeps the
// colour's sign); black for a negative one.
color layer_colour(int colour)
{
    // The remainder truncates toward zero: 18 gives entry 2, -3 stays -3 and turns black, but -16
    // gives 0 and so takes entry 0, as 16 does.
    const int index = colour % 16;
    return index < 0 ? opaque_black : ega_color_or(static_cast<std::uint32_t>(index), opaque_black);
}

// The current settings are read first so that a value of zero or less leaves its limit as it was:
// a distance of 50 with an angle of 0 changes the distance alone. The calls are static and name no
// project.
int write_link_limits(double distance, double angle_deg)
{
    double angle = 0.0, current = 0.0;
    CTMProjectFile::GetLinkSettings(&angle, &current);
    if (distance > 0)
        current = distance;
    // Just the new value is converted, 90 degrees becoming about 1.5708; the angle read above goes
    // back as it came.
    if (angle_deg > 0)
        angle = angle_deg * radians_per_degree;
    return CTMProjectFile::SetLinkSettings(angle, current, 1);
}

bool is_project_file(const std::filesystem::path& path)
{
    // With an error code passed in, a path whose status cannot be found counts as no file instead
    // of throwing.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A straight run being gathered, with its per-vertex values.
struct pending_piece {
    geom::line_3d piece;
    // One value per vertex, in the order of piece.vertices. append and drop_last change all four
    // together; a change to one alone would shift the values against the vertices.
    std::vector<double> kp, a1, a2;

    bool empty() const { return piece.vertices.empty(); }
    void append(const vertex3d<double, double>& v, double vkp, double va1, double va2)
    {
        piece.vertices.push_back(v);
        kp.push_back(vkp);
        a1.push_back(va1);
        a2.push_back(va2);
    }
    // The piece must hold a vertex, since pop_back on an empty vector is undefined; read_line
    // checks empty() before calling.
    void drop_last()
    {
        piece.vertices.pop_back();
        kp.pop_back();
        a1.pop_back();
        a2.pop_back();
    }
    // Moves the piece with its values into the line and starts afresh.
    void flush_into(line& target)
    {
        // An empty piece adds nothing, so two arcs in a row get no empty line between them. The
        // reset below runs in both cases, because moved-from members cannot be relied on to be
        // empty.
        if (!empty()) {
            piece.double_arrays[vxmp_code] = std::move(kp);
            piece.double_arrays[zma1_code] = std::move(a1);
            piece.double_arrays[zma2_code] = std::move(a2);
            target.push_back(std::make_unique<geom::line_3d>(std::move(piece)));
        }
        *this = pending_piece{};
    }
};

// The values of a SET vertex that its pieces carry.
struct set_vertex_values {
    double attr1, attr2;
};

// The project, opened for reading only when the path is an existing file.
std::unique_ptr<CTMProjectFile> open_project(reader& r, const std::filesystem::path& path)
{
    const std::string text = path.string();
    std::unique_ptr<CTMProjectFile> project;
    if (is_project_file(path))
        project = std::make_unique<CTMProjectFile>(text.c_str(), 1, 0, 1);
    // A refused path leaves project null and a failed open leaves a non-zero status; both end in
    // the throw below, so a returned pointer is never null.
    if (!project || project->GetStatus() != 0) {
        r.log("CTMProjectFile " + text + " cannot be read");
        // What the silent open found out (a corrupted file), on one line.
        if (project && *project->GetMessage()) {
            std::string why = project->GetMessage();
            std::replace(why.begin(), why.end(), '\n', ' ');
            r.log(why);
        }
        throw std::runtime_error(text + " cannot be read");
    }
    return project;
}

// The layer group of layer i with idnr, name and lcol; its UTF-8 name and
// colour are handed back for the mesh.
group& add_layer_group(reader& r, CTMProjectFile& project, group& target, int i, std::string& name, color& colour,
                       int& raw_colour)
{
    TMLayerInfo info{};
    info.index = i;
    project.GetLayerInfo(&info);
    name = Hvl::latin1_to_utf8(info.name);
    r.log("Layer " + std::to_string(i) + " name " + name);
    // The number goes back unreduced for the caller's log line, while colour is already the
    // palette's.
    raw_colour = info.colour1;
    colour = layer_colour(info.colour1);
    group& layer = target.add_group();
    layer.int_attributes[idnr_code] = i;
    layer.string_attributes[name_code] = name;
    layer.colour_attributes[lcol_code] = colour;
    return layer;
}

void read_point(reader& r, CTMProjectFile& project, const TMRecordInfo& info, group& layer,
                const Hvl::geo2::transform& transform)
{
    TMPointInfo point{};
    project.GetPointXyz(info.record, &point);
    // A point with a non-zero setrec gets no primitive of its own here.
    if (point.setrec != 0)
        return;
    point_3d& p = layer.add_point(transform.apply(Hvl::geo2::vertex3(point.x, point.y, point.z)));
    // Radii are stored when positive and the two attributes below when not zero, so a missing
    // value on the primitive means there was none to keep.
    if (point.radius1 > 0)
        p.double_attributes[rad1_code] = point.radius1;
    if (point.radius2 > 0)
        p.double_attributes[rad2_code] = point.radius2;
    if (point.attr1 != 0)
        p.double_attributes[zma1_code] = point.attr1;
    if (point.attr2 != 0)
        p.double_attributes[zma2_code] = point.attr2;
    p.int_attributes[icid_code] = 1;
    p.double_attributes[lpox_code] = 0.0015;
    r.set_record_attributes(info, p);
}

// Walks the record's segments in order and builds one line from them: straight segments gather in
// pending until an arc or the end flushes them, and arcs go in directly. The line is added to the
// layer first and taken out again if nothing came of it.
void read_line(reader& r, CTMProjectFile& project, const TMRecordInfo& info, group& layer,
               const Hvl::geo2::transform& transform)
{
    line& target = layer.add_line();
    if (info.colour >= 1 && info.colour <= 15)
        target.colour_attributes[lcol_code] = ega_color(static_cast<std::uint32_t>(info.colour));

    std::vector<set_vertex_values> vertices;
    if (info.type == TM_SET)
        for (int k = 1; k <= info.count; ++k) {
            TMPointInfo entry{};
            // Entries with a non-zero radiusPoint are passed over, as they would upset the count
            // that is compared with the segments below.
            if (project.GetSetPoint(info.record, &entry, k) > 0 && entry.radiusPoint == 0)
                vertices.push_back({entry.attr1, entry.attr2});
        }
    r.set_record_attributes(info, target);

    TMSegment* raw = nullptr;
    const int count = info.type == TM_SET ? project.GetSegments(info.record, &raw)
                                          : project.GetPlineSegments(info.record, &raw);
    // Takes over the array the project handed out, so it is freed on each way out, exceptions
    // included. If raw stayed null, the loop below does not run.
    const std::unique_ptr<TMSegment[]> segments(raw);
    // A run of 3 segments has 4 ends, so 4 vertices can be matched to them by index. With any
    // other count, and for polylines, where vertices stays empty, the segment's own values serve
    // for both its ends.
    const bool per_vertex = vertices.size() == static_cast<size_t>(count) + 1;

    pending_piece pending;
    for (int j = 0; segments && j < count; ++j) {
        const TMSegment& s = segments[j];
        // A segment with all four plan coordinates zero is passed over; j still advances, so the
        // later segments keep their own vertices.
        if (s.x1 == 0 && s.y1 == 0 && s.x2 == 0 && s.y2 == 0)
            continue;
        const auto p1 = transform.apply(Hvl::geo2::vertex3(s.x1, s.y1, s.z1));
        const auto p2 = transform.apply(Hvl::geo2::vertex3(s.x2, s.y2, s.z2));
        const double kp1 = s.kp1 * 1000.0, kp2 = s.kp2 * 1000.0;
        double a1s = s.attr1, a2s = s.attr2, a1e = s.attr1, a2e = s.attr2;
        // Segment j runs from vertex j to vertex j + 1; the size check above keeps the second
        // index in range.
        if (per_vertex) {
            a1s = vertices[static_cast<size_t>(j)].attr1;
            a2s = vertices[static_cast<size_t>(j)].attr2;
            a1e = vertices[static_cast<size_t>(j) + 1].attr1;
            a2e = vertices[static_cast<size_t>(j) + 1].attr2;
        }
        if (s.radius == 0) {
            // The start is taken unless it repeats the end before it: A-B followed by B-C gives A,
            // B, C. After an arc that ends in B, the segment B-C starts a piece holding C alone,
            // because the arc already carries B.
            bool take_start = true;
            if (!pending.empty())
                take_start = !Hvl::geo2::vertex_equal(pending.piece.vertices.back(), p1);
            else if (!target.empty() && geom::is_arc_3d(*target.back()))
                take_start = !Hvl::geo2::vertex_equal(static_cast<const geom::arc_3d&>(*target.back()).end, p1);
            if (take_start)
                pending.append(p1, kp1, a1s, a2s);
            pending.append(p2, kp2, a1e, a2e);
            continue;
        }
        // An arc whose ends coincide is dropped before pending is touched, so the straight run
        // around it goes on unbroken.
        if (Hvl::geo2::vertex_equal(p1, p2))
            continue;
        // The arc carries its own start, so the piece gives up the vertex they share: A-B before
        // an arc from B keeps A. A piece of that single vertex becomes empty, and the flush then
        // adds nothing.
        if (!pending.empty() && Hvl::geo2::vertex_equal(pending.piece.vertices.back(), p1))
            pending.drop_last();
        // The straight run must go into the line before the arc does, or the pieces would lose
        // their order.
        pending.flush_into(target);
        auto arc = std::make_unique<geom::arc_3d>(p1, p2, s.radius);
        // Two values for each array, the arc's start and then its end.
        arc->double_arrays[vxmp_code] = {kp1, kp2};
        arc->double_arrays[zma1_code] = {a1s, a1e};
        arc->double_arrays[zma2_code] = {a2s, a2e};
        target.push_back(std::move(arc));
    }
    // The line is still the layer's last child, as nothing was added after it. pop_back destroys
    // it, so target must not be used afterwards.
    if (pending.empty() && target.empty()) {
        layer.children.pop_back();
        return;
    }
    // A run that ends the record has no arc after it to flush it.
    pending.flush_into(target);
}

// The log line of a failed read (what: the exception's text, null when it
// was no standard exception) and its line on standard error.
void report_failure(reader& r, const char* log_head, const std::string& path, const char* what)
{
    if (what) {
        r.log(log_head + path + " error " + what);
        std::cerr << "Error reading file " << path << " error " << what << std::endl;
    } else {
        r.log(log_head + path + " unknown error");
        std::cerr << "Error reading file " << path << " unknown error " << std::endl;
    }
}

} // namespace

// Until a caller sets another filter, every layer passes.
reader::reader() : layer_filter([](int) { return true; }) {}

reader::~reader()
{
    // A failed close only marks the stream failed.
    log_file.exceptions(std::ios::goodbit);
    if (log_file.is_open())
        log_file.close();
}

// Standard output and log_stream come first, so a message is kept there even if writing the file
// fails.
void reader::log(const std::string& message)
{
    std::cout << message << std::endl;
    log_stream << message << '\n';
    log_stream.flush();
    if (!log_to_file)
        return;
    try {
        if (!log_file.is_open()) {
            // The file is opened at the first message and named after path, river.pro giving
            // river.log beside it; an older log of that name is emptied.
            std::filesystem::path name = path;
            name.replace_extension(".log");
            // Set before open, so that a file that cannot be created lands in the catch below like
            // a failed write.
            log_file.exceptions(std::ios::failbit | std::ios::badbit);
            log_file.open(name, std::ios::out | std::ios::trunc);
        }
        log_file << message << '\n';
        log_file.flush();
    } catch (const std::exception&) {
        // One failure ends the file log for this reader; clearing the exception mask keeps later
        // use of the stream from throwing.
        log_to_file = false;
        log_file.exceptions(std::ios::goodbit);
    }
}

int reader::set_link_settings(double distance, double angle_deg) { return write_link_limits(distance, angle_deg); }

void reader::set_record_attributes(const TMRecordInfo& info, primitive& target)
{
    target.int_attributes[idnr_code] = info.record;
    if (info.name[0] != '\0') {
        // strnlen stops at the size of the field, so a name that fills it without a terminating
        // zero is not read past its end. The same holds for the comment and the hyperlink below.
        const std::string name = Hvl::latin1_to_utf8(std::string(info.name, strnlen(info.name, sizeof info.name)));
        target.string_attributes[name_code] = name;
        target.string_attributes[text_code] = name;
    }
    if (info.comment1[0] != '\0')
        target.string_attributes[info_code] =
            Hvl::latin1_to_utf8(std::string(info.comment1, strnlen(info.comment1, sizeof info.comment1)));
    if (info.hyperlink[0] != '\0')
        target.string_attributes[hlnk_code] =
            Hvl::latin1_to_utf8(std::string(info.hyperlink, strnlen(info.hyperlink, sizeof info.hyperlink)));
    // A colour outside 1 to 15 sets neither attribute, which leaves the primitive without a colour
    // of its own.
    if (info.colour >= 1 && info.colour <= 15) {
        const color c = ega_color_or(static_cast<std::uint32_t>(info.colour), opaque_black);
        target.colour_attributes[lcol_code] = c;
        target.colour_attributes[fncl_code] = c;
    }
}

void reader::convert(const std::filesystem::path& project_path, group& target,
                     const Hvl::geo2::transform& transform, const std::vector<std::string>& layer_names)
{
    // Must be set before the first log call, which names the log file after it.
    path = project_path;
    const std::string text = path.string();
    log("Converting PRO file to cad::group " + text);
    try {
        read(project_path, target, transform);
        // An empty list keeps everything. Otherwise each child of target whose name is not listed
        // is removed, including any that were there before the call. Names compare in UTF-8, as
        // add_layer_group stored them.
        if (!layer_names.empty()) {
            auto listed = [&layer_names](const std::unique_ptr<primitive>& child) {
                return std::any_of(layer_names.begin(), layer_names.end(), [&child](const std::string& name) {
                    return child->attribute_equals(name_code, name);
                });
            };
            auto& children = target.children;
            children.erase(std::remove_if(children.begin(), children.end(),
                                          [&listed](const std::unique_ptr<primitive>& c) { return !listed(c); }),
                           children.end());
        }
    } catch (const std::exception& e) {
        // The exception ends here, so a caller learns of it from the log; target keeps what was
        // added before the failure.
        report_failure(*this, "Error reading file ", text, e.what());
    } catch (...) {
        report_failure(*this, "Error reading file ", text, nullptr);
    }
    log("Conversion finished");
    log_stream.flush();
    // Copied last, so that the text holds the closing line as well, after a failure too.
    log_text = log_stream.str();
}

void reader::read(const std::filesystem::path& project_path, group& target, const Hvl::geo2::transform& transform)
{
    const std::string text = project_path.string();
    if (log_file.is_open()) {
        try {
            log_file << "CTMProjectFile ctor" << '\n';
        } catch (const std::exception&) {
            // As in log: the file side is given up, the read goes on.
            log_to_file = false;
            log_file.exceptions(std::ios::goodbit);
        }
    }
    log("CTMProjectFile " + text);
    const std::unique_ptr<CTMProjectFile> project = open_project(*this, project_path);
    // Declared after project and so destroyed before it. The TM_ calls below take a layer number
    // but no project, and the guard is in place for all of them.
    CTMProjectFile::Guard guard(*project);

    const int layers = project->GetLayerCount();
    log("Number of layers " + std::to_string(layers));
    std::vector<group*> layer_groups;
    std::vector<int> skip;
    for (int i = 0; i < layers; ++i) {
        std::string name;
        color colour;
        int raw_colour = 0;
        group& layer = add_layer_group(*this, *project, target, i, name, colour, raw_colour);
        // Every layer gets an entry, even one that stays empty, because the second pass uses a
        // record's layer number as the index into this vector.
        layer_groups.push_back(&layer);

        int start = 0, handle = -1, triangles = 0, flag = 0;
        bool linked = TM_CheckDtm(i, &start, &handle, &triangles, &flag) == 0 && flag == 1;
        log("Reading layer (" + std::to_string(i + 1) + "/" + std::to_string(layers) + ") name: '" + name +
            "', color: " + std::to_string(raw_colour) + (linked ? " [linked]" : " [not linked]"));
        // A layer that is already linked is left as it is, and without a positive link_distance
        // none is linked here.
        if (!linked && link_distance > 0) {
            log("Linking layer using distance " + std::to_string(link_distance) + " angle " +
                std::to_string(link_angle));
            write_link_limits(link_distance, link_angle);
            // TM_DtmLink hands back just the handle, so the layer is checked again to get the
            // start that the mesh reading needs and to confirm the flag.
            linked = TM_DtmLink(i, &handle) == 0 && TM_CheckDtm(i, &start, &handle, &triangles, &flag) == 0 &&
                     flag == 1;
        }
        if (linked) {
            // skip is shared by all layers. A null mesh is no failure: the layer merely gets no
            // log line for it.
            const triangle_mesh* mesh = read_triangle_mesh(*project, i, start, layer, name, colour, transform, skip);
            if (mesh)
                log("Read trianglemesh. Triangles: " + std::to_string(mesh->triangles.size()));
        }
    }
    // binary_search below needs the numbers in order; repeated ones are dropped.
    std::sort(skip.begin(), skip.end());
    skip.erase(std::unique(skip.begin(), skip.end()), skip.end());

    // Record numbers start at 1, so the count itself is the last one.
    for (int r = 1; r <= project->GetObjectCount(); ++r) {
        if (std::binary_search(skip.begin(), skip.end(), r))
            continue;
        TMRecordInfo info{};
        // The order matters: the layer number is checked against the groups before the filter is
        // asked and before it is used as an index. A record on layer 5 of a project with 5 layers
        // is passed over.
        if (!project->GetRecordInfo(r, &info) || info.engineValue8 != 0 || info.layer < 0 ||
            static_cast<size_t>(info.layer) >= layer_groups.size() || !layer_filter(info.layer))
            continue;
        group& layer = *layer_groups[static_cast<size_t>(info.layer)];
        if (info.type == TM_POINT)
            read_point(*this, *project, info, layer, transform);
        else if (info.type == TM_PLINE || info.type == TM_SET)
            read_line(*this, *project, info, layer, transform);
    }
    // Runs after both passes, when the whole tree stands; an exception before this point leaves
    // the ids unassigned.
    if (assign_ids) {
        fill_unassigned_ids ids(0);
        target.accept(ids);
    }
}

void reader::read_layers(const std::filesystem::path& project_path, group& target)
{
    path = project_path;
    const std::string text = path.string();
    log("Reading PRO file to layers " + text);
    try {
        const std::unique_ptr<CTMProjectFile> project = open_project(*this, project_path);
        const int layers = project->GetLayerCount();
        // The filter leaves out whole groups here, so a group's place in target need not be its
        // layer number: if layer 0 is refused, layer 1 comes first. Its idnr attribute still holds
        // the number.
        for (int i = 0; i < layers; ++i)
            if (layer_filter(i)) {
                // Needed for the call alone; nothing here uses them afterwards.
                std::string name;
                color colour;
                int raw_colour = 0;
                add_layer_group(*this, *project, target, i, name, colour, raw_colour);
            }
        if (assign_ids) {
            fill_unassigned_ids ids(0);
            target.accept(ids);
        }
    } catch (const std::exception& e) {
        report_failure(*this, "Error reading layers from file ", text, e.what());
    } catch (...) {
        report_failure(*this, "Error reading layers from file ", text, nullptr);
    }
    log("Reading layers finished");
}

} // namespace Hvl::cad::pro
