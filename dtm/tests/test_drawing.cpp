// Drawing through the engine's callbacks into a recording device context,
// painted into a PNG; the view window, the settings and the palette.
#include "dtm_test_support.h"

#include "infrastructure/Environment.h"
#include "infrastructure/HLog.h"
#include "platform/gtk/RecordedDrawing.h"
#include "platform/gtk/tests/png_probe.h"
#include "platform/ui/PaintDC.h"

#include <array>
#include <sstream>

namespace
{

using dtm_test::ProjectFixture;

class DrawingTest : public ProjectFixture
{
  protected:
    // A 100 x 100 pixel view of the world 0..100 by 0..100.
    static void SquareView(CTMProjectFile& pf)
    {
        TMViewPort v{};
        v.xmin = v.ymin = 0.0;
        v.xmax = v.ymax = 100.0;
        v.aspect = 1.0;
        v.width = v.height = 100;
        v.valid = 1;
        pf.SetViewPort(v);
    }
    // A project of two layers: a red PLINE on layer 0, a point of the
    // layer's colour (14) and a light blue SET with an arc on layer "A",
    // and a PLINE of colour 200 (palette entry 63) on layer 0.
    static std::unique_ptr<CTMProjectFile> DrawingFixture(const std::string& path)
    {
        auto pf = Open(path);
        const int a = pf->NewLayer("A");
        CTMProjectFile::Guard guard(*pf);
        int rec = 0, p1 = 0, p2 = 0, c = 0, p3 = 0;
        const double xy[] = {0.0, 0.0, 50.0, 50.0};
        TM_NewPlineRec(0, 0, 2, xy, &rec);
        TM_SetRecInfo(rec, 1, 4);
        TM_NewPtRec(10.0, 10.0, 0.0, a, 0, 0, &p1, &rec);
        TM_NewPtRec(60.0, 20.0, 0.0, a, 0, 0, &p1, &rec);
        TM_NewPtRec(80.0, 20.0, 0.0, a, 0, 0, &p2, &rec);
        TM_NewPtRec(80.0, 40.0, 0.0, a, 0, 0, &c, &rec);
        TM_NewPtRec(100.0, 40.0, 0.0, a, 0, 0, &p3, &rec);
        const int entries[] = {p1, p2, -c, p3};
        TM_NewSetRec(a, 0, 4, entries, &rec);
        TM_SetRecInfo(rec, 1, 9);
        const double far[] = {20.0, 90.0, 90.0, 90.0};
        TM_NewPlineRec(0, 0, 2, far, &rec);
        TM_SetRecInfo(rec, 1, 200);
        return pf;
    }
    static std::vector<GdiSegment> DrawInto(CTMProjectFile& pf, CWnd& window)
    {
        CPaintDC dc(&window);
        pf.Draw(&dc, nullptr, 0);
        return RecordedSegments(dc.GetSafeHdc());
    }
    static std::string Listing(const std::vector<GdiSegment>& segments)
    {
        std::ostringstream s;
        for (const GdiSegment& g : segments) {
            char line[64];
            std::snprintf(line, sizeof line, "#%02x%02x%02x %d %d %d %d\n", GetRValue(g.colour), GetGValue(g.colour),
                          GetBValue(g.colour), g.x1, g.y1, g.x2, g.y2);
            s << line;
        }
        return s.str();
    }
    // The stored lists: one line per segment, "#rrggbb x1 y1 x2 y2".
    static std::string Stored(const std::string& name)
    {
        std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + name);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

class Window100 : public CWnd
{
  public:
    Window100() { CreateEx(0, RECT{0, 0, 100, 100}, nullptr, 1); }
};

TEST_F(DrawingTest, EgaColoursAndThePaletteIndexLimit)
{
    EXPECT_EQ(CTMProjectFile::EgaColor(17), RGB(0, 0, 170)); // 17 is blue, as 1
    EXPECT_EQ(CTMProjectFile::EgaColor(1), RGB(0, 0, 170));
    EXPECT_EQ(CTMProjectFile::EgaColor(6), RGB(170, 85, 0)); // brown
    EXPECT_EQ(CTMProjectFile::EgaColor(15), RGB(255, 255, 255));
    EXPECT_EQ(CTMProjectFile::EgaColor(-1), 0u);
    EXPECT_EQ(CTMProjectFile::GetPaletteColor(200), CTMProjectFile::GetPaletteColor(63));
    EXPECT_EQ(CTMProjectFile::GetPaletteColor(63), CTMProjectFile::EgaColor(15)); // the EGA colours four times
    EXPECT_EQ(CTMProjectFile::GetPaletteColor(20), CTMProjectFile::EgaColor(4));
}

TEST_F(DrawingTest, CallbacksDrawNothingOutsideADrawing)
{
    HDC dc = CreateRecordingDC(RECT{0, 0, 10, 10});
    CTMProjectFile::GraphicSetColor(200);
    CTMProjectFile::GraphicMoveTo(1, 1);
    CTMProjectFile::GraphicLineTo(5, 5);
    CTMProjectFile::GraphicPointCross(3, 3);
    EXPECT_TRUE(RecordedSegments(dc).empty());
    EXPECT_TRUE(DeleteRecordingDC(dc));
}

TEST_F(DrawingTest, ViewExtentsAreSquaredWidenedAndAtLeastFiveASide)
{
    auto pf = Open(Path("a.pro"));
    pf->NewLine(0.0, 0.0, 100.0, 40.0, 0);
    pf->ComputeViewExtents(0.0, 0);
    TMViewPort v = pf->GetViewPort();
    EXPECT_EQ(v.valid, 1);
    EXPECT_DOUBLE_EQ(v.xmin, -10.0);
    EXPECT_DOUBLE_EQ(v.xmax, 110.0);
    EXPECT_DOUBLE_EQ(v.ymin, -40.0);
    EXPECT_DOUBLE_EQ(v.ymax, 80.0);

    pf->SetView(10.0, 20.0, 12.0, 22.0);
    pf->ComputeViewExtents(1.2, 0);
    v = pf->GetViewPort();
    EXPECT_DOUBLE_EQ(v.xmin, 8.0);
    EXPECT_DOUBLE_EQ(v.xmax, 14.0);
    EXPECT_DOUBLE_EQ(v.ymin, 18.0);
    EXPECT_DOUBLE_EQ(v.ymax, 24.0);

    auto empty = Open(Path("empty.pro"));
    empty->ComputeViewExtents(0.0, 0);
    EXPECT_EQ(empty->GetViewPort().valid, 0);
}

TEST_F(DrawingTest, ViewStackPanCentreAndAspect)
{
    auto pf = Open(Path("a.pro"));
    pf->SetView(10.0, 40.0, 0.0, 20.0);
    EXPECT_DOUBLE_EQ(pf->GetViewAspect(), 0.5);
    EXPECT_FALSE(pf->PopView());
    EXPECT_DOUBLE_EQ(pf->GetViewPort().xmax, 10.0); // kept
    pf->PushView();
    EXPECT_EQ(pf->PanView(3, 0.5), 3);
    EXPECT_DOUBLE_EQ(pf->GetViewPort().xmin, 5.0);
    EXPECT_EQ(pf->PanView(0, 0.25), 0);
    EXPECT_DOUBLE_EQ(pf->GetViewPort().ymax, 45.0);
    EXPECT_EQ(pf->PanView(7, 1.0), 7);
    pf->CenterView(100.0, 100.0);
    EXPECT_DOUBLE_EQ(pf->GetViewPort().xmin, 95.0);
    EXPECT_DOUBLE_EQ(pf->GetViewPort().ymax, 110.0);
    EXPECT_TRUE(pf->PopView());
    EXPECT_DOUBLE_EQ(pf->GetViewPort().xmin, 0.0);
    EXPECT_DOUBLE_EQ(pf->GetViewPort().ymax, 40.0);
    EXPECT_FALSE(pf->PopView());
    pf->SetView(0.0, 5.0, 10.0, 5.0);
    EXPECT_EQ(pf->GetViewAspect(), 0.0);
}

TEST_F(DrawingTest, PixelsAndWorldRoundTripAndZeroSizesGiveZero)
{
    auto pf = Open(Path("a.pro"));
    TMViewPort v{};
    v.xmin = 1000.0;
    v.xmax = 1400.0;
    v.ymin = 500.0;
    v.ymax = 700.0;
    v.width = 400;
    v.height = 200;
    pf->SetViewPort(v);
    EXPECT_FALSE(pf->IsViewEmpty());
    for (const auto& [px, py] : std::vector<std::pair<int, int>>{{0, 0}, {400, 200}, {123, 77}}) {
        double x = 0, y = 0;
        pf->PixelToWorld(px, py, &x, &y);
        POINT p{};
        pf->WorldToPixel(x, y, &p);
        EXPECT_EQ(p.x, px);
        EXPECT_EQ(p.y, py);
    }
    double x = 0, y = 0;
    pf->PixelToWorld(100, 50, &x, &y);
    EXPECT_EQ(x, 1100.0);
    EXPECT_EQ(y, 650.0);
    POINT p{};
    pf->WorldToPixel(1000.75, 699.25, &p); // truncated toward zero
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);

