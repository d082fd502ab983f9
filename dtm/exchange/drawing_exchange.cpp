// The engine's drawing converters over GDAL (see drawing_exchange.h).
#include "dtm/exchange/drawing_exchange.h"

#include "cad/colour_palette.h"
#include "foundation/unicode.h"
#include "infrastructure/HLog.h"
#include "dtm/engine/dtm_engine.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_featurestyle.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

namespace
{

// --- GDAL's process-wide state --------------------------------------------------------

void ReleaseGdal()
{
    GDALDestroyDriverManager();
    OGRCleanupAll();
}

void InstallDrawingFiles();

// Registers the drivers, and the exchange's file system, once; they are
// released at exit.
void EnsureGdal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        InstallDrawingFiles();
        std::atexit(ReleaseGdal);
    });
}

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

bool FileExists(const char* path)
{
    struct stat st {};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

GDALDatasetH OpenVector(const char* path, const char* driver)
{
    const char* const drivers[] = {driver, nullptr};
    return GDALOpenEx(path, GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
}

// --- Colours ------------------------------------------------------------------------------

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

Style ParseStyle(const char* style)
{
    Style out;
    OGRStyleMgr manager;
    if (!style || !manager.InitStyleString(style))
        return out;
    for (int k = 0, n = manager.GetPartCount(); k < n; ++k) {
        std::unique_ptr<OGRStyleTool> tool(manager.GetPart(k));
        if (!tool)
            continue;
        tool->SetUnit(OGRSTUGround, 1.0);
        GBool none = TRUE;
        const char* colour = nullptr;
        switch (tool->GetType()) {
        case OGRSTCPen:
            colour = static_cast<OGRStylePen*>(tool.get())->Color(none);
            break;
        case OGRSTCBrush:
            colour = static_cast<OGRStyleBrush*>(tool.get())->ForeColor(none);
            break;
        case OGRSTCSymbol:
            colour = static_cast<OGRStyleSymbol*>(tool.get())->Color(none);
            break;
        case OGRSTCLabel: {
            auto* label = static_cast<OGRStyleLabel*>(tool.get());
            colour = label->ForeColor(none);
            if (!out.label) {
                out.label = true;
                GBool unset = TRUE;
                if (const char* text = label->TextString(unset); text && !unset)
                    out.text = text;
                if (const double height = label->Size(unset); !unset)
                    out.height = height;
                if (const double angle = label->Angle(unset); !unset)
                    out.angle = angle;
            }
            break;
        }
        default:
            break;
        }
        int r = 0, g = 0, b = 0, a = 0;
        if (!out.rgb && colour && !none && tool->GetRGBFromString(colour, r, g, b, a))
            out.rgb = static_cast<std::uint32_t>((r & 255) << 16 | (g & 255) << 8 | (b & 255));
    }
    return out;
}

std::optional<std::uint32_t> StyleColour(const char* style)
{
    return ParseStyle(style).rgb;
}

// 0x00RRGGBB, opaque.
Hvl::color ColourOf(std::uint32_t rgb)
{
    return Hvl::color::from_bgra32(0xFF000000u | rgb);
}

// Record colour 0 means "the layer's": an own colour takes the nearest of
// the EGA colours 1..15, never that one (so black becomes dark grey).
int EgaOfRgb(std::uint32_t rgb)
{
    const auto k = Hvl::cad::nearest_palette_index(ColourOf(rgb), 15,
                                                   [](std::uint32_t i) { return Hvl::cad::ega_color(i + 1); });
    return static_cast<int>(k) + 1;
}

std::string HexColour(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

// The RGB colours GDAL gives the DXF colour numbers 1..255: found once by
// reading a drawing of a point of each number from memory.
const std::array<std::uint32_t, 256>& DxfColourTable()
{
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        std::string dxf = "0\nSECTION\n2\nENTITIES\n";
        for (int k = 1; k < 256; ++k)
            dxf += "0\nPOINT\n5\n" + std::to_string(k) + "\n8\n0\n62\n" + std::to_string(k) +
                   "\n10\n0\n20\n0\n30\n0\n";
        dxf += "0\nENDSEC\n0\nEOF\n";
        const char* path = "/vsimem/dtm_exchange_colours.dxf";
        VSIFCloseL(VSIFileFromMemBuffer(path, reinterpret_cast<GByte*>(dxf.data()), dxf.size(), FALSE));
        if (GDALDatasetH in = OpenVector(path, "DXF")) {
            OGRLayerH l = GDALDatasetGetLayer(in, 0);
            while (OGRFeatureH raw = l ? OGR_L_GetNextFeature(l) : nullptr) {
                FeatureHolder f(raw);
                const int i = OGR_F_GetFieldIndex(raw, "EntityHandle");
                const long k = i >= 0 ? std::strtol(OGR_F_GetFieldAsString(raw, i), nullptr, 10) : 0;
                if (k > 0 && k < 256)
                    t[static_cast<size_t>(k)] = StyleColour(OGR_F_GetStyleString(raw)).value_or(0);
            }
            GDALClose(in);
        }
        VSIUnlink(path);
        return t;
    }();
    return table;
}

// --- Texts ---------------------------------------------------------------------------------

// Project texts are ISO 8859-1, GDAL's UTF-8: a character beyond that code
// page becomes '?' (whole, when given, tells whether none did); a text that
// is no UTF-8 is taken as it is.
std::string ProjectText(const std::string& utf8, bool* whole = nullptr)
{
    if (whole)
        *whole = true;
    try {
        std::string out;
        for (char32_t c : Hvl::utf8_to_utf32(utf8)) {
            out += c <= 0xFF ? static_cast<char>(c) : '?';
            if (whole && c > 0xFF)
                *whole = false;
        }
        return out;
    } catch (const std::exception&) {
        return utf8;
    }
}

std::string DrawingText(const std::string& latin1)
{
    return Hvl::latin1_to_utf8(latin1);
}

// A drawing's name in a message of the project's ISO 8859-1 texts: a
// character beyond it as DXF writes one, \U+XXXX.
std::string EscapedName(const std::string& utf8)
{
    try {
        std::string out;
        for (char32_t c : Hvl::utf8_to_utf32(utf8)) {
            char escape[16];
            std::snprintf(escape, sizeof escape, "\\U+%04X", static_cast<unsigned>(c));
            out += c <= 0xFF ? std::string(1, static_cast<char>(c)) : std::string(escape);
        }
        return out;
    } catch (const std::exception&) {
        return utf8;
    }
}

// --- What GDAL does not pass on from a DXF file ------------------------------------------

// A group value that must be a whole number: blanks around it, nothing else.
std::optional<long long> WholeNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A colour number (62: 256 by layer, 0 by block, 257 by entity, negative
// for a layer that is off) or true colour (420, 32 bits). A value that is
// no such number is no colour: by layer, counted as unreadable.
struct DxfColour {
    std::int16_t aci = 256;
    bool unreadable = false;
    std::optional<std::uint32_t> rgb;
    bool Take(long code, std::string_view value)
    {
        if (code != 62 && code != 420)
            return false;
        const auto n = WholeNumber(value);
        if (code == 62) {
            const bool ok = n && *n >= -257 && *n <= 257;
            aci = static_cast<std::int16_t>(ok ? *n : 256);
            unreadable = unreadable || !ok;
        } else if (n && *n >= INT32_MIN && *n <= UINT32_MAX) {
            rgb = static_cast<std::uint32_t>(*n) & 0xFFFFFFu;
        } else {
            rgb.reset();
            unreadable = true;
        }
        return true;
    }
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

// What an entity says beyond its colour.
struct DxfDetail {
    int flags = 0;
    Given elevation;                                // a POLYLINE's own height (its first 30)
    std::array<double, 3> extrusion{0.0, 0.0, 1.0}; // the normal of its plane
    Given height;                                   // a text's 40, an MLEADER's text height
    Given rotation;                                 // a text's 50, degrees
    Given directionX, directionY;                   // an MTEXT's 11 and 21
};

bool SameLetters(std::string_view a, std::string_view b)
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

DxfKind KindOf(std::string_view type)
{
    static const std::pair<const char*, DxfKind> kinds[] = {
        {"POINT", DxfKind::Point},         {"INSERT", DxfKind::Insert},
        {"TEXT", DxfKind::Text},           {"MTEXT", DxfKind::Mtext},
        {"ATTDEF", DxfKind::Attdef},       {"POLYLINE", DxfKind::Polyline},
        {"ARC", DxfKind::Arc},             {"SPLINE", DxfKind::Spline},
        {"DIMENSION", DxfKind::Dimension}, {"ARC_DIMENSION", DxfKind::ArcDimension},
        {"LEADER", DxfKind::Leader},       {"MLEADER", DxfKind::Mleader},
        {"MULTILEADER", DxfKind::Mleader},
    };
    for (const auto& [name, kind] : kinds)
        if (SameLetters(type, name))
            return kind;
    return DxfKind::Other;
}

// A handle of up to 8 bytes as one number (no handle holds a NUL: the scan
// refuses a drawing with one); 0 for none.
std::uint64_t PackedHandle(std::string_view handle)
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

// The encoding GDAL 3.6 reads a drawing's names in: UTF-8 where it is told
// so, else by $DWGCODEPAGE: "ANSI_1252" (so spelt) and anything that does
// not begin "ANSI_" (in any case) ISO 8859-1, any other "ANSI_<n>" code page
// <n>.
std::string GdalEncoding(const DxfOutline& outline)
{
    if (outline.utf8)
        return CPL_ENC_UTF8;
    const std::string& page = outline.codePage;
    if (page != "ANSI_1252" && page.size() > 5 && strncasecmp(page.c_str(), "ANSI_", 5) == 0)
        return "CP" + page.substr(5);
    return CPL_ENC_ISO8859_1;
}

// Names as GDAL 3.6 gives them: UTF-8 from the drawing's encoding, \U+XXXX
// escapes kept as they stand.
std::string DxfName(const std::string& raw, const std::string& encoding)
{
    if (encoding == CPL_ENC_UTF8)
        return raw;
    char* recoded = CPLRecode(raw.c_str(), encoding.c_str(), CPL_ENC_UTF8);
    std::string text = recoded ? recoded : "";
    CPLFree(recoded);
    return text;
}

// DXF tells layer names apart without regard to the case of their letters.
std::string LayerKey(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// The lines of a file as GDAL's DXF reader splits them: at CR, LF, CR LF
// or LF CR. The file is read in blocks, never held whole: a line stays in
// view until the next one is asked for. The first line that holds a NUL is
// noted: GDAL 3.6's reader takes it for the end of its buffer and loops for
// ever on one after a CR. Every other control byte it reads as part of the
// line.
class DxfLines
{
  public:
    explicit DxfLines(std::FILE* file) : m_file(file), m_buffer(kBlock) { More(); }
    // What is held of the file from the next line on (the file's first
    // block, before the first line is asked for).
    std::string_view Ahead() const { return std::string_view(m_buffer.data() + m_at, m_size - m_at); }
    void Skip(size_t bytes) { m_at = std::min(m_at + bytes, m_size); }
    bool Next(std::string_view& line)
    {
        if (m_at >= m_size && !More())
            return false;
        ++m_number;
        size_t p = m_at;
        for (;;) {
            const char* b = m_buffer.data();
            while (p < m_size) {
                // Eight bytes at a time to the first below 0x0E (CR, LF,
                // NUL and a few others): the lowest byte the mask marks.
                if (p + 8 <= m_size) {
                    std::uint64_t word = 0;
                    std::memcpy(&word, b + p, 8);
                    const std::uint64_t low = (word - 0x0E0E0E0E0E0E0E0Eull) & ~word & 0x8080808080808080ull;
                    if (low == 0) {
                        p += 8;
                        continue;
                    }
                    p += static_cast<size_t>(std::countr_zero(low)) / 8;
                }
                const char c = b[p];
                if (c == '\n' || c == '\r')
                    break;
                if (c == '\0' && !m_control)
                    m_control = m_number;
                ++p;
            }
            if (p < m_size)
                break;
            const size_t from = m_at;
            if (!More())
                break;
            p -= from - m_at;
        }
        size_t next = p;
        if (p < m_size) {
            if (p + 1 == m_size) {
                const size_t from = m_at;
                More();
                p -= from - m_at;
            }
            const char c = m_buffer[p];
            next = p + 1;
            if (next < m_size && ((c == '\r' && m_buffer[next] == '\n') || (c == '\n' && m_buffer[next] == '\r')))
                ++next;
        }
        line = std::string_view(m_buffer.data() + m_at, p - m_at);
        m_at = next;
        return true;
    }
    long Number() const { return m_number; }
    // Where the next line begins in the file.
    std::uint64_t Offset() const { return m_base + m_at; }
    // The line of the first NUL.
    const std::optional<long>& Control() const { return m_control; }
    // The file's last byte is a CR (known once it is read to its end).
    bool EndsInCr() const { return m_last == '\r'; }

  private:
    static constexpr size_t kBlock = size_t(1) << 20;
    // Reads on behind what is held from the line being read (m_at) on,
    // moving that to the front; false where the file has no more.
    bool More()
    {
        if (m_end)
            return false;
        if (m_at > 0) {
            std::memmove(m_buffer.data(), m_buffer.data() + m_at, m_size - m_at);
            m_base += m_at;
            m_size -= m_at;
            m_at = 0;
        }
        if (m_buffer.size() - m_size < kBlock / 2)
            m_buffer.resize(m_buffer.size() * 2);
        const size_t n = std::fread(m_buffer.data() + m_size, 1, m_buffer.size() - m_size, m_file);
        m_end = n == 0;
        if (n > 0)
            m_last = m_buffer[m_size + n - 1];
        m_size += n;
        return n > 0;
    }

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

std::string UpperCase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    return s;
}

double Number(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

std::optional<long> GroupCode(std::string_view text)
{
    // Most codes are one to four digits.
    if (!text.empty() && text.size() <= 4) {
        long value = 0;
        size_t k = 0;
        for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k)
            value = value * 10 + (text[k] - '0');
        if (k == text.size())
            return value;
    }
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

DxfOutline ScanDxf(const char* file)
{
    DxfOutline out;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file, "rb"), &std::fclose);
    struct stat st {};
    if (!in || fstat(fileno(in.get()), &st) != 0)
        return out;
    out.stamp = FileStamp(st);
    DxfLines lines(in.get());
    // A UTF-8 byte order mark before the first line is no part of it, as GDAL reads it.
    if (lines.Ahead().starts_with("\xEF\xBB\xBF"))
        lines.Skip(3);
    if (lines.Ahead().starts_with("AutoCAD Binary DXF"))
        return out; // binary files are GDAL's alone
    out.scanned = true;
    // Room for as many entities as the file could hold (its pages are taken
    // only as they are filled), so that the records are not copied as they
    // grow; up to 8 Mi of them (256 MB of address space), more as they come.
    out.entities.reserve(std::min<size_t>(static_cast<size_t>(st.st_size) / 24 + 16, size_t(1) << 23));
    std::string_view code, value;
    auto line = [&](long number) { return "line " + std::to_string(number); };
    // The section the groups stand in (Unnamed after a section start, until its name).
    enum class Section { None, Unnamed, Header, Tables, Entities, Other } section = Section::None;
    bool afterEndsec = false;
    bool wantVersion = false, wantCodePage = false;
    std::vector<std::pair<std::string, DxfLayer>> rawLayers;
    std::string layerName;
    DxfLayer layer;
    bool inLayer = false;
    auto endLayer = [&] {
        if (inLayer)
            rawLayers.emplace_back(layerName, layer);
        inLayer = false;
    };
    DxfEntity* current = nullptr; // the last of out.entities while inEntity
    // What the current entity gives, before it is packed into its record.
    DxfDetail d;
    DxfColour colour;
    std::string handle;
    // Where a handle of the copy is to stand in the current entity (the
    // file's offset): after the line of its type, or of its last handle's value.
    std::uint64_t handleAt = 0;
    bool inEntity = false;
    size_t tildes = 0; // the most that begin a handle of the file
    // A POLYLINE's vertices and an INSERT's attributes, up to their SEQEND,
    // belong to it; an entity's own groups end where an embedded object
    // (101) of it begins.
    bool inParts = false, inPart = false, embedded = false;
    // The nesting of an MLEADER's context data ({ ... }): its text height is
    // the context's own 41.
    int depth = 0;
    // The current entity's kind, for the groups it takes.
    bool polyline = false, mtext = false, text = false, leader = false, insert = false;
    auto endEntity = [&] {
        if (inEntity) {
            const size_t k = out.entities.size() - 1;
            out.unreadableColours += colour.unreadable;
            current->aci = colour.aci;
            if (colour.rgb) {
                current->rgb = *colour.rgb;
                current->bits |= DxfEntity::kTrueColour;
            }
            if (handle.empty()) {
                current->handle = handleAt;
                current->bits |= DxfEntity::kCopy;
                ++out.copies;
            } else if (handle.size() <= 8) {
                current->handle = PackedHandle(handle);
            } else {
                current->bits |= DxfEntity::kLongHandle;
                out.longHandles[k] = handle;
            }
            if (d.extrusion != std::array<double, 3>{0.0, 0.0, 1.0})
                current->bits |= DxfEntity::kTilted;
            if (polyline) {
                current->first = d.elevation;
                current->bits |= (d.flags & 8 ? DxfEntity::k3D : 0) | (d.flags & (16 | 64) ? DxfEntity::kMesh : 0);
            } else if (text || leader) {
                current->first = d.height;
                // The text's angle: an MTEXT's direction where it gives one, as GDAL reads it.
                if (mtext && d.directionX && d.directionY)
                    current->angle = std::atan2(*d.directionY, *d.directionX) * 180.0 / M_PI;
                else
                    current->angle = d.rotation;
            }
        }
        inEntity = false;
    };
    const char* const noStart = ": no DXF drawing starts there";
    bool any = lines.Next(code);
    for (; any; any = lines.Next(code)) {
        const long codeLine = lines.Number();
        // The code line is out of view once the value's is read.
        const auto group = GroupCode(Trimmed(code));
        if (!lines.Next(value)) {
            out.problem = "the drawing ends at " + line(codeLine) + " within a group, before its end marker (0/EOF)";
            break;
        }
        if (!group) {
            // The pairs are out of step: damaged.
            out.problem = line(codeLine) + " holds no group code" +
                          (out.started ? ": the drawing is damaged there" : noStart);
            break;
        }
        const long c = *group;
        const std::string_view v = Trimmed(value);
        if (!out.started && c != 999) {
            if (c != 0 || !SameLetters(v, "SECTION")) {
                out.problem = line(codeLine) + " holds no section start (0/SECTION)" + noStart;
                break;
            }
            out.started = true;
        }
        if (c == 5)
            tildes = std::max(tildes, std::min(value.find_first_not_of('~'), value.size()));
        const bool sectionName = afterEndsec && c == 2;
        afterEndsec = false;
        if (c == 0) {
            endLayer();
            // GDAL compares section, table and entity names without regard to case.
            if (SameLetters(v, "EOF")) {
                endEntity();
                out.complete = true;
                break;
            }
            if (inParts && (SameLetters(v, "VERTEX") || SameLetters(v, "ATTRIB") || SameLetters(v, "SEQEND"))) {
                inParts = !SameLetters(v, "SEQEND");
                inPart = true;
                continue;
            }
            endEntity();
            inParts = inPart = embedded = false;
            depth = 0;
            if (SameLetters(v, "SECTION") || SameLetters(v, "ENDSEC")) {
                section = SameLetters(v, "SECTION") ? Section::Unnamed : Section::None;
                // GDAL takes a section's name after an end of section without a start.
                afterEndsec = !SameLetters(v, "SECTION");
                continue;
            }
            if (section == Section::Tables && SameLetters(v, "LAYER")) {
                inLayer = true;
                layerName.clear();
                layer = DxfLayer{};
            } else if (section == Section::Entities) {
                inEntity = true;
                current = &out.entities.emplace_back();
                current->kind = KindOf(v);
                d = DxfDetail{};
                colour = DxfColour{};
                handle.clear();
                handleAt = lines.Offset();
                const DxfKind kind = current->kind;
                polyline = kind == DxfKind::Polyline;
                mtext = kind == DxfKind::Mtext;
                text = current->IsText();
                leader = kind == DxfKind::Mleader;
                insert = kind == DxfKind::Insert;
                inParts = polyline || insert;
                if (current->InParts() || SameLetters(v, "LARGE_RADIAL_DIMENSION"))
                    current->bits |= DxfEntity::kSeveral;
                out.splines += kind == DxfKind::Spline;
            }
            continue;
        }
        if ((section == Section::Unnamed || sectionName) && c == 2) {
            section = SameLetters(v, "HEADER")     ? Section::Header
                      : SameLetters(v, "TABLES")   ? Section::Tables
                      : SameLetters(v, "ENTITIES") ? Section::Entities
                                                   : Section::Other;
            continue;
        }
        if (inEntity) {
            if (inPart || embedded)
                continue;
            // An insert of several columns (70) or rows (71) is an array.
            if (insert && (c == 70 || c == 71) && WholeNumber(v).value_or(1) > 1)
                current->bits |= DxfEntity::kSeveral;
            if (c == 101) {
                embedded = true;
            } else if (c == 5) {
                // GDAL keeps the value as it stands, blanks and all.
                handle = std::string(value);
                handleAt = lines.Offset();
            } else if (c == 62 || c == 420) {
                colour.Take(c, v);
            } else if (c == 70 && d.flags == 0) {
                d.flags =
                    static_cast<int>(std::clamp<long long>(WholeNumber(v).value_or(0), INT32_MIN, INT32_MAX));
            } else if (c == 30 && polyline && !d.elevation) {
                d.elevation = Number(v);
            } else if (c >= 210 && c <= 230 && c % 10 == 0) {
                d.extrusion[static_cast<size_t>(c - 210) / 10] = Number(v);
            } else if (c == 40 && text) {
                d.height = Number(v);
            } else if (c == 50 && text) {
                d.rotation = Number(v);
            } else if (c == 11 && mtext) {
                d.directionX = Number(v);
            } else if (c == 21 && mtext) {
                d.directionY = Number(v);
            } else if (leader && c >= 300 && c <= 305 && (v.ends_with('{') || v == "}")) {
                depth += v == "}" ? -1 : 1;
            } else if (leader && c == 41 && depth == 1 && !d.height) {
                d.height = Number(v);
            }
        } else if (section == Section::Header) {
            // GDAL looks header variables up as they are spelt.
            if (c == 9) {
                wantVersion = v == "$ACADVER";
                wantCodePage = v == "$DWGCODEPAGE";
            } else if (wantVersion && c == 1) {
                out.utf8 = UpperCase(v) >= "AC1021";
                wantVersion = false;
            } else if (wantCodePage && c == 3) {
                out.codePage = std::string(v);
                wantCodePage = false;
            }
        } else if (inLayer) {
            if (c == 2)
                layerName = std::string(value);
            else
                layer.colour.Take(c, v);
        }
    }
    // A NUL anywhere the reader goes (to the end marker, or to the end of a
    // file that has none) is the reason, before any other.
    if (!out.complete) {
        std::string_view rest;
        while (lines.Next(rest)) {
        }
    }
    if (const auto& control = lines.Control()) {
        out.problem = line(*control) + " holds the control byte 0x00, which no line of a DXF drawing holds";
        out.controlByte = true;
        out.complete = false;
    } else if (out.started && !out.complete && out.problem.empty()) {
        out.problem = "the drawing ends at " + line(lines.Number()) + " before its end marker (0/EOF)";
    } else if (!out.started && out.problem.empty()) {
        out.problem = "the file ends at " + line(lines.Number()) + " before a section starts (0/SECTION)";
    }
    out.endsInCr = lines.EndsInCr();
    out.copyPrefix.assign(tildes + 1, '~');
    const std::string encoding = GdalEncoding(out);
    for (auto& [raw, l] : rawLayers) {
        out.unreadableColours += l.colour.unreadable;
        out.layers[LayerKey(DxfName(raw, encoding))] = l;
    }
    return out;
}

// The drawing as GDAL reads it: the file, with a handle of its own in each
// entity GDAL reads none of (the copy's prefix and the entity's place in
// the scan, of one width, which no handle of the file spells), so that
// every feature GDAL makes of an entity carries it. GDAL reads it through a
// file system of the exchange's own, from the file as it asks for its
// bytes: the drawing is never held whole.
class HandledDrawing
{
  public:
    HandledDrawing(std::string file, const DxfOutline& outline)
        : m_file(std::move(file)), m_size(static_cast<std::uint64_t>(std::max(outline.stamp.size, 0LL))),
          m_outline(outline), m_prefix(outline.copyPrefix),
          m_width(std::to_string(std::max<size_t>(outline.entities.size(), 1) - 1).size())
    {
    }
    const std::string& File() const { return m_file; }
    std::uint64_t Size() const { return m_size + m_outline.copies * Inserted(); }
    // The copy's handle of an entity without one.
    std::string Handle(size_t entity) const
    {
        std::string digits = std::to_string(entity);
        return m_prefix + std::string(m_width - std::min(m_width, digits.size()), '0') + digits;
    }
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
    Span At(std::uint64_t at, Cursor& c) const
    {
        const std::uint64_t length = Inserted();
        const auto& all = m_outline.entities;
        if (c.entity == SIZE_MAX || at < c.before)
            c = Cursor{m_outline.NextCopy(0), 0, 0};
        // On to the first insertion that ends after `at`, in the drawing's terms.
        while (c.entity < all.size() && all[c.entity].handle + (c.ordinal + 1) * length <= at) {
            c.before = all[c.entity].handle + (c.ordinal + 1) * length;
            c.entity = m_outline.NextCopy(c.entity + 1);
            ++c.ordinal;
        }
        if (c.entity < all.size() && at >= all[c.entity].handle + c.ordinal * length) {
            const std::uint64_t into = at - all[c.entity].handle - c.ordinal * length;
            return {true, into, c.entity, length - into};
        }
        const std::uint64_t from = at - c.ordinal * length;
        const std::uint64_t until = c.entity < all.size() ? all[c.entity].handle : m_size;
        return {false, from, c.entity, until > from ? until - from : 0};
    }
    std::string Group(size_t entity) const { return "5\n" + Handle(entity) + "\n"; }

  private:
    std::uint64_t Inserted() const { return 3 + m_prefix.size() + m_width; }

    std::string m_file;
    std::uint64_t m_size;
    const DxfOutline& m_outline;
    std::string m_prefix;
    size_t m_width;
};

// The exchange's file system under kDrawings: each drawing of an import
// registered by its name for the time of the import (GDAL hands the file
// system a name without the prefix).
const char* const kDrawings = "/vsidtmexchange/";
std::mutex g_drawingsLock;
std::map<std::string, const HandledDrawing*> g_drawings;

const HandledDrawing* FindDrawing(const char* name)
{
    std::string_view key = name ? name : "";
    if (key.starts_with(kDrawings))
        key.remove_prefix(std::strlen(kDrawings));
    const std::lock_guard<std::mutex> lock(g_drawingsLock);
    const auto it = g_drawings.find(std::string(key));
    return it == g_drawings.end() ? nullptr : it->second;
}

struct OpenDrawing {
    const HandledDrawing* drawing;
    std::FILE* file;
    HandledDrawing::Cursor cursor{};
    std::uint64_t at = 0;
    bool end = false;
    std::uint64_t filePosition = UINT64_MAX; // where the file's next read begins
};

void InstallDrawingFiles()
{
    VSIFilesystemPluginCallbacksStruct* cb = VSIAllocFilesystemPluginCallbacksStruct();
    cb->stat = [](void*, const char* name, VSIStatBufL* st, int) -> int {
        const HandledDrawing* d = FindDrawing(name);
        if (!d)
            return -1;
        std::memset(st, 0, sizeof *st);
        st->st_size = static_cast<off_t>(d->Size());
        st->st_mode = S_IFREG | 0444;
        return 0;
    };
    cb->open = [](void*, const char* name, const char* access) -> void* {
        const HandledDrawing* d = FindDrawing(name);
        if (!d || (access && (std::strchr(access, 'w') || std::strchr(access, '+') || std::strchr(access, 'a'))))
            return nullptr;
        std::FILE* f = std::fopen(d->File().c_str(), "rb");
        return f ? new OpenDrawing{d, f} : nullptr;
    };
    cb->tell = [](void* h) -> vsi_l_offset { return static_cast<OpenDrawing*>(h)->at; };
    cb->seek = [](void* h, vsi_l_offset offset, int whence) -> int {
        auto* o = static_cast<OpenDrawing*>(h);
        const std::uint64_t base = whence == SEEK_CUR ? o->at : whence == SEEK_END ? o->drawing->Size() : 0;
        o->at = base + offset;
        o->end = false;
        return 0;
    };
    cb->read = [](void* h, void* buffer, size_t size, size_t count) -> size_t {
        auto* o = static_cast<OpenDrawing*>(h);
        if (size == 0)
            return 0;
        char* out = static_cast<char*>(buffer);
        size_t wanted = size * count, done = 0;
        while (done < wanted && o->at < o->drawing->Size()) {
            const HandledDrawing::Span span = o->drawing->At(o->at, o->cursor);
            const size_t n = static_cast<size_t>(std::min<std::uint64_t>(span.count, wanted - done));
            size_t got = 0;
            if (span.inserted) {
                const std::string group = o->drawing->Group(span.entity);
                std::memcpy(out + done, group.data() + span.from, n);
                got = n;
            } else if (n > 0 && (o->filePosition == span.from ||
                                 fseeko(o->file, static_cast<off_t>(span.from), SEEK_SET) == 0)) {
                got = std::fread(out + done, 1, n, o->file);
                o->filePosition = span.from + got;
            }
            if (got == 0)
                break;
            done += got;
            o->at += got;
        }
        o->end = done < wanted;
        return done / size;
    };
    cb->eof = [](void* h) -> int { return static_cast<OpenDrawing*>(h)->end ? 1 : 0; };
    cb->close = [](void* h) -> int {
        auto* o = static_cast<OpenDrawing*>(h);
        const int status = std::fclose(o->file);
        delete o;
        return status;
    };
    VSIInstallPluginHandler(kDrawings, cb);
    VSIFreeFilesystemPluginCallbacksStruct(cb);
}

// A drawing of the exchange's file system for the time of an import.
class DrawingFile
{
  public:
    explicit DrawingFile(const HandledDrawing& drawing)
    {
        static std::atomic<unsigned long> next{0};
        m_name = std::to_string(++next) + ".dxf";
        m_path = kDrawings + m_name;
        const std::lock_guard<std::mutex> lock(g_drawingsLock);
        g_drawings[m_name] = &drawing;
    }
    ~DrawingFile()
    {
        const std::lock_guard<std::mutex> lock(g_drawingsLock);
        g_drawings.erase(m_name);
    }
    DrawingFile(const DrawingFile&) = delete;
    DrawingFile& operator=(const DrawingFile&) = delete;
    const std::string& Path() const { return m_path; }

  private:
    std::string m_name, m_path;
};

// The line of the file that stands at line n of the drawing HandledDrawing
// gives GDAL, where two lines follow each line a handle is inserted after
// (the line itself for those two): the file read again, only for a message.
long FileLine(long n, const DxfOutline& outline, const char* file)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file, "rb"), &std::fclose);
    if (!in || outline.copies == 0)
        return n;
    DxfLines lines(in.get());
    if (lines.Ahead().starts_with("\xEF\xBB\xBF"))
        lines.Skip(3);
    const auto& all = outline.entities;
    size_t next = outline.NextCopy(0);
    long copy = 0; // the drawing's line of the file's line just read
    std::string_view line;
    while (lines.Next(line)) {
        if (++copy >= n)
            return lines.Number();
        if (next < all.size() && lines.Offset() == all[next].handle) {
            if (n <= copy + 2)
                return lines.Number();
            copy += 2;
            next = outline.NextCopy(next + 1);
        }
    }
    return lines.Number() + (n - copy);
}

// GDAL's message on the drawing HandledDrawing gives it, in the terms of the file:
// its name, and the line of the file ("error at line <n> of <copy>").
std::string InFileTerms(std::string message, const DxfOutline& outline, const std::string& copy,
                        const char* file)
{
    const std::string at = "error at line ";
    const size_t k = message.find(at);
    if (k != std::string::npos && !copy.empty()) {
        const char* digits = message.c_str() + k + at.size();
        char* end = nullptr;
        const long n = std::strtol(digits, &end, 10);
        if (end != digits)
            message.replace(k + at.size(), static_cast<size_t>(end - digits),
                            std::to_string(FileLine(n, outline, file)));
    }
    for (size_t p; !copy.empty() && (p = message.find(copy)) != std::string::npos;)
        message.replace(p, copy.size(), file);
    return message;
}

// The EGA colour of a DXF colour number 1..255 (sign: layer off) or true
// colour; 0 (the layer's) for by-layer, by-block and by-entity. Number 7 is
// drawn white on dark and black on light backgrounds (GDAL gives it as
// black): it takes the palette's white, which the project draws the same way.
int EgaOfDxfColour(const DxfColour& colour)
{
    if (colour.rgb)
        return EgaOfRgb(*colour.rgb);
    const int aci = std::abs(static_cast<int>(colour.aci));
    if (aci < 1 || aci > 255)
        return 0;
    if (aci == 7)
        return 15;
    return EgaOfRgb(DxfColourTable()[static_cast<size_t>(aci)]);
}

// The entity each of GDAL's features stands for, by the handle GDAL gives
// it: every feature GDAL makes of one entity (a dimension's lines, arrow
// heads, text and definition points on whatever layer) carries that
// entity's handle, its own or the one HandledDrawing gave it. GDAL reads the
// entities in the file's order, so of entities that share a handle the
// next feature with it is the next entity's, unless it is one more of the
// entity GDAL makes several features of.
class EntityMatcher
{
  public:
    explicit EntityMatcher(const DxfOutline* outline) : m_outline(outline) {}

    const DxfEntity* Match(const std::string& handle)
    {
        if (!m_outline || handle.empty())
            return nullptr;
        const auto& all = m_outline->entities;
        const std::string& prefix = m_outline->copyPrefix;
        if (handle.starts_with(prefix)) {
            size_t k = 0;
            const char* digits = handle.data() + prefix.size();
            const auto [end, error] = std::from_chars(digits, handle.data() + handle.size(), k);
            if (error == std::errc() && end == handle.data() + handle.size() && k < all.size() &&
                !all[k].HasHandle())
                return Matched(k);
            return nullptr;
        }
        if (m_matched && all[m_last].Is(DxfEntity::kSeveral) && m_outline->HandleIs(m_last, handle))
            return &all[m_last];
        // The next entity with it is mostly the next entity, or one soon after.
        const size_t from = m_matched ? m_last + 1 : 0;
        for (size_t k = from; k < std::min(all.size(), from + 64); ++k)
            if (m_outline->HandleIs(k, handle))
                return Matched(k);
        if (m_byHandle.empty()) {
            for (size_t k = 0; k < all.size(); ++k)
                if (all[k].HasHandle())
                    m_byHandle.emplace_back(Key(k), static_cast<std::uint32_t>(k));
            std::sort(m_byHandle.begin(), m_byHandle.end());
        }
        // The first after the last match; where none follows, the last before it.
        const std::uint64_t key = Key(handle);
        const auto first = std::lower_bound(m_byHandle.begin(), m_byHandle.end(), std::pair{key, std::uint32_t(0)});
        std::optional<size_t> before, after;
        for (auto it = first; it != m_byHandle.end() && it->first == key && !after; ++it)
            if (m_outline->HandleIs(it->second, handle)) {
                if (m_matched && it->second <= m_last)
                    before = it->second;
                else
                    after = it->second;
            }
        if (after || before)
            return Matched(after ? *after : *before);
        return nullptr;
    }

  private:
    const DxfEntity* Matched(size_t k)
    {
        m_matched = true;
        m_last = k;
        return &m_outline->entities[k];
    }

    // A handle's key in m_byHandle: its packed bytes, or a hash of a long one.
    static std::uint64_t Key(std::string_view handle)
    {
        return handle.size() <= 8 ? PackedHandle(handle) : std::hash<std::string_view>()(handle);
    }
    std::uint64_t Key(size_t k) const
    {
        const DxfEntity& e = m_outline->entities[k];
        return e.Is(DxfEntity::kLongHandle) ? Key(m_outline->longHandles.at(k)) : e.handle;
    }

    const DxfOutline* m_outline;
    bool m_matched = false;
    size_t m_last = 0;
    // The entities with a handle by its key, sorted: built where the next ones miss.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_byHandle;
};

// --- Reading into the project ------------------------------------------------------------

struct Vertex {
    double x, y, z;
    bool operator==(const Vertex&) const = default;
};

// The index of the context's attribute definition of that name, or -1.
int DefinitionIndex(const char* wanted)
{
    int count = 0;
    TM_GetNumAttribDefs(&count);
    for (int k = 0; k < count; ++k) {
        char name[16] = {};
        if (TM_AttribIndexName(k, name) == TM_OK && std::strncmp(name, wanted, sizeof name) == 0)
            return k;
    }
    return -1;
}

class Importer
{
  public:
    Importer(int view, const DxfOutline* outline) : m_view(view), m_outline(outline) {}

    // The project layer of a drawing's layer, created where missing. The
    // project's names hold 16 ISO 8859-1 characters and the engine tells
    // them apart without regard to case: a drawing's layers that would come
    // to one name are kept apart by a suffix ("~2", ...).
    int Layer(const std::string& wanted)
    {
        const std::string drawing = wanted.empty() ? std::string("0") : wanted;
        auto it = m_layers.find(drawing);
        if (it != m_layers.end())
            return it->second;
        bool whole = true;
        const std::string full = ProjectText(drawing, &whole);
        whole = whole && full.size() <= 16;
        std::string name = full.substr(0, 16);
        int index = 0;
        bool found = TM_GetLayerIndex(name.c_str(), &index) == TM_OK;
        if (found) {
            const auto owner = m_owners.find(index);
            if (owner != m_owners.end() && !SameLayer(owner->second, drawing, whole)) {
                for (int n = 2; found; ++n) {
                    const std::string suffix = "~" + std::to_string(n);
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
                m_layerZero = std::array<int, 2>{v[0], v[1]};
                Fail(TM_SetLayerInfo(0, d1, d2, own, own, v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
            }
        }
        m_layers.emplace(drawing, index);
        m_owners.emplace(index, Owner{drawing, whole});
        return index;
    }

    // The drawing's layers kept apart: the drawing's name (UTF-8) and the project's.
    const std::vector<std::pair<std::string, std::string>>& KeptApart() const { return m_keptApart; }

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
        if (vertices.size() == 1)
            return Point(vertices.front(), layer, colour);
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
        Colour(rec, colour);
    }

    // rotation: degrees counter-clockwise.
    void Text(const Vertex& v, const std::string& text, double height, double rotation, int layer, int colour)
    {
        const std::string stored = ProjectText(text);
        Fail(TM_NewTextRec(v.x, v.y, v.z, height, rotation, 1.0, 0.0, 2, layer, colour, m_view, 0, 0, 2, 0,
                           static_cast<int>(stored.size()), stored.c_str()));
    }

    // The insert's attribute values become its comment, "TAG=value; ...".
    void Block(const Vertex& v, const std::string& name, const double scale[3], double angle, int layer, int colour,
               const std::vector<std::string>& attributes)
    {
        const int values[5] = {};
        const double d[6] = {scale[0], scale[1], scale[2], angle, 0.0, 0.0};
        int rec = 0;
        if (Fail(TM_NewBlockInsert(0, ProjectText(name).substr(0, 59).c_str(), layer, colour, values, v.x, v.y, v.z,
                                   d, &rec)) ||
            attributes.empty())
            return;
        std::string comment;
        for (const std::string& a : attributes) {
            const size_t blank = a.find(' ');
            comment += (comment.empty() ? "" : "; ") +
                       (blank == std::string::npos ? a : a.substr(0, blank) + "=" + a.substr(blank + 1));
        }
        comment = ProjectText(comment);
        if (m_comments < 0)
            m_comments = DefinitionIndex("Comments");
        if (m_comments < 0 || comment.size() > 255) {
            ++m_attributesLeftOut;
            return;
        }
        Fail(TM_PutStringAttrib(m_comments, "comment1", rec, 1, 256, comment.c_str()));
    }

    int Status() const { return m_status; }
    int AttributesLeftOut() const { return m_attributesLeftOut; }

    // Takes the records after the first `before` and the layers made for
    // them out of the project again.
    void Undo(int before)
    {
        int count = 0;
        TM_GetObjectCount(&count);
        for (int rec = count; rec > before; --rec)
            TM_DeleteRecs(rec);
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
        m_layerZero.reset();
        m_created.clear();
        m_layers.clear();
        m_owners.clear();
    }

  private:
    struct Owner {
        std::string drawing; // the drawing's name of the layer
        bool whole;          // the project's name holds it as it is
    };
    // Two names of the drawing are one layer where they differ only in the
    // case of ASCII letters, or where the project holds both whole (the
    // engine then compares them as the drawing means them).
    static bool SameLayer(const Owner& owner, const std::string& drawing, bool whole)
    {
        return strcasecmp(owner.drawing.c_str(), drawing.c_str()) == 0 || (owner.whole && whole);
    }
    static bool LayerIsEmpty(int layer)
    {
        int count = 0;
        TM_GetObjectCount(&count);
        for (int rec = 1; rec <= count; ++rec) {
            int type = 0, on = -1, colour = 0, v5 = 0, link = 0, v7 = 0, v8 = 0, status = 0, n = 0;
            if (TM_GetRecInfo(rec, &type, &on, &colour, &v5, &link, &v7, &v8, &status, &n) == TM_OK &&
                on == layer)
                return false;
        }
        return true;
    }
    // The engine gives a new record its layer's colour; a by-layer one keeps 0.
    void Colour(int rec, int colour) { Fail(TM_SetRecInfo(rec, 1, std::max(colour, 0))); }
    bool Fail(int status)
    {
        if (status != TM_OK && m_status == TM_OK)
            m_status = status;
        return status != TM_OK;
    }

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
        std::vector<Vertex> line;
        for (int k = 0, n = OGR_G_GetPointCount(g); k < n; ++k)
            line.push_back({OGR_G_GetX(g, k), OGR_G_GetY(g, k), OGR_G_GetZ(g, k)});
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

// GDAL's DGN reader hands texts over as they stand in the file: UTF-8 (as
// GDAL writes them) or 8-bit, taken as ISO 8859-1.
std::string DgnTextAsUtf8(const std::string& text)
{
    try {
        Hvl::utf8_to_utf32(text);
        return text;
    } catch (const std::exception&) {
        return Hvl::latin1_to_utf8(text);
    }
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
        if (colour <= 0) {
            double d1 = 0, d2 = 0;
            int v[9] = {};
            TM_GetLayerInfo(layer, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
            colour = v[0];
        }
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
            std::copy_n(d, 3, r.scale);
            r.angle = d[3];
            r.vertices.push_back(v);
            break;
        }
        default:
            continue;
        }
        if (!r.vertices.empty())
            out.push_back(std::move(r));
    }
    return out;
}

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
    std::snprintf(height, sizeof height, "%.12g", r.height > 0 ? r.height : 3.0);
    if (r.angle != 0.0)
        std::snprintf(angle, sizeof angle, ",a:%.12g", r.angle);
    return std::string("LABEL(") + (font ? "f:\"Arial\"," : "") + "t:\"" + Escaped(text) + "\",s:" + height +
           "g" + angle + ",c:" + HexColour(r.rgb) + ")";
}

OGRGeometryH MakePoint(const Vertex& v)
{
    OGRGeometryH g = OGR_G_CreateGeometry(wkbPoint25D);
    OGR_G_SetPoint(g, 0, v.x, v.y, v.z);
    return g;
}

OGRGeometryH MakeLine(const std::vector<Vertex>& vertices, bool has3D)
{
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
    OGR_F_SetGeometryDirectly(f, g);
    return OGR_L_CreateFeature(layer, f) == OGRERR_NONE;
}

void SetField(OGRFeatureH f, const char* name, const std::string& value)
{
    const int i = OGR_F_GetFieldIndex(f, name);
    if (i >= 0)
        OGR_F_SetFieldString(f, i, value.c_str());
}

// A file a driver wrote only where it stands complete: the driver's own
// partial file goes when writing failed.
int Finish(DatasetCloser& ds, const char* file, bool ok)
{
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
    const std::vector<OutRecord> records = SelectedRecords();
    GDALDriverH driver = GDALGetDriverByName("DXF");
    if (!driver)
        return TM_UNSUPPORTED;
    DatasetCloser ds;
    ds.ds = GDALCreate(driver, file, 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds.ds)
        return TM_FILE_ERROR;
    bool ok = true;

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
    GdalErrors errors;
    // No library of the system writes DWG files.
    if (!dxf)
        return TM_UNSUPPORTED;
    return DxfOut(file);
}

// The colour table GDAL writes into new DGN files, as its reader gives it
// back: found once by writing a line of each colour index into memory.
const std::array<std::uint32_t, 256>& DgnColourTable()
{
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
        GDALClose(ds);
        if (GDALDatasetH in = OpenVector(path, "DGN")) {
            OGRLayerH l = GDALDatasetGetLayer(in, 0);
            while (OGRFeatureH raw = l ? OGR_L_GetNextFeature(l) : nullptr) {
                FeatureHolder f(raw);
                const int k = OGR_F_GetFieldAsInteger(raw, OGR_F_GetFieldIndex(raw, "ColorIndex"));
                if (k >= 0 && k < 256)
                    t[static_cast<size_t>(k)] = StyleColour(OGR_F_GetStyleString(raw)).value_or(0);
            }
            GDALClose(in);
        }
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
    GdalErrors errors;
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
    auto unit = units.back();
    for (const auto& u : units) {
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
    options = CSLSetNameValue(options, "UOR_PER_SUB_UNIT", "1");
    DatasetCloser ds;
    ds.ds = GDALCreate(driver, file, 0, 0, 0, GDT_Unknown, options);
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
        if (r.type == TM_TEXT) {
            pieces.clear();
            for (size_t at = 0; at < r.text.size() || pieces.empty();) {
                size_t n = std::min<size_t>(255, r.text.size() - at);
                while (at + n < r.text.size() && n > 0 && (static_cast<unsigned char>(r.text[at + n]) & 0xC0) == 0x80)
                    --n;
                pieces.push_back(r.text.substr(at, n));
                at += n;
                if (n == 0)
                    break;
            }
            splitTexts += pieces.size() > 1;
        }
        for (const std::string& piece : pieces) {
            FeatureHolder f(OGR_F_Create(OGR_L_GetLayerDefn(layer)));
            OGR_F_SetFieldInteger(f.f, OGR_F_GetFieldIndex(f.f, "Level"), DgnLevel(r));
            OGR_F_SetFieldInteger(f.f, OGR_F_GetFieldIndex(f.f, "ColorIndex"), NearestDgnColour(r.rgb));
            OGRGeometryH g = nullptr;
            if (r.type == TM_TEXT) {
                OGR_F_SetStyleString(f.f, LabelStyle(r, false, piece).c_str());
                g = MakePoint(r.vertices.front());
            } else if (r.type == TM_POINT) {
                // DGN 7 has no point element.
                g = MakeLine({r.vertices.front(), r.vertices.front()}, true);
            } else {
                g = MakeLine(r.vertices, true);
            }
            ok = ok && WriteFeature(layer, f.f, g);
        }
    }
    const int status = Finish(ds, file, ok);
    if (status == TM_OK && splitTexts > 0) {
        const std::string note = std::string("DGN file ") + file + ": " + std::to_string(splitTexts) +
                                 " texts longer than 255 bytes were written as several texts";
        HLog::Log(HLog::Warning, "%s", note.c_str());
        TM_SetConverterMessage(note.c_str());
    }
    return status;
}

const TM_DrawingConverters g_converters = {DwgIn, DwgOut, DgnIn, DgnOut};

struct Installer {
    Installer() { TM_SetDrawingConverters(&g_converters); }
};
const Installer g_installer;

} // namespace

// Named in the library's link options, so that the linker keeps this file
// (and its installer) in every program that links the library.
extern "C" const int hvl_dtm_exchange_anchor = 1;
