// Tide sources and strategies: stream layouts against bytes assembled by
// tests/data/tides/make_golden.py, the older layouts, version checks,
// equality, cloning and the collections.
#include "definitions/tides.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>

using namespace Hvl::Tides;
using Hvl::ByteVector;
using Hvl::ByteVectorArchive;
using Hvl::IArchiveException;
using testing::HasSubstr;

namespace {

ByteVector Golden(const std::string& name)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/tides/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return ByteVector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ByteVector Write(const Hvl::ISerializable& object)
{
    ByteVector bytes;
    ByteVectorArchive archive(bytes);
    object.serialize_to(archive);
    return bytes;
}

// Reads the whole stream; fails the test when bytes are left over.
template <typename T> T Read(const ByteVector& bytes)
{
    T object;
    ByteVectorArchive archive(bytes);
    object.serialize_from(archive);
    EXPECT_EQ(archive.position(), bytes.size());
    return object;
}

void PutInt32(ByteVector& bytes, size_t offset, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

std::unique_ptr<CTideStrategyGauge> SampleGauge()
{
    auto s = std::make_unique<CTideStrategyGauge>();
    s->SetId(7);
    s->SetName("Gauge");
    s->SetOption(3);
    s->SetValue(1.5F);
    s->SetTimeoutEnabled(true);
    s->SetTimeout(120.0F);
    s->AddSourceId(4);
    s->AddSourceId(4); // repeated ids are kept
    s->AddSourceId(9);
    return s;
}

std::unique_ptr<CTideStrategyFile> SampleFile()
{
    auto s = std::make_unique<CTideStrategyFile>();
    s->SetId(2);
    s->SetName("Files");
    s->SetOption(1);
    return s;
}

std::unique_ptr<CTideStrategyClosest> SampleClosest()
{
    auto s = std::make_unique<CTideStrategyClosest>();
    s->SetId(3);
    s->SetName("Closest");
    s->SetOption(0);
    s->SetValue(-0.25F);
    s->SetOption2(5);
    s->AddSourceId(1);
    s->AddSourceId(2);
    return s;
}

std::unique_ptr<CTideStrategyComputed> SampleComputed()
{
    auto s = std::make_unique<CTideStrategyComputed>();
    s->SetId(4);
    s->SetName("Computed");
    s->SetOption(2);
    s->SetValue(0.5F);
    s->SetValue2(12.0F);
    s->SetOption2(3);
    s->SetTimeoutEnabled(true);
    s->SetTimeout(90.0F);
    s->SetOption3(7);
    return s;
}

template <typename T> std::unique_ptr<T> Named(uint32_t id, const char* name)
{
    auto s = std::make_unique<T>();
    s->SetId(id);
    s->SetName(name);
    return s;
}

std::unique_ptr<CTideSourceObservation> SampleObservation()
{
    auto s = std::make_unique<CTideSourceObservation>();
    s->SetId(11);
    s->SetObservationId(5);
    s->GetClipping() = {};
    s->GetClipping()._enabled = true;
    s->GetClipping()._lower = -2.5;
    s->GetClipping()._upper = 3.5;
    s->GetFiltering()._enabled = true;
    s->GetFiltering()._int_setting = 4;
    s->GetFiltering()._real_setting = 0.75;
    return s;
}

std::unique_ptr<CTideSourceFile> SampleFileSource()
{
    auto s = std::make_unique<CTideSourceFile>();
    s->SetId(12);
    s->SetNodeId(8);
    s->SetFilePath("tide/port.tid");
    return s;
}

// ---------------------------------------------------------------- strategies

struct StrategyCase {
    const char* file;
    std::function<std::unique_ptr<CTideStrategyBase>()> make;
};

class TideStrategyGolden : public testing::TestWithParam<StrategyCase> {};

TEST_P(TideStrategyGolden, WritesTheGoldenBytesAndReadsThemBackEqual)
{
    const auto original = GetParam().make();
    const ByteVector golden = Golden(GetParam().file);
    EXPECT_EQ(Write(*original), golden);

    auto copy = CreateTideStrategy(original->GetType());
    ASSERT_TRUE(copy);
    copy->SetName("stale");
    ByteVectorArchive archive(golden);
    copy->serialize_from(archive);
    EXPECT_EQ(archive.position(), golden.size());
    EXPECT_TRUE(*copy == *original);
    EXPECT_FALSE(*copy != *original);
}

INSTANTIATE_TEST_SUITE_P(Tides, TideStrategyGolden,
    testing::Values(StrategyCase{"gauge_v2.bin", [] { return std::unique_ptr<CTideStrategyBase>(SampleGauge()); }},
        StrategyCase{"file_v2.bin", [] { return std::unique_ptr<CTideStrategyBase>(SampleFile()); }},
        StrategyCase{"closest_v2.bin", [] { return std::unique_ptr<CTideStrategyBase>(SampleClosest()); }},
        StrategyCase{"computed_v1.bin", [] { return std::unique_ptr<CTideStrategyBase>(SampleComputed()); }},
        StrategyCase{"disabled_v1.bin",
            [] { return std::unique_ptr<CTideStrategyBase>(Named<CTideStrategyDisabled>(5, "None")); }},
        StrategyCase{"mwlm_v1.bin", [] { return std::unique_ptr<CTideStrategyBase>(Named<CTideStrategyMWLM>(6, "MWLM")); }}));

TEST(Tides, ReadingResetsSourceIdsAndSettingsFirst)
{
    const ByteVector bytes = Golden("file_v2.bin");
    ByteVectorArchive archive(bytes);
    CTideStrategyFile file;
    file.AddSourceId(5);
    file.SetTimeoutEnabled(true);
    file.serialize_from(archive);
    EXPECT_EQ(file.GetSourceCount(), 0);
    EXPECT_FALSE(file.IsTimeoutEnabled());
    EXPECT_EQ(file.GetTimeout(), 300.0F);
}

TEST(Tides, ClosestVersion1DropsItsRetiredSettings)
{
    const auto s = Read<CTideStrategyClosest>(Golden("closest_v1.bin"));
    EXPECT_EQ(s.GetId(), 9U);
    EXPECT_EQ(s.GetName(), "Old closest");
    EXPECT_EQ(s.GetOption(), 4);
    EXPECT_EQ(s.GetValue(), 2.25F);
    EXPECT_TRUE(s.IsTimeoutEnabled());
    EXPECT_EQ(s.GetTimeout(), 45.0F);
    EXPECT_EQ(s.GetOption2(), 6U);
    EXPECT_EQ(s.GetSourceIds(), (std::vector<uint32_t>{3, 3, 1}));
}

TEST(Tides, GaugeAndFileReadVersion1Alike)
{
    const ByteVector v1 = Golden("gauge_v1.bin");
    const auto gauge = Read<CTideStrategyGauge>(v1);
    EXPECT_EQ(gauge.GetOption(), 1);
    EXPECT_EQ(gauge.GetValue(), 0.5F);
    EXPECT_FALSE(gauge.IsTimeoutEnabled());
    EXPECT_EQ(gauge.GetTimeout(), 30.0F);
    EXPECT_EQ(gauge.GetSourceIds(), std::vector<uint32_t>{8});

    // Written again, it takes the current layout.
    CTideStrategyGauge rewritten;
    rewritten.SetId(10);
    rewritten.SetName("Old gauge");
    rewritten.SetOption(1);
    rewritten.SetValue(0.5F);
    rewritten.SetTimeout(30.0F);
    rewritten.AddSourceId(8);
    EXPECT_TRUE(gauge == rewritten);
    EXPECT_EQ(Write(gauge).size(), v1.size() - 8 - 3 * 5);

    const auto file = Read<CTideStrategyFile>(v1);
    EXPECT_EQ(file.GetSourceIds(), std::vector<uint32_t>{8});
}

TEST(Tides, RetiredComputedThirdOptionReadsAsMinusOne)
{
    const ByteVector bytes = Golden("computed_option3_retired.bin");
    const auto s = Read<CTideStrategyComputed>(bytes);
    EXPECT_EQ(s.GetOption3(), -1);

    CTideStrategyComputed written;
    written.SetId(4);
    written.SetName("Computed");
    written.SetOption3(-2);
    EXPECT_EQ(Write(written), bytes);
    EXPECT_FALSE(s == written);
}

// ---------------------------------------------------------------- sources

TEST(Tides, SourcesWriteTheGoldenBytesAndReadBackEqual)
{
    const auto observation = SampleObservation();
    EXPECT_EQ(Write(*observation), Golden("source_observation_v2.bin"));
    const auto obs = Read<CTideSourceObservation>(Golden("source_observation_v2.bin"));
    EXPECT_TRUE(obs == *observation);

    const auto file = SampleFileSource();
    EXPECT_EQ(Write(*file), Golden("source_file_v1.bin"));
    const auto back = Read<CTideSourceFile>(Golden("source_file_v1.bin"));
    EXPECT_TRUE(back == *file);
    EXPECT_EQ(back.GetFilePath(), "tide/port.tid");
}

TEST(Tides, ObservationSourceVersion1KeepsDefaultBlocks)
{
    CTideSourceObservation s = *SampleObservation(); // settings to be reset
    ByteVector bytes = Golden("source_observation_v1.bin");
    ByteVectorArchive archive(bytes);
    s.serialize_from(archive);
    EXPECT_EQ(archive.position(), bytes.size());
    EXPECT_EQ(s.GetId(), 13U);
    EXPECT_EQ(s.GetObservationId(), 21U);
    EXPECT_FALSE(s.GetClipping()._enabled);
    EXPECT_EQ(s.GetClipping()._lower, -10.0);
    EXPECT_EQ(s.GetClipping()._upper, 10.0);
    EXPECT_FALSE(s.GetFiltering()._enabled);
    EXPECT_EQ(s.GetFiltering()._int_setting, 2);
    EXPECT_EQ(s.GetFiltering()._real_setting, 0.2);
}

TEST(Tides, SettingBlocksReadWhateverVersionWordTheyCarry)
{
    const auto s = Read<CTideSourceObservation>(Golden("source_observation_block_versions.bin"));
    EXPECT_EQ(s.GetObservationId(), 6U);
    EXPECT_EQ(s.GetClipping()._lower, -1.0);
    EXPECT_EQ(s.GetClipping()._upper, 1.0);
    EXPECT_TRUE(s.GetFiltering()._enabled);
    EXPECT_EQ(s.GetFiltering()._int_setting, 1);
    EXPECT_EQ(s.GetFiltering()._real_setting, 0.5);

    ByteVector filtering;
    ByteVectorArchive archive(filtering);
    CTideSourceFiltering().serialize_to(archive, 5);
    EXPECT_EQ(filtering.at(0), 5);
}

// ---------------------------------------------------------------- versions

struct VersionCase {
    const char* file;
    size_t offset;    // of the version word
    const char* name; // of the reading operation
    std::function<std::unique_ptr<Hvl::ISerializable>()> make;
};

template <typename T> std::function<std::unique_ptr<Hvl::ISerializable>()> Maker()
{
    return [] { return std::unique_ptr<Hvl::ISerializable>(std::make_unique<T>()); };
}

class TideUnknownVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(TideUnknownVersion, FailsWithArchiveError7NamingTheReader)
{
    const VersionCase& c = GetParam();
    for (int32_t bad : {0, 3, -1, 1000}) {
        ByteVector bytes = Golden(c.file);
        PutInt32(bytes, c.offset, bad);
        auto object = c.make();
        ByteVectorArchive archive(bytes);
        try {
            object->serialize_from(archive);
            ADD_FAILURE() << c.file << " read with version " << bad;
        } catch (const IArchiveException& e) {
            EXPECT_EQ(e.code(), 7);
            EXPECT_THAT(e.message(), HasSubstr(std::string("Unsupported version in ") + c.name)) << bad;
        }
    }
}

// Offsets: strategy base 4 + 4 + name + 4; source base 8.
INSTANTIATE_TEST_SUITE_P(Tides, TideUnknownVersion,
    testing::Values(VersionCase{"gauge_v2.bin", 0, "Hvl::Tides::CTideStrategyBase::serialize_from", Maker<CTideStrategyGauge>()},
        VersionCase{"gauge_v2.bin", 17, "Hvl::Tides::CTideStrategyGauge::serialize_from", Maker<CTideStrategyGauge>()},
        VersionCase{"file_v2.bin", 17, "Hvl::Tides::CTideStrategyFile::serialize_from", Maker<CTideStrategyFile>()},
        VersionCase{"closest_v2.bin", 19, "Hvl::Tides::CTideStrategyClosest::serialize_from", Maker<CTideStrategyClosest>()},
        VersionCase{"computed_v1.bin", 20, "Hvl::Tides::CTideStrategyComputed::serialize_from", Maker<CTideStrategyComputed>()},
        VersionCase{"disabled_v1.bin", 16, "Hvl::Tides::CTideStrategyDisabled::serialize_from", Maker<CTideStrategyDisabled>()},
        VersionCase{"mwlm_v1.bin", 16, "Hvl::Tides::CTideStrategyMWLM::serialize_from", Maker<CTideStrategyMWLM>()},
        VersionCase{"source_observation_v2.bin", 0, "Hvl::Tides::CTideSourceBase::serialize_from", Maker<CTideSourceObservation>()},
        VersionCase{"source_observation_v2.bin", 8, "Hvl::Tides::CTideSourceObservation::serialize_from",
            Maker<CTideSourceObservation>()},
        VersionCase{"source_file_v1.bin", 0, "Hvl::Tides::CTideSourceBase::serialize_from", Maker<CTideSourceFile>()},
        VersionCase{"source_file_v1.bin", 8, "Hvl::Tides::CTideSourceFile::serialize_from", Maker<CTideSourceFile>()}));

TEST(Tides, CutStreamsFailInTheArchive)
{
    for (const char* name : {"gauge_v2.bin", "closest_v1.bin", "computed_v1.bin", "source_observation_v2.bin",
             "source_file_v1.bin"}) {
        const ByteVector whole = Golden(name);
        for (size_t n = 0; n < whole.size(); ++n) {
            const ByteVector cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
            std::unique_ptr<Hvl::ISerializable> object;
            const std::string file = name;
            if (file.rfind("gauge", 0) == 0)
                object = std::make_unique<CTideStrategyGauge>();
            else if (file.rfind("closest", 0) == 0)
                object = std::make_unique<CTideStrategyClosest>();
            else if (file.rfind("computed", 0) == 0)
                object = std::make_unique<CTideStrategyComputed>();
            else if (file.rfind("source_obs", 0) == 0)
                object = std::make_unique<CTideSourceObservation>();
            else
                object = std::make_unique<CTideSourceFile>();
            ByteVectorArchive archive(cut);
            try {
                object->serialize_from(archive);
                ADD_FAILURE() << name << " cut at " << n;
            } catch (const IArchiveException& e) {
                EXPECT_EQ(e.code(), 7);
            }
        }
    }
}

TEST(Tides, HugeSourceCountEndsAtTheDataEnd)
{
    ByteVector bytes = Golden("gauge_v2.bin");
    PutInt32(bytes, 34, -1); // count of 4294967295 with three ids behind it
    CTideStrategyGauge s;
    ByteVectorArchive archive(bytes);
    EXPECT_THROW(s.serialize_from(archive), IArchiveException);
}

// ---------------------------------------------------------------- equality

TEST(Tides, StrategyEqualityLooksAtEveryMember)
{
    const auto base = SampleClosest();
    const std::vector<std::function<void(CTideStrategyClosest&)>> changes = {
        [](CTideStrategyClosest& s) { s.SetId(4); },
        [](CTideStrategyClosest& s) { s.SetName("closest"); },
        [](CTideStrategyClosest& s) { s.SetOption(1); },
        [](CTideStrategyClosest& s) { s.SetValue(0.0F); },
        [](CTideStrategyClosest& s) { s.SetTimeoutEnabled(true); },
        [](CTideStrategyClosest& s) { s.SetTimeout(61.0F); },
        [](CTideStrategyClosest& s) { s.SetOption2(0); },
        [](CTideStrategyClosest& s) { s.AddSourceId(2); },
        [](CTideStrategyClosest& s) {
            s.ClearSourceIds();
            s.AddSourceId(2);
            s.AddSourceId(1);
        },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        auto changed = base->Clone();
        changes[i](static_cast<CTideStrategyClosest&>(*changed));
        EXPECT_FALSE(*changed == *base) << i;
        EXPECT_TRUE(*changed != *base) << i;
    }
    EXPECT_TRUE(*base->Clone() == *base);

    // Same id and name, another class.
    CTideStrategyGauge gauge;
    gauge.SetId(3);
    gauge.SetName("Closest");
    EXPECT_FALSE(base->operator==(gauge));
    EXPECT_FALSE(gauge.operator==(*base));
    const auto disabled = Named<CTideStrategyDisabled>(1, "x");
    const auto mwlm = Named<CTideStrategyMWLM>(1, "x");
    EXPECT_FALSE(disabled->operator==(*mwlm));
    EXPECT_TRUE(disabled->operator!=(*mwlm));

    auto nan = SampleComputed();
    nan->SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(*nan == *nan->Clone());
}

TEST(Tides, CloneIsIndependent)
{
    auto original = SampleGauge();
    auto copy = original->Clone();
    original->AddSourceId(1);
    original->SetName("changed");
    auto& gauge = static_cast<CTideStrategyGauge&>(*copy);
    EXPECT_EQ(gauge.GetSourceCount(), 3);
    EXPECT_EQ(gauge.GetName(), "Gauge");
}

TEST(Tides, SameSourceIgnoresIdsAndSettings)
{
    auto a = SampleObservation();
    auto b = CreateTideSourceObservation();
    static_cast<CTideSourceObservation&>(*b).SetObservationId(5);
    b->SetId(30);
    EXPECT_TRUE(a->IsSameSource(*b));
    EXPECT_FALSE(*a == *b);
    EXPECT_TRUE(*a != *b);

    auto c = a->Clone();
    static_cast<CTideSourceObservation&>(*c).GetFiltering()._real_setting = 0.5;
    EXPECT_TRUE(a->IsSameSource(*c));
    EXPECT_FALSE(*a == *c);

    auto file = SampleFileSource();
    auto other = file->Clone();
    static_cast<CTideSourceFile&>(*other).SetFilePath("Tide/port.tid");
    EXPECT_FALSE(file->IsSameSource(*other));
    other->SetId(99);
    static_cast<CTideSourceFile&>(*other).SetFilePath("tide/port.tid");
    EXPECT_TRUE(file->IsSameSource(*other));
    EXPECT_FALSE(*file == *other);
    EXPECT_FALSE(file->IsSameSource(*a));
    EXPECT_FALSE(a->IsSameSource(*file));
}

TEST(Tides, DumpWritesBaseLinesFirst)
{
    std::ostringstream out;
    SampleFileSource()->Dump(out);
    EXPECT_EQ(out.str(), "===================\nCTideSourceBase\n_id: 12\nCTideSourceFile\n_node_id: 8\n_file_path: tide/port.tid\n");
    std::ostringstream obs;
    SampleObservation()->Dump(obs);
    EXPECT_EQ(obs.str(), "===================\nCTideSourceBase\n_id: 11\nCTideSourceObservation\n_observation_id: 5\n");
}

TEST(Tides, CreateTideStrategyByTypeCode)
{
    const struct {
        int type;
        bool made;
    } cases[] = {{1, true}, {2, true}, {-1, true}, {-2, true}, {-3, true}, {-9, true}, {0, false}, {-4, false},
        {-5, false}, {-8, false}, {3, false}, {-10, false}};
    for (const auto& c : cases) {
        const auto s = CreateTideStrategy(c.type);
        EXPECT_EQ(static_cast<bool>(s), c.made) << c.type;
        if (s) {
            EXPECT_EQ(s->GetType(), c.type);
        }
    }
    const auto closest = CreateTideStrategy(2);
    const auto& c = static_cast<const CTideStrategyClosest&>(*closest);
    EXPECT_EQ(c.GetOption(), -1);
    EXPECT_EQ(c.GetTimeout(), 60.0F);
    EXPECT_EQ(static_cast<const CTideStrategyFile&>(*CreateTideStrategy(-2)).GetTimeout(), 300.0F);
    EXPECT_EQ(CreateTideSourceObservation()->GetType(), 1);
}

// ---------------------------------------------------------------- collections

TEST(Tides, AddKeepsAFreeIdAndRenumbersATakenOne)
{
    CTideSettings settings;
    auto first = CreateTideSourceObservation();
    first->SetId(5);
    EXPECT_EQ(settings.AddSource(std::move(first)), 5U);

    auto taken = SampleFileSource();
    taken->SetId(5);
    const uint32_t renumbered = settings.AddSource(std::move(taken));
    EXPECT_NE(renumbered, 5U);
    EXPECT_NE(renumbered, 0U);
    EXPECT_EQ(settings.GetSources().back()->GetId(), renumbered);

    const uint32_t fresh = settings.AddSource(CreateTideSourceObservation());
    EXPECT_NE(fresh, 0U);
    EXPECT_NE(fresh, 5U);
    EXPECT_NE(fresh, renumbered);
    EXPECT_EQ(settings.AddSource(nullptr), 0U);
    EXPECT_EQ(settings.GetSources().size(), 3U);

    // Strategies count their ids apart from the sources.
    auto strategy = CreateTideStrategy(-1);
    strategy->SetId(5);
    EXPECT_EQ(settings.AddStrategy(std::move(strategy)), 5U);
    EXPECT_NE(settings.AddStrategy(CreateTideStrategy(-1)), 5U);
}

TEST(Tides, FindsTheFirstMatchOfItsKind)
{
    CTideSettings settings;
    auto file = SampleFileSource(); // node 8
    settings.AddSource(std::move(file));
    auto obs = std::make_unique<CTideSourceObservation>();
    obs->SetObservationId(8);
    settings.AddSource(std::move(obs));
    auto second = std::make_unique<CTideSourceObservation>();
    second->SetObservationId(8);
    settings.AddSource(std::move(second));

    auto* found = settings.FindObservationSource(8);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, settings.GetSources()[1].get());
    EXPECT_EQ(settings.FindFileSource(8), settings.GetSources()[0].get());
    EXPECT_EQ(settings.FindFileSource(5), nullptr);
    EXPECT_EQ(settings.FindObservationSource(12), nullptr);

    settings.AddStrategy(CreateTideStrategy(1));
    settings.AddStrategy(CreateTideStrategy(-9));
    settings.AddStrategy(CreateTideStrategy(-9));
    EXPECT_EQ(settings.FindStrategyByType(-9), settings.GetStrategies()[1].get());
    EXPECT_EQ(settings.FindStrategyByType(2), nullptr);
}

} // namespace
