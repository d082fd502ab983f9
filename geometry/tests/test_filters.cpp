// Smoothing filters: the Butterworth table and zero-phase filtering against
// scipy, the stretch and usability rules of a run, the type and level
// accessors, and the archive records byte for byte.
#include "geometry/FilterBase.h"
#include "geometry/FilterButterworth.h"
#include "geometry/SurveyLine.h"

#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits each line at whitespace into text tokens and drops lines that are empty or have '#' in
// their first column. A file that cannot be opened yields no rows instead of an error, which is
// why the tests check the number of rows or cases before they loop. Callers read row[0] at once,
// so every data line needs at least one token.
std::vector<std::vector<std::string>> ReadRows(const char* file)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + file);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::vector<std::string> row;
        std::string t;
        while (s >> t)
            row.push_back(t);
        rows.push_back(row);
    }
    return rows;
}

struct FiltFiltCase {
    std::string name;
    int32_t level = 0;
    std::vector<double> input;
    std::vector<double> expected;
};

// Builds one case from an IN row (name, level, count, values) and the OUT rows that follow it. For
// example, "IN a 3 2 1.0 2.0" followed by "OUT 1.1 1.9" gives case a at level 3 with two inputs
// and two expected values. Further OUT rows append to the latest case, and an OUT row before the
// first IN is skipped.
std::vector<FiltFiltCase> LoadFiltFilt()
{
    std::vector<FiltFiltCase> cases;
    for (const auto& row : ReadRows("butterworth_filtfilt.txt")) {
        if (row[0] == "IN") {
            FiltFiltCase c;
            c.name = row[1];
            c.level = std::stoi(row[2]);
            // The count is trusted when row[4 + i] is read, so it must not exceed the values that
            // really stand on the line.
            const size_t n = std::stoul(row[3]);
            for (size_t i = 0; i < n; ++i)
                c.input.push_back(std::stod(row[4 + i]));
            cases.push_back(c);
        } else if (row[0] == "OUT" && !cases.empty()) {
            for (size_t i = 1; i < row.size(); ++i)
                cases.back().expected.push_back(std::stod(row[i]));
        }
    }
    return cases;
}

// Largest absolute value, but at least 1, so that a tolerance scaled by it cannot shrink to zero
// for data near zero. Values around 6.5e6 give a tolerance of about 6.5e-6 at a factor of 1e-12.
double Magnitude(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    return std::max(m, 1.0);
}

// Fills a filter with elements of the given positions (all other fields 0).
void Fill(CFilterBase& f, const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z)
{
    f.m_aData.SetSize(static_cast<INT_PTR>(x.size()));
    for (size_t i = 0; i < x.size(); ++i)
        f.SetDataAt(static_cast<INT_PTR>(i), 1, x[i], y[i], z[i], 0, 0, 0, 0, 0, 0, 0, 0);
}

// Hands out a copy, so changing the result does not touch the filter. An index outside the data
// ends in the exception thrown by GetDataAt.
CFilterBase::sData At(const CFilterBase& f, INT_PTR i)
{
    CFilterBase::sData e;
    f.GetDataAt(e, i);
    return e;
}

// Filters one whole series directly, without the choice of stretches and usable elements that Run
// makes, and so supplies the expected values for the Run tests. The vector is taken by value
// because FiltFiltSegment overwrites its data in place.
std::vector<double> Smoothed(int32_t level, std::vector<double> v)
{
    double a[4], b[4];
    const int32_t m = GetButterworthCoefficients(level, a, b);
    FiltFiltSegment(m, a, b, static_cast<int32_t>(v.size()), v.data());
    return v;
}

// A straight line plus a sine that advances 1.7 radians per value, which gives the smoothing
// something to change. A wobble of 0 leaves the plain line: start 100 and step 10 give 100, 110,
// 120 and so on.
std::vector<double> Ramp(size_t n, double start, double step, double wobble)
{
    std::vector<double> v;
    for (size_t i = 0; i < n; ++i)
        v.push_back(start + step * static_cast<double>(i) + wobble * std::sin(1.7 * static_cast<double>(i)));
    return v;
}

} // namespace

// --- Coefficients and zero-phase filtering against scipy -------------------------

