/*
 * Pins down how a transformation stores, prints and reports its parameters, and how a
 * transformation_definition turns one into a ready operation. Parameters are reached through typed
 * setters or through ids with text, and a separate query tells whether one counts as set. The
 * definition owns its transformation, passes end names and indices on to it and caches the
 * operation made from it until reverse() drops that. Two small subclasses help: one counts calls
 * of update_derived, the other opens up the base constructors. Expected numbers are compared
 * exactly, without a tolerance.
 */
#include "geo2/operations/transformation.h"

#include "geo2/operations/datum_operations.h"

#include <gtest/gtest.h>

using namespace Hvl::geo2;

namespace {
// A transformation that counts its recomputations.
class counting_transformation : public null_transformation {
public:
    using null_transformation::null_transformation;
    std::unique_ptr<transformation> clone() const override
    {
        // The copy constructor takes the count along, so a clone starts at this object's updates
        // and not at 0.
        return std::make_unique<counting_transformation>(*this);
    }
    // Derives nothing; it makes the call visible, so a test can tell a change that reached this
    // hook from one that did not.
    void update_derived() override { ++updates; }
    int updates = 0;
};

// The bare base, for its constructors.
class plain_transformation : public transformation {
public:
    using transformation::transformation;
    // The factories return null, so objects of this class serve for constructors and getters but
    // cannot supply an operation or a transform.
    std::unique_ptr<operation> create_operation() const override { return nullptr; }
    int32_t operation_type() const override { return operation_type::null; }
    std::unique_ptr<transformation> clone() const override { return std::make_unique<plain_transformation>(*this); }
    std::unique_ptr<transform> create_transform() const override { return nullptr; }
    bool is_identity() const override { return false; }
    void update_derived() override {}
};

// A bare cast without a range check, so a table can also pass numbers that are answered with
// "unknown parameter", such as 7, 25 and -1.
transformation_parameter_id_t id(int i) { return static_cast<transformation_parameter_id_t>(i); }
} // namespace

