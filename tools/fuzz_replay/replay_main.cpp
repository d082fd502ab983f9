// Replays a fuzz entry point's corpus, then a few thousand seeded mutations of
// it, so that the regular sanitizer build exercises every reader of outside
// bytes without libFuzzer. Usage: fuzz_replay_<entry> <corpus folder> [rounds]
// An entry whose every input goes through files may define
// HvlFuzzReplayRounds to take fewer mutations than 3000, so that its test
// stays cheap.
#include "platform/win32/Process.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) const long HvlFuzzReplayRounds;
// Present where the entry's code can beep (the same object as Beep).
__attribute__((weak)) HvlBeepHook HvlSetBeepHook(HvlBeepHook hook);

namespace {

using Bytes = std::vector<uint8_t>;

void Run(const Bytes& input)
{
    // Copy into an exactly sized heap block so that a read past the end is
    // caught by the address sanitizer.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[input.size() ? input.size() : 1]);
    if (!input.empty())
        std::copy(input.begin(), input.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
}

Bytes Mutate(const Bytes& seed, std::mt19937& rng)
{
    Bytes out = seed;
    static const uint8_t interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        const size_t n = out.size();
        switch (rng() % 6) {
        case 0: // flip a bit
            if (n) out[rng() % n] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
        case 1: // set an interesting byte
            if (n) out[rng() % n] = interesting[rng() % sizeof interesting];
            break;
        case 2: // insert random bytes
        {
            const size_t at = n ? rng() % (n + 1) : 0;
            const size_t k = 1 + rng() % 8;
            Bytes ins(k);
            for (auto& b : ins) b = static_cast<uint8_t>(rng());
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), ins.begin(), ins.end());
            break;
        }
        case 3: // cut the tail
            if (n) out.resize(rng() % n);
            break;
        case 4: // erase a range
            if (n) {
                const size_t at = rng() % n;
                const size_t k = std::min<size_t>(n - at, 1 + rng() % 16);
                out.erase(out.begin() + static_cast<std::ptrdiff_t>(at),
                          out.begin() + static_cast<std::ptrdiff_t>(at + k));
            }
            break;
        default: // overwrite four bytes with a large little-endian number
            if (n >= 4) {
                const size_t at = rng() % (n - 3);
                const uint32_t v = (rng() % 2) ? 0xFFFFFFFFu - (rng() % 4) : 0x7FFFFFFFu;
                for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
            }
            break;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<Bytes> corpus;
    if (argc > 1 && std::filesystem::is_directory(argv[1])) {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& f : files) {
            std::ifstream in(f, std::ios::binary);
            corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    corpus.emplace_back(); // the empty input is always worth one run

    // A refused input may beep; the replay hears the tone without waiting out
    // its duration (a tenth of a second for every damaged session stream).
    if (&HvlSetBeepHook != nullptr)
        HvlSetBeepHook([](DWORD, DWORD) {});

    const long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : &HvlFuzzReplayRounds ? HvlFuzzReplayRounds : 3000;
    for (const auto& input : corpus)
        Run(input);

    std::mt19937 rng(20261215u); // fixed seed: a failure replays the same way
    for (long i = 0; i < rounds; ++i)
        Run(Mutate(corpus[static_cast<size_t>(i) % corpus.size()], rng));

    std::printf("replayed %zu corpus inputs and %ld mutations\n", corpus.size(), rounds);
    return 0;
}
