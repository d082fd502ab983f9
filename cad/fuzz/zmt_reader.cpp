// Fuzz entry: reads the input as a zmt stream, as a drawing and as a single
// object. Every read either succeeds or raises one of the reader's
// exceptions. A drawing that reads is written and read again: the second
// writing must give the bytes of the first, so nothing the reader keeps is
// lost or changed on the way through the file.
#include "cad/zmt_reader.h"
#include "cad/primitives.h"
#include "cad/zmt_writer.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string first;
    try {
        std::istringstream in(input);
        Hvl::cad::group drawing(in, 0, 0);
        first = Hvl::zmt::write_zmt_string(drawing);
    } catch (const std::exception&) {
    }
    if (!first.empty()) {
        // What the writer made must read without any error.
        try {
            std::istringstream again(first);
            Hvl::cad::group reread(again, 0, 0);
            if (Hvl::zmt::write_zmt_string(reread) != first)
                std::abort();
        } catch (...) {
            std::abort();
        }
    }
    try {
        std::istringstream in(input);
        auto object = Hvl::zmt::read_primitive(in);
        if (object)
            (void)Hvl::zmt::write_zmt_string(*object);
    } catch (const std::exception&) {
    }
    return 0;
}
