// What the files of the drawing exchange share: GDAL's process-wide state
// and its handles, the colours and texts between the project and GDAL, the
// scan's record of a DXF file (its entities and layers), the exchange's own
// file system GDAL reads a DXF drawing through, the match of GDAL's features
// to the scanned entities, and the records the import and the export
// carry. No program outside this folder includes it.
#pragma once

#include "dtm/exchange/drawing_exchange.h"

#include "cad/colour_palette.h"
#include "dtm/engine/dtm_engine.h"

#include <cpl_error.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace dtm_exchange::detail
{

// --- GDAL's process-wide state and handles (gdal_support.cpp) -----------------------------

// Registers the drivers, and the exchange's file system, once; they are
// released at exit.
void EnsureGdal();

// GDAL's messages stay out of the program's output while a converter runs:
// failures come back as statuses. The failures GDAL reported are counted,
// and its last message kept, for the converter to judge the outcome.
class GdalErrors
{
  public:
    GdalErrors() { CPLPushErrorHandlerEx(Handler, this); }
    ~GdalErrors() { CPLPopErrorHandler(); }
    GdalErrors(const GdalErrors&) = delete;
    GdalErrors& operator=(const GdalErrors&) = delete;

    int Failures() const { return m_failures; }
    const std::string& LastMessage() const { return m_last; }

  private:
    static void CPL_STDCALL Handler(CPLErr level, CPLErrorNum, const char* message)
    {
        auto* self = static_cast<GdalErrors*>(CPLGetErrorHandlerUserData());
        if (self && level >= CE_Failure) {
            ++self->m_failures;
            self->m_last = message ? message : "";
        }
    }
    int m_failures = 0;
    std::string m_last;
};

// A configuration option set for the calling thread for a scope.
class ThreadOption
{
  public:
    ThreadOption(const char* key, const char* value) : m_key(key)
    {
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

struct DatasetCloser {
    GDALDatasetH ds = nullptr;
    ~DatasetCloser()
    {
        if (ds)
            GDALClose(ds);
    }
};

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

bool FileExists(const char* path);
GDALDatasetH OpenVector(const char* path, const char* driver);

// --- Colours (drawing_colours.cpp) --------------------------------------------------------

// What a feature's style string says, read by GDAL's own style parser
// (which knows the quoting of a text's words): the colour of its first part
// that has one, and the words, height and rotation (degrees
// counter-clockwise) of its label.
struct Style {
    std::optional<std::uint32_t> rgb; // 0x00RRGGBB
    bool label = false;
    std::string text;
    double height = 3.0;
    double angle = 0.0;
};

Style ParseStyle(const char* style);
std::optional<std::uint32_t> StyleColour(const char* style);
// 0x00RRGGBB, opaque.
Hvl::color ColourOf(std::uint32_t rgb);
// Record colour 0 means "the layer's": an own colour takes the nearest of
// the EGA colours 1..15, never that one (so black becomes dark grey).
int EgaOfRgb(std::uint32_t rgb);
std::string HexColour(std::uint32_t rgb);
// The RGB colours GDAL gives the DXF colour numbers 1..255.
const std::array<std::uint32_t, 256>& DxfColourTable();

// --- Texts (drawing_texts.cpp) ------------------------------------------------------------

// Project texts are ISO 8859-1, GDAL's UTF-8: a character beyond that code
// page becomes '?' (whole, when given, tells whether none did); a text that
// is no UTF-8 is taken as it is.
std::string ProjectText(const std::string& utf8, bool* whole = nullptr);
std::string DrawingText(const std::string& latin1);
// A drawing's name in a message of the project's ISO 8859-1 texts: a
// character beyond it as DXF writes one, \U+XXXX.
std::string EscapedName(const std::string& utf8);
// GDAL's DGN reader hands texts over as they stand in the file: UTF-8 (as
// GDAL writes them) or 8-bit, taken as ISO 8859-1.
std::string DgnTextAsUtf8(const std::string& text);

// --- What GDAL does not pass on from a DXF file (dxf_entity_groups.cpp, dxf_scan.cpp) ----

// A colour number (62: 256 by layer, 0 by block, 257 by entity, negative
// for a layer that is off) or true colour (420, 32 bits). A value that is
// no such number is no colour: by layer, counted as unreadable.
struct DxfColour {
    std::int16_t aci = 256;
    bool unreadable = false;
    std::optional<std::uint32_t> rgb;
    // Takes a group 62 or 420 (false for any other).
    bool Take(long code, std::string_view value);
};

// A number the file may give: NaN where it gives none (half the room of an
// optional, for drawings of millions of entities).
struct Given {
    double value = std::numeric_limits<double>::quiet_NaN();
    explicit operator bool() const { return !std::isnan(value); }
    double operator*() const { return value; }
    Given& operator=(double v)
    {
        value = v;
        return *this;
    }
};

inline bool SameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The kinds of entity the import tells apart.
enum class DxfKind : std::uint8_t {
    Other,
    Point,
    Insert,
    Text,
    Mtext,
    Attdef,
    Polyline,
    Arc,
    Spline,
    Dimension,
    ArcDimension,
    Leader,
    Mleader
};

// GDAL 3.6 holds a group's value in 256 bytes: a longer handle is its first 256.
constexpr size_t kHandleBytes = 256;

// A handle of up to 8 bytes as one number (no handle holds a NUL: the scan
// refuses a drawing with one); 0 for none.
inline std::uint64_t PackedHandle(std::string_view handle)
{
    std::uint64_t packed = 0;
    std::memcpy(&packed, handle.data(), std::min<size_t>(handle.size(), 8));
    return packed;
}

// An entity of the ENTITIES section in the order of the file (a POLYLINE's
// vertices and an INSERT's attributes are part of it): what the import
// takes of it, in 32 bytes, for drawings of millions of entities.
struct DxfEntity {
    enum : std::uint8_t {
        kSeveral = 1,     // GDAL makes several features of it (a dimension, leader, array insert)
        kLongHandle = 2,  // its handle has more than 8 bytes (DxfOutline::longHandles)
        kTilted = 4,      // its plane is not the world's xy plane (extrusion 210..230)
        k3D = 8,          // a POLYLINE of flag 8 (3D)
        kMesh = 16,       // a POLYLINE of flag 16 or 64 (mesh, polyface)
        kTrueColour = 32, // rgb holds its true colour (420)
        kCopy = 64,       // GDAL reads no handle of it: handle holds where the copy's stands in the file
        kNoFeature = 128, // GDAL makes no feature of it (a type it does not read, an empty POLYLINE, a
                          // SPLINE it cannot evaluate)
    };
    // Its own (the last 5) as GDAL spells it, packed; where GDAL reads none
    // (kCopy) the file's offset after the line the copy's handle follows.
    std::uint64_t handle = 0;
    Given first;              // a text's height (40, an MLEADER's text height), a POLYLINE's elevation
    Given angle;              // a text's angle: 50, or an MTEXT's direction 11/21, degrees
    std::uint32_t rgb = 0;
    std::int16_t aci = 256;
    DxfKind kind = DxfKind::Other;
    std::uint8_t bits = 0;

    bool Is(std::uint8_t bit) const { return (bits & bit) != 0; }
    bool HasHandle() const { return Is(kLongHandle) || (handle != 0 && !Is(kCopy)); }
    DxfColour Colour() const
    {
        return {aci, false, Is(kTrueColour) ? std::optional<std::uint32_t>(rgb) : std::nullopt};
    }
    bool IsText() const { return kind == DxfKind::Text || kind == DxfKind::Mtext || kind == DxfKind::Attdef; }
    Given Height() const { return IsText() || kind == DxfKind::Mleader ? first : Given{}; }
    Given Elevation() const { return kind == DxfKind::Polyline ? first : Given{}; }
    std::optional<double> TextAngle() const { return angle ? std::optional<double>(*angle) : std::nullopt; }
    // GDAL makes lines, texts and points of it, each of its own subclasses.
    bool InParts() const
    {
        return kind == DxfKind::Dimension || kind == DxfKind::ArcDimension || kind == DxfKind::Leader ||
               kind == DxfKind::Mleader;
    }
};
static_assert(sizeof(DxfEntity) == 32);

struct DxfLayer {
    DxfColour colour{7, false, std::nullopt};
};

// A file's size and time of its last change, to tell whether it changed
// between two readings.
struct FileStamp {
    long long size = -1;
    long long seconds = 0;
    long nanoseconds = 0;
    FileStamp() = default;
    explicit FileStamp(const struct stat& st)
        : size(st.st_size), seconds(st.st_mtim.tv_sec), nanoseconds(st.st_mtim.tv_nsec)
    {
    }
    bool operator==(const FileStamp&) const = default;
};

// The group codes of an ASCII DXF file read once before GDAL opens it:
// whether it starts as a drawing (0/SECTION after a byte order mark and
// any comments) and runs in whole groups of printable lines to its end
// marker (else why not), the layers' colours, and every entity of the
// ENTITIES section with its type, handle, colour, flags, elevation, plane
// and text height and angle, which GDAL's features lack or round.
struct DxfOutline {
    bool scanned = false;
    bool started = false;
    bool complete = false;
    bool controlByte = false; // a line holds a NUL, which GDAL's reader cannot read safely
    std::string problem;
    std::vector<DxfEntity> entities;
    std::unordered_map<size_t, std::string> longHandles; // by entity, the handles of more than 8 bytes
    // Entity k's handle is the one GDAL gives a feature.
    bool HandleIs(size_t k, std::string_view handle) const
    {
        const DxfEntity& e = entities[k];
        if (handle.empty() || handle.size() <= 8)
            return !handle.empty() && !e.Is(DxfEntity::kLongHandle) && !e.Is(DxfEntity::kCopy) &&
                   e.handle == PackedHandle(handle);
        const auto it = e.Is(DxfEntity::kLongHandle) ? longHandles.find(k) : longHandles.end();
        return it != longHandles.end() && it->second == handle;
    }
    // The layer table's entries by LayerKey of their UTF-8 names.
    std::unordered_map<std::string, DxfLayer> layers;
    int splines = 0;
    int unreadableColours = 0;
    bool utf8 = false;    // AutoCAD 2007 (AC1021) and later: UTF-8 by the format
    std::string codePage; // $DWGCODEPAGE
    FileStamp stamp;       // the file's when the scan opened it
    bool endsInCr = false; // its last byte is a CR (where the scan read it to its end)
    // The entities that have no handle GDAL reads (kCopy), each of which
    // the copy gives one: just after the line of its type, or after the
    // value of its last, empty handle (GDAL keeps an entity's last).
    size_t copies = 0;
    // The next entity from k on that the copy gives a handle; entities.size() where none.
    size_t NextCopy(size_t k) const
    {
        while (k < entities.size() && !entities[k].Is(DxfEntity::kCopy))
            ++k;
        return k;
    }
    // The tildes that begin the handles given to the entities without one:
    // one more than any handle of the file begins with, so that none is one.
    std::string copyPrefix = "~";
};

// The EGA colour of a DXF colour number 1..255 (sign: layer off) or true
// colour; 0 (the layer's) for by-layer, by-block and by-entity
// (drawing_colours.cpp).
int EgaOfDxfColour(const DxfColour& colour);

// DXF tells layer names apart without regard to the case of their letters
// (dxf_scan.cpp).
std::string LayerKey(std::string name);

// The groups of an ASCII DXF file read once before GDAL opens it.
DxfOutline ScanDxf(const char* file);

// The lines of a file as GDAL's DXF reader splits them: at CR, LF, CR LF
// or LF CR; the last line may run to the end of the file without one. The
// file is read in blocks, never held whole: a line stays in view until the
// next one is asked for. The first line that holds a NUL is
// noted: GDAL 3.6's reader takes it for the end of its buffer and loops for
// ever on one after a CR. Every other control byte it reads as part of the
// line (dxf_scan.cpp).
class DxfLines
{
  public:
    // A UTF-8 byte order mark before the first line is no part of it, as GDAL reads it.
    explicit DxfLines(std::FILE* file) : m_file(file), m_buffer(kBlock)
    {
        More();
        if (Ahead().starts_with("\xEF\xBB\xBF"))
            m_at = 3;
    }
    // What is held of the file from the next line on (the file's first
    // block, before the first line is asked for).
    std::string_view Ahead() const { return std::string_view(m_buffer.data() + m_at, m_size - m_at); }
    bool Next(std::string_view& line);
    long Number() const { return m_number; }
    // Where the next line begins in the file.
    std::uint64_t Offset() const { return m_base + m_at; }
    // The line of the first NUL.
    const std::optional<long>& Control() const { return m_control; }
    // The file's last byte is a CR (known once it is read to its end).
    bool EndsInCr() const { return m_last == '\r'; }
    // The bytes read first; each later read takes at least half as many.
    static constexpr size_t kBlock = size_t(1) << 20;

  private:
    // Reads on behind what is held from the line being read (m_at) on,
    // moving that to the front; false where the file has no more.
    bool More();

    std::FILE* m_file;
    std::vector<char> m_buffer;
    size_t m_size = 0;        // bytes held
    size_t m_at = 0;          // where the next line begins in the buffer
    std::uint64_t m_base = 0; // the file's offset of the buffer's first byte
    bool m_end = false;
    char m_last = 0;
    long m_number = 0;
    std::optional<long> m_control;
};

// The groups of the entity of the ENTITIES section the scan stands in, up
// to the next 0 group that is none of its own parts: what each family of
// entities gives of itself (colour, handle, flags, a polyline's elevation,
// the plane, a text's height and angle, an MLEADER's text height, whether
// GDAL makes several features of it), packed into its record of the
// outline where it ends (dxf_entity_groups.cpp).
class DxfEntityReader
{
  public:
    explicit DxfEntityReader(DxfOutline& outline) : m_out(outline) {}
    bool Reading() const { return m_reading; }
    // A 0 group of that type that is one of the entity's own parts (a
    // POLYLINE's vertices and an INSERT's attributes, up to their SEQEND):
    // true where it is one.
    bool Part(std::string_view type);
    // An entity of that type begins; offset: where the line after its type
    // begins in the file.
    void Begin(std::string_view type, std::uint64_t offset);
    // One of its groups: v the value trimmed, value as it stands, offset
    // where the line after it begins in the file.
    void Take(long code, std::string_view v, std::string_view value, std::uint64_t offset);
    // The entity ends: its record takes what its groups gave.
    void End();

  private:
    // What an entity says beyond its colour, before it is packed into its record.
    struct Detail {
        int flags = 0;
        Given elevation;                                // a POLYLINE's own height (its first 30)
        std::array<double, 3> extrusion{0.0, 0.0, 1.0}; // the normal of its plane
        Given height;                                   // a text's 40, an MLEADER's text height
        Given rotation;                                 // a text's 50, degrees
        Given directionX, directionY;                   // an MTEXT's 11 and 21
        int vertices = 0;                               // a POLYLINE's
        // A SPLINE's degree (71) and counts as given (72 knots, 73 control
        // points: -1 where not given) and as read (40, 10, 41 weights).
        long long degree = -1, knotsGiven = -1, controlGiven = -1;
        long long knots = 0, control = 0, weights = 0;
        bool past = false; // a subclass after the spline's own (a HELIX's) began
        // GDAL evaluates the spline: its counts agree with its degree.
        bool Evaluable() const;
    };

    DxfOutline& m_out;
    DxfEntity* m_current = nullptr; // the last of the outline's entities while reading
    Detail m_detail;
    DxfColour m_colour;
    std::string m_handle;
    // Where a handle of the copy is to stand in the current entity (the
    // file's offset): after the line of its type, or of its last handle's value.
    std::uint64_t m_handleAt = 0;
    bool m_reading = false;
    // A POLYLINE's vertices and an INSERT's attributes, up to their SEQEND,
    // belong to it; an entity's own groups end where an embedded object
    // (101) of it begins.
    bool m_inParts = false, m_inPart = false, m_embedded = false;
    // The nesting of an MLEADER's context data ({ ... }): its text height is
    // the context's own 41.
    int m_depth = 0;
};

// --- The exchange's file system (drawing_files.cpp) ---------------------------------------

// The drawing as GDAL reads it: the file, with a handle of its own in each
// entity GDAL reads none of (the copy's prefix and the entity's place in
// the scan, of one width, which no handle of the file spells), so that
// every feature GDAL makes of an entity carries it. GDAL reads it through a
// file system of the exchange's own, from the file as it asks for its
// bytes: the drawing is never held whole.
class HandledDrawing
{
  public:
    HandledDrawing(std::string file, const DxfOutline& outline);
    const std::string& File() const { return m_file; }
    std::uint64_t Size() const { return m_size + m_outline.copies * Inserted(); }
    // The copy's handle of an entity without one.
    std::string Handle(size_t entity) const;
    // The next insertion a reader of the drawing comes to: its entity, its
    // place among the insertions, and where the one before it ends in the
    // drawing. GDAL reads on from where it read, so a reader's cursor
    // mostly moves on by one.
    struct Cursor {
        size_t entity = SIZE_MAX; // none yet
        size_t ordinal = 0;
        std::uint64_t before = 0;
    };
    // Up to n bytes of the drawing from `at` on, where they come from: the
    // file (the bytes count to where the next insertion stands) or an
    // insertion's group.
    struct Span {
        bool inserted;
        std::uint64_t from; // in the file, or in the insertion's group
        size_t entity;      // the insertion's
        std::uint64_t count;
    };
    Span At(std::uint64_t at, Cursor& c) const;
    std::string Group(size_t entity) const { return "5\n" + Handle(entity) + "\n"; }

  private:
    std::uint64_t Inserted() const { return 3 + m_outline.copyPrefix.size() + m_width; }

    std::string m_file;
    std::uint64_t m_size;
    const DxfOutline& m_outline;
    size_t m_width;
};

// Installs the exchange's file system in GDAL (EnsureGdal does, once).
void InstallDrawingFiles();

// A drawing of the exchange's file system for the time of an import.
class DrawingFile
{
  public:
    explicit DrawingFile(const HandledDrawing& drawing);
    ~DrawingFile();
    DrawingFile(const DrawingFile&) = delete;
    DrawingFile& operator=(const DrawingFile&) = delete;
    const std::string& Path() const { return m_path; }

  private:
    std::string m_name, m_path;
};

// GDAL's message on the drawing HandledDrawing gives it, in the terms of the file:
// its name, and the line of the file ("error at line <n> of <copy>").
std::string InFileTerms(std::string message, const DxfOutline& outline, const std::string& copy,
                        const char* file);

// --- The match of GDAL's features to the scanned entities (dxf_match.cpp) ----------------

// The entity each of GDAL's features stands for, by the handle GDAL gives
// it: every feature GDAL makes of one entity (a dimension's lines, arrow
// heads, text and definition points on whatever layer) carries that
// entity's handle, its own or the one HandledDrawing gave it. GDAL reads the
// entities in the file's order, so of entities that share a handle the
// next feature with it is the next entity's that GDAL makes a feature of,
// unless it is one more of the entity GDAL makes several features of.
class EntityMatcher
{
  public:
    explicit EntityMatcher(const DxfOutline* outline) : m_outline(outline) {}

    const DxfEntity* Match(const std::string& handle);

  private:
    const DxfEntity* Matched(size_t k);

    // A handle's key in m_byHandle: its packed bytes, or a hash of a long one.
    static std::uint64_t Key(std::string_view handle);
    std::uint64_t Key(size_t k) const;

    const DxfOutline* m_outline;
    bool m_matched = false;
    size_t m_last = 0;
    // The entities with a handle by its key, sorted: built where the next ones miss.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_byHandle;
};

// --- The records of the project (import_records.cpp, drawing_import.cpp, drawing_export.cpp)

struct Vertex {
    double x, y, z;
    bool operator==(const Vertex&) const = default;
};

// The records and layers an import makes in the project, and their
// removal where the import fails (import_records.cpp).
class Importer
{
  public:
    Importer(int view, const DxfOutline* outline) : m_view(view), m_outline(outline) {}

    // The project layer of a drawing's layer, created where missing. The
    // project's names hold 16 ISO 8859-1 characters and the engine tells
    // them apart without regard to case: a drawing's layers that would come
    // to one name are kept apart by a suffix ("~2", ...).
    int Layer(const std::string& wanted);

    // The drawing's layers kept apart: the drawing's name (UTF-8) and the project's.
    const std::vector<std::pair<std::string, std::string>>& KeptApart() const { return m_keptApart; }

    void Point(const Vertex& v, int layer, int colour);

    // A line of vertices (repeats next to each other dropped): one place a
    // POINT, one height a PLINE at that elevation (missing for a 2D line),
    // else a SET; as3D always makes a SET.
    void Line(std::vector<Vertex> vertices, bool has3D, bool as3D, int layer, int colour);

    // rotation: degrees counter-clockwise.
    void Text(const Vertex& v, const std::string& text, double height, double rotation, int layer, int colour);

    // The insert's attribute values become its comment, "TAG=value; ...".
    void Block(const Vertex& v, const std::string& name, const double scale[3], double angle, int layer, int colour,
               const std::vector<std::string>& attributes);

    int Status() const { return m_status; }
    int AttributesLeftOut() const { return m_attributesLeftOut; }

    // Takes the records after the first `before` and the layers made for
    // them out of the project again.
    void Undo(int before);

  private:
    struct Owner {
        std::string drawing; // the drawing's name of the layer
        bool whole;          // the project's name holds it as it is
    };
    // Two names of the drawing are one layer where they differ only in the
    // case of ASCII letters, or where the project holds both whole (the
    // engine then compares them as the drawing means them).
    static bool SameLayer(const Owner& owner, const std::string& drawing, bool whole);
    static bool LayerIsEmpty(int layer);
    // The engine gives a new record its layer's colour; a by-layer one keeps 0.
    void Colour(int rec, int colour);
    bool Fail(int status);

    int m_view;
    const DxfOutline* m_outline;
    int m_status = TM_OK;
    int m_comments = -1;
    int m_attributesLeftOut = 0;
    std::map<std::string, int> m_layers; // by the drawing's name
    std::map<int, Owner> m_owners;       // the layers this import reached
    std::vector<int> m_created;
    std::optional<std::array<int, 2>> m_layerZero; // layer 0's colours before the import
    std::vector<std::pair<std::string, std::string>> m_keptApart;
};

// --- The converters the engine calls (drawing_import.cpp, drawing_export.cpp) ------------

int DwgIn(int dxf, int view, const char* file);
int DgnIn(int view, int, int, int, int, const char* file, const char*, int* output);
int DwgOut(int dxf, int, int, const char* file);
int DgnOut(int view, int, const char* file, const char* second, const char*, int* error);

} // namespace dtm_exchange::detail
