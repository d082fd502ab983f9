// The datum transformations from the Datum Shift header records, their
// rotation origins and epochs, the method kinds and the authorities taken
// from shift model descriptions.
#include "geo2/manager/geodetic_database.h"
#include "geo2/manager/tests/hdb_fixture.h"

#include "geo2/grids/transformation_grid.h"
#include "geo2/operations/geographic_transformation.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/norway_offshore.h"
#include "geo2/operations/polynomial_transformation.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace {

using hdbtest::header_list;
using hdbtest::manager_of;
using Hvl::geo2::coordinate_manager;
using Hvl::geo2::transformation_matrix;
using Hvl::geo2::transformation_matrix_epoch;

// Both ellipsoids are fixed whatever names are passed: a case that calls its first datum "ETRS89"
// still computes on International 1924. The records added later refer to these datums by the ids 1
// and 2, so this has to stay in step with them.
void two_datums(header_list& h, const char* first = "ED50", const char* second = "WGS 84")
{
    h.datum(1, first, "International 1924", 6378388.0, 297.0);
    h.datum(2, second, "WGS 84", 6378137.0, 298.257223563);
}

// The ids a and b give the pair in the direction of its shift record. The braces zero the record
// first, so fields not set here read as 0.
void add_origin(header_list& h, int32_t a, int32_t b, int32_t mode, double x, double y, double z)
{
    sDatumCentreRecord c{};
    c.nFromDatumId = a;
    c.nToDatumId = b;
    c.nMode = mode;
    c.dX = x;
    c.dY = y;
    c.dZ = z;
    h.list.AddEntry(188, sizeof c, &c);
}

// The second epoch matters for modes 2 and 3 only, so the mode 1 cases leave it at 0.
void add_epoch(header_list& h, int32_t a, int32_t b, int32_t mode, double reference, double epoch,
               double second = 0.0)
{
    sDatumEpochRecord e{};
    e.nFromDatumId = a;
    e.nToDatumId = b;
    e.nMode = mode;
    e.dReferenceEpoch = reference;
    e.dEpoch = epoch;
    e.dSecondEpoch = second;
    h.list.AddEntry(247, sizeof e, &e);
}

// Only one translation rate, one rotation rate and the scale rate are filled; the other rates stay
// zero. Tests can therefore check one value of each sort and know which argument it came from.
void add_rates(header_list& h, int32_t a, int32_t b, double dx, double rz, double ppm)
{
    sDatumShiftRecord r{};
    r.nFromDatumId = a;
    r.nToDatumId = b;
    r.dX = dx;
    r.rZ = rz;
    r.dScalePpm = ppm;
    h.list.AddEntry(246, sizeof r, &r);
}

// Null means either that no definition leads from a to b or that the one found is not a Helmert,
// so a single ASSERT_NE covers both. The pointer is borrowed from the manager, which is why each
// caller keeps its manager in a named local.
const transformation_matrix* helmert_between(const coordinate_manager& m, const std::string& a, const std::string& b)
{
    const auto* d = m.find_transformation(a, b);
    return d ? dynamic_cast<const transformation_matrix*>(d->get_transformation()) : nullptr;
}

TEST(HdbShifts, SevenParameterHelmert)
{
    header_list h;
    two_datums(h);
    h.shift(1, 2, -87.0, -98.0, -121.0, 0.1, 0.2, 0.3, 1.5);
    const coordinate_manager m = manager_of(h, false);
    const auto* t = helmert_between(m, "ED50", "WGS 84");
    ASSERT_NE(t, nullptr);
    // The cast in helmert_between also accepts derived classes such as the time-dependent one;
    // comparing typeid demands the plain class itself.
    EXPECT_EQ(typeid(*t), typeid(transformation_matrix));
    // Exact comparison is meant: the numbers pass through in the record's own units, 0.2 staying
    // 0.2 arc-seconds and 1.5 staying 1.5 parts per million, and the unit objects tell how to read
    // them.
    EXPECT_EQ(t->translations()[0], -87.0);
    EXPECT_EQ(t->translations()[2], -121.0);
    EXPECT_EQ(t->rotations()[1], 0.2);
    EXPECT_EQ(t->scale_difference(), 1.5);
    EXPECT_EQ(t->angular_unit().authority_code(), 9104); // arc-seconds
    EXPECT_EQ(t->scale_unit().authority_code(), 9202);   // parts per million
    EXPECT_EQ(t->linear_unit().authority_code(), 9001);
    // Flag bit 0 clear: position vector.
    EXPECT_EQ(t->convention(), Hvl::geo2::helmert_convention::position_vector);

    header_list frame;
    two_datums(frame);
    sDatumShiftRecord* s = frame.shift(1, 2, 1.0, 2.0, 3.0, 0.0, 0.0, 1.0);
    // The call to shift returns the record held in the list, so fields without a parameter can
    // still be set, as long as that happens before manager_of reads the list. Bit 0 set selects
    // the coordinate frame convention.
    s->nRotationFlags = 1;
    s->nRotationUnit = 1;
    s->nRotationModel = 7; // out of range: exact
    const coordinate_manager f = manager_of(frame, false);
    const auto* u = helmert_between(f, "ED50", "WGS 84");
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->convention(), Hvl::geo2::helmert_convention::coordinate_frame);
    EXPECT_EQ(u->angular_unit().authority_code(), 9109); // micro-radians
    EXPECT_EQ(u->form(), Hvl::geo2::helmert_form::exact);
}

