// The records and layers an import makes in the project: a project layer
// for each of the drawing's layers (created in the drawing's colour, kept
// apart by a suffix where the project's names cannot tell two apart),
// points, lines, texts and block inserts with their colours, and their
// removal again where the import fails.
#include "dtm/exchange/drawing_exchange_internal.h"

namespace dtm_exchange::detail
{

namespace
{

// The index of the context's attribute definition of that name, or -1.
int DefinitionIndex(const char* wanted)
{
    // The comparison is bounded by the 16-byte buffer, so it doesn't run past it even where a name
    // fills it without a terminating zero.
    int count = 0;
    TM_GetNumAttribDefs(&count);
    for (int k = 0; k < count; ++k) {
        char name[16] = {};
        if (TM_AttribIndexName(k, name) == TM_OK && std::strncmp(name, wanted, sizeof name) == 0)
            return k;
    }
    return -1;
}

} // namespace

// Each drawing name is resolved once and then answered from m_layers. The 0 returned on failure is
// also the index of a real layer, so only m_status tells the two apart.
int Importer::Layer(const std::string& wanted)
{
    const std::string drawing = wanted.empty() ? std::string("0") : wanted;
    auto it = m_layers.find(drawing);
    if (it != m_layers.end())
        return it->second;
    bool whole = true;
    const std::string full = ProjectText(drawing, &whole);
    // whole means that the project's name stands for the drawing's name without loss: the
    // conversion kept it so and it fits the 16 bytes of a layer name.
    whole = whole && full.size() <= 16;
    std::string name = full.substr(0, 16);
    int index = 0;
    bool found = TM_GetLayerIndex(name.c_str(), &index) == TM_OK;
    if (found) {
        const auto owner = m_owners.find(index);
        // Only layers this import has already mapped have an owner. A layer that was in the
        // project before is simply shared by the first drawing name that matches it.
        if (owner != m_owners.end() && !SameLayer(owner->second, drawing, whole)) {
            // Counts up until the project has no layer of that name, shortening the stem to make
            // room: where two names both cut to ABCDEFGHIJKLMNOP, the second becomes
            // ABCDEFGHIJKLMN~2. The loop leaves found false, so the layer is created below.
            for (int n = 2; found; ++n) {
                std::string suffix = "~";
                suffix += std::to_string(n);
                name = full.substr(0, 16 - suffix.size()) + suffix;
                found = TM_GetLayerIndex(name.c_str(), &index) == TM_OK;
            }
            m_keptApart.emplace_back(drawing, name);
        }
    }
    const DxfLayer* described = nullptr;
    if (m_outline) {
        const auto l = m_outline->layers.find(LayerKey(drawing));
        if (l != m_outline->layers.end())
            described = &l->second;
    }
    const int own = described ? EgaOfDxfColour(described->colour) : 0;
    if (!found) {
        // A layer the drawing describes takes its colour; 14 where it gives none.
        const int colour = own > 0 ? own : 14;
        // A failure returns before the maps are filled, so no name is left pointing at a layer
        // that was not made.
        if (int st = TM_NewLayer(colour, colour, 0, 1, 0, 1, 0, name.c_str(), &index))
            return Fail(st), 0;
        m_created.push_back(index);
    } else if (index == 0 && own > 0 && LayerIsEmpty(0)) {
        // The project's layer 0, which every project has, takes the
        // drawing's colour like a layer made for it, where it holds nothing yet.
        double d1 = 0, d2 = 0;
        int v[9] = {};
        if (TM_GetLayerInfo(0, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]) ==
            TM_OK) {
            // The two colours are saved before they are overwritten, for Undo to put back; the
            // layer's other values are passed through as read.
            m_layerZero = std::array<int, 2>{v[0], v[1]};
            Fail(TM_SetLayerInfo(0, d1, d2, own, own, v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
        }
    }
    m_layers.emplace(drawing, index);
    // emplace leaves an existing owner in place, so later names are compared with the first one
    // that took the layer.
    m_owners.emplace(index, Owner{drawing, whole});
    return index;
}

void Importer::Point(const Vertex& v, int layer, int colour)
{
    int ptnum = 0, rec = 0;
    if (Fail(TM_NewPtRec(v.x, v.y, v.z, layer, m_view, 0, &ptnum, &rec)))
        return;
    Colour(rec, colour);
}

void Importer::Line(std::vector<Vertex> vertices, bool has3D, bool as3D, int layer, int colour)
{
    // Only neighbouring duplicates are dropped, so a closed line keeps its repeated first vertex
    // at the end.
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    if (vertices.empty())
        return;
    if (vertices.size() == 1)
        return Point(vertices.front(), layer, colour);
    // The heights are compared exactly: 5, 5 and 5.001 are not flat and make a SET.
    const bool flat = std::all_of(vertices.begin(), vertices.end(),
                                  [&](const Vertex& v) { return v.z == vertices.front().z; });
    int rec = 0;
    if (flat && !as3D) {
        std::vector<double> xy;
        xy.reserve(2 * vertices.size());
        for (const Vertex& v : vertices) {
            xy.push_back(v.x);
            xy.push_back(v.y);
        }
        if (Fail(TM_NewPlineRec(layer, m_view, static_cast<int>(vertices.size()), xy.data(), &rec)))
            return;
        // A PLINE stores x and y per vertex and one height in its header. A drawing without
        // heights gets the missing value, so that it is not taken for height 0.
        Fail(TM_PlineSetHeader(rec, 0, 0.0, has3D ? vertices.front().z : TM_MISSING_ELEVATION));
    } else {
        // A SET refers to points by number, so its points must be made first. A failure part way
        // leaves those already made in the project until Undo removes them.
        std::vector<int> numbers;
        numbers.reserve(vertices.size());
        for (const Vertex& v : vertices) {
            int ptnum = 0, prec = 0;
            if (Fail(TM_NewPtRec(v.x, v.y, v.z, layer, m_view, 0, &ptnum, &prec)))
                return;
            numbers.push_back(ptnum);
        }
        if (Fail(TM_NewSetRec(layer, m_view, static_cast<int>(numbers.size()), numbers.data(), &rec)))
            return;
    }
    Colour(rec, colour);
}

void Importer::Text(const Vertex& v, const std::string& text, double height, double rotation, int layer,
                    int colour)
{
    // The length passed on is that of the converted text, which can differ from the length of the
    // input.
    const std::string stored = ProjectText(text);
    Fail(TM_NewTextRec(v.x, v.y, v.z, height, rotation, 1.0, 0.0, 2, layer, colour, m_view, 0, 0, 2, 0,
                       static_cast<int>(stored.size()), stored.c_str()));
}

void Importer::Block(const Vertex& v, const std::string& name, const double scale[3], double angle, int layer,
                     int colour, const std::vector<std::string>& attributes)
{
    const int values[5] = {};
    const double d[6] = {scale[0], scale[1], scale[2], angle, 0.0, 0.0};
    int rec = 0;
    // The name is converted before it is cut to 59 bytes, so the limit applies to the stored form.
    // Without attributes the insert is complete here.
    if (Fail(TM_NewBlockInsert(0, ProjectText(name).substr(0, 59).c_str(), layer, colour, values, v.x, v.y,
                               v.z, d, &rec)) ||
        attributes.empty())
        return;
    std::string comment;
    for (const std::string& a : attributes) {
        const size_t blank = a.find(' ');
        // Splits at the first blank only: "NO 12 A" and "OPEN" become "NO=12 A; OPEN".
        comment += (comment.empty() ? "" : "; ") +
                   (blank == std::string::npos ? a : a.substr(0, blank) + "=" + a.substr(blank + 1));
    }
    comment = ProjectText(comment);
    if (m_comments < 0)
        m_comments = DefinitionIndex("Comments");
    // The block stays in the project without its attributes. This is counted, not treated as a
    // failure, so m_status is untouched.
    if (m_comments < 0 || comment.size() > 255) {
        ++m_attributesLeftOut;
        return;
    }
    Fail(TM_PutStringAttrib(m_comments, "comment1", rec, 1, 256, comment.c_str()));
}

// before is the number of records the project had ahead of the import. With 10 before and 13 now,
// records 13, 12 and 11 go, in that order, so a SET goes before the points it was made from.
void Importer::Undo(int before)
{
    int count = 0;
    TM_GetObjectCount(&count);
    for (int rec = count; rec > before; --rec)
        TM_DeleteRecs(rec);
    // Sorting through reverse iterators puts the highest index first, so the layers still to be
    // deleted lie below the one just removed.
    std::sort(m_created.rbegin(), m_created.rend());
    for (int index : m_created)
        TM_DeleteLayer(index);
    if (m_layerZero) {
        double d1 = 0, d2 = 0;
        int v[9] = {};
        if (TM_GetLayerInfo(0, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]) ==
            TM_OK)
            TM_SetLayerInfo(0, d1, d2, (*m_layerZero)[0], (*m_layerZero)[1], v[2], v[3], v[4], v[5], v[6],
                            v[7], v[8]);
    }
    // The maps hold indices of layers now deleted and must not answer another call. m_status is
    // kept, so the cause of the failure can still be read.
    m_layerZero.reset();
    m_created.clear();
    m_layers.clear();
    m_owners.clear();
}

bool Importer::SameLayer(const Owner& owner, const std::string& drawing, bool whole)
{
    // Layer asks this only when the project found the same layer for both names. If both are
    // whole, the project itself treats them as one; if either was cut or altered, the match may be
    // an accident of the shortening.
    return strcasecmp(owner.drawing.c_str(), drawing.c_str()) == 0 || (owner.whole && whole);
}

bool Importer::LayerIsEmpty(int layer)
{
    int count = 0;
    TM_GetObjectCount(&count);
    for (int rec = 1; rec <= count; ++rec) {
        int type = 0, on = -1, colour = 0, v5 = 0, link = 0, v7 = 0, v8 = 0, status = 0, n = 0;
        // Record numbers that give no information are passed over and do not count as content.
        if (TM_GetRecInfo(rec, &type, &on, &colour, &v5, &link, &v7, &v8, &status, &n) == TM_OK &&
            on == layer)
            return false;
    }
    return true;
}

void Importer::Colour(int rec, int colour)
{
    Fail(TM_SetRecInfo(rec, 1, std::max(colour, 0)));
}

bool Importer::Fail(int status)
{
    // The first failure is the one kept; later ones do not replace it. The return value concerns
    // this call alone, so a step can succeed after an earlier one failed.
    if (status != TM_OK && m_status == TM_OK)
        m_status = status;
    return status != TM_OK;
}

} // namespace dtm_exchange::detail