TEST(ButterworthCoefficients, MatchScipyDesignAtTheTablePrecision)
{
    const auto rows = ReadRows("butterworth_coefficients.txt");
    ASSERT_EQ(rows.size(), 7u);
    for (const auto& row : rows) {
        const int32_t level = std::stoi(row[0]);
        SCOPED_TRACE(level);
        double a[4] = {}, b[4] = {};
        ASSERT_EQ(GetButterworthCoefficients(level, a, b), 4);
        for (int k = 0; k < 4; ++k) {
            // A row holds the level in column 0, b in columns 2 to 5 and a in columns 6 to 9.
            // Column 1 is not read here.
            for (const auto& [mine, col] : {std::pair{b[k], 2 + k}, std::pair{a[k], 6 + k}}) {
                // The tolerance is half a unit of the twelfth significant digit. For a reference
                // of 0.25 the logarithm is about -0.6, its floor -1, and the exponent -12, which
                // gives 0.5000001e-12. The small excess over 0.5 admits a value that was rounded
                // from exactly half way.
                const double ref = std::stod(row[static_cast<size_t>(col)]);
                // The table carries 12 significant digits; values that are 0
                // to rounding (level 1's a1 and a3) are printed as 0.
                const double tol = std::fabs(ref) < 1e-12
                                       ? 1e-12
                                       : 0.5000001 * std::pow(10.0, std::floor(std::log10(std::fabs(ref))) - 11);
                EXPECT_NEAR(mine, ref, tol) << "column " << col;
            }
        }
        // Gain 1 at zero frequency.
        EXPECT_NEAR((b[0] + b[1] + b[2] + b[3]) / (a[0] + a[1] + a[2] + a[3]), 1.0, 1e-13);
    }
}

TEST(ButterworthCoefficients, LevelOneIsTheHalfBandDesignAndOthersHaveNone)
{
    double a[4], b[4];
    ASSERT_EQ(GetButterworthCoefficients(1, a, b), 4);
    // Both sets sum to 4/3, so these fractions also satisfy the gain of 1 at zero frequency.
    const double eb[4] = {1.0 / 6, 0.5, 0.5, 1.0 / 6};
    const double ea[4] = {1.0, 0.0, 1.0 / 3, 0.0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(b[k], eb[k], 1e-12);
        EXPECT_NEAR(a[k], ea[k], 1e-12);
    }
    for (int32_t level : {0, 8, -1, 100}) {
        // Filling the arrays with 9 makes a write visible: a refused level has to return 0 and
        // leave the caller's values as they were.
        double ua[4] = {9, 9, 9, 9}, ub[4] = {9, 9, 9, 9};
        EXPECT_EQ(GetButterworthCoefficients(level, ua, ub), 0) << level;
        EXPECT_EQ(ua[0], 9.0);
        EXPECT_EQ(ub[3], 9.0);
    }
}

TEST(ButterworthFiltFilt, MatchesScipyFiltFiltWithOddPaddingOfNine)
{
    const auto cases = LoadFiltFilt();
    // Without this check a missing data file would give no cases, and the loop would pass without
    // testing anything.
    ASSERT_GE(cases.size(), 10u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop below indexes the expected values by the position in the output, so both series
        // must have the same length.
        ASSERT_EQ(c.input.size(), c.expected.size());
        const std::vector<double> out = Smoothed(c.level, c.input);
        // 1e-12 of the data's magnitude: rounding of a few hundred operations.
        const double tol = 1e-12 * Magnitude(c.input);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], c.expected[i], tol) << "value " << i;
    }
}