TEST(HdbShifts, HelmertClassesOfOriginAndEpoch)
{
    // The first three flags choose which records accompany the shift, the last two state the
    // outcome. Time dependence needs an epoch and a rate record together: the first row has rates
    // without an epoch, the last an epoch without rates, and both stay static.
    struct class_case {
        const char* legend;
        bool origin;
        bool epoch;
        bool rates;
        bool time_dependent;
        bool keeps_origin;
    };
    const class_case cases[] = {
        {"origin: class 10", true, false, true, false, true},
        {"epoch: class 20", false, true, true, true, false},
        {"origin and epoch: class 30", true, true, true, true, true},
        {"epoch without any rate record: static", false, true, false, false, false},
    };
    for (const class_case& c : cases) {
        SCOPED_TRACE(c.legend);
        header_list h;
        two_datums(h, "ITRF2014", "ETRS89");
        h.shift(1, 2, 0.0547, 0.0522, -0.0741, 0.001701, 0.010290, -0.016632, 0.00212);
        if (c.origin)
            add_origin(h, 1, 2, 1, 3900000.0, 300000.0, 5000000.0);
        if (c.epoch)
            add_epoch(h, 1, 2, 1, 2010.0, 2020.0);
        if (c.rates) {
            add_rates(h, 1, 2, 0.0001, 0.00081, 0.00011);
            // The ids are swapped here. A reader that ignored direction, or simply took the last
            // rate record, would give 9.0 where 0.0001, 0.00081 and 0.00011 are expected below.
            add_rates(h, 2, 1, 9.0, 9.0, 9.0); // another pair's
        }
        const coordinate_manager m = manager_of(h, false);
        const auto* t = helmert_between(m, "ITRF2014", "ETRS89");
        ASSERT_NE(t, nullptr);
        const auto* e = dynamic_cast<const transformation_matrix_epoch*>(t);
        // Both sides are booleans, so a static row fails if it becomes time-dependent just as a
        // time-dependent row fails if it does not.
        EXPECT_EQ(e != nullptr, c.time_dependent);
        if (c.keeps_origin) {
            EXPECT_EQ(t->evaluation_point()[0], 3900000.0);
            EXPECT_EQ(t->evaluation_point()[2], 5000000.0);
        } else {
            // Without an origin record the rotation is about the geocentre, so the evaluation
            // point stays at zero.
            EXPECT_EQ(t->evaluation_point()[0], 0.0);
        }
        // The static rows have no epoch object to look at. The guard also keeps the loop going
        // without a null dereference when the expectation on the class has failed.
        if (e) {
            EXPECT_EQ(e->epoch_mode(), 1);
            EXPECT_EQ(e->reference_epoch(), 2010.0);
            EXPECT_EQ(e->epoch(), 2020.0);
            EXPECT_EQ(e->parameter_rates().translations[0], 0.0001);
            EXPECT_EQ(e->parameter_rates().rotations[2], 0.00081);
            EXPECT_EQ(e->parameter_rates().scale_difference, 0.00011);
        }
    }
}

