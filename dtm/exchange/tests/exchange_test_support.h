// What the drawing exchange tests share: the adapter's fixture and a listing
// of a project's records as the exchange sees them (SET points only as the
// SETs' vertices).
#pragma once

#include "cad/colour_palette.h"
#include "dtm/tests/dtm_test_support.h"
#include "foundation/unicode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace exchange_test
{

struct Vertex3 {
    double x, y, z;
};

struct Entity {
    int record = 0;
    int type = 0;
    std::string layer;
    int colour = 0;
    std::vector<Vertex3> vertices;
    double elevation = 0.0; // PLINE header
    std::string text;       // TEXT text, BLOCK name
    double rotation = 0.0;  // TEXT, BLOCK: degrees counter-clockwise
};

// The EGA index nearest to a 0x00RRGGBB colour.
inline int EgaOfRgb(std::uint32_t rgb)
{
    return static_cast<int>(Hvl::cad::nearest_ega_index(
        Hvl::color(static_cast<float>(rgb >> 16) / 255.0f, static_cast<float>((rgb >> 8) & 255u) / 255.0f,
                   static_cast<float>(rgb & 255u) / 255.0f, 1.0f)));
}

inline Vertex3 PointXyz(int ptnum)
{
    Vertex3 v{0, 0, 0};
    TM_GetPtXyz(ptnum, &v.x, &v.y, &v.z);
    return v;
}

// The live records of the project in record order.
inline std::vector<Entity> ListEntities(CTMProjectFile& pf)
{
    CTMProjectFile::Guard guard(pf);
    std::vector<Entity> out;
    std::vector<int> setPoints;
    int count = 0;
    TM_GetObjectCount(&count);
    for (int rec = 1; rec <= count; ++rec) {
        Entity e;
        e.record = rec;
        int layer = 0, v5 = 0, link = 0, v7 = 0, v8 = 0, status = 0, n = 0;
        if (TM_GetRecInfo(rec, &e.type, &layer, &e.colour, &v5, &link, &v7, &v8, &status, &n) != TM_OK)
            continue;
        char name[17] = {};
        TM_GetLayerName(layer, name);
        e.layer = name;
        if (e.type == TM_POINT) {
            int ptnum = 0;
            TM_PtRec2PtNum(rec, &ptnum);
            e.vertices.push_back(PointXyz(ptnum));
            e.elevation = ptnum; // kept to leave out SET points below
        } else if (e.type == TM_PLINE) {
            int ivalue = 0;
            double start = 0;
            TM_PlineGetHeader(rec, &ivalue, &start, &e.elevation);
            for (int i = 1; i <= n; ++i) {
                Vertex3 v{0, 0, e.elevation};
                TM_PlineGetCp(rec, i, &v.x, &v.y);
                e.vertices.push_back(v);
            }
        } else if (e.type == TM_SET) {
            for (int i = 1; i <= n; ++i) {
                int ptnum = 0;
                TM_GetSetPoint(rec, i, &ptnum);
                setPoints.push_back(std::abs(ptnum));
                if (ptnum > 0)
                    e.vertices.push_back(PointXyz(ptnum));
            }
        } else if (e.type == TM_TEXT) {
            std::vector<char> text(static_cast<size_t>(n) + 2);
            int i1, i2, i3, i4;
            double d1, d2, d3, d4;
            Vertex3 v{};
            TM_GetTextRec(rec, static_cast<int>(text.size()), text.data(), &i1, &i2, &i3, &i4, &v.x, &v.y, &v.z, &d1,
                          &d2, &d3, &d4);
            e.text = text.data();
            e.rotation = d2;
            e.vertices.push_back(v);
        } else if (e.type == TM_BLOCK) {
            char block[60] = {};
            int values[5];
            double d[6];
            Vertex3 v{};
            TM_GetBlockInsert(rec, block, values, &v.x, &v.y, &v.z, d);
            e.text = block;
            e.rotation = d[3];
            e.vertices.push_back(v);
        }
        out.push_back(std::move(e));
    }
    std::erase_if(out, [&](const Entity& e) {
        return e.type == TM_POINT &&
               std::find(setPoints.begin(), setPoints.end(), static_cast<int>(e.elevation)) != setPoints.end();
    });
    for (Entity& e : out)
        if (e.type == TM_POINT)
            e.elevation = 0.0;
    return out;
}

// One line per entity: type, layer, then the vertices to the millimetre and
// the text; sorted, so that two projects compare by content.
inline std::vector<std::string> Summary(const std::vector<Entity>& entities, bool withColour = false)
{
    std::vector<std::string> lines;
    for (const Entity& e : entities) {
        std::ostringstream s;
        s << e.type << " " << e.layer;
        if (withColour)
            s << " c" << e.colour;
        for (const Vertex3& v : e.vertices) {
            char xyz[96];
            std::snprintf(xyz, sizeof xyz, " %.3f,%.3f,%.3f", v.x, v.y, v.z);
            s << xyz;
        }
        if (!e.text.empty())
            s << " \"" << e.text << "\"";
        lines.push_back(s.str());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The EGA index of a dump's colour: "#rrggbb", or 0 for "256" (by layer).
inline int EgaOfDumpColour(const std::string& colour)
{
    if (colour.empty() || colour[0] != '#')
        return 0;
    return EgaOfRgb(static_cast<std::uint32_t>(std::stoul(colour.substr(1), nullptr, 16)));
}

inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    return lines;
}


// The project the export tests write: two layers; a red point, a PLINE at
// 2.25 m in its layer's colour, a SET with a quarter arc about (10, 10),
// a text with quotes and a block insert.
inline void BuildExportFixture(CTMProjectFile& pf)
{
    const int survey = pf.NewLayer("SURVEY");
    const int notes = pf.NewLayer("NOTES");
    CTMProjectFile::Guard guard(pf);
    int pt = 0, rec = 0;
    TM_NewPtRec(10.0, 20.0, 1.5, survey, 0, 0, &pt, &rec);
    TM_SetRecInfo(rec, 1, 4);
    const double xy[] = {0.0, 0.0, 30.0, 0.0, 30.0, 15.0};
    TM_NewPlineRec(survey, 0, 3, xy, &rec);
    TM_PlineSetHeader(rec, 0, 0.0, 2.25);
    int a = 0, b = 0, c = 0, centre = 0;
    TM_NewPtRec(0.0, 0.0, 1.0, survey, 0, 0, &a, &rec);
    TM_NewPtRec(10.0, 0.0, 2.0, survey, 0, 0, &b, &rec);
    TM_NewPtRec(10.0, 10.0, 0.0, survey, 0, 0, &centre, &rec);
    TM_NewPtRec(20.0, 10.0, 3.0, survey, 0, 0, &c, &rec);
    const int entries[] = {a, b, -centre, c};
    TM_NewSetRec(survey, 0, 4, entries, &rec);
    TM_SetRecInfo(rec, 1, 9);
    const std::string text = "Jetty \"A\"";
    TM_NewTextRec(40.0, 50.0, 0.0, 2.5, 0.0, 1.0, 0.0, 2, notes, 15, 0, 0, 0, 2, 0, static_cast<int>(text.size()),
                  text.c_str());
    const int values[5] = {};
    const double d[6] = {1.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    TM_NewBlockInsert(0, "ANCHOR", notes, 2, values, 5.0, 6.0, 0.0, d, &rec);
}

// An entity of a drawing dump: "TYPE|layer|colour|x,y,z;...|text|extra".
struct DumpEntity {
    std::string type, layer, colour;
    std::vector<Vertex3> vertices;
    std::string text, extra;
};

inline std::vector<DumpEntity> ParseDump(const std::vector<std::string>& lines)
{
    std::vector<DumpEntity> out;
    for (const std::string& line : lines) {
        std::vector<std::string> parts;
        std::stringstream s(line);
        for (std::string part; std::getline(s, part, '|');)
            parts.push_back(part);
        if (parts.size() < 4)
            continue;
        DumpEntity e{parts[0], parts[1], parts[2], {}, parts.size() > 4 ? parts[4] : std::string(),
                     parts.size() > 5 ? parts[5] : std::string()};
        std::stringstream v(parts[3]);
        for (std::string xyz; std::getline(v, xyz, ';');) {
            Vertex3 p{};
            if (std::sscanf(xyz.c_str(), "%lf,%lf,%lf", &p.x, &p.y, &p.z) == 3)
                e.vertices.push_back(p);
        }
        out.push_back(std::move(e));
    }
    return out;
}

// The drawings make_drawings.py wrote and ezdxf's reading of them
// (<name>_expected.txt), copied into the fixture's folder to convert.
class DrawingFixture : public dtm_test::ProjectFixture
{
  protected:
    std::string Copy(const std::string& name)
    {
        std::filesystem::copy_file(std::string(HVL_TEST_DATA_DIR) + "/" + name, Path(name));
        return Path(name);
    }
    static std::vector<DumpEntity> Expected(const std::string& drawing)
    {
        return ParseDump(ReadLines(std::string(HVL_TEST_DATA_DIR) + "/" + drawing + "_expected.txt"));
    }
    static const DumpEntity& ExpectedOf(const std::vector<DumpEntity>& all, const std::string& type,
                                        const std::string& layer, size_t nth = 0)
    {
        for (const DumpEntity& e : all)
            if (e.type == type && e.layer == layer && nth-- == 0)
                return e;
        throw std::runtime_error("no expected " + type + " on " + layer);
    }
    // Project texts are ISO 8859-1.
    static std::string Latin1(const std::string& utf8) { return Hvl::utf8_to_latin1(utf8); }
};

inline std::vector<const Entity*> OfType(const std::vector<Entity>& all, int type, const std::string& layer)
{
    std::vector<const Entity*> out;
    for (const Entity& e : all)
        if (e.type == type && e.layer == layer)
            out.push_back(&e);
    return out;
}

// A text record's height (the engine's first text value).
inline double TextHeight(CTMProjectFile& pf, int record)
{
    CTMProjectFile::Guard guard(pf);
    std::vector<char> text(256);
    int i1, i2, i3, i4;
    double x, y, z, h = 0, d2, d3, d4;
    TM_GetTextRec(record, static_cast<int>(text.size()), text.data(), &i1, &i2, &i3, &i4, &x, &y, &z, &h, &d2,
                  &d3, &d4);
    return h;
}

// rotation,height of a dump's TEXT or MTEXT.
inline std::pair<double, double> RotationAndHeight(const DumpEntity& e)
{
    double rotation = 0, height = 0;
    if (std::sscanf(e.extra.c_str(), "%lf,%lf", &rotation, &height) != 2)
        throw std::runtime_error("no rotation and height in " + e.extra);
    return {rotation, height};
}

} // namespace exchange_test

namespace exchange_test
{

// The lines of a file held whole, split as DXF readers split them: at CR,
// LF, CR LF and LF CR; a last line without a line end is a line.
inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find_first_of("\r\n", at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
        if (at < text.size() && (text[at] == '\r' || text[at] == '\n') && text[at] != text[end])
            ++at;
    }
    return lines;
}

// A DXF drawing with the handles (group 5) of its ENTITIES section taken
// out, its lines ended by LF: as writers without entity handles write it.
inline std::string WithoutEntityHandles(const std::string& text)
{
    const std::vector<std::string> lines = SplitLines(text);
    auto trimmed = [](std::string s) {
        s.erase(0, s.find_first_not_of(" \t"));
        s.erase(s.find_last_not_of(" \t") + 1);
        return s;
    };
    std::string out, section;
    bool named = true;
    for (size_t k = 0; k + 1 < lines.size(); k += 2) {
        const std::string code = trimmed(lines[k]), value = trimmed(lines[k + 1]);
        if (code == "0" && (value == "SECTION" || value == "ENDSEC")) {
            section.clear();
            named = false;
        } else if (code == "2" && !named) {
            section = value;
            named = true;
        } else if (code != "0" || value != "EOF") {
            named = true;
        }
        if (code == "5" && section == "ENTITIES")
            continue;
        out += lines[k] + "\n" + lines[k + 1] + "\n";
    }
    return out;
}

// What an import made of a drawing, to compare two imports: each layer
// with its colours, each record with its colour, vertices and text, a
// text's height and rotation to the bit.
inline std::vector<std::string> Records(CTMProjectFile& pf)
{
    std::vector<std::string> out;
    for (int l = 0; l < pf.GetLayerCount(); ++l) {
        char name[17] = {};
        {
            CTMProjectFile::Guard guard(pf);
            TM_GetLayerName(l, name);
        }
        out.push_back(std::string("layer ") + name + " c" + std::to_string(pf.GetLayerColour(l)));
    }
    const auto all = ListEntities(pf);
    for (std::string& s : Summary(all, true))
        out.push_back(std::move(s));
    for (const Entity& e : all)
        if (e.type == TM_TEXT) {
            char text[96];
            std::snprintf(text, sizeof text, "text %a %a", TextHeight(pf, e.record), e.rotation);
            out.push_back(text);
        }
    return out;
}

} // namespace exchange_test