    v.width = 0;
    pf->SetViewPort(v);
    EXPECT_TRUE(pf->IsViewEmpty());
    pf->PixelToWorld(10, 10, &x, &y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    v.width = 400;
    v.xmax = v.xmin;
    pf->SetViewPort(v);
    p = POINT{5, 5};
    pf->WorldToPixel(1000.0, 600.0, &p);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
}

TEST_F(DrawingTest, PointStyleIsClampedAndGridSettingsKept)
{
    auto pf = Open(Path("a.pro"));
    EXPECT_EQ(pf->GetPointStyle(), 1);
    EXPECT_TRUE(pf->SetPointStyle(7));
    EXPECT_EQ(pf->GetPointStyle(), 3);
    EXPECT_TRUE(pf->SetPointStyle(0));
    EXPECT_EQ(pf->GetPointStyle(), 1);

    EXPECT_TRUE(pf->SetGridSettings(1, 10.0, 20.0, 3, 4));
    int on = 0, v1 = 0, v2 = 0;
    double s1 = 0, s2 = 0;
    EXPECT_TRUE(pf->GetGridSettings(&on, &s1, &s2, &v1, &v2));
    EXPECT_EQ(on, 1);
    EXPECT_EQ(s1, 10.0);
    EXPECT_EQ(s2, 20.0);
    EXPECT_EQ(v1, 3);
    EXPECT_EQ(v2, 4);
    EXPECT_TRUE(pf->SetGridSettings(0, 1.0, 2.0, 0, 0));
    EXPECT_TRUE(pf->GetGridSettings(&on, &s1, &s2, &v1, &v2));
    EXPECT_EQ(on, 0);
}

TEST_F(DrawingTest, FixtureDrawnThroughTheCallbacksIsTheStoredListOfPensAndSegments)
{
    auto pf = DrawingFixture(Path("a.pro"));
    ASSERT_TRUE(pf->RegisterDrawingCallbacks());
    SquareView(*pf);
    Window100 window;
    // Record order; the points of layer "A" in its colour 14 as dots, the
    // SET's arc as chords, colour 200 as palette entry 63.
    EXPECT_EQ(Listing(DrawInto(*pf, window)), Stored("drawing_dots.txt"));

    ASSERT_TRUE(pf->SetPointStyle(2));
    EXPECT_EQ(Listing(DrawInto(*pf, window)), Stored("drawing_crosses.txt"));

    // The isolated layer alone.
    pf->SetPointStyle(1);
    {
        CTMProjectFile::Guard guard(*pf);
        TM_SetLayerIsolate(1, 1);
    }
    const auto isolated = DrawInto(*pf, window);
    EXPECT_EQ(Listing(isolated), Stored("drawing_isolated.txt"));
    for (const GdiSegment& s : isolated)
        EXPECT_NE(s.colour, CTMProjectFile::EgaColor(4));
}

TEST_F(DrawingTest, KeepAspectAndTheWindowOutsideTheRecords)
{
    auto pf = DrawingFixture(Path("a.pro"));
    pf->RegisterDrawingCallbacks();
    pf->SetView(200.0, 200.0, 300.0, 300.0);
    TMViewPort v = pf->GetViewPort();
    v.width = v.height = 100;
    v.valid = 1;
    v.aspect = 1.0;
    pf->SetViewPort(v);
    Window100 window;
    EXPECT_TRUE(DrawInto(*pf, window).empty());
    // A window twice as wide as high keeps its aspect in a square rectangle.
    pf->SetView(0.0, 0.0, 100.0, 50.0);
    CPaintDC dc(&window);
    pf->Draw(&dc, nullptr, 1);
    EXPECT_EQ(pf->GetViewPort().width, 100);
    EXPECT_EQ(pf->GetViewPort().height, 50);
}

TEST_F(DrawingTest, DrawingPaintedIntoAPngHasEachRecordsColourOnItsSegments)
{
    auto pf = DrawingFixture(Path("a.pro"));
    pf->RegisterDrawingCallbacks();
    SquareView(*pf);
    Window100 window;
    const auto segments = DrawInto(*pf, window);
    const std::string png = Path("drawing.png");
    ASSERT_TRUE(Hvl::gtk::RenderSegmentsToPng(segments, 100, 100, RGB(0, 0, 0), png));
    png_probe::Image image(png);
    ASSERT_TRUE(image.Ok());
    EXPECT_EQ(image.At(25, 75), CTMProjectFile::EgaColor(4));  // the red PLINE's middle
    EXPECT_EQ(image.At(10, 90), CTMProjectFile::EgaColor(14)); // the point (10, 10)
    EXPECT_EQ(image.At(70, 80), CTMProjectFile::EgaColor(9));  // the SET's first straight
    EXPECT_EQ(image.At(55, 10), CTMProjectFile::GetPaletteColor(63));
    EXPECT_EQ(image.At(50, 10), CTMProjectFile::GetPaletteColor(63));
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{5, 50}, {40, 20}, {95, 95}, {60, 60}})
        EXPECT_EQ(image.At(x, y), RGB(0, 0, 0)) << x << "," << y;
}

