// Fuzz entry: tide strategies and sources read from an archive over the
// input. The first byte picks the class, the rest is its stream; what reads
// is written and read back once more.
#include "definitions/tides.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>

namespace {

std::unique_ptr<Hvl::ISerializable> Make(uint8_t selector)
{
    using namespace Hvl::Tides;
    static const int kStrategyTypes[] = {1, 2, -1, -2, -3, -9};
    const unsigned pick = selector % 8U;
    if (pick < 6)
        return CreateTideStrategy(kStrategyTypes[pick]);
    if (pick == 6)
        return std::make_unique<CTideSourceObservation>();
    return std::make_unique<CTideSourceFile>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Hvl::ByteVector input(data + 1, data + size);
    auto object = Make(data[0]);
    try {
        Hvl::ByteVectorArchive reader(input);
        object->serialize_from(reader);
    } catch (const Hvl::IArchiveException&) {
        return 0;
    }
    Hvl::ByteVector again;
    Hvl::ByteVectorArchive writer(again);
    object->serialize_to(writer);
    auto copy = Make(data[0]);
    Hvl::ByteVectorArchive reader(static_cast<const Hvl::ByteVector&>(again));
    copy->serialize_from(reader);
    if (auto* source = dynamic_cast<Hvl::Tides::CTideSourceBase*>(object.get())) {
        std::ostringstream out;
        source->Dump(out);
        source->IsSameSource(*source->Clone());
    }
    return 0;
}
