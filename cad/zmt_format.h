// The vocabulary of zmt streams shared by the container layer, the reader and
// the writer: four-character tags, the signature, the fixed-length tags and
// the read errors. Colours are packed by Hvl::color: to_rgba32 (red in the
// low byte) for the fixed 'Colr' and the lower-case 'fill', to_bgra32 (blue
// in the low byte) for the attribute chunks 'lcol', 'fcol' and 'fncl'.
//
// A zmt stream is an 8-byte signature followed by chunks. Every number is
// little-endian without padding. A tag is a u32 whose first character is the
// most significant byte, so 'grup' is 0x67727570 and appears in a file as the
// bytes 70 75 72 67.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace Hvl::zmt
{

// The u32 code of four characters, the first in the most significant byte.
constexpr uint32_t make_tag(const char (&text)[5])
{
    return (uint32_t(uint8_t(text[0])) << 24) | (uint32_t(uint8_t(text[1])) << 16) |
           (uint32_t(uint8_t(text[2])) << 8) | uint32_t(uint8_t(text[3]));
}

namespace tags
{
// Object chunks.
inline constexpr uint32_t grup = make_tag("grup");
inline constexpr uint32_t icon = make_tag("icon");
inline constexpr uint32_t labl = make_tag("labl");
inline constexpr uint32_t line = make_tag("line");
inline constexpr uint32_t area = make_tag("area");
inline constexpr uint32_t pcld = make_tag("pcld");
inline constexpr uint32_t tmsh = make_tag("tmsh");
inline constexpr uint32_t rout = make_tag("rout");

// Fixed-length tags: no flags, no size.
inline constexpr uint32_t Colr = make_tag("Colr");
inline constexpr uint32_t Data = make_tag("Data");
inline constexpr uint32_t Fill = make_tag("Fill");
inline constexpr uint32_t Font = make_tag("Font");
inline constexpr uint32_t Idnr = make_tag("Idnr");
inline constexpr uint32_t Scmn = make_tag("Scmn");
inline constexpr uint32_t Size = make_tag("Size");
inline constexpr uint32_t Styl = make_tag("Styl");

// Group properties.
inline constexpr uint32_t lyid = make_tag("lyid");
inline constexpr uint32_t layr = make_tag("layr");
inline constexpr uint32_t wktp = make_tag("wktp");
inline constexpr uint32_t wkte = make_tag("wkte");
inline constexpr uint32_t lwid = make_tag("lwid");

// Points.
inline constexpr uint32_t pos3 = make_tag("pos3");
inline constexpr uint32_t pos2 = make_tag("pos2");
inline constexpr uint32_t rad1 = make_tag("rad1");
inline constexpr uint32_t rad2 = make_tag("rad2");

// Geometry pieces and their per-vertex arrays.
inline constexpr uint32_t glin = make_tag("glin");
inline constexpr uint32_t gl3d = make_tag("gl3d");
inline constexpr uint32_t garc = make_tag("garc");
inline constexpr uint32_t gela = make_tag("gela");
inline constexpr uint32_t gnur = make_tag("gnur");
inline constexpr uint32_t glat = make_tag("glat");
inline constexpr uint32_t glvi = make_tag("glvi");
inline constexpr uint32_t glvd = make_tag("glvd");

// Areas, point clouds, triangle meshes.
inline constexpr uint32_t edge = make_tag("edge");
inline constexpr uint32_t fill = make_tag("fill");
inline constexpr uint32_t data = make_tag("data");
inline constexpr uint32_t decm = make_tag("decm");
inline constexpr uint32_t vtcs = make_tag("vtcs");
inline constexpr uint32_t trgs = make_tag("trgs");

// Common attributes.
inline constexpr uint32_t idnr = make_tag("idnr");
inline constexpr uint32_t hide = make_tag("hide");
inline constexpr uint32_t gtyp = make_tag("gtyp");
inline constexpr uint32_t styl = make_tag("styl");
inline constexpr uint32_t lstx = make_tag("lstx");
inline constexpr uint32_t cplx = make_tag("cplx");
inline constexpr uint32_t lscp = make_tag("lscp");
inline constexpr uint32_t lecp = make_tag("lecp");
inline constexpr uint32_t ipre = make_tag("ipre");
inline constexpr uint32_t icid = make_tag("icid");
inline constexpr uint32_t ital = make_tag("ital");
inline constexpr uint32_t name = make_tag("name");
inline constexpr uint32_t text = make_tag("text");
inline constexpr uint32_t info = make_tag("info");
inline constexpr uint32_t hlnk = make_tag("hlnk");
inline constexpr uint32_t clsc = make_tag("clsc");
inline constexpr uint32_t cscl = make_tag("cscl");
inline constexpr uint32_t comd = make_tag("comd");
inline constexpr uint32_t scam = make_tag("scam");
inline constexpr uint32_t cmsc = make_tag("cmsc");
inline constexpr uint32_t zma1 = make_tag("zma1");
inline constexpr uint32_t zma2 = make_tag("zma2");
inline constexpr uint32_t time = make_tag("time");
inline constexpr uint32_t tbrn = make_tag("tbrn");
inline constexpr uint32_t gbrn = make_tag("gbrn");
inline constexpr uint32_t lcol = make_tag("lcol");
inline constexpr uint32_t fcol = make_tag("fcol");
inline constexpr uint32_t ffam = make_tag("ffam");
inline constexpr uint32_t fsla = make_tag("fsla");
inline constexpr uint32_t fwgt = make_tag("fwgt");
inline constexpr uint32_t fsiz = make_tag("fsiz");
inline constexpr uint32_t fncl = make_tag("fncl");
inline constexpr uint32_t lbag = make_tag("lbag");
inline constexpr uint32_t lbar = make_tag("lbar");
inline constexpr uint32_t lblg = make_tag("lblg");
inline constexpr uint32_t lbal = make_tag("lbal");
inline constexpr uint32_t lbas = make_tag("lbas");
inline constexpr uint32_t lpox = make_tag("lpox");
inline constexpr uint32_t lpoy = make_tag("lpoy");
inline constexpr uint32_t lbpl = make_tag("lbpl");
inline constexpr uint32_t lbhd = make_tag("lbhd");
inline constexpr uint32_t icnn = make_tag("icnn");
inline constexpr uint32_t icag = make_tag("icag");
inline constexpr uint32_t icar = make_tag("icar");
inline constexpr uint32_t ipox = make_tag("ipox");
inline constexpr uint32_t ipoy = make_tag("ipoy");
inline constexpr uint32_t icpl = make_tag("icpl");
inline constexpr uint32_t htsd = make_tag("htsd");
inline constexpr uint32_t blkn = make_tag("blkn");
inline constexpr uint32_t blka = make_tag("blka");
inline constexpr uint32_t blks = make_tag("blks");
inline constexpr uint32_t cstm = make_tag("cstm");
} // namespace tags

// Plain numbers used as attribute codes.
namespace codes
{
inline constexpr uint32_t custom_1400 = 1400;
inline constexpr uint32_t custom_1401 = 1401;
inline constexpr uint32_t custom_1402 = 1402;
inline constexpr uint32_t next_free_id = 1500;
inline constexpr uint32_t cloud_flag = 1021; // shown only as flag bit 1 of 'pcld'
inline constexpr uint32_t cloud_decimation = 1024;
} // namespace codes

// Chunk flag bits.
inline constexpr uint16_t flag_children = 1;
inline constexpr uint16_t flag_cloud_attribute = 2;

// The signature; byte 0 is 0x80 | version, and the writer writes version 1.
inline constexpr size_t signature_size = 8;
inline constexpr unsigned char signature[signature_size] = {0x81, 'Z', 'M', 'T', 0x0D, 0x0A, 0x1A, 0x0A};

// The payload length of a fixed-length tag. Returns false for an ordinary
// tag (which has flags and size). 'Data' has no length of its own: it runs to
// the end of the enclosing range, shown by rest_of_range.
bool fixed_tag_length(uint32_t tag, uint32_t& length, bool& rest_of_range);

// The four characters of a tag, first character first; every character that
// is not a letter or digit shows as a blank.
std::string tag_text(uint32_t code);

// Reading errors; each carries its fixed message.
struct read_error : std::runtime_error {
    explicit read_error(const char* message) : std::runtime_error(message) {}
};
struct not_zmt_error : read_error {
    not_zmt_error() : read_error("file stream does not start with a zmt header") {}
};
struct unexpected_eof_error : read_error {
    unexpected_eof_error() : read_error("file stream ends unexpectedly") {}
};
struct structure_error : read_error {
    structure_error() : read_error("file has an inconsistent internal structure") {}
};
struct descend_error : read_error {
    descend_error() : read_error("cannot descend into non-hierarchical block") {}
};

} // namespace Hvl::zmt