TEST_F(DrawingTest, SearchFindsWithinOnePercentOfTheView)
{
    auto pf = Open(Path("a.pro"));
    pf->NewLine(0.0, 0.0, 0.0, 100.0, 0);   // record 1, 1.9 m west of x = 1.9
    pf->NewLine(105.0, 0.0, 105.0, 100.0, 0); // record 2
    pf->SetView(0.0, 0.0, 200.0, 200.0);
    int found = 0;
    EXPECT_TRUE(pf->SearchObject(1.9, 50.0, &found, 0));
    EXPECT_EQ(found, 1);
    EXPECT_FALSE(pf->SearchObject(102.9, 50.0, &found, 0)); // 2.1 m from record 2
    EXPECT_EQ(found, 0);
}

// Loads the palette of the program folder's INI file and checks it against
// the colour map {2, 0, 69, 1} written by the test below; the exit code tells.
[[noreturn]] void LoadPaletteAndCheck(const std::string& programFile)
{
    HvlSetModulePathForTests(programFile.c_str());
    CTMProjectFile::LoadColorMaps();
    bool ok = true;
    for (int j = 0; j < 64; ++j) {
        const int index = std::vector<int>{2, 0, 69, 1}[static_cast<size_t>(j % 4)];
        COLORREF want = index == 69 ? CTMProjectFile::EgaColor(j % 16) // no such colour: kept
                        : index == 1 ? RGB(255, 255, 255)               // "0 0 0"
                                     : RGB(index, 2 * index, 3);
        if (CTMProjectFile::GetPaletteColor(static_cast<unsigned short>(j)) != want) {
            std::fprintf(stderr, "entry %d\n", j);
            ok = false;
        }
    }
    CString value;
    ok = ok && CTMProjectFile::GetIniValue("PALETTE.deep", "paletteSIZE", value, "x") && value == "70";
    ok = ok && !CTMProjectFile::GetIniValue("Palettes", "Missing", value, "") && value.IsEmpty();
    std::exit(ok ? 0 : 1);
}