// A reference epoch of 1900.0 counts as not set. The object keeps the time-dependent class because
// epoch and rate records exist, but its mode and reference epoch become 0 and the rate of 0.001 is
// dropped, so it acts as a static shift.
TEST(HdbShifts, ReferenceEpochOf1900IsNoEpoch)
{
    header_list h;
    two_datums(h, "ITRF2014", "ETRS89");
    h.shift(1, 2, 0.05, 0.05, -0.07);
    add_epoch(h, 1, 2, 2, 1900.0, 2020.0, 2021.0);
    add_rates(h, 1, 2, 0.001, 0.001, 0.001);
    const coordinate_manager m = manager_of(h, false);
    const auto* e = dynamic_cast<const transformation_matrix_epoch*>(helmert_between(m, "ITRF2014", "ETRS89"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->epoch_mode(), 0);
    EXPECT_EQ(e->reference_epoch(), 0.0);
    EXPECT_EQ(e->parameter_rates().translations[0], 0.0);

    // Kinds 2 and 3 of the epoch record take their second epochs.
    for (int32_t mode : {2, 3}) {
        header_list k;
        two_datums(k, "ITRF2014", "ETRS89");
        k.shift(1, 2, 0.05, 0.05, -0.07);
        add_epoch(k, 1, 2, mode, 2010.0, 2020.0, 2025.0);
        add_rates(k, 1, 2, 0.001, 0.001, 0.001);
        const coordinate_manager km = manager_of(k, false);
        const auto* ke = dynamic_cast<const transformation_matrix_epoch*>(helmert_between(km, "ITRF2014", "ETRS89"));
        ASSERT_NE(ke, nullptr);
        EXPECT_EQ(ke->epoch_mode(), mode);
        // The record holds 2010, 2020 and 2025 as reference, first and second epoch. Mode 2
        // evaluates at 2025 and mode 3 at 2010; the first epoch, 2020, is the result in neither.
        EXPECT_EQ(ke->epoch(), mode == 2 ? 2025.0 : 2010.0);
    }
}

TEST(HdbShifts, RecordsNamingNoDatumAddNothing)
{
    header_list h;
    two_datums(h);
    h.shift(3, 2, 1.0, 2.0, 3.0); // datum 3 does not exist
    h.shift(0, 2, 1.0, 2.0, 3.0);
    h.shift(1, 1, 1.0, 2.0, 3.0); // the same datum
    const coordinate_manager m = manager_of(h, false);
    // One count covers the three records, so accepting a single one of them would already fail.
    EXPECT_EQ(m.transformation_count(), 0);
}

TEST(HdbShifts, ZeroShiftOnlyWhenNoneExists)
{
    header_list h;
    two_datums(h);
    h.shift(1, 2, 0.0, 0.0, 0.0);
    // The second record meets a pair that the first has already joined, so it is dropped and the
    // count stays at 1.
    h.shift(1, 2, 0.0, 0.0, 0.0);
    const coordinate_manager m = manager_of(h, false);
    EXPECT_EQ(m.transformation_count(), 1);
    // A HARN datum and its base are one datum to a plain shift.
    header_list harn;
    two_datums(harn, "NAD83 (HARN)", "NAD83");
    // The X shift of 1.0 is deliberately not zero: the record is dropped because of the two datum
    // names, not by the rule for zero shifts above.
    harn.shift(1, 2, 1.0, 0.0, 0.0);
    EXPECT_EQ(manager_of(harn, false).transformation_count(), 0);
}

TEST(HdbShifts, NadconInBothDirections)
{
    // Held in a named local so that the model with id 30 is still there when manager_of runs; a
    // temporary would be gone at the end of its own statement.
    const hdbtest::shift_models_installed models({hdbtest::shift_model(30, "conus", 9613)});
    for (bool with_1986 : {false, true}) {
        SCOPED_TRACE(with_1986);
        header_list h;
        two_datums(h, "NAD83", "NAD27");
        if (with_1986)
            h.datum(3, "NAD83 (1986)", "GRS 1980", 6378137.0, 298.257222101);
        // The record runs from NAD83 to NAD27, but the transformation is expected from NAD27, the
        // direction of a NADCON grid. If a datum "NAD83 (1986)" exists, it takes the place of
        // NAD83 as the target.
        h.shift(1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 30); // kind from the model: NADCON
        const coordinate_manager m = manager_of(h, false);
        const char* target = with_1986 ? "NAD83 (1986)" : "NAD83";
        const auto* d = m.find_transformation("NAD27", target);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->get_transformation()->class_method_code(), 9613);
        // The lookup is by direction, so the record's own order must find nothing; a hit would
        // mean that the transformation had not been turned or had been added twice.
        EXPECT_EQ(m.find_transformation("NAD83", "NAD27"), nullptr);
        // The model has a file: the maker's authority.
        EXPECT_EQ(d->get_authority().name(), "HVL");
        // The code is the id of the model, 30, and not its method code, 9613.
        EXPECT_EQ(d->get_authority().code(), 30);
    }
}

