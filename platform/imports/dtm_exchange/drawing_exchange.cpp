// The engine's drawing converters over GDAL (see drawing_exchange.h).
#include "platform/imports/dtm_exchange/drawing_exchange.h"

#include "cad/colour_palette.h"
#include "platform/imports/dtm_engine/dtm_engine.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

// --- GDAL's process-wide state --------------------------------------------------------

void ReleaseGdal()
{
    GDALDestroyDriverManager();
    OGRCleanupAll();
}

// Registers the drivers once; they are released at exit.
void EnsureGdal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        // Registered only after the drivers are, so a program that never converts a drawing has
        // nothing to release.
        std::atexit(ReleaseGdal);
    });
}

// GDAL's messages stay out of the program's output while a converter runs:
// failures come back as statuses.
struct QuietErrors {
    // GDAL keeps the handler stack per thread, so push and pop must pair up in one thread. Copying
    // is disabled because a copy would pop a second time.
    QuietErrors() { CPLPushErrorHandler(CPLQuietErrorHandler); }
    ~QuietErrors() { CPLPopErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

// A configuration option set for the calling thread for a scope.
class ThreadOption
{
  public:
    // Only the key's pointer is kept, so the key must outlive the object; a string literal does.
    ThreadOption(const char* key, const char* value) : m_key(key)
    {
        // The old value is copied before the option is set, because setting it may free the text
        // GDAL returned. No old value is remembered as an empty optional, and the destructor then
        // clears the option again.
        if (const char* old = CPLGetThreadLocalConfigOption(key, nullptr))
            m_old = old;
        CPLSetThreadLocalConfigOption(key, value);
    }
    ~ThreadOption() { CPLSetThreadLocalConfigOption(m_key, m_old ? m_old->c_str() : nullptr); }
    ThreadOption(const ThreadOption&) = delete;
    ThreadOption& operator=(const ThreadOption&) = delete;

  private:
    const char* m_key;
    std::optional<std::string> m_old;
};

// Closes the dataset on every way out of a converter. Finish closes earlier and resets ds to null,
// so the destructor does not close it twice.
struct DatasetCloser {
    GDALDatasetH ds = nullptr;
    ~DatasetCloser()
    {
        if (ds)
            GDALClose(ds);
    }
};

// Owns one feature, whether read from a layer or created for writing. OGR_L_CreateFeature does not
// take the feature over, so written ones must be destroyed here as well.
struct FeatureHolder {
    OGRFeatureH f = nullptr;
    explicit FeatureHolder(OGRFeatureH feature) : f(feature) {}
    ~FeatureHolder()
    {
        if (f)
            OGR_F_Destroy(f);
    }
    FeatureHolder(const FeatureHolder&) = delete;
    FeatureHolder& operator=(const FeatureHolder&) = delete;
};

bool FileExists(const char* path)
{
    struct stat st {};
    // Only regular files count, so a folder of that name gives false.
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

GDALDatasetH OpenVector(const char* path, const char* driver)
{
    // The null-terminated list limits GDAL to this one driver, so a file of another format is
    // refused even if GDAL could read it.
    const char* const drivers[] = {driver, nullptr};
    return GDALOpenEx(path, GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
}

// --- Colours ------------------------------------------------------------------------------

// The "c:#RRGGBB" colour of a style string, or none.
std::optional<std::uint32_t> StyleColour(const char* style)
{
    if (!style)
        return std::nullopt;
    const char* c = std::strstr(style, "c:#");
    if (!c)
        return std::nullopt;
    char hex[7] = {};
    // Each character is checked before the next is read, so a style that ends early stops at its
    // terminator. "PEN(c:#FF8000)" gives 0xFF8000, and digits after the sixth are ignored.
    for (int k = 0; k < 6; ++k) {
        if (!std::isxdigit(static_cast<unsigned char>(c[3 + k])))
            return std::nullopt;
        hex[k] = c[3 + k];
    }
    return static_cast<std::uint32_t>(std::strtoul(hex, nullptr, 16));
}

// 0x00RRGGBB, opaque.
Hvl::color ColourOf(std::uint32_t rgb)
{
    return Hvl::color::from_bgra32(0xFF000000u | rgb);
}

// Gives the EGA index nearest to the style's colour. Without a colour the result is 0, which
// Importer::Colour leaves unset on the record.
int EgaIndexOf(const char* style)
{
    const auto rgb = StyleColour(style);
    return rgb ? static_cast<int>(Hvl::cad::nearest_ega_index(ColourOf(*rgb))) : 0;
}

std::string HexColour(std::uint32_t rgb)
{
    // Room for "#", six digits and the terminator; the mask keeps the number to six digits, so
    // 0xFF gives "#0000ff".
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

// --- Reading into the project ------------------------------------------------------------

struct Vertex {
    double x, y, z;
    // Compares coordinates exactly. Importer::Line relies on this to drop only true repeats, not
    // points that are merely close.
    bool operator==(const Vertex&) const = default;
};

// The style parameter of a style string ("s:2.5g" -> 2.5), or the default.
double StyleNumber(const char* style, const char* key, double otherwise)
{
    if (!style)
        return otherwise;
    const char* p = std::strstr(style, key);
    if (!p)
        return otherwise;
    char* end = nullptr;
    const double v = std::strtod(p + std::strlen(key), &end);
    // strtod leaves end at the start when no number follows the key, which then counts as a
    // missing parameter.
    return end == p + std::strlen(key) ? otherwise : v;
}

// The text of a LABEL style's t:"..." parameter.
std::string StyleText(const char* style)
{
    std::string out;
    if (!style)
        return out;
    const char* p = std::strstr(style, "t:\"");
    if (!p)
        return out;
    for (p += 3; *p && *p != '"'; ++p) {
        // A backslash takes the next character literally, so an escaped quote does not end the
        // text. This undoes what Escaped does on export.
        if (*p == '\\' && p[1])
            ++p;
        out += *p;
    }
    return out;
}

// Creates project records through the engine's TM_ calls, all in one view. A failure does not stop
// the import: the first failing status is kept, later features are still tried, and ImportDataset
// returns that status at the end.
class Importer
{
  public:
    explicit Importer(int view) : m_view(view) {}

    int Layer(const std::string& wanted)
    {
        // Names are cut to 16 characters, which fits the 17-byte buffer the export reads them
        // into. Longer names that agree in their first 16 characters therefore share a layer. An
        // empty name becomes layer "0".
        const std::string name = wanted.empty() ? std::string("0") : wanted.substr(0, 16);
        auto it = m_layers.find(name);
        if (it != m_layers.end())
            return it->second;
        int index = 0;
        // A layer the project already has is reused; only an unknown name creates one.
        if (TM_GetLayerIndex(name.c_str(), &index) != TM_OK) {
            // On failure the index 0 is returned but not cached, so the next feature on this layer
            // tries again.
            if (int st = TM_NewLayer(14, 14, 0, 1, 0, 1, 0, name.c_str(), &index))
                return Fail(st), 0;
        }
        m_layers.emplace(name, index);
        return index;
    }

    void Point(const Vertex& v, int layer, int colour)
    {
        int ptnum = 0, rec = 0;
        if (Fail(TM_NewPtRec(v.x, v.y, v.z, layer, m_view, 0, &ptnum, &rec)))
            return;
        Colour(rec, colour);
    }

    // A line of vertices (repeats next to each other dropped): one place a
    // POINT, one height a PLINE at that elevation (missing for a 2D line),
    // else a SET; as3D always makes a SET.
    void Line(std::vector<Vertex> vertices, bool has3D, bool as3D, int layer, int colour)
    {
        vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
        if (vertices.empty())
            return;
        // DgnOut writes a POINT as a line with two equal ends. The repeat is dropped above, so
        // such a line comes back as a POINT here.
        if (vertices.size() == 1)
            return Point(vertices.front(), layer, colour);
        // Heights are compared exactly, so the slightest difference makes the line a SET.
        const bool flat = std::all_of(vertices.begin(), vertices.end(),
                                      [&](const Vertex& v) { return v.z == vertices.front().z; });
        int rec = 0;
        if (flat && !as3D) {
            std::vector<double> xy;
            for (const Vertex& v : vertices) {
                xy.push_back(v.x);
                xy.push_back(v.y);
            }
            if (Fail(TM_NewPlineRec(layer, m_view, static_cast<int>(vertices.size()), xy.data(), &rec)))
                return;
            Fail(TM_PlineSetHeader(rec, 0, 0.0, has3D ? vertices.front().z : TM_MISSING_ELEVATION));
        } else {
            // A SET refers to its points by point number, not by record number, so the points are
            // created first and their numbers collected in vertex order.
            std::vector<int> numbers;
            for (const Vertex& v : vertices) {
                int ptnum = 0, prec = 0;
                if (Fail(TM_NewPtRec(v.x, v.y, v.z, layer, m_view, 0, &ptnum, &prec)))
                    return;
                numbers.push_back(ptnum);
            }
            if (Fail(TM_NewSetRec(layer, m_view, static_cast<int>(numbers.size()), numbers.data(), &rec)))
                return;
        }
        // Both branches leave the new record's number in rec, and only that record is coloured;
        // the points of a SET get no colour of their own.
        Colour(rec, colour);
    }

    void Text(const Vertex& v, const std::string& text, double height, int layer, int colour)
    {
        int rec = 0;
        Fail(TM_NewTextRec(v.x, v.y, v.z, height, 0.0, 1.0, 0.0, 2, layer, colour, m_view, 0, 0, 2, 0,
                           static_cast<int>(text.size()), text.c_str()));
        (void)rec;
    }

    void Block(const Vertex& v, const std::string& name, const double scale[3], double angle, int layer, int colour)
    {
        const int values[5] = {};
        // Holds the three scales, then the angle. SelectedRecords reads the same positions back,
        // so both places must change together.
        const double d[6] = {scale[0], scale[1], scale[2], angle, 0.0, 0.0};
        int rec = 0;
        // The name is cut to 59 characters, which fits with its terminator into the 60-byte buffer
        // used on export.
        Fail(TM_NewBlockInsert(0, name.substr(0, 59).c_str(), layer, colour, values, v.x, v.y, v.z, d, &rec));
    }

    int Status() const { return m_status; }

  private:
    void Colour(int rec, int colour)
    {
        // Zero means the drawing gave no colour, so the record is left as it was created.
        if (colour > 0)
            Fail(TM_SetRecInfo(rec, 1, colour));
    }
    // Returns true on failure so that callers can leave early. Only the first bad status is
    // stored, since later ones may merely follow from it.
    bool Fail(int status)
    {
        if (status != TM_OK && m_status == TM_OK)
            m_status = status;
        return status != TM_OK;
    }

    int m_view;
    int m_status = TM_OK;
    std::map<std::string, int> m_layers;
};

std::string FieldText(OGRFeatureH f, const char* name)
{
    const int i = OGR_F_GetFieldIndex(f, name);
    // A field the layer lacks, one that is unset and one that is null all give an empty text.
    // Callers need not tell the drivers' field sets apart.
    if (i < 0 || !OGR_F_IsFieldSetAndNotNull(f, i))
        return std::string();
    return OGR_F_GetFieldAsString(f, i);
}

// The vertices of a geometry's parts: each line, polygon ring and point of
// collections in turn.
void CollectParts(OGRGeometryH g, std::vector<std::vector<Vertex>>& lines, std::vector<Vertex>& points)
{
    if (!g)
        return;
    // Flattening strips the height flag from the type, so 2D and 3D geometries take the same
    // branch.
    const auto type = wkbFlatten(OGR_G_GetGeometryType(g));
    if (type == wkbPoint) {
        points.push_back({OGR_G_GetX(g, 0), OGR_G_GetY(g, 0), OGR_G_GetZ(g, 0)});
    } else if (type == wkbLineString || type == wkbLinearRing) {
        std::vector<Vertex> line;
        for (int k = 0, n = OGR_G_GetPointCount(g); k < n; ++k)
            line.push_back({OGR_G_GetX(g, k), OGR_G_GetY(g, k), OGR_G_GetZ(g, k)});
        lines.push_back(std::move(line));
    } else {
        // Polygons and collections both arrive here: a polygon's children are its rings, a
        // collection's its members. A geometry without children adds nothing.
        for (int k = 0, n = OGR_G_GetGeometryCount(g); k < n; ++k)
            CollectParts(OGR_G_GetGeometryRef(g, k), lines, points);
    }
}

// The source format decides where a feature's layer name comes from, whether the "blocks" layer is
// skipped and whether 3D polylines are recognised.
enum class Dialect { Dxf, Dwg, Dgn };

// Turns one feature into records. A point is tried as a block insert first, then as text, then as
// a plain point. Every other geometry is broken into lines and points that share the feature's
// layer and colour.
void ImportFeature(Importer& in, OGRFeatureH f, const std::string& layerName, Dialect dialect)
{
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    if (!g)
        return;
    const char* style = OGR_F_GetStyleString(f);
    const int colour = EgaIndexOf(style);
    const int layer = in.Layer(layerName);
    const bool has3D = OGR_G_Is3D(g) != 0;
    const auto type = wkbFlatten(OGR_G_GetGeometryType(g));

    if (type == wkbPoint) {
        const Vertex v{OGR_G_GetX(g, 0), OGR_G_GetY(g, 0), OGR_G_GetZ(g, 0)};
        const std::string block = FieldText(f, "BlockName");
        if (!block.empty()) {
            double scale[3] = {1.0, 1.0, 1.0};
            const int si = OGR_F_GetFieldIndex(f, "BlockScale");
            if (si >= 0 && OGR_F_IsFieldSetAndNotNull(f, si)) {
                int n = 0;
                const double* s = OGR_F_GetFieldAsDoubleList(f, si, &n);
                // A list shorter than three leaves the remaining scales at 1, and further values
                // are ignored.
                for (int k = 0; k < std::min(n, 3); ++k)
                    scale[k] = s[k];
            }
            const int ai = OGR_F_GetFieldIndex(f, "BlockAngle");
            const double angle = ai >= 0 && OGR_F_IsFieldSetAndNotNull(f, ai) ? OGR_F_GetFieldAsDouble(f, ai) : 0.0;
            in.Block(v, block, scale, angle, layer, colour);
            return;
        }
        std::string text = FieldText(f, "Text");
        const bool label = style && std::strncmp(style, "LABEL", 5) == 0;
        // The Text field goes first; the label style is consulted only when that field is empty or
        // missing.
        if (text.empty() && label)
            text = StyleText(style);
        // A label without any text still becomes a TEXT record, not a POINT.
        if (!text.empty() || label) {
            in.Text(v, text, StyleNumber(style, "s:", 3.0), layer, colour);
            return;
        }
        in.Point(v, layer, colour);
        return;
    }

    std::vector<std::vector<Vertex>> lines;
    std::vector<Vertex> points;
    CollectParts(g, lines, points);
    // A 3D polyline stays a SET even when all its heights are equal; without this flag Line would
    // turn it into a PLINE.
    const bool as3D = dialect != Dialect::Dgn && FieldText(f, "SubClasses").find("AcDb3dPolyline") != std::string::npos;
    for (auto& line : lines)
        in.Line(std::move(line), has3D, as3D, layer, colour);
    for (const Vertex& v : points)
        in.Point(v, layer, colour);
}

int ImportDataset(GDALDatasetH ds, int view, Dialect dialect)
{
    Importer in(view);
    for (int l = 0, nl = GDALDatasetGetLayerCount(ds); l < nl; ++l) {
        OGRLayerH layer = GDALDatasetGetLayer(ds, l);
        const std::string layerName = OGR_L_GetName(layer);
        // The DXF reader's block definitions: their inserts are the records.
        if (dialect == Dialect::Dxf && layerName == "blocks")
            continue;
        OGR_L_ResetReading(layer);
        while (OGRFeatureH raw = OGR_L_GetNextFeature(layer)) {
            FeatureHolder f(raw);
            std::string name;
            if (dialect == Dialect::Dgn) {
                // The level number becomes the layer name, for example "12". DgnLevel turns such a
                // name back into the same level on export.
                name = std::to_string(OGR_F_GetFieldAsInteger(raw, OGR_F_GetFieldIndex(raw, "Level")));
            } else {
                name = FieldText(raw, "Layer");
                // DWG features without a Layer field value take the name of the OGR layer instead.
                // A DXF feature without one falls to layer "0" in Importer::Layer.
                if (name.empty() && dialect == Dialect::Dwg)
                    name = layerName;
            }
            ImportFeature(in, raw, name, dialect);
        }
    }
    return in.Status();
}

int DwgIn(int dxf, int view, const char* file)
{
    EnsureGdal();
    // Declared before the dataset, so it is destroyed after it, and messages raised while the
    // dataset closes stay quiet too.
    QuietErrors quiet;
    // Checked separately so that a missing file gives TM_FILE_ERROR, while one the driver cannot
    // open gives TM_FORMAT_ERROR.
    if (!FileExists(file))
        return TM_FILE_ERROR;
    DatasetCloser ds;
    if (dxf) {
        // Inserts stay inserts: the block is not expanded into its entities.
        ThreadOption inline_blocks("DXF_INLINE_BLOCKS", "FALSE");
        ds.ds = OpenVector(file, "DXF");
    } else {
        ds.ds = OpenVector(file, "CAD");
    }
    if (!ds.ds)
        return TM_FORMAT_ERROR;
    return ImportDataset(ds.ds, view, dxf ? Dialect::Dxf : Dialect::Dwg);
}

int DgnIn(int view, int, int, int, int, const char* file, const char*, int* output)
{
    EnsureGdal();
    QuietErrors quiet;
    // Cleared before the first return, so the caller finds a defined value after a failure as
    // well.
    if (output)
        *output = 0;
    if (!FileExists(file))
        return TM_FILE_ERROR;
    DatasetCloser ds;
    ds.ds = OpenVector(file, "DGN");
    if (!ds.ds)
        return TM_FORMAT_ERROR;
    return ImportDataset(ds.ds, view, Dialect::Dgn);
}

// --- Writing the selected records ---------------------------------------------------------

struct OutRecord {
    int type = 0;
    std::string layer;
    int layerIndex = 0;
    std::uint32_t rgb = 0;
    std::vector<Vertex> vertices;
    bool has3D = true;
    std::string text;
    double height = 3.0;
    double scale[3] = {1.0, 1.0, 1.0};
    double angle = 0.0;
};

Vertex PointOf(int ptnum)
{
    Vertex v{0, 0, 0};
    TM_GetPtXyz(ptnum, &v.x, &v.y, &v.z);
    return v;
}

// Works in two passes. The first goes through all records, selected or not, and notes the points
// used by SETs; the second copies the selected records and leaves those points out. Without the
// first pass a SET's points would appear twice in the drawing.
std::vector<OutRecord> SelectedRecords()
{
    // Points of SETs go out as the SETs' vertices only.
    std::set<int> setPoints;
    int count = 0;
    TM_GetObjectCount(&count);
    for (int rec = 1; rec <= count; ++rec) {
        int type = 0, layer = 0, colour = 0, v5 = 0, link = 0, v7 = 0, v8 = 0, status = 0, n = 0;
        if (TM_GetRecInfo(rec, &type, &layer, &colour, &v5, &link, &v7, &v8, &status, &n) != TM_OK ||
            type != TM_SET)
            continue;
        for (int i = 1; i <= n; ++i) {
            int ptnum = 0;
            if (TM_GetSetPoint(rec, i, &ptnum) == TM_OK)
                setPoints.insert(std::abs(ptnum));
        }
    }

    std::vector<OutRecord> out;
    // The search writes the record it found back into rec, and the loop's increment then moves
    // past it. A continue in the body takes the same step, so no record is visited twice.
    for (int rec = 1; TM_Search4SelectRec(0, 0, rec, 1, &rec) == TM_OK; ++rec) {
        OutRecord r;
        int layer = 0, colour = 0, v5 = 0, link = 0, v7 = 0, v8 = 0, status = 0, n = 0;
        if (TM_GetRecInfo(rec, &r.type, &layer, &colour, &v5, &link, &v7, &v8, &status, &n) != TM_OK)
            continue;
        char name[17] = {};
        TM_GetLayerName(layer, name);
        r.layer = name;
        r.layerIndex = layer;
        // A record without a colour of its own takes the first value of its layer's information as
        // its colour.
        if (colour <= 0) {
            double d1 = 0, d2 = 0;
            int v[9] = {};
            TM_GetLayerInfo(layer, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
            colour = v[0];
        }
        // Brings the index into 0 to 15 before the lookup: 18 becomes 2, and a negative value
        // becomes 0.
        r.rgb = Hvl::cad::ega_rgb_or(static_cast<std::uint32_t>(std::max(colour, 0)) % 16u, 0);
        switch (r.type) {
        case TM_POINT: {
            int ptnum = 0;
            if (TM_PtRec2PtNum(rec, &ptnum) != TM_OK || setPoints.count(ptnum))
                continue;
            r.vertices.push_back(PointOf(ptnum));
            break;
        }
        case TM_PLINE: {
            int ivalue = 0;
            // Starts out as missing, so the line counts as 2D unless the header supplies an
            // elevation. Its vertices then get height 0.
            double start = 0, elevation = TM_MISSING_ELEVATION;
            TM_PlineGetHeader(rec, &ivalue, &start, &elevation);
            r.has3D = elevation != TM_MISSING_ELEVATION;
            for (int i = 1; i <= n; ++i) {
                Vertex v{0, 0, r.has3D ? elevation : 0.0};
                if (TM_PlineGetCp(rec, i, &v.x, &v.y) == TM_OK)
                    r.vertices.push_back(v);
            }
            break;
        }
        case TM_SET:
            for (const auto& v : dtm_engine::set_vertices_with_chords(rec, dtm_exchange::kArcStepDegrees))
                r.vertices.push_back({v[0], v[1], v[2]});
            break;
        case TM_TEXT: {
            // Two bytes more than the reported size and filled with zeros; a negative size counts
            // as 0.
            std::vector<char> text(static_cast<size_t>(std::max(n, 0)) + 2);
            int i1 = 0, i2 = 0, i3 = 0, i4 = 0;
            double d2 = 0, d3 = 0, d4 = 0;
            Vertex v{};
            if (TM_GetTextRec(rec, static_cast<int>(text.size()), text.data(), &i1, &i2, &i3, &i4, &v.x, &v.y, &v.z,
                              &r.height, &d2, &d3, &d4) != TM_OK)
                continue;
            r.text = text.data();
            r.vertices.push_back(v);
            break;
        }
        case TM_BLOCK: {
            char block[60] = {};
            int values[5] = {};
            double d[6] = {};
            Vertex v{};
            if (TM_GetBlockInsert(rec, block, values, &v.x, &v.y, &v.z, d) != TM_OK)
                continue;
            r.text = block;
            std::copy_n(d, 3, r.scale);
            r.angle = d[3];
            r.vertices.push_back(v);
            break;
        }
        default:
            continue;
        }
        // A record none of whose vertices could be read is dropped here, because the writers take
        // the first vertex without asking.
        if (!r.vertices.empty())
            out.push_back(std::move(r));
    }
    return out;
}

// Puts a backslash before quotes and backslashes so that the text cannot end the style's quoted
// parameter early. A text of 5" becomes 5\" and StyleText restores it.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::string PenStyle(const OutRecord& r)
{
    return "PEN(c:" + HexColour(r.rgb) + ")";
}

// Text "A" with height 2.5 and blue gives LABEL(f:"Arial",t:"A",s:2.5g,c:#0000ff). The g marks the
// size as ground units. A height that is not positive becomes 3, the same default the import uses.
std::string LabelStyle(const OutRecord& r, bool font)
{
    char height[32];
    std::snprintf(height, sizeof height, "%.12g", r.height > 0 ? r.height : 3.0);
    return std::string("LABEL(") + (font ? "f:\"Arial\"," : "") + "t:\"" + Escaped(r.text) + "\",s:" + height +
           "g,c:" + HexColour(r.rgb) + ")";
}

OGRGeometryH MakePoint(const Vertex& v)
{
    OGRGeometryH g = OGR_G_CreateGeometry(wkbPoint25D);
    OGR_G_SetPoint(g, 0, v.x, v.y, v.z);
    return g;
}

OGRGeometryH MakeLine(const std::vector<Vertex>& vertices, bool has3D)
{
    // A line without elevation is written as true 2D. The import then sees no height and sets the
    // PLINE's elevation to missing, where a height of 0 would have been taken as real.
    OGRGeometryH g = OGR_G_CreateGeometry(has3D ? wkbLineString25D : wkbLineString);
    for (const Vertex& v : vertices) {
        if (has3D)
            OGR_G_AddPoint(g, v.x, v.y, v.z);
        else
            OGR_G_AddPoint_2D(g, v.x, v.y);
    }
    return g;
}

// Writes one feature; false when the driver refused it.
bool WriteFeature(OGRLayerH layer, OGRFeatureH f, OGRGeometryH g)
{
    // The feature takes over the geometry here, so the caller must not destroy it, even when the
    // write fails. The feature itself stays with the caller.
    OGR_F_SetGeometryDirectly(f, g);
    return OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
}

void SetField(OGRFeatureH f, const char* name, const std::string& value)
{
    const int i = OGR_F_GetFieldIndex(f, name);
    // Fields the driver's layer does not define are skipped without an error.
    if (i >= 0)
        OGR_F_SetFieldString(f, i, value.c_str());
}

// A file a driver wrote only where it stands complete: the driver's own
// partial file goes when writing failed.
int Finish(DatasetCloser& ds, const char* file, bool ok)
{
    // Closing makes the driver finish its output, so it has to come before the check for the file.
    GDALClose(ds.ds);
    ds.ds = nullptr;
    if (!ok || !FileExists(file)) {
        std::remove(file);
        return TM_FILE_ERROR;
    }
    return TM_OK;
}

int DxfOut(const char* file)
{
    // Everything is read from the project before the output file is created.
    const std::vector<OutRecord> records = SelectedRecords();
    GDALDriverH driver = GDALGetDriverByName("DXF");
    if (!driver)
        return TM_UNSUPPORTED;
    DatasetCloser ds;
    ds.ds = GDALCreate(driver, file, 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds.ds)
        return TM_FILE_ERROR;
    bool ok = true;

    // A set, so that a block inserted many times is defined once.
    std::set<std::string> blocks;
    for (const OutRecord& r : records)
        if (r.type == TM_BLOCK)
            blocks.insert(r.text);
    if (!blocks.empty()) {
        // Each block holds one point at its base, so that every insert names a block.
        OGRLayerH blockLayer = GDALDatasetCreateLayer(ds.ds, "blocks", nullptr, wkbUnknown, nullptr);
        ok = blockLayer != nullptr;
        for (const std::string& name : blocks) {
            if (!ok)
                break;
            FeatureHolder f(OGR_F_Create(OGR_L_GetLayerDefn(blockLayer)));
            SetField(f.f, "Block", name);
            ok = WriteFeature(blockLayer, f.f, MakePoint({0, 0, 0}));
        }
    }
    // Created after the definitions are written, so that each insert refers to a block that
    // already exists. If the block layer failed, this one is not attempted and Finish removes the
    // file.
    OGRLayerH layer = ok ? GDALDatasetCreateLayer(ds.ds, "entities", nullptr, wkbUnknown, nullptr) : nullptr;
    ok = ok && layer;
    for (const OutRecord& r : records) {
        if (!ok)
            break;
        FeatureHolder f(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
        SetField(f.f, "Layer", r.layer);
        OGRGeometryH g = nullptr;
        switch (r.type) {
        case TM_POINT:
            OGR_F_SetStyleString(f.f, PenStyle(r).c_str());
            g = MakePoint(r.vertices.front());
            break;
        case TM_TEXT:
            SetField(f.f, "Text", r.text);
            OGR_F_SetStyleString(f.f, LabelStyle(r, true).c_str());
            g = MakePoint(r.vertices.front());
            break;
        case TM_BLOCK: {
            SetField(f.f, "BlockName", r.text);
            const int si = OGR_F_GetFieldIndex(f.f, "BlockScale");
            if (si >= 0)
                OGR_F_SetFieldDoubleList(f.f, si, 3, r.scale);
            const int ai = OGR_F_GetFieldIndex(f.f, "BlockAngle");
            if (ai >= 0)
                OGR_F_SetFieldDouble(f.f, ai, r.angle);
            OGR_F_SetStyleString(f.f, PenStyle(r).c_str());
            g = MakePoint(r.vertices.front());
            break;
        }
        // PLINE and SET records both end up here; they differ only in whether the line carries
        // heights.
        default:
            OGR_F_SetStyleString(f.f, PenStyle(r).c_str());
            g = MakeLine(r.vertices, r.has3D);
            break;
        }
        ok = WriteFeature(layer, f.f, g);
    }
    return Finish(ds, file, ok);
}

int DwgOut(int dxf, int, int, const char* file)
{
    EnsureGdal();
    QuietErrors quiet;
    // No library of the system writes DWG files.
    if (!dxf)
        return TM_UNSUPPORTED;
    return DxfOut(file);
}

// The colour table GDAL writes into new DGN files, as its reader gives it
// back: found once by writing a line of each colour index into memory.
const std::array<std::uint32_t, 256>& DgnColourTable()
{
    // A static local is initialised once even when several threads ask at the same time, and later
    // calls only read it.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        const char* path = "/vsimem/dtm_exchange_colours.dgn";
        GDALDriverH driver = GDALGetDriverByName("DGN");
        char** options = CSLSetNameValue(nullptr, "3D", "YES");
        GDALDatasetH ds = driver ? GDALCreate(driver, path, 0, 0, 0, GDT_Unknown, options) : nullptr;
        CSLDestroy(options);
        if (!ds)
            return t;
        OGRLayerH layer = GDALDatasetCreateLayer(ds, "elements", nullptr, wkbUnknown, nullptr);
        for (int k = 0; layer && k < 256; ++k) {
            FeatureHolder f(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
            OGR_F_SetFieldInteger(f.f, OGR_F_GetFieldIndex(f.f, "ColorIndex"), k);
            WriteFeature(layer, f.f, MakeLine({{0, 0, 0}, {1, 0, 0}}, true));
        }
        // The file must be closed before it is opened for reading, or its elements might not be
        // complete yet.
        GDALClose(ds);
        if (GDALDatasetH in = OpenVector(path, "DGN")) {
            OGRLayerH l = GDALDatasetGetLayer(in, 0);
            while (OGRFeatureH raw = l ? OGR_L_GetNextFeature(l) : nullptr) {
                FeatureHolder f(raw);
                const int k = OGR_F_GetFieldAsInteger(raw, OGR_F_GetFieldIndex(raw, "ColorIndex"));
                // The index read back picks the slot, so the order of the features does not
                // matter, and the range test protects the array. A missing colour is stored as 0.
                if (k >= 0 && k < 256)
                    t[static_cast<size_t>(k)] = StyleColour(OGR_F_GetStyleString(raw)).value_or(0);
            }
            GDALClose(in);
        }
        // Files under /vsimem occupy memory until they are unlinked.
        VSIUnlink(path);
        return t;
    }();
    return table;
}

int NearestDgnColour(std::uint32_t rgb)
{
    const auto& table = DgnColourTable();
    const std::uint32_t k = Hvl::cad::nearest_palette_index(
        ColourOf(rgb), 256, [&](std::uint32_t i) { return ColourOf(table[i]); });
    return static_cast<int>(k);
}

// A layer named by a number from 0 to 63 keeps that number as its level. Any other name is spread
// over 1 to 63 by its index: layer 70 gives 1 + 70 % 63 = 8. Names of more than two characters
// never reach stoi, so it cannot overflow.
int DgnLevel(const OutRecord& r)
{
    const std::string& name = r.layer;
    if (!name.empty() && name.size() <= 2 && std::all_of(name.begin(), name.end(), ::isdigit)) {
        const int level = std::stoi(name);
        if (level <= 63)
            return level;
    }
    return 1 + r.layerIndex % 63;
}

int DgnOut(int view, int, const char* file, const char* second, const char*, int* error)
{
    EnsureGdal();
    QuietErrors quiet;
    if (error)
        *error = 0;
    // The DGN export names no selection: every record of the view goes.
    if (int st = TM_SelectByView(view, 65535, 0, 3, 0))
        return st;
    std::vector<OutRecord> records = SelectedRecords();
    std::erase_if(records, [](const OutRecord& r) { return r.type == TM_BLOCK; });

    // Coordinates are whole units of resolution within 32 bits.
    double largest = 0.0;
    for (const OutRecord& r : records)
        for (const Vertex& v : r.vertices)
            largest = std::max({largest, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    static const std::array<std::pair<int, const char*>, 4> units = {
        {{1000, "mm"}, {100, "cm"}, {10, "dm"}, {1, "m"}}};
    // Starts as metres, the coarsest choice. If no unit fits, the loop leaves it there and the
    // test below refuses the export.
    auto unit = units.back();
    for (const auto& u : units) {
        // Takes the finest unit that fits, with the limit kept a little under 2^31. A coordinate
        // of 5,400,000 m is 5.4e9 mm, too large, but 5.4e8 cm, so centimetres are used.
        if (largest * u.first < 2.0e9) {
            unit = u;
            break;
        }
    }
    if (largest * unit.first >= 2.0e9)
        return TM_OUT_OF_RANGE;

    GDALDriverH driver = GDALGetDriverByName("DGN");
    if (!driver)
        return TM_UNSUPPORTED;
    // Builds the colour table now, so that its temporary in-memory drawing is written and read
    // before the real output is opened.
    DgnColourTable();
    char** options = nullptr;
    options = CSLSetNameValue(options, "3D", "YES");
    if (second && *second)
        options = CSLSetNameValue(options, "SEED", second);
    // GDAL's default 3D seed has a global origin of its own that would shift every height.
    options = CSLSetNameValue(options, "ORIGIN", "0,0,0");
    options = CSLSetNameValue(options, "MASTER_UNIT_NAME", "m");
    options = CSLSetNameValue(options, "SUB_UNIT_NAME", unit.second);
    options = CSLSetNameValue(options, "SUB_UNITS_PER_MASTER_UNIT", std::to_string(unit.first).c_str());
    // One unit of resolution per sub-unit makes the stored integers count the chosen unit: with
    // millimetres, 12.345 m is 12345. The range check above depends on this value being 1.
    options = CSLSetNameValue(options, "UOR_PER_SUB_UNIT", "1");
    DatasetCloser ds;
    ds.ds = GDALCreate(driver, file, 0, 0, 0, GDT_Unknown, options);
    CSLDestroy(options);
    if (!ds.ds)
        return TM_FILE_ERROR;
    OGRLayerH layer = GDALDatasetCreateLayer(ds.ds, "elements", nullptr, wkbUnknown, nullptr);
    bool ok = layer != nullptr;
    for (const OutRecord& r : records) {
        if (!ok)
            break;
        FeatureHolder f(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
        OGR_F_SetFieldInteger(f.f, OGR_F_GetFieldIndex(f.f, "Level"), DgnLevel(r));
        OGR_F_SetFieldInteger(f.f, OGR_F_GetFieldIndex(f.f, "ColorIndex"), NearestDgnColour(r.rgb));
        OGRGeometryH g = nullptr;
        if (r.type == TM_TEXT) {
            OGR_F_SetStyleString(f.f, LabelStyle(r, false).c_str());
            g = MakePoint(r.vertices.front());
        } else if (r.type == TM_POINT) {
            // DGN 7 has no point element.
            g = MakeLine({r.vertices.front(), r.vertices.front()}, true);
        } else {
            // Heights are always written, since the file is created as 3D; a PLINE without
            // elevation goes out at height 0.
            g = MakeLine(r.vertices, true);
        }
        ok = WriteFeature(layer, f.f, g);
    }
    return Finish(ds, file, ok);
}

// The order must follow the members of TM_DrawingConverters. The object has static storage because
// the engine is handed its address, not a temporary.
const TM_DrawingConverters g_converters = {DwgIn, DwgOut, DgnIn, DgnOut};

// The constructor runs during static initialisation and hands the converters to the engine, so no
// program has to call a setup function.
struct Installer {
    Installer() { TM_SetDrawingConverters(&g_converters); }
};
const Installer g_installer;

} // namespace

// Named in the library's link options, so that the linker keeps this file
// (and its installer) in every program that links the library.
extern "C" const int hvl_dtm_exchange_anchor = 1;
