// The scan of an ASCII DXF file before GDAL opens it: its lines split as
// GDAL splits them, read in blocks (the file is never held whole), its
// groups checked to run whole to the end marker 0/EOF with no NUL in a line
// (else the reason, naming the line), its header's version and code page,
// the layer table's colours, and the groups of each entity of the ENTITIES
// section handed to the entity reader (dxf_entity_groups.cpp).
#include "dtm/exchange/drawing_exchange_internal.h"

#include <cpl_string.h>

#include <bit>
#include <charconv>
#include <memory>
#include <utility>

namespace dtm_exchange::detail
{

namespace
{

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

} // namespace

// DXF tells layer names apart without regard to the case of their letters.
std::string LayerKey(std::string name)
{
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

bool DxfLines::Next(std::string_view& line)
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
        // More moves what is held to the front even where the file has no
        // more: a last line without a line end is where it moved it.
        const size_t from = m_at;
        const bool more = More();
        p -= from - m_at;
        if (!more)
            break;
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

bool DxfLines::More()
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

namespace
{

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

std::string LineText(long number)
{
    return "line " + std::to_string(number);
}

// The header variables the import reads: GDAL 3.6 looks them up as they are spelt.
struct HeaderVariables {
    bool wantVersion = false, wantCodePage = false;
    void Take(long c, std::string_view v, DxfOutline& out)
    {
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
    }
};

// The layer table's entries as their groups give them: their names are
// decoded once the drawing's encoding is known, at the end of the scan.
struct LayerTable {
    std::vector<std::pair<std::string, DxfLayer>> raw;
    std::string name;
    DxfLayer layer;
    bool open = false;
    void Begin()
    {
        open = true;
        name.clear();
        layer = DxfLayer{};
    }
    void End()
    {
        if (open)
            raw.emplace_back(name, layer);
        open = false;
    }
    void Take(long c, std::string_view v, std::string_view value)
    {
        if (c == 2)
            name = std::string(value);
        else
            layer.colour.Take(c, v);
    }
    void Into(DxfOutline& out) const
    {
        const std::string encoding = GdalEncoding(out);
        for (const auto& [rawName, l] : raw) {
            out.unreadableColours += l.colour.unreadable;
            out.layers[LayerKey(DxfName(rawName, encoding))] = l;
        }
    }
};

// Where the groups ended: a NUL anywhere the reader goes (to the end
// marker, or to the end of a file that has none) is the reason, before
// any other; else a drawing that ends before its end marker, or a file
// that ends before a section starts.
void JudgeEnd(DxfOutline& out, DxfLines& lines)
{
    if (!out.complete) {
        std::string_view rest;
        while (lines.Next(rest)) {
        }
    }
    if (const auto& control = lines.Control()) {
        out.problem = LineText(*control) + " holds the control byte 0x00, which no line of a DXF drawing holds";
        out.controlByte = true;
        out.complete = false;
    } else if (out.started && !out.complete && out.problem.empty()) {
        out.problem = "the drawing ends at " + LineText(lines.Number()) + " before its end marker (0/EOF)";
    } else if (!out.started && out.problem.empty()) {
        out.problem = "the file ends at " + LineText(lines.Number()) + " before a section starts (0/SECTION)";
    }
    out.endsInCr = lines.EndsInCr();
}

} // namespace

// What a DXF file says that GDAL's features lack or round: whether it
// starts as a drawing (0/SECTION after a byte order mark and any comments)
// and runs in whole groups of printable lines to its end marker (else why
// not), the layers' colours, and every entity of the ENTITIES section.
DxfOutline ScanDxf(const char* file)
{
    DxfOutline out;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file, "rb"), &std::fclose);
    struct stat st {};
    if (!in || fstat(fileno(in.get()), &st) != 0)
        return out;
    out.stamp = FileStamp(st);
    DxfLines lines(in.get());
    if (lines.Ahead().starts_with("AutoCAD Binary DXF"))
        return out; // binary files are GDAL's alone
    out.scanned = true;
    // Room for as many entities as the file could hold (its pages are taken
    // only as they are filled), so that the records are not copied as they
    // grow; up to 8 Mi of them (256 MB of address space), more as they come.
    out.entities.reserve(std::min<size_t>(static_cast<size_t>(st.st_size) / 24 + 16, size_t(1) << 23));
    std::string_view code, value;
    // The section the groups stand in (Unnamed after a section start, until its name).
    enum class Section { None, Unnamed, Header, Tables, Entities, Other } section = Section::None;
    bool afterEndsec = false;
    HeaderVariables header;
    LayerTable layers;
    DxfEntityReader entity(out);
    size_t tildes = 0; // the most that begin a handle of the file
    const char* const noStart = ": no DXF drawing starts there";
    bool any = lines.Next(code);
    for (; any; any = lines.Next(code)) {
        const long codeLine = lines.Number();
        // The code line is out of view once the value's is read.
        const auto group = GroupCode(Trimmed(code));
        if (!lines.Next(value)) {
            out.problem =
                "the drawing ends at " + LineText(codeLine) + " within a group, before its end marker (0/EOF)";
            break;
        }
        if (!group) {
            // The pairs are out of step: damaged.
            out.problem = LineText(codeLine) + " holds no group code" +
                          (out.started ? ": the drawing is damaged there" : noStart);
            break;
        }
        const long c = *group;
        const std::string_view v = Trimmed(value);
        if (!out.started && c != 999) {
            if (c != 0 || !SameLetters(v, "SECTION")) {
                out.problem = LineText(codeLine) + " holds no section start (0/SECTION)" + noStart;
                break;
            }
            out.started = true;
        }
        if (c == 5)
            tildes = std::max(tildes, std::min(value.find_first_not_of('~'), value.size()));
        const bool sectionName = afterEndsec && c == 2;
        afterEndsec = false;
        if (c == 0) {
            layers.End();
            // GDAL compares section, table and entity names without regard to case.
            if (SameLetters(v, "EOF")) {
                entity.End();
                out.complete = true;
                break;
            }
            if (entity.Part(v))
                continue;
            entity.End();
            if (SameLetters(v, "SECTION") || SameLetters(v, "ENDSEC")) {
                section = SameLetters(v, "SECTION") ? Section::Unnamed : Section::None;
                // GDAL takes a section's name after an end of section without a start.
                afterEndsec = !SameLetters(v, "SECTION");
                continue;
            }
            if (section == Section::Tables && SameLetters(v, "LAYER"))
                layers.Begin();
            else if (section == Section::Entities)
                entity.Begin(v, lines.Offset());
            continue;
        }
        if ((section == Section::Unnamed || sectionName) && c == 2) {
            section = SameLetters(v, "HEADER")     ? Section::Header
                      : SameLetters(v, "TABLES")   ? Section::Tables
                      : SameLetters(v, "ENTITIES") ? Section::Entities
                                                   : Section::Other;
            continue;
        }
        if (entity.Reading())
            entity.Take(c, v, value, lines.Offset());
        else if (section == Section::Header)
            header.Take(c, v, out);
        else if (layers.open)
            layers.Take(c, v, value);
    }
    JudgeEnd(out, lines);
    out.copyPrefix.assign(tildes + 1, '~');
    layers.Into(out);
    return out;
}

} // namespace dtm_exchange::detail