TEST(HdbShifts, KindFromTheShiftModelMethod)
{
    // A NADCON grid of the HARN series gives kind 3.
    const hdbtest::shift_models_installed models({hdbtest::shift_model(31, "flhpgn", 9613)});
    header_list h;
    two_datums(h, "WGS 84", "NAD83 (HARN)");
    h.shift(2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 31);
    const coordinate_manager m = manager_of(h, false);
    // The companion datum without the suffix, the NADCON transformation of
    // the record, and WGS 84 joined to the companion.
    EXPECT_GE(m.find_datum_index("NAD83"), 0);
    // The record names its datums as 2 and 1, so the search starts at the HARN datum although WGS
    // 84 was added first.
    const auto* nadcon = m.find_transformation("NAD83 (HARN)", "WGS 84");
    ASSERT_NE(nadcon, nullptr);
    EXPECT_EQ(nadcon->get_transformation()->class_method_code(), 9613);
    EXPECT_NE(m.find_transformation("WGS 84", "NAD83"), nullptr);
}

TEST(HdbShifts, MethodKinds)
{
    const hdbtest::shift_models_installed models(
        {hdbtest::shift_model(40, "ntv2_0", 9615), hdbtest::shift_model(41, "rdtrans2018", 9282),
         hdbtest::shift_model(101, "", 8653)});
    // Kind and model go into the shift record, source and target name its two datums. The ends
    // used for the lookup are kept apart from these because a kind may turn the transformation:
    // the Irish row records ETRS89 to TM75 and is found from TM75 to ETRS89.
    struct kind_case {
        const char* legend;
        int32_t kind;
        int32_t model;
        const char* source;
        const char* target;
        std::function<bool(const Hvl::geo2::transformation&)> check;
        const char* from; // the ends it is added between
        const char* to;
    };
    const kind_case cases[] = {
        {"Norway offshore, variant of the model id", 1, 101, "ED50", "WGS 84",
         [](const Hvl::geo2::transformation& t) {
             const auto* n = dynamic_cast<const Hvl::geo2::norway_offshore_transformation*>(&t);
             // The cast is tested first, so another class fails the row instead of being
             // dereferenced. Model id 101 has to give variant 1.
             return n && n->variant() == 1;
         },
         "ED50", "WGS 84"},
        {"OSTN02", 6, 0, "ETRS89", "OSGB 1936",
         [](const Hvl::geo2::transformation& t) { return t.class_method_code() == 9633; }, "ETRS89", "OSGB 1936"},
        {"OSTN15", 16, 0, "ETRS89", "OSGB 1936",
         [](const Hvl::geo2::transformation& t) { return t.class_method_code() == 9633; }, "ETRS89", "OSGB 1936"},
        {"Irish polynomial, turned towards TM75", 7, 0, "ETRS89", "TM75",
         [](const Hvl::geo2::transformation& t) {
             return dynamic_cast<const Hvl::geo2::transformation_polynomial*>(&t) != nullptr;
         },
         "TM75", "ETRS89"},
        {"RDNAPTRANS 2018", 9, 41, "ETRS89", "Amersfoort",
         [](const Hvl::geo2::transformation& t) {
             return dynamic_cast<const Hvl::geo2::transformation_grid*>(&t) != nullptr;
         },
         "ETRS89", "Amersfoort"},
        {"abridged Molodensky", 11, 0, "ED50", "WGS 84",
         [](const Hvl::geo2::transformation& t) {
             return dynamic_cast<const Hvl::geo2::transformation_geographic*>(&t) != nullptr;
         },
         "ED50", "WGS 84"},
        {"NTv2", 12, 40, "NAD27", "NAD83",
         [](const Hvl::geo2::transformation& t) { return t.class_method_code() == 9615; }, "NAD27", "NAD83"},
        {"Helmert with ellipsoid heights", 19, 0, "ETRS89", "Amersfoort",
         [](const Hvl::geo2::transformation& t) { return dynamic_cast<const transformation_matrix*>(&t) != nullptr; },
         "ETRS89", "Amersfoort"},
    };
    for (const kind_case& c : cases) {
        SCOPED_TRACE(c.legend);
        header_list h;
        two_datums(h, c.source, c.target);
        h.projection(1, "UTM 30N");
        h.transverse_mercator(0, -3, 500000, 0, 0.9996);
        // The same seven parameters go into every record, the grid and polynomial rows included,
        // so the class that results depends on the kind, the model and the datums, never on the
        // numbers.
        h.shift(1, 2, 565.04, 49.91, 465.84, -0.409, 0.360, -1.869, 4.0772, c.kind, c.model);
        const coordinate_manager m = manager_of(h, false);
        const auto* d = m.find_transformation(c.from, c.to);
        ASSERT_NE(d, nullptr);
        ASSERT_NE(d->get_transformation(), nullptr);
        // On failure the message names the dynamic class of the object, which shows what the kind
        // was turned into.
        EXPECT_TRUE(c.check(*d->get_transformation())) << typeid(*d->get_transformation()).name();
    }
}