TEST(ButterworthFiltFilt, RunSmoothsPlaneCoordinatesAndHeightsAsScipy)
{
    const auto cases = LoadFiltFilt();
    ASSERT_FALSE(cases.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> zeros(c.input.size(), 0.0);
        const double tol = 1e-12 * Magnitude(c.input);

        // Flag 0 selects the plane coordinates and flag 4 the height. The same series goes into x
        // and y, so one scipy column checks both, and the zeros in the remaining coordinates show
        // that a run leaves them alone. Fill sets every time to 0, which keeps the series in a
        // single stretch.
        CFilterButterworth xy(0);
        ASSERT_TRUE(xy.SetSmoothing(c.level));
        Fill(xy, c.input, c.input, zeros);
        xy.Run();
        CFilterButterworth z(4);
        ASSERT_TRUE(z.SetSmoothing(c.level));
        Fill(z, zeros, zeros, c.input);
        z.Run();
        for (size_t i = 0; i < c.input.size(); ++i) {
            const INT_PTR k = static_cast<INT_PTR>(i);
            ASSERT_NEAR(At(xy, k).dX, c.expected[i], tol);
            ASSERT_NEAR(At(xy, k).dY, c.expected[i], tol);
            EXPECT_EQ(At(xy, k).dZ, 0.0);
            EXPECT_EQ(At(xy, k).nFlags, CFilterBase::eFlagPositionSmoothed);
            ASSERT_NEAR(At(z, k).dZ, c.expected[i], tol);
            EXPECT_EQ(At(z, k).dX, 0.0);
            EXPECT_EQ(At(z, k).nFlags, CFilterBase::eFlagHeightSmoothed);
        }
    }
}

// --- Stretches and usable elements ------------------------------------------------

TEST(ButterworthRun, ConstantValuesComeBackExactly)
{
    // The comparison is exact on purpose. The coefficients reach a gain of 1 only to about 1e-13,
    // which at 6.5e6 could mean an error near 6.5e-7, so a constant series must come back free of
    // that. With 25 values the stretch is also long enough not to be passed over as too short.
    for (int32_t level = 1; level <= 7; ++level) {
        CFilterButterworth f(0);
        f.SetSmoothing(level);
        const std::vector<double> x(25, 512345.678), y(25, 6543210.987), z(25, 0.0);
        Fill(f, x, y, z);
        f.Run();
        for (INT_PTR i = 0; i < 25; ++i) {
            EXPECT_EQ(At(f, i).dX, 512345.678);
            EXPECT_EQ(At(f, i).dY, 6543210.987);
        }
    }
}

TEST(ButterworthRun, ShortStretchOrNoCoefficientsIsWrittenBackUnchangedAndFlagged)
{
    struct Case {
        const char* legend;
        size_t n;
        int32_t level; // set around SetSmoothing through the archive
    };
    // Nine values are too few because the padding at each end takes nine, and scipy's filtfilt
    // likewise demands more values than its padding. The second case has enough values, but level
    // 9 has no coefficients.
    for (const Case c : {Case{"nine values", 9, 3}, Case{"level read from a record outside 1 to 7", 30, 9}}) {
        SCOPED_TRACE(c.legend);
        CFilterButterworth f(0);
        // SetSmoothing would refuse level 9, so it comes in through a version 2 record, whose
        // level Serialize accepts as read. The bytes are two little-endian integers, the version
        // and then the level.
        if (c.level != 3) {
            const BYTE record[] = {2, 0, 0, 0, static_cast<BYTE>(c.level), 0, 0, 0};
            CMemFile file(const_cast<BYTE*>(record), sizeof(record));
            CArchive ar(&file, CArchive::load);
            f.Serialize(ar);
            ASSERT_EQ(f.GetSmoothingLevel(), c.level);
        }
        const std::vector<double> x = Ramp(c.n, 100.0, 1.0, 0.7);
        Fill(f, x, x, std::vector<double>(c.n, 0.0));
        f.Run();
        for (INT_PTR i = 0; i < static_cast<INT_PTR>(c.n); ++i) {
            EXPECT_EQ(At(f, i).dX, x[static_cast<size_t>(i)]);
            // The flag is set even though the value did not change, so it marks elements that a
            // run has covered, not elements that moved.
            EXPECT_EQ(At(f, i).nFlags, CFilterBase::eFlagPositionSmoothed);
        }
    }
}

