// The export of the project's records through GDAL's writers: the selected
// records to DXF (points, lines, SETs as 3D polylines, texts, block inserts
// in their EGA colours), and every record of a view to DGN version 7 in the
// finest unit that holds the coordinates, long texts in pieces.
#include "dtm/exchange/drawing_exchange_internal.h"

#include "infrastructure/HLog.h"

#include <cpl_string.h>

#include <set>

namespace dtm_exchange::detail
{

namespace
{

// One project record on its way to a GDAL writer. SelectedRecords fills it, DxfOut and DgnOut read
// it, and which fields count depends on type.
struct OutRecord {
    int type = 0;
    std::string layer;
    int layerIndex = 0;
    std::uint32_t rgb = 0;
    std::vector<Vertex> vertices;
    // False only for a polyline whose header has no elevation. DxfOut then writes a 2D line;
    // DgnOut does not ask.
    bool has3D = true;
    // The words of a TM_TEXT record, but the block's name for a TM_BLOCK record.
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

// Runs twice over the records: first all of them, selected or not, for the point numbers that SETs
// use, then the selected ones, each turned into an OutRecord. A record that cannot be read, or is
// of a type not handled here, is left out without an error.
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
            // A SET can give a point number with a minus sign. The sign is dropped so that the
            // lookup by plain number finds it: -12 is kept as 12.
            if (TM_GetSetPoint(rec, i, &ptnum) == TM_OK)
                setPoints.insert(std::abs(ptnum));
        }
    }

    std::vector<OutRecord> out;
    // rec is both where the search starts and where it puts its find, so ++rec goes on behind the
    // record just found. Each continue below, also those inside the switch, passes through that
    // step.
    for (int rec = 1; TM_Search4SelectRec(0, 0, rec, 1, &rec) == TM_OK; ++rec) {
        OutRecord r;
        int layer = 0, colour = 0, v5 = 0, link = 0, v7 = 0, v8 = 0, status = 0, n = 0;
        if (TM_GetRecInfo(rec, &r.type, &layer, &colour, &v5, &link, &v7, &v8, &status, &n) != TM_OK)
            continue;
        char name[17] = {};
        TM_GetLayerName(layer, name);
        // GDAL's DXF writer recodes entity texts from UTF-8 into the file's
        // code page (Windows-1252) but writes layer and block names as it
        // gets them: those go as the project's ISO 8859-1 bytes.
        r.layer = name;
        r.layerIndex = layer;
        // A colour of 0 or less means the layer's colour, which is the first whole number
        // TM_GetLayerInfo gives back.
        if (colour <= 0) {
            double d1 = 0, d2 = 0;
            int v[9] = {};
            TM_GetLayerInfo(layer, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
            colour = v[0];
        }
        // The layer's colour may itself be negative, which counts as 0; larger numbers wrap into
        // the 16 EGA colours, so 18 becomes 2.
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
            double start = 0, elevation = TM_MISSING_ELEVATION;
            TM_PlineGetHeader(rec, &ivalue, &start, &elevation);
            // The header's one elevation serves every vertex, as TM_PlineGetCp gives x and y only.
            // Without an elevation the heights stay 0 and has3D records that they mean nothing.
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
            // For a text, n sizes the buffer. The 2 added bytes keep it from being empty even
            // where n is 0 or negative.
            std::vector<char> text(static_cast<size_t>(std::max(n, 0)) + 2);
            int i1 = 0, i2 = 0, i3 = 0, i4 = 0;
            double d2 = 0, d3 = 0, d4 = 0;
            Vertex v{};
            if (TM_GetTextRec(rec, static_cast<int>(text.size()), text.data(), &i1, &i2, &i3, &i4, &v.x, &v.y, &v.z,
                              &r.height, &d2, &d3, &d4) != TM_OK)
                continue;
            r.text = DrawingText(text.data());
            r.angle = d2;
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
            // Of the six values the first three are the scales and the fourth is the angle; the
            // last two are not exported.
            std::copy_n(d, 3, r.scale);
            r.angle = d[3];
            r.vertices.push_back(v);
            break;
        }
        default:
            continue;
        }
        // A record without vertices is dropped here, which lets both exports call vertices.front()
        // without asking first.
        if (!r.vertices.empty())
            out.push_back(std::move(r));
    }
    return out;
}