TEST(HdbShifts, AuthorityFromTheShiftModel)
{
    using Hvl::geo2::db::transformation_authority;
    // The arguments are the id, the grid file, the method code and the transformation code. Each
    // is a different number, so a result tells which field it was read from.
    const auto with_file = hdbtest::shift_model(12, "grid", 9615, 1313);
    const auto without_file = hdbtest::shift_model(13, "", 9606, 1311);
    const auto bare = hdbtest::shift_model(0, "", 0, 0);
    auto none_id = hdbtest::shift_model(1, "grid", 9615, 1313);
    // An id of -1 stands for no model. Even mode 0, which reports the method code and not the id,
    // must then give no authority.
    none_id->id = Hvl::uint128(-1);
    struct authority_case {
        int mode;
        const Hvl::geo2::wkt::shift_model_info* model;
        const char* name;
        int32_t code;
    };
    // Mode 0 gives the method code under EPSG. Mode 1 gives HVL and the model id if there is a
    // file, otherwise EPSG and the transformation code, so models 12 and 13 give 12 and 1311. Mode
    // 2 gives EPSG with the model id. An unknown mode, a null model or one without codes gives an
    // empty name and -1.
    const authority_case cases[] = {
        {0, with_file.get(), "EPSG", 9615},
        {1, with_file.get(), "HVL", 12},
        {2, with_file.get(), "EPSG", 12},
        {0, without_file.get(), "EPSG", 9606},
        {1, without_file.get(), "EPSG", 1311},
        {0, bare.get(), "", -1},
        {1, bare.get(), "", -1},
        {2, bare.get(), "", -1},
        {3, with_file.get(), "", -1},
        {0, none_id.get(), "", -1},
        {1, nullptr, "", -1},
    };
    for (const authority_case& c : cases) {
        const Hvl::geo2::authority a = transformation_authority(c.mode, c.model);
        EXPECT_EQ(a.name(), c.name) << c.mode;
        EXPECT_EQ(a.code(), c.code) << c.mode;
    }

    header_list h;
    two_datums(h);
    h.shift(1, 2, -87.0, -98.0, -121.0, 0, 0, 0, 0, 8, 13);
    const hdbtest::shift_models_installed models({without_file});
    coordinate_manager m = manager_of(h, false);
    ASSERT_EQ(m.transformation_count(), 1);
    // The definition carries what mode 1 gives for a model without a file: the transformation code
    // 1311, not the id 13.
    EXPECT_EQ(m.transformation_at(0)->get_authority().code(), 1311);
    // Mode 0 goes to the transformation object.
    EXPECT_TRUE(Hvl::geo2::db::set_transformation_authority(0, without_file.get(), &m, 0));
    EXPECT_EQ(m.transformation_at(0)->get_transformation()->authority_code(), 9606);
    // The manager holds one transformation, so index 5 is out of range and is reported as false.
    EXPECT_FALSE(Hvl::geo2::db::set_transformation_authority(0, without_file.get(), &m, 5));
    // Index 0 is valid here; the call fails because the bare model has no authority to hand over.
    EXPECT_FALSE(Hvl::geo2::db::set_transformation_authority(0, bare.get(), &m, 0));
}

} // namespace
