#include "datafiles/RDKCoverage.h"
#include "datafiles/tests/record_fixture.h"

#include <cmath>
#include <fstream>
#include <memory>

namespace {

// A valid ping at time t whose footprints lie at the given x (y = 10 t).
CPing SwathPing(double t, std::initializer_list<double> xs)
{
    CPing p;
    p.m_dTime = t;
    p.SetPosition(3, 0.0, 10.0 * t, 0.0);
    p.m_nFlags |= RDKFlags::Valid;
    INT_PTR i = 0;
    for (double x : xs) {
        CFootPrint f;
        p.m_FootPrints.Add(f);
        p.SetFootPrintCorrected(i, x, 10.0 * t, -5.0, FALSE);
        p.m_FootPrints[i].m_nFlags |= RDKFlags::Valid;
        ++i;
    }
    p.FindOuterFootPrints();
    return p;
}

CTransducer SwathTransducer(DWORD id, std::initializer_list<double> times)
{
    CTransducer t;
    t.m_nSystem = 3;
    t.m_nTransducer = id;
    for (double time : times) {
        CPing p = SwathPing(time, {-5.0, 5.0});
        t.m_Pings.Add(p);
    }
    return t;
}

std::unique_ptr<CRDK> SwathDoc(LONG type, std::initializer_list<CTransducer> transducers)
{
    auto r = std::make_unique<CRDK>();
    CSystem s;
    s.m_nSystem = 3;
    s.m_nType = type;
    for (const CTransducer& t : transducers) {
        CTransducer copy(t);
        s.AddTransducer(copy);
    }
    r->m_Systems.Add(s);
    r->LinkTransducersToSystems();
    return r;
}

std::vector<std::pair<int, int>> Keys(const CRDKCoverageContainer& c)
{
    std::vector<std::pair<int, int>> keys;
    for (INT_PTR i = 0; i < c.GetCount(); ++i) {
        CRealPolygon p;
        int s = 0, part = 0;
        c.GetAt(i, p, s, part);
        keys.emplace_back(s, part);
    }
    return keys;
}

TEST(RdkCoverage, RunsAndPartIds)
{
    IRDKCoverageReducer plain;
    struct Case {
        DWORD second;
        std::vector<std::pair<int, int>> keys; // in key-text order
    } cases[] = {
        {1, {{3, 0}, {3, 1}, {3, 2}, {3, 3}}},
        // Running numbers start above the largest id, so id 2 keeps its run.
        {2, {{3, 0}, {3, 2}, {3, 3}, {3, 4}}},
    };
    for (const Case& c : cases) {
        auto r = SwathDoc(2, {SwathTransducer(0, {0, 1, 2, 20, 21, 50}), SwathTransducer(c.second, {5})});
        std::unique_ptr<CRDKCoverageContainer> cov(CRDKCoverage::ComputeCoverage(*r, plain));
        EXPECT_EQ(Keys(*cov), c.keys);
        // The first run: pings 0 to 2, closed.
        EXPECT_EQ(cov->GetCoverage(3, 0).GetSize(), 7);
        EXPECT_EQ(cov->GetCoverage(3, static_cast<int>(c.second)).GetSize(), 3);
    }
    CTransducer t = SwathTransducer(0, {0, 10, 20, 30.5});
    EXPECT_EQ(CRDKCoverage::FindTimeGap(0, t), 3);
    EXPECT_EQ(CRDKCoverage::FindTimeGap(3, t), 4);
    EXPECT_THROW(
        {
            try {
                CRDKCoverage::FindTimeGap(4, t);
            } catch (CInvalidArgException* e) {
                e->Delete();
                throw 1;
            }
        },
        int);
}

TEST(RdkCoverage, Outlines)
{
    CTransducer t = SwathTransducer(0, {1});
    CRealPolygon out;
    CRDKCoverage::BuildOutlineRange(out, t, 0, 0);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(out.GetAt(0).x, -5.0);
    EXPECT_EQ(out.GetAt(1).x, 5.0);
    EXPECT_EQ(out.GetAt(2).x, -5.0);
    CRDKCoverage::BuildOutline(out, t);
    EXPECT_EQ(out.GetSize(), 2);

    // One footprint, a node record of heading 0: 0.1 m west and east.
    CTransducer one;
    CPing p = SwathPing(1, {2.0});
    CRDKNodeData heading;
    heading.m_fHeading = 0.0f;
    p.m_pNodeData = &heading;
    one.m_Pings.Add(p);
    CRDKCoverage::BuildOutlineRange(out, one, 0, 0);
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_NEAR(out.GetAt(0).x, 1.9, 1e-9);
    EXPECT_NEAR(out.GetAt(1).x, 2.1, 1e-9);
    EXPECT_NEAR(out.GetAt(0).y, 10.0, 1e-9);
    // Without a node record both edges hold the footprint: no length, not closed.
    one.m_Pings[0].m_pNodeData = nullptr;
    CRDKCoverage::BuildOutlineRange(out, one, 0, 0);
    EXPECT_EQ(out.GetSize(), 2);

    // A type that builds no outline still stores its (empty) entry.
    IRDKCoverageReducer plain;
    auto r = SwathDoc(0, {SwathTransducer(4, {0, 1})});
    std::unique_ptr<CRDKCoverageContainer> cov(CRDKCoverage::ComputeCoverage(*r, plain));
    ASSERT_EQ(cov->GetCount(), 1);
    EXPECT_EQ(cov->GetCoverage(3, 4).GetSize(), 0);
}

} // namespace

