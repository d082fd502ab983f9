// The import of a drawing into the project: the DXF scan and the refusals
// before GDAL opens the file, GDAL's reading (through the exchange's file
// system for a DXF drawing), each feature made into records with what its
// entity says, and the import's outcome (GDAL's failures, a file changed
// meanwhile, what was left out) in the converter message.
#include "dtm/exchange/drawing_exchange_internal.h"

#include "infrastructure/HLog.h"

namespace dtm_exchange::detail
{

namespace
{

// The index of a feature's field by name, kept per layer definition for
// the time of one import (whose definitions stay alive while it runs):
// GDAL finds a name by comparing it with each field's.
struct FieldIndex {
    OGRFeatureDefnH defn;
    const char* name;
    int index;
};
thread_local std::vector<FieldIndex> t_fieldIndexes;

int IndexOfField(OGRFeatureH f, const char* name)
{
    const OGRFeatureDefnH defn = OGR_F_GetDefnRef(f);
    for (const FieldIndex& k : t_fieldIndexes)
        if (k.defn == defn && k.name == name)
            return k.index;
    const int index = OGR_F_GetFieldIndex(f, name);
    t_fieldIndexes.push_back({defn, name, index});
    return index;
}

std::string FieldText(OGRFeatureH f, const char* name)
{
    const int i = IndexOfField(f, name);
    if (i < 0 || !OGR_F_IsFieldSetAndNotNull(f, i))
        return std::string();
    return OGR_F_GetFieldAsString(f, i);
}

std::vector<std::string> FieldTexts(OGRFeatureH f, const char* name)
{
    std::vector<std::string> out;
    const int i = IndexOfField(f, name);
    if (i < 0 || !OGR_F_IsFieldSetAndNotNull(f, i))
        return out;
    for (char** list = OGR_F_GetFieldAsStringList(f, i); list && *list; ++list)
        out.emplace_back(*list);
    return out;
}

// The vertices of a geometry's parts: each line, polygon ring and point of
// collections in turn.
void CollectParts(OGRGeometryH g, std::vector<std::vector<Vertex>>& lines, std::vector<Vertex>& points)
{
    if (!g)
        return;
    const auto type = wkbFlatten(OGR_G_GetGeometryType(g));
    if (type == wkbPoint) {
        points.push_back({OGR_G_GetX(g, 0), OGR_G_GetY(g, 0), OGR_G_GetZ(g, 0)});
    } else if (type == wkbLineString || type == wkbLinearRing) {
        // All vertices in one call; a line without heights keeps the zeros
        // it is made with, as OGR_G_GetZ gives them.
        const int n = OGR_G_GetPointCount(g);
        std::vector<Vertex> line(static_cast<size_t>(std::max(n, 0)));
        if (n > 0)
            OGR_G_GetPoints(g, &line[0].x, sizeof(Vertex), &line[0].y, sizeof(Vertex), &line[0].z, sizeof(Vertex));
        lines.push_back(std::move(line));
    } else {
        for (int k = 0, n = OGR_G_GetGeometryCount(g); k < n; ++k)
            CollectParts(OGR_G_GetGeometryRef(g, k), lines, points);
    }
}

enum class Dialect { Dxf, Dwg, Dgn };

// entity: what the DXF file says of the feature's entity, where known.
void ImportFeature(Importer& in, OGRFeatureH f, const std::string& layerName, Dialect dialect,
                   const Style& style, const DxfEntity* entity)
{
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    if (!g)
        return;
    // GDAL's style has a by-layer entity in its layer's colour; the record
    // takes colour 0, which is the layer's.
    const int colour = entity ? EgaOfDxfColour(entity->Colour()) : style.rgb ? EgaOfRgb(*style.rgb) : 0;
    const int layer = in.Layer(layerName);
    bool has3D = OGR_G_Is3D(g) != 0;
    const auto type = wkbFlatten(OGR_G_GetGeometryType(g));

    if (type == wkbPoint) {
        const Vertex v{OGR_G_GetX(g, 0), OGR_G_GetY(g, 0), OGR_G_GetZ(g, 0)};
        const std::string block = FieldText(f, "BlockName");
        if (!block.empty()) {
            double scale[3] = {1.0, 1.0, 1.0};
            const int si = IndexOfField(f, "BlockScale");
            if (si >= 0 && OGR_F_IsFieldSetAndNotNull(f, si)) {
                int n = 0;
                const double* s = OGR_F_GetFieldAsDoubleList(f, si, &n);
                for (int k = 0; k < std::min(n, 3); ++k)
                    scale[k] = s[k];
            }
            const int ai = IndexOfField(f, "BlockAngle");
            const double angle = ai >= 0 && OGR_F_IsFieldSetAndNotNull(f, ai) ? OGR_F_GetFieldAsDouble(f, ai) : 0.0;
            in.Block(v, block, scale, angle, layer, colour, FieldTexts(f, "BlockAttributes"));
            return;
        }
        std::string text = FieldText(f, "Text");
        if (text.empty())
            text = style.text;
        if (!text.empty() || style.label) {
            // The style's height and angle have three significant digits:
            // the entity's own groups where the file gives them.
            const auto angle = entity ? entity->TextAngle() : std::nullopt;
            const double height = entity && entity->Height() ? *entity->Height() : style.height;
            in.Text(v, text, height, angle ? *angle : style.angle, layer, colour);
            return;
        }
        in.Point(v, layer, colour);
        return;
    }

    std::vector<std::vector<Vertex>> lines;
    std::vector<Vertex> points;
    CollectParts(g, lines, points);
    // Of the parts GDAL makes of a dimension or leader, and where no entity
    // is known, the feature's subclasses tell what it is.
    const bool parts = entity && entity->InParts();
    const bool polyline = entity && entity->kind == DxfKind::Polyline;
    const std::string subclasses = !entity || parts || polyline ? FieldText(f, "SubClasses") : std::string();
    bool as3D = dialect != Dialect::Dgn && subclasses.find("AcDb3dPolyline") != std::string::npos;
    if (polyline && !entity->Is(DxfEntity::kMesh)) {
        // Files without subclass markers (R12) tell a 3D polyline by its
        // flag only; a 2D one in the world's plane stands at its own
        // elevation (GDAL's heights are its vertices'). In another plane
        // GDAL's world coordinates stand.
        if (entity->Is(DxfEntity::k3D)) {
            as3D = true;
        } else if (entity->Elevation() && !entity->Is(DxfEntity::kTilted)) {
            has3D = true;
            for (auto& line : lines)
                for (Vertex& v : line)
                    v.z = *entity->Elevation();
        }
    }
    // GDAL's chords of an arc run from its end back to its start.
    const bool arc = entity && !parts ? entity->kind == DxfKind::Arc : subclasses.find("AcDbArc") != std::string::npos;
    if (arc && dialect != Dialect::Dgn)
        for (auto& line : lines)
            std::reverse(line.begin(), line.end());
    // A DGN complex chain (12) or shape (14) is one element whose parts GDAL
    // hands over one by one: they are joined again.
    if (dialect == Dialect::Dgn && lines.size() > 1) {
        const int kind = OGR_F_GetFieldAsInteger(f, IndexOfField(f, "Type"));
        if (kind == 12 || kind == 14) {
            std::vector<Vertex> joined;
            for (auto& line : lines)
                for (const Vertex& v : line)
                    if (joined.empty() || !(joined.back() == v))
                        joined.push_back(v);
            lines.assign(1, std::move(joined));
        }
    }
    for (auto& line : lines)
        in.Line(std::move(line), has3D, as3D, layer, colour);
    for (const Vertex& v : points)
        in.Point(v, layer, colour);
}

// A drawing refused: the converter message names the file and why.
int Refuse(const char* file, int status, const std::string& why)
{
    const std::string note = std::string("Drawing ") + file + ": " + why;
    HLog::Log(HLog::Warning, "%s", note.c_str());
    TM_SetConverterMessage(note.c_str());
    return status;
}

const char* const kNoDrawing = "not a drawing GDAL can read";

int ImportDrawing(const char* file, int view, Dialect dialect)
{
    EnsureGdal();
    DxfColourTable();
    GdalErrors errors;
    if (!FileExists(file))
        return Refuse(file, TM_FILE_ERROR, "the file is missing or is no regular file");
    DxfOutline outline = dialect == Dialect::Dxf ? ScanDxf(file) : DxfOutline{};
    // GDAL is not asked about a DXF file that does not run in whole groups to
    // its end marker: a value line cut off by a lone CR at the end of the file
    // sends GDAL 3.6's reader into an endless loop.
    if (outline.scanned && !outline.complete) {
        if (outline.started)
            return Refuse(file, TM_FILE_ERROR, outline.problem);
        // A file that starts as no drawing goes to GDAL, whose word it is,
        // unless it ends in a CR or holds a NUL, on which GDAL 3.6's reader
        // may hang: then the scan's own word.
        if (outline.controlByte || outline.endsInCr)
            return Refuse(file, TM_FORMAT_ERROR, outline.problem);
    }
    // GDAL reads a drawing the scan read whole through the exchange's file
    // system, in which each entity without a handle has one, so that each
    // feature names its entity.
    std::optional<HandledDrawing> handled;
    std::optional<DrawingFile> copy;
    if (outline.complete) {
        handled.emplace(file, outline);
        copy.emplace(*handled);
    }
    const std::string copyPath = copy ? copy->Path() : std::string();
    const char* const read = copy ? copyPath.c_str() : file;
    auto gdalsWord = [&] { return InFileTerms(errors.LastMessage(), outline, copyPath, file); };
    DatasetCloser ds;
    // GDAL 3.6 takes a drawing without a code page of its own as Windows-1252,
    // also one of AutoCAD 2007 or later, which is UTF-8 by the format.
    std::optional<ThreadOption> encoding;
    if (outline.utf8)
        encoding.emplace("DXF_ENCODING", "UTF-8");
    if (dialect == Dialect::Dxf) {
        // Inserts stay inserts: the block is not expanded into its entities.
        ThreadOption inline_blocks("DXF_INLINE_BLOCKS", "FALSE");
        ds.ds = OpenVector(read, "DXF");
    } else {
        ds.ds = OpenVector(file, dialect == Dialect::Dgn ? "DGN" : "CAD");
    }
    if (!ds.ds)
        return Refuse(file, TM_FORMAT_ERROR, errors.Failures() > 0 ? gdalsWord() : kNoDrawing);
    t_fieldIndexes.clear();
    int before = 0;
    TM_GetObjectCount(&before);
    Importer in(view, outline.scanned ? &outline : nullptr);
    EntityMatcher matcher(outline.scanned ? &outline : nullptr);
    int splinesRead = 0;
    for (int l = 0, nl = GDALDatasetGetLayerCount(ds.ds); l < nl; ++l) {
        OGRLayerH layer = GDALDatasetGetLayer(ds.ds, l);
        const std::string layerName = OGR_L_GetName(layer);
        // The DXF reader's block definitions: their inserts are the records.
        if (dialect == Dialect::Dxf && layerName == "blocks")
            continue;
        OGR_L_ResetReading(layer);
        while (OGRFeatureH raw = OGR_L_GetNextFeature(layer)) {
            FeatureHolder f(raw);
            std::string name;
            if (dialect == Dialect::Dgn) {
                name = std::to_string(OGR_F_GetFieldAsInteger(raw, OGR_F_GetFieldIndex(raw, "Level")));
                const int t = OGR_F_GetFieldIndex(raw, "Text");
                if (t >= 0 && OGR_F_IsFieldSetAndNotNull(raw, t))
                    OGR_F_SetFieldString(raw, t, DgnTextAsUtf8(OGR_F_GetFieldAsString(raw, t)).c_str());
            } else {
                name = FieldText(raw, "Layer");
                if (name.empty() && dialect == Dialect::Dwg)
                    name = layerName;
            }
            const DxfEntity* e = matcher.Match(FieldText(raw, "EntityHandle"));
            // The style tells a feature's colour where no entity does, and
            // whether a point is a text, with its words, height and angle
            // where the entity does not tell them (a POINT or INSERT is no
            // text; a text that gives its height and angle has its words in
            // the feature's field).
            OGRGeometryH g = OGR_F_GetGeometryRef(raw);
            const bool point = g && wkbFlatten(OGR_G_GetGeometryType(g)) == wkbPoint;
            const bool told = e && (e->kind == DxfKind::Point || e->kind == DxfKind::Insert ||
                                    (e->Height() && e->TextAngle() && !FieldText(raw, "Text").empty()));
            const bool styled = !e || (point && !told);
            const Style style = styled ? ParseStyle(OGR_F_GetStyleString(raw)) : Style{};
            splinesRead += e ? e->kind == DxfKind::Spline
                             : FieldText(raw, "SubClasses").find("AcDbSpline") != std::string::npos;
            ImportFeature(in, raw, name, dialect, style, e);
        }
    }

    // GDAL leaves out a SPLINE it cannot evaluate (one given by fit points
    // only) with an error and reads on; any other failure means the drawing
    // was not read whole: what entered the project goes again.
    const int splinesLeftOut = std::max(outline.splines - splinesRead, 0);
    // GDAL reads the file after the scan: one changed in between is not the
    // drawing the scan read.
    struct stat now {};
    if (outline.complete && (stat(file, &now) != 0 || !(FileStamp(now) == outline.stamp))) {
        in.Undo(before);
        return Refuse(file, TM_FILE_ERROR, "the file changed while it was read");
    }
    if (errors.Failures() > splinesLeftOut) {
        in.Undo(before);
        return Refuse(file, TM_FILE_ERROR, gdalsWord());
    }

    std::string note;
    if (splinesLeftOut > 0)
        note += std::to_string(splinesLeftOut) + " SPLINE entities GDAL could not read were left out (" +
                gdalsWord() + ")";
    if (outline.unreadableColours > 0)
        note +=
            std::string(note.empty() ? "" : "; ") + std::to_string(outline.unreadableColours) +
            " colours that are no colour number (-257..257) or true colour (32 bits) were read as by layer";
    if (!in.KeptApart().empty()) {
        note += std::string(note.empty() ? "" : "; ") + std::to_string(in.KeptApart().size()) +
                " layers whose names the project's names (16 ISO 8859-1 characters) cannot tell apart were "
                "kept apart:";
        for (const auto& [drawing, project] : in.KeptApart())
            note += " " + EscapedName(drawing) + " as '" + project + "'" +
                    (&project == &in.KeptApart().back().second ? "" : ",");
    }
    if (in.AttributesLeftOut() > 0)
        note += std::string(note.empty() ? "" : "; ") + std::to_string(in.AttributesLeftOut()) +
                " block inserts kept without their attribute values (no comment definition, or longer than 255 "
                "characters)";
    if (!note.empty()) {
        note = std::string("Drawing ") + file + ": " + note;
        HLog::Log(HLog::Warning, "%s", note.c_str());
        TM_SetConverterMessage(note.c_str());
    }
    return in.Status();
}

} // namespace

int DwgIn(int dxf, int view, const char* file)
{
    return ImportDrawing(file, view, dxf ? Dialect::Dxf : Dialect::Dwg);
}

int DgnIn(int view, int, int, int, int, const char* file, const char*, int* output)
{
    if (output)
        *output = 0;
    return ImportDrawing(file, view, Dialect::Dgn);
}

} // namespace dtm_exchange::detail