TEST_F(DrawingTest, ColourMapsOfTheIniFileMakeThePalette)
{
    const auto folder = dir / "program";
    std::filesystem::create_directories(folder);
    std::ofstream ini(folder / CTMProjectFile::IniFileName);
    ini << "[colormaps]\nCurrentColormap = Sea\n\n[Colormap.Sea]\nColormapSize=4\n0=2\n1=0\n2=69\n3=1\n\n"
           "[Palettes]\ncurrentpalette=Deep\n[Palette.Deep]\nPaletteSize=70\n";
    for (int k = 0; k < 70; ++k)
        ini << k << "=" << (k == 1 ? "0 0 0" : std::to_string(k) + "  " + std::to_string(2 * k) + " 3") << "\n";
    ini.close();
    // The palette is the process's: the loading runs in a child process.
    EXPECT_EXIT(LoadPaletteAndCheck((folder / "program").string()), ::testing::ExitedWithCode(0), "");
    // Without the file nothing changes.
    HvlSetModulePathForTests((dir / "nothing" / "program").c_str());
    CTMProjectFile::LoadColorMaps();
    HvlSetModulePathForTests(nullptr);
    EXPECT_EQ(CTMProjectFile::GetPaletteColor(1), CTMProjectFile::EgaColor(1));
}

