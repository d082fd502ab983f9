// Fuzz entry: a TDR container of arbitrary bytes opened for reading, its
// text header read (scanning for the end marker, and without the scan), then
// its record headers walked and each record skipped, as the zmt reader finds
// its drawing record.
#include "cad/zmt_container.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 400;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = hvl_fuzz::WriteFile("container.tdr", data, size);
    for (const bool no_scan : {false, true}) {
        Hvl::tdr_file file(no_scan);
        if (file.open(path, "r") != 0)
            continue;
        const int status = file.read_header(no_scan, !no_scan);
        (void)file.header_lines();
        if (status == Hvl::tdr_file::header_good || status == Hvl::tdr_file::header_no_end_record) {
            if (!no_scan)
                file.read_header(true, false);
            // At most as many records as the bytes could hold headers.
            for (size_t k = 0; k <= size / Hvl::tdr_file::record_header_size; ++k) {
                uint64_t length = 0;
                const uint32_t kind = file.read_record_header(length);
                if (file.failed())
                    break;
                (void)Hvl::tdr_file::record_name(kind);
                if (kind == Hvl::tdr_file::kind_eof)
                    break;
                file.skip_record();
                if (file.failed())
                    break;
            }
        }
        file.close();
    }
    return 0;
}