TEST(TransformationItem, ParameterTable)
{
    // 4113 is 0x1011. The row with id 11 expects it back as decimal text.
    counting_transformation t(4113);
    // The last argument asks for a notification. Six setters pass true here, and still the count
    // has to stay at 0.
    t.set_offsets(0.5, -0.25, 12.0, true);
    t.set_factor(4.0, true);
    t.set_accuracy(1.5, true);
    t.set_variant(3, true);
    t.set_extra_code(77, true);
    t.set_family(4, true);
    t.set_name("T");
    EXPECT_EQ(t.updates, 0); // none of these is used

    struct row {
        int id;
        double value;
        const char* text;
        int kind;
        bool set;
    };
    // The text format depends on the parameter: offsets and accuracy print with 4 decimals (0.5
    // gives 0.5000), the factor with 15. The value column is 0.0 where a parameter has text but no
    // value of its own here, as for id 10 with the text 4. A default can count as set too: ids 6
    // and 8 report WGS 84 although no ellipsoid was given.
    const row rows[] = {
        {0, 0.0, "T", 0, false},
        {1, 0.0, "0", 0, false},
        {2, 0.0, "", 0, false},
        {3, 0.0, "-1", 0, false},
        {4, 0.0, "", 0, false},
        {5, 0.0, "-1", 0, false},
        {6, 0.0, "WGS 84", 0, true},
        {7, 0.0, "unknown parameter", 0, false},
        {8, 0.0, "WGS 84", 0, true},
        {9, 0.0, "unknown parameter", 0, false},
        {10, 0.0, "4", 0, true},
        {11, 0.0, "4113", 0, false},
        {12, 0.5, "0.5000", 2, true},
        {13, -0.25, "-0.2500", 2, true},
        {14, 12.0, "12.0000", 1, true},
        {15, 4.0, "4.000000000000000", 3, true},
        {16, 0.0, "", 0, false},
        {17, 0.0, "1.000000000000000", 0, false},
        {18, 0.0, "", 0, false},
        {19, 0.0, "1.000000000000000", 0, false},
        {20, 0.0, "", 0, false},
        {21, 0.0, "1.000000000000000", 0, false},
        {22, 1.5, "1.5000", 1, true},
        {23, 0.0, "3", 0, true},
        {24, 0.0, "77", 0, true},
        {25, 0.0, "unknown parameter", 0, false},
        {-1, 0.0, "unknown parameter", 0, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(t.parameter_value(id(r.id)), r.value) << r.id;
        EXPECT_EQ(t.parameter_text(id(r.id)), r.text) << r.id;
        EXPECT_EQ(t.parameter_unit_kind(id(r.id)), r.kind) << r.id;
        // This type uses the two ellipsoids, 6 and 8, and nothing else in the table, which is why
        // the notified setters above left the count at 0.
        EXPECT_EQ(t.uses_parameter(id(r.id)), r.id == 6 || r.id == 8) << r.id;
    }
    for (const auto& r : rows)
        EXPECT_EQ(t.is_parameter_set(id(r.id)), r.set) << r.id;
    // Units count as set once named.
    t.set_default_linear_unit();
    EXPECT_TRUE(t.is_parameter_set(tp_linear_unit_factor));
    EXPECT_EQ(t.parameter_text(tp_linear_unit_name), "meter");

    // Only a notified ellipsoid change reaches update_derived.
    t.set_source_ellipsoid(datum_ellipsoid::bessel_1841(), true);
    EXPECT_EQ(t.updates, 1);
    t.set_target_ellipsoid(datum_ellipsoid::bessel_1841(), false);
    EXPECT_EQ(t.updates, 1);
    // The text setter follows the same rule as the typed ones: the offset is stored even with
    // notification on, but it is not a used parameter, so the count stays at 1.
    t.set_parameter_text(tp_first_offset, "1.5", true);
    EXPECT_EQ(t.first_offset(), 1.5);
    EXPECT_EQ(t.updates, 1);
}

TEST(TransformationItem, AuthorityBitsAndTextSetters)
{
    null_transformation t;
    EXPECT_FALSE(t.is_parameter_set(tp_authority_name));
    t.set_parameter_text(tp_authority_name, "EPSG", false);
    t.set_parameter_text(tp_authority_code, "1234", false);
    EXPECT_TRUE(t.is_parameter_set(tp_authority_code));
    // An empty text takes the name away again, and its set bit goes with it.
    t.set_parameter_text(tp_authority_name, "", false);
    EXPECT_FALSE(t.is_parameter_set(tp_authority_name));

    // The variant cannot be changed through text: the call leaves 0 and a clear bit, whereas
    // set_variant in the table test stores its 3.
    t.set_parameter_text(tp_variant, "2", false);
    EXPECT_EQ(t.variant(), 0);
    EXPECT_FALSE(t.is_parameter_set(tp_variant));
    // 530 is 0x0212, one of the kinds in the default unit table further down.
    t.set_parameter_text(tp_coordinate_kind, "530", false);
    EXPECT_EQ(t.coordinate_kind(), 530);
    EXPECT_TRUE(t.is_parameter_set(tp_coordinate_kind));
    // The code arrives before its authority name, and setting the name afterwards must not lose
    // it.
    t.set_parameter_text(tp_method_code, "9603", false);
    t.set_parameter_text(tp_method_authority_name, "EPSG", false);
    EXPECT_TRUE(t.is_parameter_set(tp_method_code));
    EXPECT_EQ(t.parameter_text(tp_method_code), "9603");
    t.set_parameter_text(tp_linear_unit_factor, "0.3048", false);
    EXPECT_EQ(t.linear_unit().factor(), 0.3048);
    // A text that is no number must leave the earlier 0.3048 in place instead of turning the
    // factor into 0.
    t.set_parameter_text(tp_linear_unit_factor, "abc", false);
    EXPECT_EQ(t.linear_unit().factor(), 0.3048);
}

// A malformed number read from WKT leaves the value and its bit alone.
TEST(TransformationItem, TextWithoutANumberChangesNothing)
{
    struct row {
        transformation_parameter_id_t id;
        const char* text;
        double value;
        bool set;
    };
    // Leading blanks and trailing text are accepted, so " 7e-3" gives 0.007 and "-3.5m" gives
    // -3.5. "nan?" has to be refused, although a C parser such as strtod would read a NaN from it.
    // The untouched factor is 1.0, the other untouched values are 0.0.
    const row rows[] = {
        {tp_accuracy, "abc", 0.0, false},   {tp_accuracy, "0.25", 0.25, true},
        {tp_first_offset, "", 0.0, false},  {tp_third_offset, "-3.5m", -3.5, true},
        {tp_factor, "x1", 1.0, false},      {tp_factor, "2", 2.0, true},
        {tp_accuracy, " 7e-3", 0.007, true}, {tp_second_offset, "nan?", 0.0, false},
    };
    for (const auto& r : rows) {
        // A fresh object for each row, because ids repeat: a bit set by the accuracy row with 0.25
        // would otherwise still be there for a later one.
        null_transformation t;
        t.set_parameter_text(r.id, r.text, false);
        EXPECT_EQ(t.parameter_value(r.id), r.value) << r.text;
        EXPECT_EQ(t.is_parameter_set(r.id), r.set) << r.text;
    }
}

TEST(TransformationItem, FactorAndItsReciprocal)
{
    null_transformation t;
    // A zero factor has no reciprocal, so the call is ignored: value, reciprocal and bit stay as
    // they were.
    t.set_factor(0.0, false);
    EXPECT_EQ(t.factor(), 1.0);
    EXPECT_EQ(t.reciprocal_factor(), 1.0);
    EXPECT_FALSE(t.is_parameter_set(tp_factor));
    t.set_factor(4.0, false);
    EXPECT_EQ(t.reciprocal_factor(), 0.25);
    EXPECT_TRUE(t.is_parameter_set(tp_factor));
    // Not exactly zero but still refused as too small, so the 4.0 from before survives.
    t.set_factor(1e-17, false);
    EXPECT_EQ(t.factor(), 4.0);
    // The constructor with a factor of 0.0 keeps 1.0 and leaves the bit.
    const plain_transformation made(1, 4113, 1.0, 2.0, 3.0, 0.0);
    EXPECT_EQ(made.factor(), 1.0);
    EXPECT_FALSE(made.is_parameter_set(tp_factor));
    EXPECT_TRUE(made.is_parameter_set(tp_third_offset));
    // This constructor takes the two ellipsoids ahead of the offsets. The factor of 2.0 must
    // arrive together with its derived reciprocal, 0.5.
    const plain_transformation scaled(1, 4113, datum_ellipsoid::bessel_1841(), datum_ellipsoid::wgs_84(), 0.0, 0.0,
                                      0.0, 2.0);
    EXPECT_EQ(scaled.reciprocal_factor(), 0.5);
    EXPECT_EQ(scaled.parameter_text(tp_source_ellipsoid), "Bessel 1841");
    const null_transformation copy(t);
    EXPECT_EQ(copy.reciprocal_factor(), 0.25);
}

TEST(TransformationItem, DefaultUnitsFromTheKindsHighByte)
{
    struct row {
        int32_t kind;
        const char* linear;
        const char* angular;
        double factor;
        int32_t code;
        const char* authority;
    };
    // The high byte selects one unit: 0x01, 0x02 and 0x04 choose radian, degree and grad; 0x10,
    // 0x20, 0x40 and 0x80 choose meter, foot, US survey foot and survey unit. Factor, code and
    // authority belong to the selected unit, the other name is the one preset in the loop.
    const row rows[] = {
        {0x0112, "meter", "radian", 1.0, 9101, "EPSG"},
        {0x0212, "meter", "degree", 0.017453292519943295, 9102, "EPSG"},
        {0x0412, "meter", "grad", 0.015707963267948967, 9105, "EPSG"},
        {0x1011, "meter", "degree", 1.0, 9001, "EPSG"},
        {0x2014, "foot", "degree", 0.3048, 9002, "EPSG"},
        {0x4014, "US survey foot", "degree", 0.304800609601219, 9003, "EPSG"},
        {0x8014, "survey unit", "degree", 1.0, 9000, "HVL"},
    };
    for (const auto& r : rows) {
        null_transformation t(r.kind);
        // Both units are preset so that the one the kind does not select can be seen to stay:
        // 0x2014 installs the foot and must leave the degree alone.
        t.set_linear_unit(unit_of_measure::meter());
        t.set_angular_unit(unit_of_measure::degree());
        t.set_default_units();
        EXPECT_EQ(t.linear_unit().name(), r.linear) << r.kind;
        EXPECT_EQ(t.angular_unit().name(), r.angular) << r.kind;
        // The mask finds the unit to check: 0x0212 & 0x0700 is 0x0200, so the angular one; 0x1011
        // & 0x0700 is 0, so the linear one.
        const unit_of_measure installed = (r.kind & 0x0700) ? t.angular_unit() : t.linear_unit();
        EXPECT_EQ(installed.factor(), r.factor) << r.kind;
        EXPECT_EQ(installed.authority_code(), r.code) << r.kind;
        EXPECT_EQ(installed.authority_name(), r.authority) << r.kind;
    }
    // Kind 0 selects no unit. The foot is kept, and the angular unit that was never given remains
    // without a name.
    null_transformation none(0);
    none.set_linear_unit(unit_of_measure::foot());
    none.set_default_units();
    EXPECT_EQ(none.linear_unit().name(), "foot");
    EXPECT_EQ(none.angular_unit().name(), "");
}

TEST(TransformationItem, EqualityIsExact)
{
    null_transformation t(4113);
    t.set_accuracy(0.5, false);
    null_transformation copy(t);
    EXPECT_TRUE(copy == t);
    // The two differ by 1e-12 only, which a comparison with a tolerance of, say, 1e-9 would pass
    // as equal.
    copy.set_accuracy(0.5 + 1e-12, false);
    EXPECT_TRUE(copy != t);
    null_transformation other(t);
    other.set_offsets(0.0, 0.0, 1e-15, false);
    EXPECT_FALSE(other == t);
}

TEST(TransformationDefinition, NamingTable)
{
    struct row {
        const char* legend;
        const char* initial;
        const char* source;
        const char* target;
        bool rebuild;
        const char* name;
    };
    // With both names present the result is "source to target", but without rebuild an existing
    // name wins. With rebuild, a missing target empties the name while a missing source leaves it:
    // "Old" with "" and "WGS 84" stays "Old".
    const row rows[] = {
        {"both names, rebuild", "", "ED50", "WGS 84", true, "ED50 to WGS 84"},
        {"no rebuild keeps a name", "Old", "ED50", "WGS 84", false, "Old"},
        {"no rebuild names an empty one", "", "ED50", "WGS 84", false, "ED50 to WGS 84"},
        {"empty target empties", "Old", "ED50", "", true, ""},
        {"only a target keeps", "Old", "", "WGS 84", true, "Old"},
    };
    for (const auto& r : rows) {
        transformation_definition d;
        // The initial name has to be in place first, since the next call looks at it to decide
        // whether to keep it.
        d.set_name(r.initial);
        d.set_source_and_target_names(r.source, r.target, r.rebuild);
        EXPECT_EQ(d.name(), r.name) << r.legend;
    }
}

TEST(TransformationDefinition, ReverseSwapsReferencesAndDropsTheOldOperation)
{
    transformation_definition d;
    // The transformation is put in before names and indices, so the checks below can see both
    // passed on to it.
    d.set_transformation(std::make_unique<null_transformation>(4113));
    d.set_source_and_target_names("ED50", "WGS 84", true);
    d.set_source_and_target_indices(3, 5);
    d.source_reference().set_authority(authority("EPSG", 4230));
    EXPECT_EQ(d.get_transformation()->source_reference().name(), "ED50");
    EXPECT_EQ(d.get_transformation()->target_reference().index(), 5);

    // The first call builds the operation and caches it, the second returns the same pointer. The
    // definition keeps ownership.
    operation* first = d.get_operation();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(d.get_operation(), first);
    EXPECT_EQ(first->source_end().name(), "ED50");
    EXPECT_EQ(first->target_end().name(), "WGS 84");
    EXPECT_EQ(d.cached_operation(), first);

    // Swaps the two references whole, so index 5 becomes the source and code 4230 moves to the
    // target, and builds the name anew. The cached operation goes, so first must not be used from
    // here on.
    d.reverse();
    EXPECT_EQ(d.name(), "WGS 84 to ED50");
    EXPECT_EQ(d.source_reference().index(), 5);
    EXPECT_EQ(d.target_reference().authority_code(), 4230);
    EXPECT_EQ(d.cached_operation(), nullptr);
    operation* reversed = d.get_operation();
    EXPECT_EQ(reversed->source_end().name(), "WGS 84");
    EXPECT_EQ(d.get_transformation()->source_reference().index(), 5);

    // Reverses once more and returns the operation for the new direction, which puts the
    // definition back to its first name.
    operation* again = d.reverse_operation();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->source_end().name(), "ED50");
    EXPECT_EQ(d.name(), "ED50 to WGS 84");

    // With no transformation held there is nothing to build from, and all three calls answer with
    // null.
    transformation_definition empty;
    EXPECT_EQ(empty.get_operation(), nullptr);
    EXPECT_EQ(empty.create_operation(), nullptr);
    EXPECT_EQ(empty.reverse_operation(), nullptr);
}

