// The exchange's own file system (/vsidtmexchange/) through which GDAL
// reads a DXF drawing the scan read whole: the file as GDAL asks for its
// bytes, with a handle group inserted in each entity GDAL reads no handle
// of, so that every feature names its entity; and GDAL's messages on that
// drawing told in the terms of the file (its name, its line numbers).
#include "dtm/exchange/drawing_exchange_internal.h"

#include <cpl_vsi.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace dtm_exchange::detail
{

HandledDrawing::HandledDrawing(std::string file, const DxfOutline& outline)
    : m_file(std::move(file)), m_size(static_cast<std::uint64_t>(std::max(outline.stamp.size, 0LL))),
      m_outline(outline),
      m_width(std::to_string(std::max<size_t>(outline.entities.size(), 1) - 1).size())
{
}

// The copy's handle of an entity without one.
std::string HandledDrawing::Handle(size_t entity) const
{
    std::string digits = std::to_string(entity);
    return m_outline.copyPrefix + std::string(m_width - std::min(m_width, digits.size()), '0') + digits;
}

HandledDrawing::Span HandledDrawing::At(std::uint64_t at, Cursor& c) const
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

namespace
{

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

} // namespace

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

DrawingFile::DrawingFile(const HandledDrawing& drawing)
{
    static std::atomic<unsigned long> next{0};
    m_name = std::to_string(++next) + ".dxf";
    m_path = kDrawings + m_name;
    const std::lock_guard<std::mutex> lock(g_drawingsLock);
    g_drawings[m_name] = &drawing;
}

DrawingFile::~DrawingFile()
{
    const std::lock_guard<std::mutex> lock(g_drawingsLock);
    g_drawings.erase(m_name);
}

namespace
{

// The line of the file that stands at line n of the drawing HandledDrawing
// gives GDAL, where two lines follow each line a handle is inserted after
// (the line itself for those two): the file read again, only for a message.
long FileLine(long n, const DxfOutline& outline, const char* file)
{
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(file, "rb"), &std::fclose);
    if (!in || outline.copies == 0)
        return n;
    DxfLines lines(in.get());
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

} // namespace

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

} // namespace dtm_exchange::detail