namespace {

double ShoelaceArea(const CRealPolygon& p)
{
    double a = 0.0;
    for (int i = 0; i + 1 < p.GetSize(); ++i)
        a += p.GetAt(i).x * p.GetAt(i + 1).y - p.GetAt(i + 1).x * p.GetAt(i).y;
    return std::fabs(a) / 2.0;
}

// The runs of make_coverage_reference.py, against shapely's areas.
TEST(RdkCoverage, OutlinesMatchShapely)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/coverage_reference.txt");
    std::string name;
    int count = 0, valid = 0;
    double area = 0.0;
    int seen = 0;
    while (in >> name >> count >> valid >> area) {
        ++seen;
        CTransducer t;
        t.m_nSystem = 3;
        for (int i = 0; i < 10; ++i) {
            double x1, y1, x2, y2;
            if (name == "straight") {
                x1 = -5.0, y1 = 10.0 * i, x2 = 5.0, y2 = 10.0 * i;
            } else {
                double a = 2.0 * i * M_PI / 180.0;
                x1 = 200.0 - 205.0 * std::cos(a), y1 = 205.0 * std::sin(a);
                x2 = 200.0 - 195.0 * std::cos(a), y2 = 195.0 * std::sin(a);
            }
            CPing p;
            p.m_dTime = i;
            p.SetPosition(3, (x1 + x2) / 2.0, (y1 + y2) / 2.0, 0.0);
            p.m_nFlags |= RDKFlags::Valid;
            CFootPrint f;
            p.m_FootPrints.Add(f);
            p.m_FootPrints.Add(f);
            p.SetFootPrintCorrected(0, x1, y1, -5.0, FALSE);
            p.SetFootPrintCorrected(1, x2, y2, -5.0, FALSE);
            p.FindOuterFootPrints();
            t.m_Pings.Add(p);
        }
        CRealPolygon out;
        CRDKCoverage::BuildOutlineRange(out, t, 0, 0);
        ASSERT_EQ(out.GetSize(), count) << name;
        EXPECT_EQ(valid, 1);
        EXPECT_EQ(out.GetAt(0).x, out.GetAt(count - 1).x);
        EXPECT_EQ(out.GetAt(0).y, out.GetAt(count - 1).y);
        // Footprints are stored as scaled integers, so the corners move by
        // fractions of a millimetre: 0.02 % of the area.
        EXPECT_NEAR(ShoelaceArea(out), area, area * 2e-4) << name;
    }
    EXPECT_EQ(seen, 2);
}

} // namespace

namespace {

TEST(RdkContent, ComputeExtentPointsTakesBothOuterFootPrintsOfEveryPing)
{
    // Pings at y 0, 10 and 20: wide, narrow, wide; one more, not valid, far
    // out; a second transducer's ping further along. The narrow ping's
    // points end strictly inside the box and are dropped.
    CTransducer first;
    first.m_nSystem = 3;
    for (CPing p : {SwathPing(0.0, {-5.0, 1.0, 5.0}), SwathPing(1.0, {2.0, -2.0}), SwathPing(2.0, {-5.0, 5.0})})
        first.m_Pings.Add(p);
    CPing invalid = SwathPing(1.5, {-100.0, 100.0});
    invalid.m_nFlags &= ~RDKFlags::Valid;
    first.m_Pings.Add(invalid);
    CTransducer second;
    second.m_nSystem = 3;
    second.m_nTransducer = 1;
    CPing last = SwathPing(3.0, {-1.0, 1.0});
    second.m_Pings.Add(last);
    auto r = SwathDoc(2, {first, second});
    EXPECT_TRUE(r->ComputeExtentPoints());
    std::vector<std::pair<double, double>> got;
    for (const auto& p : r->m_ExtentPoints.GetPoints()) {
        EXPECT_EQ(p.flag, 0);
        got.emplace_back(p.x, p.y);
    }
    std::vector<std::pair<double, double>> expected = {{-5.0, 0.0}, {5.0, 0.0}, {-5.0, 20.0}, {5.0, 20.0},
                                                       {-1.0, 30.0}, {1.0, 30.0}};
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-9) << i;
    }
    EXPECT_DOUBLE_EQ(r->m_ExtentPoints.m_dMinX, -5.0);
    EXPECT_DOUBLE_EQ(r->m_ExtentPoints.m_dMaxY, 30.0);

    // Running it again adds the same points once more (both copies on the edges).
    EXPECT_TRUE(r->ComputeExtentPoints());
    EXPECT_EQ(r->m_ExtentPoints.GetPoints().size(), 2 * expected.size());
    // Nothing to take: true, and the list stays empty.
    CRDK empty;
    EXPECT_TRUE(empty.ComputeExtentPoints());
    EXPECT_TRUE(empty.m_ExtentPoints.GetPoints().empty());
}

} // namespace