// Puts a backslash before each quote and backslash, because the text stands between quotes in the
// style string: a bare quote would end it early and the rest would be read as style parameters.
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

// The text's label style; its rotation only where it has one.
std::string LabelStyle(const OutRecord& r, bool font, const std::string& text)
{
    char height[32], angle[40] = "";
    // A height of 0 or less is written as 3. The g after the number in the style marks ground
    // units, so a height of 2.5 turned by 30 gives s:2.5g,a:30.
    std::snprintf(height, sizeof height, "%.12g", r.height > 0 ? r.height : 3.0);
    if (r.angle != 0.0)
        std::snprintf(angle, sizeof angle, ",a:%.12g", r.angle);
    return std::string("LABEL(") + (font ? "f:\"Arial\"," : "") + "t:\"" + Escaped(text) + "\",s:" + height +
           "g" + angle + ",c:" + HexColour(r.rgb) + ")";
}

// The caller owns the geometry until WriteFeature takes it over.
OGRGeometryH MakePoint(const Vertex& v)
{
    OGRGeometryH g = OGR_G_CreateGeometry(wkbPoint25D);
    OGR_G_SetPoint(g, 0, v.x, v.y, v.z);
    return g;
}

OGRGeometryH MakeLine(const std::vector<Vertex>& vertices, bool has3D)
{
    // The type and the calls that add points must agree: OGR_G_AddPoint would turn a 2D line into
    // a 3D one with heights of 0.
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
    // The feature takes ownership of g here, whether or not the driver then accepts the feature,
    // so callers must not destroy or reuse it.
    OGR_F_SetGeometryDirectly(f, g);
    return OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
}

void SetField(OGRFeatureH f, const char* name, const std::string& value)
{
    // A field the layer does not have is passed over without an error.
    const int i = OGR_F_GetFieldIndex(f, name);
    if (i >= 0)
        OGR_F_SetFieldString(f, i, value.c_str());
}

// A file a driver wrote only where it stands complete: the driver's own
// partial file goes when writing failed.
int Finish(DatasetCloser& ds, const char* file, bool ok)
{
    // Closing comes first because the driver may write its last parts only then, and the check for
    // the file has to see the result. The handle is cleared so that ds does not close it a second
    // time.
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
    // The records are gathered before the file is created, since the blocks they name must be
    // written ahead of the entities.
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
            // The same string goes into BlockName on the insert below; the two must stay equal for
            // the insert to find its block.
            SetField(f.f, "Block", name);
            ok = WriteFeature(blockLayer, f.f, MakePoint({0, 0, 0}));
        }
    }
    // The entity layer follows the finished block layer, and is not asked for when a block failed.
    // From here on ok also means that layer is not null.
    OGRLayerH layer = ok ? GDALDatasetCreateLayer(ds.ds, "entities", nullptr, wkbUnknown, nullptr) : nullptr;
    ok = ok && layer;
    for (const OutRecord& r : records) {
        // The first refused entity ends the writing, and Finish then removes the file.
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
            OGR_F_SetStyleString(f.f, LabelStyle(r, true, r.text).c_str());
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
        // Only polylines and SETs arrive here, as SelectedRecords lets no other types through. A
        // SET is always 3D, a polyline only with an elevation.
        default:
            OGR_F_SetStyleString(f.f, PenStyle(r).c_str());
            g = MakeLine(r.vertices, r.has3D);
            break;
        }
        ok = WriteFeature(layer, f.f, g);
    }
    return Finish(ds, file, ok);
}

} // namespace

int DwgOut(int dxf, int, int, const char* file)
{
    EnsureGdal();
    GdalErrors errors;
    // No library of the system writes DWG files.
    if (!dxf)
        return TM_UNSUPPORTED;
    return DxfOut(file);
}