TEST(ButterworthRun, UnusableElementsAreLeftAloneAndDoNotEndAStretch)
{
    struct Case {
        const char* legend;
        uint32_t flags;
        double v4, v5, v6;
    };
    // Either skip flag alone rules an element out, and so does a magnitude above 1e9 in any one of
    // values 4 to 6, whatever its sign.
    const Case cases[] = {
        {"skip flag 1", 1, 0, 0, 0},
        {"skip flag 2", 2, 0, 0, 0},
        {"value 4 beyond 1e9", 0, 1.5e9, 0, 0},
        {"value 5 beyond -1e9", 0, 0, -1.0000001e9, 0},
        {"value 6 beyond 1e9", 0, 0, 0, 2e9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const size_t n = 30, bad = 12;
        const std::vector<double> x = Ramp(n, 1000.0, 2.0, 1.5);
        CFilterButterworth f(0);
        Fill(f, x, x, std::vector<double>(n, 0.0));
        // The fields get values that differ from their neighbours, so that a run which wrote to
        // the element, or mixed up its fields, would show in the checks below.
        f.SetDataAt(bad, 7, 1.0, 2.0, 3.0, c.v4, c.v5, c.v6, 4.0, 0.0, c.flags, 5, 6.0);
        f.Run();

        const CFilterBase::sData e = At(f, bad);
        EXPECT_EQ(e.nKind, 7);
        EXPECT_EQ(e.dX, 1.0);
        EXPECT_EQ(e.dY, 2.0);
        EXPECT_EQ(e.dZ, 3.0);
        EXPECT_EQ(e.nFlags, c.flags);
        EXPECT_EQ(e.nExtra, 5u);

        // The expected series is the 29 usable values filtered as one stretch. Elements 11 and 13
        // are therefore neighbours to the filter, as if element 12 did not exist. If the bad
        // element ended the stretch, both parts would be padded separately and give other values.
        std::vector<double> usable;
        for (size_t i = 0; i < n; ++i)
            if (i != bad)
                usable.push_back(x[i]);
        const std::vector<double> expected = Smoothed(3, usable);
        // k counts usable elements while i counts all of them, so from element 13 on k is one
        // behind i.
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) {
            if (i == bad)
                continue;
            EXPECT_DOUBLE_EQ(At(f, static_cast<INT_PTR>(i)).dX, expected[k]) << i;
            ++k;
        }
    }
}