// A colour-map size far beyond the palette's 64 entries (from a damaged or
// hostile INI file) reads only the entries the palette uses: entry j takes map
// entry j % n, which is j itself here.
[[noreturn]] void LoadHugeColourMapAndCheck(const std::string& programFile)
{
    HvlSetModulePathForTests(programFile.c_str());
    CTMProjectFile::LoadColorMaps();
    bool ok = true;
    for (int j = 0; j < 64; ++j) {
        const int index = 63 - j;
        if (CTMProjectFile::GetPaletteColor(static_cast<unsigned short>(j)) != RGB(index, 1, 2)) {
            std::fprintf(stderr, "entry %d\n", j);
            ok = false;
        }
    }
    std::exit(ok ? 0 : 1);
}

TEST_F(DrawingTest, AColourMapSizeBeyondThePaletteReadsOnlyTheEntriesUsed)
{
    const auto folder = dir / "program";
    std::filesystem::create_directories(folder);
    std::ofstream ini(folder / CTMProjectFile::IniFileName);
    ini << "[Colormaps]\nCurrentColormap=A\n[Colormap.A]\nColormapSize=2000000000\n";
    for (int k = 0; k < 64; ++k)
        ini << k << "=" << 63 - k << "\n";
    ini << "[Palettes]\nCurrentPalette=P\n[Palette.P]\nPaletteSize=64\n";
    for (int k = 0; k < 64; ++k)
        ini << k << "=" << k << " 1 2\n";
    ini.close();
    EXPECT_EXIT(LoadHugeColourMapAndCheck((folder / "program").string()), ::testing::ExitedWithCode(0), "");
}

// Writes tmodwin.ini beside a program in the folder: a colour map and a
// palette of the given entries, each "key=value" line as it stands.
void WritePaletteIni(const std::filesystem::path& folder, int mapSize,
                     const std::vector<std::string>& mapEntries, int paletteSize,
                     const std::vector<std::string>& paletteEntries)
{
    std::filesystem::create_directories(folder);
    std::ofstream ini(folder / CTMProjectFile::IniFileName);
    ini << "[Colormaps]\nCurrentColormap=A\n[Colormap.A]\nColormapSize=" << mapSize << "\n";
    for (size_t k = 0; k < mapEntries.size(); ++k)
        ini << k << "=" << mapEntries[k] << "\n";
    ini << "[Palettes]\nCurrentPalette=B\n[Palette.B]\nPaletteSize=" << paletteSize << "\n";
    for (size_t k = 0; k < paletteEntries.size(); ++k)
        ini << k << "=" << paletteEntries[k] << "\n";
}

// Loads the palette of the program folder's INI file in this (child) process
// and exits 0 when the 64 entries are the expected ones and the warnings
// logged are exactly those expected (each holding its text).
[[noreturn]] void LoadPaletteAndExpect(const std::string& programFile, const std::array<COLORREF, 64>& want,
                                       const std::vector<std::string>& warnings)
{
    HvlSetModulePathForTests(programFile.c_str());
    HLog::SetLevel(2);
    HLog::SetFlags(HLog::FlagSignal);
    std::vector<std::string> logged;
    HLog::Subscription subscription =
        HLog::Subscribe([&](const CHVLTime&, HLog::eSeverity severity, const std::string& line) {
            if (severity == HLog::Warning)
                logged.push_back(line);
        });
    CTMProjectFile::LoadColorMaps();
    subscription.Disconnect();
    bool ok = true;
    for (int j = 0; j < 64; ++j) {
        if (CTMProjectFile::GetPaletteColor(static_cast<unsigned short>(j)) != want[static_cast<size_t>(j)]) {
            std::fprintf(
                stderr, "entry %d: %06x\n", j,
                static_cast<unsigned>(CTMProjectFile::GetPaletteColor(static_cast<unsigned short>(j))));
            ok = false;
        }
    }
    if (logged.size() != warnings.size())
        ok = false;
    for (size_t k = 0; k < logged.size(); ++k) {
        std::fprintf(stderr, "warning: %s\n", logged[k].c_str());
        if (k < warnings.size() && logged[k].find(warnings[k]) == std::string::npos)
            ok = false;
    }
    std::exit(ok ? 0 : 1);
}