namespace
{

// The colour table GDAL writes into new DGN files, as its reader gives it
// back: found once by writing a line of each colour index into memory.
const std::array<std::uint32_t, 256>& DgnColourTable()
{
    // The lambda runs on the first call only, and C++ makes other threads wait for it. Its result
    // is kept for the life of the process, zeros included where the scratch drawing could not be
    // made.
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
        // The scratch drawing must be closed before it is opened for reading, or elements not yet
        // written out could be absent.
        GDALClose(ds);
        if (GDALDatasetH in = OpenVector(path, "DGN")) {
            OGRLayerH l = GDALDatasetGetLayer(in, 0);
            while (OGRFeatureH raw = l ? OGR_L_GetNextFeature(l) : nullptr) {
                FeatureHolder f(raw);
                // The index is read from the element itself, so the table does not depend on the
                // order or the number of elements that come back.
                const int k = OGR_F_GetFieldAsInteger(raw, OGR_F_GetFieldIndex(raw, "ColorIndex"));
                if (k >= 0 && k < 256)
                    t[static_cast<size_t>(k)] = StyleColour(OGR_F_GetStyleString(raw)).value_or(0);
            }
            GDALClose(in);
        }
        // Files under /vsimem/ stay in memory until unlinked, so the scratch drawing goes once
        // both datasets are closed.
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

// A layer named by one or two digits up to 63 goes to that level, which matches the import, where
// a level's number becomes the layer's name. Others are spread over levels 1 to 63 by index and
// may share one: "07" gives 7, while "64" at index 64 gives 1 + 64 % 63 = 2.
int DgnLevel(const OutRecord& r)
{
    const std::string& name = r.layer;
    // The limit of two digits also keeps std::stoi within its range.
    if (!name.empty() && name.size() <= 2 && std::all_of(name.begin(), name.end(), ::isdigit)) {
        const int level = std::stoi(name);
        if (level <= 63)
            return level;
    }
    return 1 + r.layerIndex % 63;
}

} // namespace

int DgnOut(int view, int, const char* file, const char* second, const char*, int* error)
{
    EnsureGdal();
    GdalErrors errors;
    if (error)
        *error = 0;
    // The DGN export names no selection: every record of the view goes.
    if (int st = TM_SelectByView(view, 65535, 0, 3, 0))
        return st;
    std::vector<OutRecord> records = SelectedRecords();
    // Block inserts are not written to DGN. They go before the largest coordinate is sought, so
    // that their positions do not force a coarser unit.
    std::erase_if(records, [](const OutRecord& r) { return r.type == TM_BLOCK; });

    // Coordinates are whole units of resolution within 32 bits.
    double largest = 0.0;
    for (const OutRecord& r : records)
        for (const Vertex& v : r.vertices)
            largest = std::max({largest, std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    // Finest first: the loop below takes the first unit that fits.
    static const std::array<std::pair<int, const char*>, 4> units = {
        {{1000, "mm"}, {100, "cm"}, {10, "dm"}, {1, "m"}}};
    auto unit = units.back();
    for (const auto& u : units) {
        // 2.0e9 stays a little under the 32-bit limit of 2147483647. With a largest coordinate of
        // 5400000 m, millimetres give 5.4e9 and fail, centimetres give 5.4e8 and are taken.
        if (largest * u.first < 2.0e9) {
            unit = u;
            break;
        }
    }
    // True only where not even whole metres fit, as the loop then leaves the metre in place. The
    // refusal comes before any file is created.
    if (largest * unit.first >= 2.0e9)
        return TM_OUT_OF_RANGE;

    GDALDriverH driver = GDALGetDriverByName("DGN");
    if (!driver)
        return TM_UNSUPPORTED;
    // Called only to have the table made now, so that its scratch drawing is written and closed
    // before the real one is open.
    DgnColourTable();
    char** options = nullptr;
    options = CSLSetNameValue(options, "3D", "YES");
    if (second && *second)
        options = CSLSetNameValue(options, "SEED", second);
    // GDAL's default 3D seed has a global origin of its own that would shift every height.
    options = CSLSetNameValue(options, "ORIGIN", "0,0,0");
    options = CSLSetNameValue(options, "MASTER_UNIT_NAME", "m");
    options = CSLSetNameValue(options, "SUB_UNIT_NAME", unit.second);
    // With one unit of resolution per sub unit, this number is also the count of resolution units
    // in a metre, the factor the snapping below uses.
    options = CSLSetNameValue(options, "SUB_UNITS_PER_MASTER_UNIT", std::to_string(unit.first).c_str());
    options = CSLSetNameValue(options, "UOR_PER_SUB_UNIT", "1");
    DatasetCloser ds;
    ds.ds = GDALCreate(driver, file, 0, 0, 0, GDT_Unknown, options);
    // The option list belongs to this function, and is freed whether or not the file could be
    // created.
    CSLDestroy(options);
    if (!ds.ds)
        return TM_FILE_ERROR;
    OGRLayerH layer = GDALDatasetCreateLayer(ds.ds, "elements", nullptr, wkbUnknown, nullptr);
    bool ok = layer != nullptr;
    // GDAL cuts coordinates to whole units of resolution towards zero: each
    // goes as the nearest whole unit plus a quarter, so that the cut lands on it.
    const double perMetre = unit.first;
    auto snapped = [perMetre](Vertex v) {
        for (double* c : {&v.x, &v.y, &v.z}) {
            // At 1000 units per metre, 12.3456 becomes 12345.6, rounds to 12346 and goes out as
            // 12.34625, which GDAL cuts to 12346. The quarter points away from zero, so -2.5 goes
            // as -2500.25 and is cut to -2500. It outweighs the small errors of dividing here and
            // multiplying again in GDAL.
            const double k = std::round(*c * perMetre);
            *c = (k + (k < 0 ? -0.25 : 0.25)) / perMetre;
        }
        return v;
    };
    int splitTexts = 0;
    for (OutRecord& r : records) {
        if (!ok)
            break;
        for (Vertex& v : r.vertices)
            v = snapped(v);
        // A DGN 7 text holds at most 255 bytes: a longer one goes as texts
        // of 255 bytes at most, at its place, cut between characters.
        std::vector<std::string> pieces(1);
        // Other records keep the one empty piece they start with, so the writing loop below runs
        // once for them.
        if (r.type == TM_TEXT) {
            pieces.clear();
            // The test for no pieces lets an empty text through once, so that it is still written
            // as one element.
            for (size_t at = 0; at < r.text.size() || pieces.empty();) {
                size_t n = std::min<size_t>(255, r.text.size() - at);
                // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back
                // to that character's first byte. In a text of 300 bytes whose byte 255 is such a
                // second byte, the pieces are 254 and 46 bytes long.
                while (at + n < r.text.size() && n > 0 && (static_cast<unsigned char>(r.text[at + n]) & 0xC0) == 0x80)
                    --n;
                pieces.push_back(r.text.substr(at, n));
                at += n;
                // A piece of no length would leave at where it is and the loop without end; an
                // empty text stops here.
                if (n == 0)
                    break;
            }
            // Counts the texts that were split, not their pieces.
            splitTexts += pieces.size() > 1;
        }
        for (const std::string& piece : pieces) {
            FeatureHolder f(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
            OGR_F_SetFieldInteger(f.f, OGR_F_GetFieldIndex(f.f, "Level"), DgnLevel(r));
            OGR_F_SetFieldInteger(f.f, OGR_F_GetFieldIndex(f.f, "ColorIndex"), NearestDgnColour(r.rgb));
            OGRGeometryH g = nullptr;
            if (r.type == TM_TEXT) {
                // No font is named here, unlike in the DXF export. All pieces of a text get the
                // same position, height and angle.
                OGR_F_SetStyleString(f.f, LabelStyle(r, false, piece).c_str());
                g = MakePoint(r.vertices.front());
            } else if (r.type == TM_POINT) {
                // DGN 7 has no point element.
                g = MakeLine({r.vertices.front(), r.vertices.front()}, true);
            } else {
                // The file is made as 3D, so has3D is not asked: a polyline without an elevation
                // lies at height 0.
                g = MakeLine(r.vertices, true);
            }
            ok = ok && WriteFeature(layer, f.f, g);
        }
    }
    // The file is closed before the note is made, so the message about split texts appears only
    // for a file that was written.
    const int status = Finish(ds, file, ok);
    if (status == TM_OK && splitTexts > 0) {
        const std::string note = std::string("DGN file ") + file + ": " + std::to_string(splitTexts) +
                                 " texts longer than 255 bytes were written as several texts";
        // The note is passed as an argument, not as the format, since a percent sign in the file's
        // name would otherwise be taken as a conversion.
        HLog::Log(HLog::Warning, "%s", note.c_str());
        TM_SetConverterMessage(note.c_str());
    }
    return status;
}

} // namespace dtm_exchange::detail
