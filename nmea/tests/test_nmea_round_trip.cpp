// Every sentence kind formatted from one record, whole and with each field
// in turn not available (NaN or the mark -999.0), and without a position:
// what the library writes it reads back as the record it came from, a
// value not available as an empty field (read back as none), and a record
// without a position as no fix. The kinds that are only written are checked
// field by field. From records at and beyond each field's bound (positions
// beyond +-90 and +-180 degrees, negative speeds, dilutions and ages, GGA
// qualities outside 0-8, variations beyond 180 degrees, zones beyond 13:59)
// every sentence that has a reader is read back: a value beyond its field
// as none, a position beyond it as no fix.
#include "nmea/tests/nmea_fixture.h"

#include "nmea/ResultFields.h"
#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <tuple>

namespace
{
namespace round_trip
{

// Two table-driven tests and one row test run the same loop: build a record, let a sentence object
// Format it, let the same object Parse the text into a fresh record, and compare. Fill starts each
// looped record from one set of constants. A Variant then replaces one field by a mark, or a Bound
// overwrites one field afterwards. The tables pair a factory for the sentence with a check, and
// the Expect helpers hold the rules that several checks share. The expected values are computed
// from the written record, so a change to a constant, a variant or a bound must be followed
// through the checks that use it.
enum class Field { None, Position, Latitude, Longitude, Height, Speed, Course, Convergence, Hdop, SecondDop,
                   Value, Amount, Heading };

// One way of spoiling the record: Pick puts mark in place of the value of field. For Field::None
// the mark is not used, because no call of Pick asks for None.
struct Variant {
    std::string legend;
    Field field;
    double mark;
};

// Builds the whole record first and then two variants for each field, one per mark, so the 12
// fields give 1 + 12 * 2 = 25 variants. A new Field takes part only when it is added to this table
// and Fill passes its value through Pick.
std::vector<Variant> Variants()
{
    const std::pair<const char*, Field> fields[] = {
        {"position", Field::Position}, {"latitude", Field::Latitude},       {"longitude", Field::Longitude},
        {"height", Field::Height},     {"speed", Field::Speed},             {"course", Field::Course},
        {"convergence", Field::Convergence}, {"hdop", Field::Hdop},         {"second dop", Field::SecondDop},
        {"value", Field::Value},       {"amount", Field::Amount},           {"heading", Field::Heading}};
    std::vector<Variant> variants = {{"whole record", Field::None, 0.0}};
    for (const auto& [name, field] : fields) {
        variants.push_back({std::string(name) + " NaN", field, std::nan("")});
        variants.push_back({std::string(name) + " -999", field, -999.0});
    }
    return variants;
}

constexpr double kLatitude = 48.1173, kLongitude = -11.516667, kHeight = 545.4;
// Course and convergence add up to 359.2 + 1.3 = 360.5, so the true course has to wrap to 0.5 even
// in the whole record.
constexpr float kSpeed = 2.5f, kCourse = 359.2f, kConvergence = 1.3f, kHdop = 1.4f, kSecondDop = 1.2f;
// 3.0 is exact in a float, which lets the checks of GGA and ZDA compare it with EXPECT_EQ.
constexpr float kValue = 3.0f;         // GGA's age, ZDA's zone, RMC's variation
constexpr double kAmount = 46.9;       // GGA's separation, the route sentences' amounts
// Two decimals tell the heading sentences apart: HDT's tenths give 274.1, HRC's hundredths keep
// 274.07.
constexpr double kHeading = 274.07;

// Field::Position marks latitude and longitude together, while the single fields leave the other
// coordinate intact. Height is not part of Position here, so it keeps its value in that variant.
bool Marked(const Variant& v, Field field)
{
    return v.field == field || (v.field == Field::Position && (field == Field::Latitude || field == Field::Longitude));
}

// Fill uses this to write a value and the checks use it again to work out what to expect, so both
// sides agree on which field is marked. The float constants widen to double here and are cast back
// in Fill; NaN and -999.0 both survive that cast.
double Pick(const Variant& v, Field field, double value)
{
    return Marked(v, field) ? v.mark : value;
}

// Sets every field the sentences draw on, since one record serves all kinds. Some members mean
// different things to different sentences, so a caller may have to overwrite one after this call,
// as both looped tests do with nCode for VTG.
void Fill(NmeaRecords& r, const Variant& v)
{
    r.SetTime(2024, 3, 23, 12, 35, 19, 290);
    r.SetPosition(Pick(v, Field::Latitude, kLatitude), Pick(v, Field::Longitude, kLongitude),
                  Pick(v, Field::Height, kHeight));
    r.SetMotion(static_cast<float>(Pick(v, Field::Speed, kSpeed)), static_cast<float>(Pick(v, Field::Course, kCourse)),
                static_cast<float>(Pick(v, Field::Convergence, kConvergence)));
    r.SetDops(static_cast<float>(Pick(v, Field::Hdop, kHdop)), static_cast<float>(Pick(v, Field::SecondDop, kSecondDop)));
    r.result.nStatus = 0; // a valid result
    // GGA and GGK are expected to read this back negated in the position's quality, as -2, while
    // TSS returns it unchanged in nId.
    r.data.nId = 2;       // quality
    r.data.nCode = 8;     // satellites; 11 for VTG's true course
    r.data.fValue = static_cast<float>(Pick(v, Field::Value, kValue));
    r.data.dAmount = Pick(v, Field::Amount, kAmount);
    r.value.dValue = Pick(v, Field::Heading, kHeading);
}

// The comparison is strict, so the mark -999.0 and anything below it count as not available, as do
// NaN and the infinities. The mark is exact in a float, so it is still recognised after a trip
// through the float members.
bool Available(double value)
{
    return std::isfinite(value) && value > -999.0;
}

// Degrees apart on the circle.
double TurnDistance(double a, double b)
{
    // The remainder comes first so that whole turns drop out: 0.5 against 360.5 gives 360, then 0.
    // The smaller way round is then taken: 359.9 against 0.1 gives 359.8, then 0.2.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// Position and fix quality read back: the record's position, or no fix
// with nothing of a position.
void ExpectFix(const NmeaRecords& back, const Variant& v, INT qualityWithPosition)
{
    // A coordinate is judged by itself: with only the latitude marked, the longitude must still
    // read back as written, although the quality drops to 0.
    const bool latitude = !Marked(v, Field::Latitude), longitude = !Marked(v, Field::Longitude);
    EXPECT_NEAR(back.position.dLatitude, latitude ? kLatitude : 0.0, 1e-7);
    EXPECT_NEAR(back.position.dLongitude, longitude ? kLongitude : 0.0, 1e-7);
    EXPECT_EQ(back.position.nQuality, latitude && longitude ? qualityWithPosition : 0) << "no fix without both";
}

// The course over ground and speed of RMC and VTG: empty, and read back as
// none, where the course or the convergence added to it is not available.
void ExpectMotion(const NmeaRecords& back, const Variant& v, bool vtg)
{
    // The true course is a sum, so one unavailable part makes the whole course unavailable; a sum
    // with -999.0 in it would otherwise look like a plain number.
    const double course = Pick(v, Field::Course, kCourse), convergence = Pick(v, Field::Convergence, kConvergence);
    if (Available(course) && Available(convergence)) {
        // The tolerance is half of the one written decimal, 0.05, with a little room for float
        // error. Distance on the circle is needed because the record holds 360.5 where the
        // sentence gives 0.5.
        EXPECT_LT(TurnDistance(back.data.fValue, static_cast<float>(convergence) + static_cast<float>(course)), 0.051);
        EXPECT_GE(back.data.fValue, 0.0f);
        EXPECT_LT(back.data.fValue, 360.0f);
        if (vtg) {
            EXPECT_EQ(back.data.nCode, 11);
        }
    } else {
        EXPECT_EQ(back.data.fValue, -999.0f);
        if (vtg) {
            EXPECT_EQ(back.data.nCode, 0);
        }
    }
    // Speed is independent of the course, so it is checked in both cases above. Both sides are
    // converted to knots because the rounding to two decimals, at most 0.005, happens in that
    // unit.
    const double speed = Pick(v, Field::Speed, kSpeed);
    if (Available(speed))
        EXPECT_NEAR(UnitsToKnots(back.data.dAmount), UnitsToKnots(speed), 0.0051);
    else
        EXPECT_EQ(back.data.dAmount, -999.0);
}

// A dilution read back: the record's, or none.
void ExpectDilution(const NmeaRecords& back, double dilution)
{
    if (Available(dilution))
        EXPECT_NEAR(back.position.fDilution, dilution, 0.051);
    else
        EXPECT_EQ(back.position.fDilution, -999.0f);
}

void ExpectTime(const NmeaRecords& back, bool date)
{
    // The 290 milliseconds given to Fill must come back as the fraction .290000, so a reader that
    // drops the fraction fails here.
    EXPECT_EQ(ClockText(back.time), "12:35:19.290000");
    if (date) {
        EXPECT_EQ(back.time.wYear, 2024);
        EXPECT_EQ(back.time.wMonth, 3);
        EXPECT_EQ(back.time.wDay, 23);
    }
}

// One row of the first test's table. The factory returns a new sentence for each use of the row,
// and check receives that same sentence so that it can parse the text itself; kinds that are only
// written leave the parameter unnamed.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<CNMEA>()> make;
    // Checks the text and, for the kinds that parse, what it reads back as.
    std::function<void(CNMEA&, const CString&, const Variant&)> check;
};

// Only the data record is handed to Parse, yet the callers look at the time, position and value of
// the same NmeaRecords afterwards. That works because those records are reached through data. The
// expectation is not fatal, so the field checks still run after a wrong result.
void ExpectParsed(CNMEA& sentence, const CString& text, NmeaRecords& back, BOOL result = TRUE)
{
    EXPECT_EQ(sentence.Parse(text, &back.data), result) << text.GetString();
}

// An ASSERT inside a check leaves only that lambda, so the loop goes on with the next variant. The
// asserts on the number of fields stand before the indexing because an index past the end of the
// vector would be undefined.
std::vector<Kind> Kinds()
{
    return {
        {"GGA", [] { return std::make_unique<CGGA>(1); },
         [](CNMEA& s, const CString& text, const Variant& v) {
             NmeaRecords back;
             ExpectParsed(s, text, back);
             ExpectTime(back, false);
             ExpectFix(back, v, -2);
             EXPECT_EQ(back.data.nCode, 8);
             ExpectDilution(back, Pick(v, Field::Hdop, kHdop));
             const double value = Pick(v, Field::Value, kValue);
             EXPECT_EQ(back.data.fValue, Available(value) ? kValue : -999.0f);
             // Height and separation use isfinite instead of Available: -999.0 is a possible
             // height, so GGA writes it as a number and only NaN leaves the field empty.
             const double height = Pick(v, Field::Height, kHeight), amount = Pick(v, Field::Amount, kAmount);
             EXPECT_NEAR(back.data.dAmount, std::isfinite(amount) ? amount : 0.0, 1e-9);
             // GGA carries the height less the separation, 545.4 - 46.9 = 498.5, so either value
             // being NaN empties the height.
             if (std::isfinite(height) && std::isfinite(amount))
                 EXPECT_NEAR(back.position.dHeight, height - amount, 1e-9);
             else
                 EXPECT_EQ(back.position.dHeight, 0.0) << "an empty height";
         }},
        {"GLL with time and status", [] { return std::make_unique<CGLL>(4); },
         [](CNMEA& s, const CString& text, const Variant& v) {
             NmeaRecords back;
             ExpectParsed(s, text, back);
             ExpectFix(back, v, 7);
             ExpectTime(back, false);
         }},
        {"GLL of the position only", [] { return std::make_unique<CGLL>(8); },
         [](CNMEA& s, const CString& text, const Variant& v) {
             NmeaRecords back;
             ExpectParsed(s, text, back);
             ExpectFix(back, v, 7);
         }},
        {"GLL with height", [] { return std::make_unique<CGLL>(2); },
         [](CNMEA& s, const CString& text, const Variant& v) {
             NmeaRecords back;
             ExpectParsed(s, text, back);
             ExpectFix(back, v, 1);
             // As in GGA, a height of -999.0 is expected back as a number; only NaN reads back as
             // 0.0.
             const double height = Pick(v, Field::Height, kHeight);
             EXPECT_NEAR(back.position.dHeight, std::isfinite(height) ? height : 0.0, 1e-9);
         }},
        {"VTG", [] { return std::make_unique<CVTG>(16); },
         [](CNMEA& s, const CString& text, const Variant& v) {
             NmeaRecords back;
             ExpectParsed(s, text, back);
             ExpectMotion(back, v, true);
         }},
        {"RMC", [] { return std::make_unique<CRMC>(256); },
         [](CNMEA& s, const CString& text, const Variant& v) {
             NmeaRecords back;
             ExpectParsed(s, text, back);
             ExpectTime(back, true);
             ExpectFix(back, v, 7);
             ExpectMotion(back, v, false);
             const std::vector<std::string> fields = SentenceFields(text);
             ASSERT_EQ(fields.size(), 12u);
             const double variation = Pick(v, Field::Value, kValue);
             // The text itself is examined, since the variation is not compared through the record
             // that was read back.
             EXPECT_EQ(fields[10], Available(variation) ? "3.0" : "");
         }},
        {"ZDA", [] { return std::make_unique<CZDA>(32); },
         [](CNMEA& s, const CString& text, const Variant& v) {
             NmeaRecords back;
             ExpectParsed(s, text, back);
             ExpectTime(back, true);
             const double zone = Pick(v, Field::Value, kValue);
             EXPECT_EQ(back.data.fValue, Available(zone) ? kValue : -999.0f);
         }},
        {"TSS", [] { return std::make_unique<CTSS>(64); },
         [](CNMEA& s, const CString& text, const Variant& v) {
             NmeaRecords back;
             ExpectParsed(s, text, back);
             EXPECT_EQ(back.data.nId, 2);
             ExpectDilution(back, Pick(v, Field::SecondDop, kSecondDop));
         }},
        {"GGK", [] { return std::make_unique<CGGK>(1024); },
         [](CNMEA& s, const CString& text, const Variant& v) {
             NmeaRecords back;
             ExpectParsed(s, text, back);
             ExpectTime(back, false); // GGK's reader takes the time, not the date
             ExpectFix(back, v, -2);
             ExpectDilution(back, Pick(v, Field::SecondDop, kSecondDop));
             const double height = Pick(v, Field::Height, kHeight);
             EXPECT_NEAR(back.position.dHeight, std::isfinite(height) ? height : 0.0, 1e-9);
         }},
        // A heading not available leaves an empty field, which no reader
        // takes for a heading: the sentence is refused and sets nothing.
        {"HDT", [] { return std::make_unique<CHDT>(8); },
         [](CNMEA& s, const CString& text, const Variant& v) {
             NmeaRecords back;
             const double heading = Pick(v, Field::Heading, kHeading);
             ExpectParsed(s, text, back, Available(heading) ? TRUE : FALSE);
             // HDT carries one decimal, so 274.07 comes back as 274.1; HRC below keeps both
             // decimals.
             EXPECT_NEAR(back.value.dValue, Available(heading) ? 274.1 : 0.0, 1e-9);
         }},
        {"HRC", [] { return std::make_unique<CHRC>(256); },
         [](CNMEA& s, const CString& text, const Variant& v) {
             NmeaRecords back;
             const double heading = Pick(v, Field::Heading, kHeading);
             ExpectParsed(s, text, back, Available(heading) ? TRUE : FALSE);
             EXPECT_NEAR(back.value.dValue, Available(heading) ? kHeading : 0.0, 1e-9);
             const std::vector<std::string> fields = SentenceFields(text);
             ASSERT_EQ(fields.size(), 3u);
             // The amount is written in hundredths without a decimal point: 46.9 * 100 = 4690.
             EXPECT_EQ(fields[2], Available(Pick(v, Field::Amount, kAmount)) ? "4690" : "");
         }},
        // Written only: the fields themselves.
        {"WPL", [] { return std::make_unique<CWPL>(2); },
         [](CNMEA&, const CString& text, const Variant& v) {
             const std::vector<std::string> fields = SentenceFields(text);
             ASSERT_EQ(fields.size(), 6u);
             // Only the marked coordinate may be empty, which shows that a missing latitude does
             // not suppress the longitude.
             EXPECT_EQ(fields[1].empty(), Marked(v, Field::Latitude));
             EXPECT_EQ(fields[3].empty(), Marked(v, Field::Longitude));
         }},
        {"WPX", [] { return std::make_unique<CWPX>(32); },
         [](CNMEA&, const CString& text, const Variant& v) {
             const std::vector<std::string> fields = SentenceFields(text);
             ASSERT_EQ(fields.size(), 9u);
             EXPECT_EQ(fields[6], Available(Pick(v, Field::Amount, kAmount)) ? "46.9" : "");
         }},
        {"WCV", [] { return std::make_unique<CWCV>(8); },
         [](CNMEA&, const CString& text, const Variant& v) {
             const std::vector<std::string> fields = SentenceFields(text);
             ASSERT_EQ(fields.size(), 4u);
             EXPECT_EQ(fields[1].empty(), !Available(Pick(v, Field::Amount, kAmount)));
         }},
        {"WNC", [] { return std::make_unique<CWNC>(4); },
         [](CNMEA&, const CString& text, const Variant& v) {
             const std::vector<std::string> fields = SentenceFields(text);
             ASSERT_EQ(fields.size(), 7u);
             const bool available = Available(Pick(v, Field::Amount, kAmount));
             // The same amount appears in two units: 46.9 / 1852 = 0.0253 nautical miles and 46.9
             // / 1000 = 0.0469 kilometres, each rounded to three decimals.
             EXPECT_EQ(fields[1], available ? "0.025" : "");
             EXPECT_EQ(fields[3], available ? "0.047" : "");
         }},
    };
}

TEST(NmeaRoundTrip, EverySentenceReadsBackAsItsRecord)
{
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        // One object formats and parses all the variants in turn, so anything it kept from an
        // earlier record would show up in a later check.
        const std::unique_ptr<CNMEA> sentence = kind.make();
        for (const Variant& v : Variants()) {
            SCOPED_TRACE(v.legend);
            NmeaRecords r;
            Fill(r, v);
            if (std::string(kind.name) == "VTG")
                r.data.nCode = 11;
            const CString text = sentence->Format(&r.data);
            // Unlike the asserts in the checks, this one ends the whole test, so the remaining
            // variants and kinds are not run.
            ASSERT_FALSE(text.IsEmpty());
            const std::string bytes(text.GetString());
            // A value not available is never written as a number.
            EXPECT_EQ(bytes.find("nan"), std::string::npos) << bytes;
            EXPECT_EQ(bytes.find("inf"), std::string::npos) << bytes;
            // A height or an amount of -999.0 may rightly appear as a number, as in GGA's
            // separation or GLL's height, so those two fields are exempt from the search for the
            // mark.
            if (v.field != Field::Height && v.field != Field::Amount) {
                EXPECT_EQ(bytes.find("-999"), std::string::npos) << bytes;
            }
            kind.check(*sentence, text, v);
        }
    }
}

// --- Records at and beyond each field's bound -------------------------------------

struct Bound {
    std::string legend;
    std::function<void(NmeaRecords&)> set;
};

std::vector<Bound> Bounds()
{
    std::vector<Bound> bounds;
    const auto add = [&](const char* name, double value, std::function<void(NmeaRecords&, double)> set) {
        // Captured by copy, because the stored function runs long after this call has returned and
        // its parameters are gone.
        bounds.push_back({std::string(name) + " " + std::to_string(value), [=](NmeaRecords& r) { set(r, value); }});
    };
    // The setters write several values at once, so the ones not under test are read from the
    // record and passed back unchanged. This requires that Fill has run before.
    const auto latitude = [](NmeaRecords& r, double v) {
        r.SetPosition(v, NmeaResult::Longitude(r.result), NmeaResult::Height(r.result));
    };
    const auto longitude = [](NmeaRecords& r, double v) {
        r.SetPosition(NmeaResult::Latitude(r.result), v, NmeaResult::Height(r.result));
    };
    const auto height = [](NmeaRecords& r, double v) {
        r.SetPosition(NmeaResult::Latitude(r.result), NmeaResult::Longitude(r.result), v);
    };
    const auto speed = [](NmeaRecords& r, double v) {
        r.SetMotion(static_cast<float>(v), NmeaResult::Course(r.result), kConvergence);
    };
    const auto course = [](NmeaRecords& r, double v) {
        r.SetMotion(NmeaResult::Speed(r.result), static_cast<float>(v), kConvergence);
    };
    const auto hdop = [](NmeaRecords& r, double v) { r.SetDops(static_cast<float>(v), kSecondDop); };
    const auto second = [](NmeaRecords& r, double v) { r.SetDops(kHdop, static_cast<float>(v)); };
    for (double v : {90.0, -90.0, 90.5, -91.0, 1e300})
        add("latitude", v, latitude);
    for (double v : {180.0, -180.0, 181.0, -181.0, 360.5})
        add("longitude", v, longitude);
    // Zero is a valid speed, while -0.001 is as much negative as -0.5, and both must read back as
    // none.
    for (double v : {0.0, -0.5, -1e-3, 1e6})
        add("speed", v, speed);
    for (double v : {0.0, 359.96, -0.04, 720.0})
        add("course", v, course);
    for (double v : {0.0, 0.5, 999.0, 1000.0, -1.0})
        add("hdop", v, hdop);
    for (double v : {0.0, 999.0, 1000.0, -1.0})
        add("second dop", v, second);
    // GGA subtracts the separation first, so 99999.999 becomes 99953.099 and still fits, while 1e9
    // is held at 99999.999 and -1e9 at -9999.999.
    for (double v : {99999.999, 1e9, -1e9})
        add("height", v, height);
    for (double v : {-1.0, 0.0, 8.0, 9.0, 10.0})
        add("quality", v, [](NmeaRecords& r, double q) { r.data.nId = static_cast<INT>(q); });
    for (double v : {-1.0, 0.0, 12.0, 13.0, 2147483647.0})
        add("satellites", v, [](NmeaRecords& r, double n) { r.data.nCode = static_cast<INT>(n); });
    // GGA's age, ZDA's zone and RMC's variation.
    for (double v : {-1.0, 13.99, 14.0, -14.0, 180.0, -180.0, 181.0, -181.0})
        add("value", v, [](NmeaRecords& r, double x) { r.data.fValue = static_cast<float>(x); });
    for (double v : {-1.0, 359.999, 1e6})
        add("heading", v, [](NmeaRecords& r, double h) { r.value.dValue = h; });
    return bounds;
}

double Clamp(double value, double low, double high)
{
    return std::min(std::max(value, low), high);
}

// The bound itself is inside: 90.0 passes for a latitude and 90.5 does not. NaN compares false and
// so counts as outside.
bool InField(double degrees, double bound)
{
    return std::fabs(degrees) <= bound;
}

// A position beyond its field is read back as none, and then no fix.
void ExpectPositionOf(const NmeaRecords& back, const NmeaRecords& r, INT qualityWithPosition)
{
    // The coordinates are judged separately, so a latitude of 90.5 reads back as 0.0 beside an
    // intact longitude, and the quality is 0 because the pair is incomplete.
    const double latitude = NmeaResult::Latitude(r.result), longitude = NmeaResult::Longitude(r.result);
    const bool inLatitude = InField(latitude, 90.0), inLongitude = InField(longitude, 180.0);
    EXPECT_NEAR(back.position.dLatitude, inLatitude ? latitude : 0.0, 1e-7);
    EXPECT_NEAR(back.position.dLongitude, inLongitude ? longitude : 0.0, 1e-7);
    EXPECT_EQ(back.position.nQuality, inLatitude && inLongitude ? qualityWithPosition : 0);
}

// RMC's and VTG's speed (none where negative) and true course (in one turn).
void ExpectMotionOf(const NmeaRecords& back, const NmeaRecords& r)
{
    const float speed = NmeaResult::Speed(r.result);
    if (speed >= 0.0f)
        EXPECT_NEAR(UnitsToKnots(back.data.dAmount), UnitsToKnots(speed), 0.0051);
    else
        EXPECT_EQ(back.data.dAmount, -999.0);
    EXPECT_GE(back.data.fValue, 0.0f);
    EXPECT_LT(back.data.fValue, 360.0f);
    EXPECT_LT(TurnDistance(back.data.fValue, NmeaResult::TrueCourse(r.result)), 0.051);
}

// TSS's and GGK's dilution: capped at 999.0, none where negative (GGK: or 0).
void ExpectSecondDopOf(const NmeaRecords& back, const NmeaRecords& r, bool zeroIsNone)
{
    const float dop = NmeaResult::SecondDop(r.result);
    // The negative case must be decided before the cap, since the minimum with 999.0 would let -1
    // through as a number. A dilution of 1000 is expected as 999.0, and 0 is a value for TSS but
    // none for GGK.
    if (dop < 0.0f || (zeroIsNone && dop == 0.0f))
        EXPECT_EQ(back.position.fDilution, -999.0f);
    else
        EXPECT_NEAR(back.position.fDilution, std::min(dop, 999.0f), 0.051);
}

TEST(NmeaRoundTrip, RecordsAtAndBeyondEachBoundReadBack)
{
    using Check = std::function<void(const NmeaRecords&, const NmeaRecords&, const CString&)>;
    // Holds only kinds that can be read back. Its checks take the written record as well, because
    // the expected value now follows from whatever the bound put there and not from a Variant.
    const std::vector<std::tuple<const char*, std::function<std::unique_ptr<CNMEA>()>, Check>> kinds = {
        {"GGA", [] { return std::make_unique<CGGA>(1); },
         [](const NmeaRecords& back, const NmeaRecords& r, const CString&) {
             // Qualities 0 to 8 come back negated, so 8 gives -8, while -1, 9 and 10 all give 0.
             // GGK below has no such upper limit, and 9 gives -9 there.
             const INT quality = r.data.nId >= 0 && r.data.nId <= 8 ? -r.data.nId : 0;
             ExpectPositionOf(back, r, quality);
             // GGA holds the satellite count within 0 to 12, so 13 reads back as 12; GGK only
             // raises negative counts to 0 and must return 2147483647 whole.
             EXPECT_EQ(back.data.nCode, std::min(std::max(r.data.nCode, 0), 12));
             // GGA's dilution is held between 1.0 and 999.0, so 0.0, 0.5 and even -1.0 read back
             // as 1.0, not as none.
             EXPECT_NEAR(back.position.fDilution, Clamp(NmeaResult::Hdop(r.result), 1.0, 999.0), 0.051);
             EXPECT_EQ(back.data.fValue, r.data.fValue >= 0.0f ? r.data.fValue : -999.0f);
             EXPECT_NEAR(back.position.dHeight, Clamp(NmeaResult::Height(r.result) - kAmount, -9999.999, 99999.999),
                         1e-6);
         }},
        {"GLL with time and status", [] { return std::make_unique<CGLL>(4); },
         [](const NmeaRecords& back, const NmeaRecords& r, const CString&) {
             ExpectPositionOf(back, r, 7);
             EXPECT_EQ(ClockText(back.time), "12:35:19.290000");
         }},
        {"GLL of the position only", [] { return std::make_unique<CGLL>(8); },
         [](const NmeaRecords& back, const NmeaRecords& r, const CString&) { ExpectPositionOf(back, r, 7); }},
        {"GLL with height", [] { return std::make_unique<CGLL>(2); },
         [](const NmeaRecords& back, const NmeaRecords& r, const CString&) {
             ExpectPositionOf(back, r, 1);
             EXPECT_NEAR(back.position.dHeight, Clamp(NmeaResult::Height(r.result), -9999.999, 99999.999), 1e-6);
         }},
        {"VTG", [] { return std::make_unique<CVTG>(16); },
         [](const NmeaRecords& back, const NmeaRecords& r, const CString&) {
             EXPECT_EQ(back.data.nCode, 11);
             ExpectMotionOf(back, r);
         }},
        {"RMC", [] { return std::make_unique<CRMC>(256); },
         [](const NmeaRecords& back, const NmeaRecords& r, const CString& text) {
             ExpectPositionOf(back, r, 7);
             ExpectMotionOf(back, r);
             const std::vector<std::string> fields = SentenceFields(text);
             ASSERT_EQ(fields.size(), 12u);
             const bool variation = InField(r.data.fValue, 180.0);
             EXPECT_EQ(fields[10].empty(), !variation) << "variation";
             EXPECT_EQ(fields[11].empty(), !variation) << "its letter";
         }},
        {"ZDA", [] { return std::make_unique<CZDA>(32); },
         [](const NmeaRecords& back, const NmeaRecords& r, const CString&) {
             const double zone = r.data.fValue;
             // The zone is written in whole minutes, so the limit lies where rounding would reach
             // 14:00. 13.99 hours is 839.4 minutes and becomes 13:59, within the half minute
             // (1/120 hour) allowed; 14.0 is 840 minutes and must be none.
             if (std::fabs(zone) * 60.0 < 13 * 60 + 59.5)
                 EXPECT_NEAR(back.data.fValue, zone, 1.0 / 120.0);
             else
                 EXPECT_EQ(back.data.fValue, -999.0f);
         }},
        {"TSS", [] { return std::make_unique<CTSS>(64); },
         [](const NmeaRecords& back, const NmeaRecords& r, const CString&) { ExpectSecondDopOf(back, r, false); }},
        {"GGK", [] { return std::make_unique<CGGK>(1024); },
         [](const NmeaRecords& back, const NmeaRecords& r, const CString&) {
             ExpectPositionOf(back, r, r.data.nId >= 1 ? -r.data.nId : 0);
             EXPECT_EQ(back.position.nSatelliteCount, std::max(r.data.nCode, 0));
             ExpectSecondDopOf(back, r, true);
             EXPECT_NEAR(back.position.dHeight, Clamp(NmeaResult::Height(r.result), -9999.999, 99999.999), 1e-6);
         }},
        {"HDT", [] { return std::make_unique<CHDT>(8); },
         [](const NmeaRecords& back, const NmeaRecords& r, const CString&) {
             EXPECT_GE(back.value.dValue, 0.0);
             EXPECT_LT(back.value.dValue, 360.0);
             // A heading of 1e6 is 2777 whole turns and 280 degrees, so the two are compared on
             // the circle, while the two lines above demand that the value read back lies within
             // one turn.
             EXPECT_LT(TurnDistance(back.value.dValue, r.value.dValue), 0.051);
         }},
        {"HRC", [] { return std::make_unique<CHRC>(256); },
         [](const NmeaRecords& back, const NmeaRecords& r, const CString&) {
             EXPECT_GE(back.value.dValue, 0.0);
             EXPECT_LT(back.value.dValue, 360.0);
             EXPECT_LT(TurnDistance(back.value.dValue, r.value.dValue), 0.0051);
         }},
    };
    for (const auto& [name, make, check] : kinds) {
        SCOPED_TRACE(name);
        const std::unique_ptr<CNMEA> sentence = make();
        for (const Bound& bound : Bounds()) {
            SCOPED_TRACE(bound.legend);
            NmeaRecords r;
            // Each bound starts from a freshly filled whole record, so just one field is out of
            // the ordinary at a time. The codes below are set after the bound because the
            // satellite bounds write nCode too.
            Fill(r, {"whole record", Field::None, 0.0});
            bound.set(r);
            // VTG's and the heading sentences' own codes, not a count.
            if (std::string(name) == "VTG")
                r.data.nCode = 11; // the true course
            if (std::string(name) == "HDT" || std::string(name) == "HRC")
                r.data.nCode = 1;
            const CString text = sentence->Format(&r.data);
            ASSERT_FALSE(text.IsEmpty());
            NmeaRecords back;
            const BOOL read = sentence->Parse(text, &back.data);
            EXPECT_TRUE(read) << text.GetString();
            // After a refused sentence the comparisons would only add failures about a record that
            // was never filled, so the failed expectation above is left to speak alone.
            if (read)
                check(back, r, text);
        }
    }
}

// Headings and courses are written in [0, 360) after rounding, HRC's
// hundredths below 36000.
TEST(NmeaRoundTrip, HeadingsStayInOneTurn)
{
    struct Row {
        double heading;
        const char* hdt;
        const char* hrc;
    };
    // The wrap must follow the rounding: 359.995 becomes 360.0 in tenths and 36000 in hundredths,
    // which have to turn into 0.0 and 0. Likewise -0.001 must give neither 360.0 nor a negative
    // zero, and 725.5 loses two turns to give 5.5.
    const Row rows[] = {{-10.0, "350.0", "35000"},  {359.995, "0.0", "0"},    {360.0, "0.0", "0"},
                        {725.5, "5.5", "550"},     {-0.001, "0.0", "0"}, {0.0, "0.0", "0"}};
    CHDT hdt(8);
    CHRC hrc(256);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.heading);
        NmeaRecords r;
        r.data.nCode = 1;
        r.value.dValue = row.heading;
        EXPECT_EQ(SentenceFields(hdt.Format(&r.data))[1], row.hdt);
        EXPECT_EQ(SentenceFields(hrc.Format(&r.data))[1], row.hrc);
    }
}

} // namespace round_trip
} // namespace