TEST(ButterworthRun, TimeGapsSplitStretches)
{
    struct Case {
        const char* legend;
        std::vector<double> times;
        // Index of the first element of each expected stretch. A stretch ends where the next one
        // starts, and the last one ends with the data.
        std::vector<size_t> stretchStarts;
    };
    std::vector<double> gap; // 0..19, then 30..49: interval 1, a step of 11 > 4
    for (int i = 0; i < 20; ++i)
        gap.push_back(i);
    for (int i = 30; i < 50; ++i)
        gap.push_back(i);
    // Element 20 gets the time 23 after 19 at element 19, a step of exactly 4 with an interval of
    // 1. Only a step above four intervals splits.
    std::vector<double> small = gap; // a step of 4 does not split
    for (size_t i = 20; i < 40; ++i)
        small[i] = static_cast<double>(i) + 3.0;
    // Element 20 gets the time -80 after 19, a step of -99. Its size is far above four intervals,
    // so this case would fail if the step were compared without its sign.
    std::vector<double> back = gap; // times going backwards never split
    for (size_t i = 20; i < 40; ++i)
        back[i] = static_cast<double>(i) - 100.0;
    const Case cases[] = {
        {"gap of 11", gap, {0, 20}},
        {"step of exactly four intervals", small, {0}},
        {"backwards step", back, {0}},
        {"all times zero", std::vector<double>(40, 0.0), {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const size_t n = c.times.size();
        const std::vector<double> z = Ramp(n, 5.0, -0.1, 0.4);
        CFilterButterworth f(4);
        f.m_aData.SetSize(static_cast<INT_PTR>(n));
        for (size_t i = 0; i < n; ++i)
            f.SetDataAt(static_cast<INT_PTR>(i), 1, 0, 0, z[i], 0, 0, 0, 0, c.times[i], 0, 0, 0);
        f.Run();
        std::vector<double> expected;
        // Each expected stretch is smoothed by itself and the parts are joined again. For the gap
        // of 11 these are elements 0 to 19 and 20 to 39, each with its own padding, so no value on
        // one side influences the other.
        for (size_t s = 0; s < c.stretchStarts.size(); ++s) {
            const size_t from = c.stretchStarts[s];
            const size_t to = s + 1 < c.stretchStarts.size() ? c.stretchStarts[s + 1] : n;
            const std::vector<double> part = Smoothed(3, std::vector<double>(z.begin() + from, z.begin() + to));
            expected.insert(expected.end(), part.begin(), part.end());
        }
        for (size_t i = 0; i < n; ++i)
            EXPECT_DOUBLE_EQ(At(f, static_cast<INT_PTR>(i)).dZ, expected[i]) << i;
    }
}

TEST(ButterworthRun, CrossTrackSmoothsTheOffsetFromTheReferenceLine)
{
    // Northward line from (0, 0) to (0, 1000): KP is y, the offset is x.
    CSurveyLine line;
    line.SetToSection(0, 0, 0, 0, 1000, 0, 0, 1000, 0, 0, 0);
    CFilterButterworth source(8);
    ASSERT_EQ(source.GetType(), eFilterButterworthMPX);

    const size_t n = 40;
    const std::vector<double> x = Ramp(n, 3.0, 0.0, 2.0);
    // The values run from 100 to 490 and so stay within the section's 0 to 1000, where KP equals y
    // and the offset equals x. That is why the smoothed x series can serve directly as the
    // expected result.
    const std::vector<double> y = Ramp(n, 100.0, 10.0, 0.0);

    // No reference line: nothing changes, nothing is flagged.
    CFilterButterworth f(8);
    Fill(f, x, y, std::vector<double>(n, 0.0));
    f.Run();
    for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(At(f, static_cast<INT_PTR>(i)).dX, x[i]);
        EXPECT_EQ(At(f, static_cast<INT_PTR>(i)).nFlags, 0u);
    }

    // With the line (handed over the only way a filter receives one).
    struct LineHolder : CFilterBase {
        explicit LineHolder(CSurveyLine* l)
        {
            // Assign copies the type together with the line, so the holder must carry the
            // cross-track type itself. Otherwise the filter would change to another type and the
            // run below would not smooth the offset.
            m_nType = eFilterButterworthMPX;
            m_pReferenceLine = l;
        }
    } holder(&line);
    f.Assign(static_cast<const CFilterBase&>(holder));
    // The filter receives the pointer itself, not a copy of the line, so the line has to outlive
    // every run that uses it.
    ASSERT_EQ(f.GetReferenceLine(), &line);
    // The data need no refill, because the run without a line left them untouched.
    f.Run();
    const std::vector<double> expected = Smoothed(3, x);
    for (size_t i = 0; i < n; ++i) {
        const CFilterBase::sData e = At(f, static_cast<INT_PTR>(i));
        // The tolerance leaves room for the rounding of converting each position to KP and offset
        // and back. Level 3 is what the constructor sets and what Assign brought over from the
        // holder.
        EXPECT_NEAR(e.dX, expected[i], 1e-9) << i;
        EXPECT_NEAR(e.dY, y[i], 1e-9) << i; // KPs are not smoothed
        EXPECT_EQ(e.nFlags, CFilterBase::eFlagPositionSmoothed);
    }

    // A line without sections counts as none.
    CSurveyLine empty;
    LineHolder emptyHolder(&empty);
    CFilterButterworth g(8);
    g.Assign(static_cast<const CFilterBase&>(emptyHolder));
    Fill(g, x, y, std::vector<double>(n, 0.0));
    g.Run();
    EXPECT_EQ(At(g, 5).dX, x[5]);
    EXPECT_EQ(At(g, 5).nFlags, 0u);
}

TEST(ButterworthRun, OtherTypesChangeNothing)
{
    struct Other : CFilterButterworth {
        // No constructor flag leads to this type, so a derived class sets the member directly. Run
        // then has to leave both values and flags alone.
        Other() { m_nType = 2; }
    } f;
    const std::vector<double> x = Ramp(20, 0.0, 1.0, 1.0);
    Fill(f, x, x, x);
    f.Run();
    EXPECT_EQ(At(f, 3).dX, x[3]);
    EXPECT_EQ(At(f, 3).nFlags, 0u);
}

// --- Types, levels and texts ------------------------------------------------------

TEST(ButterworthFilter, ConstructorFlagsPickTheType)
{
    // The pairs fix the precedence of the bits. Flags 7 give 12 although bit 4 is set, so the low
    // bits go first. Flags 12 give 13, so bit 4 goes before bit 8. Flags 16 contain none of them
    // and fall back to 12.
    const std::pair<uint32_t, int32_t> cases[] = {{0, 12}, {1, 12}, {2, 12}, {3, 12}, {7, 12}, {4, 13},
                                                  {12, 13}, {8, 14}, {16, 12}};
    for (const auto& [flags, type] : cases) {
        CFilterButterworth f(flags);
        EXPECT_EQ(f.GetType(), type) << "flags " << flags;
        EXPECT_EQ(f.GetSmoothingLevel(), 3);
        // The Butterworth part and the base class keep separate version numbers, 2 and 1, and each
        // one heads its own kind of archive record.
        EXPECT_EQ(f.GetButterworthVersion(), 2);
        EXPECT_EQ(f.GetVersion(), 1);
    }
    // Creation by class name takes the default constructor, hence type 12. The object lives on the
    // heap and belongs to the caller, who deletes it below.
    CObject* made = CRuntimeClass::CreateObject("CFilterButterworth");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CFilterBase)));
    EXPECT_EQ(static_cast<CFilterButterworth*>(made)->GetType(), 12);
    EXPECT_EQ(made->GetRuntimeClass()->m_wSchema, 2u);
    EXPECT_EQ(RUNTIME_CLASS(CFilterBase)->m_wSchema, 1u);
    delete made;
}

