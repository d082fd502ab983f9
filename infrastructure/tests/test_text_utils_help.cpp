/*
 * Checks how a help file is chosen from the module path and the UI language. For App.exe under
 * German, Help/App-de.chm wins, then App-en.chm, then plain App.chm, which is returned even when
 * no file exists.
 */
#include "infrastructure/TextUtils.h"

#include "platform/win32/Locale.h"
#include "scratch_folders.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Resets the process-wide locale on every exit, a failed ASSERT included.
struct LocaleGuard {
    ~LocaleGuard() { HvlSetLocale(LOCALE_USER_DEFAULT); }
};

TEST(HelpFilePath, LanguageThenEnglishThenPlain)
{
    const auto dir = scratch::NewFolder("helpfile");
    std::filesystem::create_directories(dir / "Help");
    const CString module((dir / "App.exe").string());
    const std::string help = (dir / "Help").string() + "/";
    LocaleGuard restore;
    ASSERT_TRUE(HvlSetLocale(MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), 0)));

    EXPECT_EQ(GetLocalizedHelpFilePath(module), CString(help + "App.chm")); // nothing exists
    std::ofstream(help + "App-en.chm").put('x');
    EXPECT_EQ(GetLocalizedHelpFilePath(module), CString(help + "App-en.chm"));
    std::ofstream(help + "App-de.chm").put('x');
    EXPECT_EQ(GetLocalizedHelpFilePath(module), CString(help + "App-de.chm"));

    // English UI: no German file is chosen.
    ASSERT_TRUE(HvlSetLocale(LOCALE_USER_DEFAULT));
    EXPECT_EQ(GetLocalizedHelpFilePath(module), CString(help + "App-en.chm"));
}

} // namespace
