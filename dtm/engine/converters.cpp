// The drawing exchange entry points: handed to the installed converters.
#include "dtm_engine.h"
#include "engine_internal.h"

#include <atomic>
#include <string>

namespace {

// Passes drawing imports and exports on to a table of functions installed at run time. Each entry
// point clears the message, needs a current project, loads the table and checks the view and file
// names before it calls the converter, whose status it returns. A missing table or function gives
// TM_UNSUPPORTED. The table pointer is shared by all threads, while the message belongs to the
// calling thread.
std::atomic<const TM_DrawingConverters*> g_converters{nullptr};
thread_local std::string t_message;

// A file name of a 256-byte buffer; false without a terminator in it.
bool take_name(const char* in, std::string& out)
{
    return dtm_engine::take_path(in, out, 256);
}

// A view 0..4 and a file name that is not empty.
bool take_view_and_file(int view, const char* file, std::string& name)
{
    return view >= 0 && view <= 4 && take_name(file, name) && !name.empty();
}

}  // namespace

// Returns the previous table so that a caller can put it back. Only the pointer is kept, so the
// table must outlive its use; null uninstalls it.
const TM_DrawingConverters* TM_SetDrawingConverters(const TM_DrawingConverters* converters)
{
    return g_converters.exchange(converters);
}

void TM_SetConverterMessage(const char* text)
{
    t_message = text ? text : "";
}

// The pointer holds until the message is next set or cleared on this thread.
const char* TM_GetConverterMessage(void)
{
    return t_message.c_str();
}

extern "C" {

int TM_DwgIn(int dxf, int view, const char file[256])
{
    TM_ENTRY();
    t_message.clear();
    TM_PROJECT(p);
    (void)p;
    const TM_DrawingConverters* c = g_converters.load();
    if (!c || !c->dwg_in) return TM_UNSUPPORTED;
    std::string name;
    if (!take_view_and_file(view, file, name)) return TM_OUT_OF_RANGE;
    return c->dwg_in(dxf, view, name.c_str());
}

// Only dxf, view, option and the file name reach the converter; the unnamed parameters are
// ignored.
int TM_DwgOut(double, double, double, int, int, int, int, int, int, int option, int dxf, int view, int,
              const char file[256])
{
    TM_ENTRY();
    t_message.clear();
    TM_PROJECT(p);
    (void)p;
    const TM_DrawingConverters* c = g_converters.load();
    if (!c || !c->dwg_out) return TM_UNSUPPORTED;
    std::string name;
    if (!take_view_and_file(view, file, name)) return TM_OUT_OF_RANGE;
    return c->dwg_out(dxf, view, option, name.c_str());
}

int TM_DgnIn(int view, int a, int b, int c, int d, const char file[256], const char second[256], int* output)
{
    TM_ENTRY();
    t_message.clear();
    TM_PROJECT(p);
    (void)p;
    // Set before the converter and argument checks, so a call they turn down reports 0.
    if (output) *output = 0;
    const TM_DrawingConverters* conv = g_converters.load();
    if (!conv || !conv->dgn_in) return TM_UNSUPPORTED;
    std::string name, seed;
    // Only the first name is tested for being empty.
    if (!take_view_and_file(view, file, name) || !take_name(second, seed)) return TM_OUT_OF_RANGE;
    return conv->dgn_in(view, a, b, c, d, name.c_str(), seed.c_str(), output);
}

int TM_DgnOut(int view, int mode, const char file[256], const char second[256], const char third[256], int* error)
{
    TM_ENTRY();
    t_message.clear();
    TM_PROJECT(p);
    (void)p;
    if (error) *error = 0;
    const TM_DrawingConverters* c = g_converters.load();
    if (!c || !c->dgn_out) return TM_UNSUPPORTED;
    std::string name, seed, extra;
    if (!take_view_and_file(view, file, name) || !take_name(second, seed) || !take_name(third, extra))
        return TM_OUT_OF_RANGE;
    return c->dgn_out(view, mode, name.c_str(), seed.c_str(), extra.c_str(), error);
}

}  // extern "C"
