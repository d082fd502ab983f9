// Hvl::cad::pro::reader: turns one PRO project of the CAD/DTM engine into a
// CAD group. One child group per layer of the project (in layer order, child
// i for layer i) holds the layer's DTM as a triangle mesh (when the DTM is
// linked, or linked here with the reader's link limits), then the layer's
// point records as points and its PLINE and SET records as lines of straight
// pieces and arcs, in record order. Every coordinate written passes through
// the caller's transform. The reader keeps a log of its steps.
//
// The link angle is taken in degrees, as the callers fill it, and handed to
// the engine in radians; the log shows the degrees.
#pragma once

#include "cad/primitives.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

struct TMRecordInfo;

namespace Hvl::geo2 {
class transform;
}

namespace Hvl::cad::pro {

class reader
{
  public:
    reader();
    virtual ~reader();
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    // Reads the project into the target (expected empty) and, when layer
    // names are given, keeps only the layer groups of those names (UTF-8,
    // byte for byte). Never throws: failures are logged and written to
    // standard error; what was read before a failure stays in the target.
    void convert(const std::filesystem::path& path, group& target, const Hvl::geo2::transform& transform,
                 const std::vector<std::string>& layer_names);
    // The reading itself; throws std::runtime_error "<path> cannot be read"
    // when the path is no existing regular file or no readable project.
    void read(const std::filesystem::path& path, group& target, const Hvl::geo2::transform& transform);
    // Only the layer groups, of the layers that pass the filter. Never throws.
    void read_layers(const std::filesystem::path& path, group& target);
    // Replaces the link distance (metres) when above 0 and the link angle
    // (degrees, stored in radians) when above 0 in the link settings of the
    // selected engine context; the engine status.
    static int set_link_settings(double distance, double angle_deg);
    // One line to standard output, the log stream and, when asked, the file.
    void log(const std::string& message);
    // idnr, name, text, info, hlnk and the record colour.
    void set_record_attributes(const TMRecordInfo& info, primitive& target);

    std::filesystem::path path;
    bool assign_ids = true;
    double link_distance = 0.0; // metres; above 0: unlinked layers are linked
    double link_angle = 0.0;    // degrees; above 0: the largest link angle
    bool log_to_file = false;
    std::ofstream log_file;
    std::ostringstream log_stream;
    std::string log_text;
    std::function<bool(int)> layer_filter;
};

} // namespace Hvl::cad::pro