TEST(ButterworthFilter, SetSmoothingRefusesLevelsOutsideOneToSeven)
{
    CFilterButterworth f;
    // These levels lie just outside the range and below zero. A refused call must keep the earlier
    // level instead of clamping to the nearest valid one.
    for (int32_t level : {0, 8, -3}) {
        EXPECT_FALSE(f.SetSmoothing(level)) << level;
        EXPECT_EQ(f.GetSmoothingLevel(), 3);
    }
    for (int32_t level = 1; level <= 7; ++level) {
        EXPECT_TRUE(f.SetSmoothing(level));
        CString text;
        int32_t got = 0;
        f.GetSmoothing(text, &got);
        EXPECT_EQ(got, level);
        EXPECT_EQ(text, CFilterButterworth::GetSmoothingText(level));
    }
    // The base class has no level of its own: it accepts any number, even 99, and reports an empty
    // text. The text starts as "x" to show that it is really cleared.
    CFilterBase base;
    EXPECT_TRUE(base.SetSmoothing(99));
    CString text("x");
    base.GetSmoothing(text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(ButterworthFilter, Texts)
{
    const std::pair<int32_t, const char*> levels[] = {{0, "Undefined"}, {1, "very low"}, {4, "medium"},
                                                      {7, "very high"}, {8, ""}, {-1, ""}};
    for (const auto& [level, text] : levels)
        EXPECT_EQ(CFilterButterworth::GetSmoothingText(level), text) << level;
    const std::pair<int32_t, const char*> types[] = {
        {0, "Undefined"}, {12, "Butterworth Smoothing [XY]"}, {13, "Butterworth Smoothing [Z]"},
        {14, "Butterworth Smoothing [MP-X]"}, {15, "Spline surface despiker"}, {18, "Shift to Zero Offset [XY]"},
        {19, ""}, {20, "Spline surface despiker"}, {21, ""}, {-1, ""}};
    for (const auto& [type, text] : types)
        EXPECT_EQ(GetFilterTypeName(type), text) << type;
    EXPECT_EQ(CFilterButterworth(4).GetTypeName(), "Butterworth Smoothing [Z]");

    CFilterButterworth f;
    CStringArray texts;
    CArray<int32_t, int32_t> values;
    texts.Add(CString("stale"));
    values.Add(42);
    // The stale entries must go, since the lists are replaced, not extended. They hold the seven
    // settable levels without "Undefined", so the value at index i is i + 1, unlike the combo box,
    // where index and level agree.
    f.GetSmoothingChoices(texts, values);
    ASSERT_EQ(texts.GetSize(), 7);
    ASSERT_EQ(values.GetSize(), 7);
    EXPECT_EQ(texts[0], "very low");
    EXPECT_EQ(values[6], 7);

    CStringArray names, valueTexts;
    names.Add(CString("Other"));
    valueTexts.Add(CString("x"));
    f.SetSmoothing(6);
    // Here the existing entries stay: the new pair lands at index 1, behind the one already
    // present. A caller can therefore collect the parameters of several sources in the same two
    // arrays.
    EXPECT_EQ(f.GetParameterTexts(names, valueTexts), 2);
    EXPECT_EQ(names[1], "Smoothing");
    EXPECT_EQ(valueTexts[1], "high");
}

TEST(FilterBase, DataAccessAndAssign)
{
    CFilterButterworth f(4);
    f.m_aData.SetSize(3);
    EXPECT_EQ(At(f, 2).dX, 0.0); // new elements are zeroed
    // Every field after the kind gets its own number, so two swapped arguments would show up. The
    // ninth value is the time, followed by the flags and the two extra fields.
    f.SetDataAt(1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
    const CFilterBase::sData e = At(f, 1);
    EXPECT_EQ(e.nKind, 1);
    EXPECT_EQ(e.dTime, 9.0);
    EXPECT_EQ(e.nFlags, 10u);
    EXPECT_EQ(e.nExtra, 11u);
    EXPECT_EQ(e.dExtra, 12.0);
    // With three elements the valid indexes are 0 to 2, so -1 and 3 are the nearest ones on either
    // side.
    for (INT_PTR bad : {INT_PTR(-1), INT_PTR(3)}) {
        bool thrown = false;
        try {
            CFilterBase::sData out;
            f.GetDataAt(out, bad);
        } catch (CInvalidArgException* ex) {
            // The exception is thrown as a pointer in the MFC manner, so whoever catches it has to
            // release it with Delete.
            thrown = true;
            ex->Delete();
        }
        EXPECT_TRUE(thrown);
        thrown = false;
        try {
            f.SetDataAt(bad, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        } catch (CInvalidArgException* ex) {
            thrown = true;
            ex->Delete();
        }
        EXPECT_TRUE(thrown);
    }

    CFilterButterworth g(0);
    g.SetSmoothing(7);
    g.m_aData.SetSize(5);
    // Level and type come from the source, which turns this height filter of type 13 into type 12.
    // The elements stay, so the size remains 3 and not the source's 5.
    f.Assign(g);
    EXPECT_EQ(f.GetSmoothingLevel(), 7);
    EXPECT_EQ(f.GetType(), 12);
    EXPECT_EQ(f.m_aData.GetSize(), 3); // data are not copied
    f.Assign(f);
    EXPECT_EQ(f.GetSmoothingLevel(), 7);

    // Reset goes further than Assign: it empties the data and sets the type to 0, whose name is
    // "Undefined".
    f.Reset();
    EXPECT_EQ(f.GetType(), 0);
    EXPECT_EQ(f.m_aData.GetSize(), 0);
}

// --- Archive records --------------------------------------------------------------

namespace {

std::vector<BYTE> Store(CFilterBase& f)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        f.Serialize(ar);
        // The archive buffers its output, so it has to be closed before the length is taken.
        // Otherwise the file could still lack bytes.
        ar.Close();
    }
    const ULONGLONG n = file.GetLength();
    std::vector<BYTE> bytes(static_cast<size_t>(n));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(n));
    return bytes;
}

// Loads bytes into f; returns the archive exception's cause and text, or -1.
int Load(CFilterBase& f, std::vector<BYTE> bytes, CString* text = nullptr)
{
    // The memory file works on the vector's own buffer without copying it, so the vector must live
    // as long as the file and the archive. Taking the bytes by value ensures that, also when a
    // caller passes a temporary.
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
        f.Serialize(ar);
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        if (text)
            *text = e->m_strFileName;
        e->Delete();
        return cause;
    }
    // MFC counts its archive causes from 0, so -1 cannot be mistaken for one of them.
    return -1;
}

} // namespace