std::array<COLORREF, 64> UntouchedPalette()
{
    std::array<COLORREF, 64> p{};
    for (int j = 0; j < 64; ++j)
        p[static_cast<size_t>(j)] = CTMProjectFile::EgaColor(j % 16);
    return p;
}

// An entry with a component outside 0-255, not a whole number, or with two or
// four components is no colour: it is skipped with a warning naming it, and
// the palette entries that would take it keep their colour; the valid entry
// beside them is taken.
TEST_F(DrawingTest, APaletteEntryThatIsNoColourIsSkippedWithAWarning)
{
    const std::vector<std::string> entries = {"300 0 0", "0 -1 0",   "0 256 0", "0 0 99999999999999999",
                                              "1 2",     "1 2 3 4",  "x 0 0",   "1.5 2 3",
                                              "",        "0x10 0 0", "10 20 30"};
    const int n = static_cast<int>(entries.size());
    std::vector<std::string> map;
    for (int k = 0; k < n; ++k)
        map.push_back(std::to_string(k));
    WritePaletteIni(dir / "program", n, map, n, entries);
    std::array<COLORREF, 64> want = UntouchedPalette();
    std::vector<std::string> warnings;
    want[static_cast<size_t>(n - 1)] = RGB(10, 20, 30); // only the palette's own entries take a colour
    for (int k = 0; k < n - 1; ++k)
        warnings.push_back("Palette B: entry " + std::to_string(k) + " \"" + entries[static_cast<size_t>(k)] +
                           "\"");
    EXPECT_EXIT(LoadPaletteAndExpect((dir / "program" / "program").string(), want, warnings),
                ::testing::ExitedWithCode(0), "");
}

// The reported file: a green far beyond any integer leaves the palette as it
// was, with one warning.
TEST_F(DrawingTest, AGreenBeyondAnyIntegerLeavesThePaletteAsItWas)
{
    WritePaletteIni(dir / "program", 1, {"0"}, 1, {"0 99999999999999999 0"});
    EXPECT_EXIT(LoadPaletteAndExpect((dir / "program" / "program").string(), UntouchedPalette(),
                                     {"Palette B: entry 0 \"0 99999999999999999 0\" is no colour"}),
                ::testing::ExitedWithCode(0), "");
}

// A colour-map entry that is no whole number names no colour: skipped with a
// warning; the other map entries are taken.
TEST_F(DrawingTest, AColourMapEntryThatIsNoIndexIsSkippedWithAWarning)
{
    WritePaletteIni(dir / "program", 4, {"abc", "1", "", "0"}, 4, {"5 5 5", "6 6 6", "7 7 7", "8 8 8"});
    std::array<COLORREF, 64> want = UntouchedPalette();
    want[1] = RGB(6, 6, 6);
    want[3] = RGB(5, 5, 5);
    EXPECT_EXIT(LoadPaletteAndExpect((dir / "program" / "program").string(), want,
                                     {"Colour map A: entry 0 \"abc\" is no palette index",
                                      "Colour map A: entry 2 \"\" is no palette index"}),
                ::testing::ExitedWithCode(0), "");
}

// Only the colour-map entries the 64 palette entries take are read: entries
// from the 65th on are never looked at, so their junk gives no warning.
TEST_F(DrawingTest, NoColourMapEntryPastThePalettesSixtyFourIsRead)
{
    std::vector<std::string> map, palette;
    for (int k = 0; k < 100; ++k)
        map.push_back(k < 64 ? std::to_string(k) : "junk");
    std::array<COLORREF, 64> want{};
    for (int k = 0; k < 64; ++k) {
        palette.push_back(std::to_string(k + 1) + " 7 9");
        want[static_cast<size_t>(k)] = RGB(k + 1, 7, 9);
    }
    WritePaletteIni(dir / "program", 100, map, 64, palette);
    EXPECT_EXIT(LoadPaletteAndExpect((dir / "program" / "program").string(), want, {}),
                ::testing::ExitedWithCode(0), "");
}

} // namespace
