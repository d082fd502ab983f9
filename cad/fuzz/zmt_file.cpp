// Fuzz entry: the input as a whole zmt drawing file, read as a program opens
// a drawing (small files whole from memory). A file either reads or raises
// one of the reader's own errors. What was read is written to a second file
// and read again: the writing of that reading must give the same bytes, so
// nothing the reader keeps is lost or changed on its way through a file.
#include "cad/primitives.h"
#include "cad/zmt_reader.h"
#include "cad/zmt_writer.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace
{

std::u16string Utf16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// The drawing of the file, or false when the reader refused it with one of
// its own errors (what was read before the error is dropped).
bool ReadDrawing(const std::string& path, Hvl::cad::group& root)
{
    try {
        Hvl::zmt::read_zmt_file(Utf16(path), root);
        return true;
    } catch (const std::runtime_error&) {
        // the reader's errors of damaged bytes (zmt::read_error, cut
        // buffers, files that cannot be opened or read, missing attributes)
    } catch (const std::logic_error&) {
        // a spline whose counts give no curve, as the reader refuses it
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Hvl::cad::group drawing;
    if (!ReadDrawing(hvl_fuzz::WriteFile("drawing.zmt", data, size), drawing))
        return 0;
    const std::string first = Hvl::zmt::write_zmt_string(drawing);
    const std::string again =
        hvl_fuzz::WriteFile("again.zmt", reinterpret_cast<const uint8_t*>(first.data()), first.size());
    Hvl::cad::group reread;
    if (!ReadDrawing(again, reread) || Hvl::zmt::write_zmt_string(reread) != first)
        std::abort();
    return 0;
}