TEST(FilterArchive, RecordsByteForByte)
{
    CFilterButterworth f(4);
    f.SetSmoothing(5);
    // The record is the version and then the level, each as four little-endian bytes. The filter's
    // type is not part of it: this one is of type 13, and nothing in the eight bytes says so. No
    // base class record precedes it either.
    EXPECT_EQ(Store(f), (std::vector<BYTE>{2, 0, 0, 0, 5, 0, 0, 0}));
    CFilterBase base;
    EXPECT_EQ(Store(base), (std::vector<BYTE>{1, 0, 0, 0}));
}

TEST(FilterArchive, LoadingVersionsOneAndTwo)
{
    CFilterButterworth f;
    f.SetSmoothing(6);
    EXPECT_EQ(Load(f, {2, 0, 0, 0, 1, 0, 0, 0}), -1);
    EXPECT_EQ(f.GetSmoothingLevel(), 1);
    // The bytes are 0xFFFFFFF6 in little-endian order, which is -10 as a signed value. Loading
    // applies no range check, in contrast to SetSmoothing.
    EXPECT_EQ(Load(f, {2, 0, 0, 0, 0xF6, 0xFF, 0xFF, 0xFF}), -1); // taken as read
    EXPECT_EQ(f.GetSmoothingLevel(), -10);

    CFilterButterworth g;
    g.SetSmoothing(6);
    // Version 1 is four bytes and keeps the level: the next bytes stay unread.
    std::vector<BYTE> bytes = {1, 0, 0, 0, 7, 0, 0, 0};
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    {
        CArchive ar(&file, CArchive::load);
        g.Serialize(ar);
        // Reading on from the same archive shows where Serialize stopped. If it had taken the
        // level as well, all eight bytes would be used up and this read would fail instead of
        // giving 7.
        LONG next = 0;
        ar >> next;
        EXPECT_EQ(next, 7);
    }
    EXPECT_EQ(g.GetSmoothingLevel(), 6);
    // The version read replaces the constructor's 2, so the filter remembers which kind of record
    // it came from.
    EXPECT_EQ(g.GetButterworthVersion(), 1);

    // A stored record loads back into an equal filter.
    CFilterButterworth h;
    h.SetSmoothing(2);
    CFilterButterworth back;
    EXPECT_EQ(Load(back, Store(h)), -1);
    EXPECT_EQ(back.GetSmoothingLevel(), 2);
    EXPECT_EQ(back.GetButterworthVersion(), 2);

    CFilterBase base;
    EXPECT_EQ(Load(base, {1, 0, 0, 0}), -1);
}