TEST(TransformationDefinition, OwnershipCopiesAndBuiltIn)
{
    transformation_definition d;
    d.set_source_and_target_names("A", "B", true);
    auto held = std::make_unique<null_transformation>(4113);
    // Stays usable after the move, because ownership passes to d and the object itself does not
    // change its address.
    null_transformation* raw = held.get();
    d.set_transformation(std::move(held));
    d.set_transformation_copy(raw); // the held one itself: nothing
    EXPECT_EQ(d.get_transformation(), raw);
    // Fills the cache, so that the checks below can tell a created operation and a copied
    // definition from it.
    d.get_operation();

    const auto made = d.create_operation();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made.get(), d.cached_operation());
    EXPECT_EQ(made->target_end().name(), "B");
    // made is still alive here, so a second operation must have another address; had it been freed
    // first, the address could come back.
    EXPECT_NE(d.create_operation(), made);

    // The copy gets an equal transformation of its own but not the cached operation.
    const transformation_definition copy(d);
    EXPECT_NE(copy.get_transformation(), raw);
    EXPECT_TRUE(*copy.get_transformation() == *raw);
    EXPECT_EQ(copy.cached_operation(), nullptr);

    EXPECT_FALSE(d.is_built_in());
    // The mark sits on the held transformation, and the definition reports it as its own.
    raw->set_status(status_built_in);
    EXPECT_TRUE(d.is_built_in());
    // This destroys the held object, so raw dangles from here on. The mark set next is on the
    // definition itself.
    d.set_transformation(nullptr);
    EXPECT_EQ(d.get_transformation(), nullptr);
    d.set_status(status_built_in);
    EXPECT_TRUE(d.is_built_in());

    d.set_default_unit();
    EXPECT_EQ(d.unit().name(), "meter");
    d.set_default_area();
    EXPECT_EQ(d.area().name(), "World");
    EXPECT_EQ(d.area().authority_code(), 1262);
}

