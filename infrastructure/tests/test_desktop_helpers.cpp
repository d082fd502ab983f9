// Message boxes shown once, string and raw resources, the latitude and
// longitude format box, paths shortened to a width, font names, and the
// clipboard and window search without a display.
#include "foundation/LatLonText.h"
#include "foundation/TextUtils.h"
#include "infrastructure/DesktopHelpers.h"
#include "infrastructure/FileUtils.h"
#include "platform/mfc/MessageBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Resources.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Wnd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

namespace
{

// Installs a message box hook for the length of a scope and then puts the former one back. The
// hooks here capture locals of the test, so they must not stay installed after it, even when an
// ASSERT returns early.
class HookedBoxes
{
  public:
    explicit HookedBoxes(HvlMessageBoxHook hook) : m_before(HvlSetMessageBoxHook(std::move(hook))) {}
    ~HookedBoxes() { HvlSetMessageBoxHook(m_before); }

  private:
    HvlMessageBoxHook m_before;
};

// The hook stands for the open box: whatever it calls runs before the outer MessageBoxOnce has
// returned.
TEST(MessageBoxOnce, TheSameTextIsNotShownAgainWhileItsBoxIsOpen)
{
    std::vector<std::string> shown;
    std::vector<int> inner;
    HookedBoxes hook([&](HWND, LPCSTR text, LPCSTR, UINT) {
        shown.emplace_back(text);
        // Only the first box makes further calls; those that reach the hook again find a larger
        // size and go straight to the answer.
        if (shown.size() == 1) {
            // While the first box is open: the same text, then another.
            inner.push_back(MessageBoxOnce(CString("Port closed"), MB_OK));
            inner.push_back(MessageBoxOnce(CString("Other"), MB_YESNO));
            // The second box closed and emptied the held text (as the helper
            // has always done): the first text shows again.
            inner.push_back(MessageBoxOnce(CString("Port closed"), MB_OK));
        }
        // The size is read after the nested calls. "Other" is the second text and gets IDNO; the
        // third box, and the outer one, which by then sees 3, get IDOK.
        return shown.size() == 2 ? IDNO : IDOK;
    });
    EXPECT_EQ(MessageBoxOnce(CString("Port closed"), MB_OK), IDOK);
    // The 0 means that no box was shown.
    EXPECT_EQ(inner, (std::vector<int>{0, IDNO, IDOK}));
    EXPECT_EQ(shown, (std::vector<std::string>{"Port closed", "Other", "Port closed"}));
    // Closed: it shows again.
    EXPECT_EQ(MessageBoxOnce(CString("Port closed"), MB_OK), IDOK);
    EXPECT_EQ(shown.size(), 4u);
}

TEST(MessageBoxOnce, IdFormReadsTheStringTable)
{
    std::vector<std::string> shown;
    HookedBoxes hook([&](HWND, LPCSTR text, LPCSTR, UINT) {
        shown.emplace_back(text);
        // The id form and the text form share the held text.
        EXPECT_EQ(MessageBoxOnce(LoadResourceString(42884), MB_OK), 0);
        return IDOK;
    });
    // The unsigned argument selects the form that takes an id.
    EXPECT_EQ(MessageBoxOnce(42884u, MB_OK), IDOK);
    // A single entry: the nested call with the same text did not reach the hook.
    EXPECT_EQ(shown, (std::vector<std::string>{"AutoPilotTrack.zmtline"}));
}

TEST(LoadResourceString, KnownIdsAndMissingOnes)
{
    EXPECT_EQ(LoadResourceString(103), "AutoPilot to %s:%d - %s");
    EXPECT_EQ(LoadResourceString(20154), "Unknown");
    // A missing id gives an empty text, as does a number far beyond 16 bits.
    EXPECT_TRUE(LoadResourceString(1).IsEmpty());
    EXPECT_TRUE(LoadResourceString(0xFFFFFFFFu).IsEmpty());
}

std::string ProgramName()
{
    char buffer[4096];
    // readlink writes no terminator, so the text is built from the length it returns; a failure
    // gives an empty path.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    std::string path(buffer, n > 0 ? static_cast<size_t>(n) : 0);
    // Without a slash, npos + 1 wraps to 0 and the whole text is returned.
    return path.substr(path.find_last_of('/') + 1);
}

TEST(LoadResourceBytes, EmbeddedResourcesByTypeIdAndModule)
{
    CByteArray bytes;
    // ASSERT here and for the size, because the bytes are indexed next.
    ASSERT_TRUE(LoadResourceBytes(bytes, RT_RCDATA, 101));
    ASSERT_EQ(bytes.GetSize(), 7);
    // The null in the middle and the 0xFF show that the bytes are not handled as text.
    const BYTE expected[] = {'a', 'b', 0, 1, 0xFF, 'c', 'd'};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << i;

    // An empty module name means the program itself. A resource without content counts as not
    // found, the case of a type name does not matter, and an id counts only together with its
    // type.
    const struct {
        const char* legend;
        LPCSTR type;
        WORD id;
        std::string module;
        bool found;
    } cases[] = {
        {"empty resource", RT_RCDATA, 102, "", false},
        {"missing id", RT_RCDATA, 999, "", false},
        {"id of another type", RT_HTML, 101, "", false},
        {"named type, any case", "hvltext", 103, "", true},
        {"named type asked by number", RT_RCDATA, 103, "", false},
        {"the program by its own name", RT_RCDATA, 101, ProgramName(), true},
        {"a module that is not ours", RT_RCDATA, 101, "libc.so.6", false},
    };
    for (const auto& c : cases) {
        CByteArray out;
        // Given a size first, so that a failed call which cleared the array would be noticed.
        out.SetSize(3);
        EXPECT_EQ(LoadResourceBytes(out, c.type, c.id, c.module.c_str()), c.found) << c.legend;
        if (!c.found) {
            EXPECT_EQ(out.GetSize(), 3) << c.legend << ": left as it was";
        }
    }
}

TEST(LoadResourceText, ExactlyTheResourcesLength)
{
    CString text;
    ASSERT_TRUE(LoadResourceText(text, "HVLTEXT", 103));
    EXPECT_EQ(text, "Line one\nZ\xfcrich\n");
    // Nulls inside count too.
    ASSERT_TRUE(LoadResourceText(text, RT_RCDATA, 101));
    // The null at index 2 does not end the text; index 4 lies behind it.
    EXPECT_EQ(text.GetLength(), 7);
    EXPECT_EQ(text.GetAt(4), '\xff');
    // A failed load must leave the caller's text alone.
    text = "kept";
    EXPECT_FALSE(LoadResourceText(text, RT_RCDATA, 102));
    EXPECT_EQ(text, "kept");
}

TEST(FillLatLonFormatCombo, FormatsAndTheirIndexesByLevel)
{
    // The data are format indexes. Level 0 offers three formats; the others put 5, 6 and 7 in
    // front of 0, 1 and 2 in turn. Only level 2 uses the high precision names, and -1 gives the
    // same as 1.
    const struct {
        int level;
        std::vector<DWORD_PTR> data;
        bool highPrecision;
    } cases[] = {
        {0, {0, 1, 2}, false},
        {1, {5, 0, 6, 1, 7, 2}, false},
        {2, {5, 0, 6, 1, 7, 2}, true},
        {-1, {5, 0, 6, 1, 7, 2}, false},
    };
    for (const auto& c : cases) {
        CComboBox box;
        // An item already in the box shows that filling clears it first.
        box.AddString("left over");
        FillLatLonFormatCombo(&box, c.level);
        ASSERT_EQ(box.GetCount(), static_cast<int>(c.data.size())) << c.level;
        for (int i = 0; i < box.GetCount(); ++i) {
            // The position is not the format: at level 1 item 0 is format 5, so the choice has to
            // be read from the item data.
            EXPECT_EQ(box.GetItemData(i), c.data[i]) << c.level << " item " << i;
            CString text;
            box.GetLBText(i, text);
            EXPECT_EQ(text, GetLatLonFormatName(static_cast<UINT>(c.data[i]), false, c.highPrecision));
        }
    }
    FillLatLonFormatCombo(nullptr, 1); // nothing happens
}

// 10 pixels a character, "." 4: narrow dots show that the drawn width is
// what counts, not the number of characters.
class TestMetric : public Hvl::ui::ITextMetrics
{
  public:
    // The window is ignored, so the tests can measure with a null one.
    SIZE TextExtent(const CWnd*, LPCSTR text, int count) const override
    {
        LONG w = 0;
        for (int i = 0; i < count; ++i)
            w += text[i] == '.' ? 4 : 10;
        return SIZE{w, 12};
    }
};

TEST(ShortenPathToWidth, FoldersDroppedUntilTheDrawnTextFits)
{
    // Declared before the scope object, so it is destroyed after it and is still there when the
    // scope ends.
    TestMetric metric;
    Hvl::ui::ScopedTextMetrics use(metric);
    // C:\aa\bb\cc\f.txt draws 164 px; drive, name and extension 64.
    const CString path("C:\\aa\\bb\\cc\\f.txt");
    // The first folder dropped saves only 8 pixels, its two letters at 20 against three dots at
    // 12. Each further one takes its separator along and saves 30, from 156 to 126 to 96.
    const struct {
        int width;
        const char* expected;
    } cases[] = {
        {164, "C:\\aa\\bb\\cc\\f.txt"},   // fits whole
        {163, "C:\\...\\bb\\cc\\f.txt"},  // one folder dropped: 156
        {155, "C:\\...\\cc\\f.txt"},       // two: 126
        {96, "C:\\...\\f.txt"},              // all three: 96
        {95, "C:\\...\\\\f.txt"},          // nothing left and still too wide: the form kept
        {63, "C:\\aa\\bb\\cc\\f.txt"},    // drive, name and extension do not fit: unchanged
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShortenPathToWidth(path, nullptr, c.width), c.expected) << c.width;

    // Slashes are separators too, and the gap takes the path's own.
    EXPECT_EQ(ShortenPathToWidth(CString("/home/user/data/f.txt"), nullptr, 150), "/.../data/f.txt");
    // No folder: nothing to drop.
    EXPECT_EQ(ShortenPathToWidth(CString("C:file.txt"), nullptr, 10), "C:file.txt");
}

TEST(ShortenPathToWidth, MinusOneTakesTheClientWidthLessTwoPixelsEachSide)
{
    TestMetric metric;
    Hvl::ui::ScopedTextMetrics use(metric);
    CWnd window;
    window.CreateEx(0, RECT{100, 100, 100 + 130, 120}, nullptr, 1); // client 130 wide: 126 for the text
    // 126 is exactly what this form draws, so one pixel less below costs another folder.
    EXPECT_EQ(ShortenPathToWidth(CString("C:\\aa\\bb\\cc\\f.txt"), &window, -1), "C:\\...\\cc\\f.txt");
    window.MoveWindow(RECT{0, 0, 129, 20});                          // 125: one more folder goes
    EXPECT_EQ(ShortenPathToWidth(CString("C:\\aa\\bb\\cc\\f.txt"), &window, -1), "C:\\...\\f.txt");
}

std::set<std::string> FcListFamilies()
{
    // fontconfig's own listing, first family name of each font.
    std::set<std::string> families;
    FILE* pipe = popen("fc-list :scalable=true:outline=true family 2>/dev/null", "r");
    // An empty set makes the test below stop with its own message.
    if (!pipe)
        return families;
    char line[1024];
    while (fgets(line, sizeof(line), pipe)) {
        std::string s(line);
        // Keeps what stands before the first comma or the line end: "A,B" gives "A".
        s = s.substr(0, s.find_first_of(",\n"));
        // Cut to 31 characters, because a face name field holds 32 including its null; longer
        // names would not match otherwise. The set merges the styles of one family.
        if (!s.empty())
            families.insert(s.substr(0, 31));
    }
    pclose(pipe);
    return families;
}

TEST(FontNames, FaceNamesOfTheTrueTypeMaskAreFontconfigsFamilies)
{
    FontNameList list;
    list.fontTypes = TRUETYPE_FONTTYPE;
    LOGFONTA all{};
    // With an empty face name this character set asks for every family.
    all.lfCharSet = DEFAULT_CHARSET;
    // The result is that of the last callback, which returns 1 to go on.
    EXPECT_EQ(EnumFontFamiliesExA(nullptr, &all, CollectFontFaceName, reinterpret_cast<LPARAM>(&list), 0), 1);
    std::set<std::string> collected;
    for (INT_PTR i = 0; i < list.names.GetSize(); ++i)
        collected.insert(std::string(static_cast<LPCSTR>(list.names[i])));
    const std::set<std::string> expected = FcListFamilies();
    // Without fonts both sets would be empty and the comparison would pass for nothing.
    ASSERT_FALSE(expected.empty()) << "no scalable font installed (fonts-dejavu-core)";
    EXPECT_EQ(collected, expected);
    EXPECT_TRUE(collected.count("DejaVu Sans"));

    // Full names, one family asked for.
    FontNameList full;
    full.fontTypes = TRUETYPE_FONTTYPE;
    LOGFONTA one{};
    // With a face name given, the enumeration goes through the styles of that family, which is
    // where names such as "DejaVu Sans Bold" come from.
    std::snprintf(one.lfFaceName, LF_FACESIZE, "%s", "DejaVu Sans");
    EnumFontFamiliesExA(nullptr, &one, CollectFontFullName, reinterpret_cast<LPARAM>(&full), 0);
    std::set<std::string> fullNames;
    for (INT_PTR i = 0; i < full.names.GetSize(); ++i)
        fullNames.insert(std::string(static_cast<LPCSTR>(full.names[i])));
    EXPECT_TRUE(fullNames.count("DejaVu Sans Bold")) << fullNames.size();
}

TEST(FontNames, ATypeOutsideTheMaskAddsNothing)
{
    // The callbacks are called directly with a record made here. elfLogFont is its first member,
    // so the pointer to it also leads to the full name.
    ENUMLOGFONTEXA font{};
    std::snprintf(font.elfLogFont.lfFaceName, LF_FACESIZE, "%s", "Fixed");
    std::snprintf(reinterpret_cast<char*>(font.elfFullName), LF_FULLFACESIZE, "%s", "Fixed Bold");
    TEXTMETRICA metric{};
    FontNameList list;
    list.fontTypes = TRUETYPE_FONTTYPE;
    // Still 1 for a font that is skipped, since 0 would end the whole enumeration.
    EXPECT_EQ(CollectFontFaceName(&font.elfLogFont, &metric, RASTER_FONTTYPE, reinterpret_cast<LPARAM>(&list)), 1);
    EXPECT_EQ(CollectFontFullName(&font.elfLogFont, &metric, RASTER_FONTTYPE, reinterpret_cast<LPARAM>(&list)), 1);
    // A type of two bits needs both in the mask.
    EXPECT_EQ(CollectFontFaceName(&font.elfLogFont, &metric, TRUETYPE_FONTTYPE | DEVICE_FONTTYPE,
                                  reinterpret_cast<LPARAM>(&list)), 1);
    EXPECT_EQ(list.names.GetSize(), 0);
    // With the raster bit in the mask, the same calls that added nothing now add one name each.
    list.fontTypes = TRUETYPE_FONTTYPE | RASTER_FONTTYPE;
    CollectFontFaceName(&font.elfLogFont, &metric, RASTER_FONTTYPE, reinterpret_cast<LPARAM>(&list));
    CollectFontFullName(&font.elfLogFont, &metric, RASTER_FONTTYPE, reinterpret_cast<LPARAM>(&list));
    ASSERT_EQ(list.names.GetSize(), 2);
    EXPECT_EQ(list.names[0], "Fixed");
    EXPECT_EQ(list.names[1], "Fixed Bold");
    // A face name filling its whole field (no null) is cut at the field.
    std::memset(font.elfLogFont.lfFaceName, 'x', LF_FACESIZE);
    CollectFontFaceName(&font.elfLogFont, &metric, RASTER_FONTTYPE, reinterpret_cast<LPARAM>(&list));
    EXPECT_EQ(list.names[2].GetLength(), LF_FACESIZE);
}

TEST(DesktopWithoutDisplay, ClipboardAndSearchesDoNothing)
{
    const char* old = std::getenv("DISPLAY");
    // Copied before the change, because the pointer from getenv need not stay valid after
    // unsetenv.
    std::string saved = old ? old : "";
    // Without this variable no X display can be found, even on a machine that has one.
    unsetenv("DISPLAY");
    EXPECT_FALSE(CopyTextToClipboard(CString("text")));
    CString text("unchanged");
    PasteTextFromClipboard(text);
    // A paste that fails leaves the caller's text as it was.
    EXPECT_EQ(text, "unchanged");
    EXPECT_FALSE(ActivateExistingWindow("HelmLink", true));
    EXPECT_FALSE(ActivateExistingWindow("HelmLink", false));
    // Put back only if it was set, so later tests in this process find the environment as before.
    if (old)
        setenv("DISPLAY", saved.c_str(), 1);
}

} // namespace