TEST(FilterArchive, BadVersionsAndShortRecords)
{
    struct Case {
        const char* legend;
        bool butterworth;
        std::vector<BYTE> bytes;
        int cause;
        // A null text means that only the cause is compared.
        const char* text;
    };
    const Case cases[] = {
        {"Butterworth version 3", true, {3, 0, 0, 0, 5, 0, 0, 0}, CArchiveException::badSchema,
         "File : (Butterworth filter data)"},
        {"Butterworth version 0", true, {0, 0, 0, 0}, CArchiveException::badSchema,
         "File : (Butterworth filter data)"},
        {"base version 2", false, {2, 0, 0, 0}, CArchiveException::badSchema, "File : (Filter Base Class)"},
        {"base version -1", false, {0xFF, 0xFF, 0xFF, 0xFF}, CArchiveException::badSchema,
         "File : (Filter Base Class)"},
        {"version 2 without its level", true, {2, 0, 0, 0}, CArchiveException::endOfFile, nullptr},
        {"cut version", true, {2, 0}, CArchiveException::endOfFile, nullptr},
        {"empty", false, {}, CArchiveException::endOfFile, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CFilterButterworth f;
        CFilterBase base;
        CString text;
        const int cause = c.butterworth ? Load(f, c.bytes, &text) : Load(base, c.bytes, &text);
        EXPECT_EQ(cause, c.cause);
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        // A failed load must leave the level at the constructor's 3. The version 3 record tests
        // this most sharply, since it carries a level of 5 that must not be taken over. In the
        // base class cases f is not loaded at all.
        EXPECT_EQ(f.GetSmoothingLevel(), 3);
    }
}