TEST(NullTransformation, BuildsAnIdentityAndANullOperation)
{
    null_transformation t(4113);
    EXPECT_EQ(t.operation_type(), operation_type::null);
    EXPECT_TRUE(t.is_identity());
    EXPECT_EQ(t.create_transform()->tag(), make_tag("iden"));
    EXPECT_EQ(t.method_name(), "");
    EXPECT_EQ(t.method_authority().name(), "EPSG");
    EXPECT_EQ(t.method_authority().code(), 0);
    const auto op = t.create_operation();
    EXPECT_EQ(op->type(), operation_type::null);
    EXPECT_EQ(op->source_end().kind(), 4113);
    EXPECT_EQ(op->target_end().kind(), 4113);

    // Unchecked pass-through in both directions.
    const position_item anything("X", 9, 274, {1.0, 2.0, 3.0});
    // The clone is a temporary that lives until the end of this statement, so its result is read
    // within it. Running a clone also leaves op untouched for the backward step.
    EXPECT_EQ(op->clone()->forward(anything)->value(), anything.value());
    position_item* back = op->backward(anything);
    EXPECT_EQ(back, &op->source_end());
    EXPECT_TRUE(op->target_end().is_valid());

    // Fills the cache of t, otherwise the null found after the assignment would prove nothing.
    t.get_operation();
    null_transformation assigned;
    assigned = t;
    EXPECT_EQ(assigned.cached_operation(), nullptr); // the cache is not the parameters
    EXPECT_EQ(assigned.coordinate_kind(), 4113);
}
