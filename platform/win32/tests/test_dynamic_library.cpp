/*
 * Checks the loading of modules from two sources: a shared library on disk, which needs an
 * absolute path, and a table of functions registered inside the process, which is found by bare
 * name. Both give an HMODULE that goes through the same GetProcAddress and FreeLibrary calls.
 * Failures are judged by the null or false result and by the thread's last error, read straight
 * after the failing call. An in-process module has to be registered before the look-up by name,
 * and the tests release the handles they obtain.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/DynamicLibrary.h"
#include "platform/win32/Error.h"

namespace {

using CalcFunction = double (*)(double, double, double);

// Multiplies, so 1, 2, 3 would give 6 where the library on disk is expected to give 14; the result
// tells which implementation a look-up reached.
double InProcessCalc(double a, double b, double c)
{
    return a * b * c;
}

TEST(DynamicLibrary, LoadsByAbsolutePathAndFindsExports)
{
    HMODULE module = LoadLibraryA(HVL_TEST_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    auto calc = reinterpret_cast<CalcFunction>(GetProcAddress(module, "CalcFunction"));
    ASSERT_NE(calc, nullptr);
    EXPECT_DOUBLE_EQ(calc(1.0, 2.0, 3.0), 14.0);
    EXPECT_NE(GetProcAddress(module, "MinMaxFunction"), nullptr);

    // Cleared so that the code read below can only come from the failed look-up.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(module, nullptr), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    // The handle is gone: neither a look-up nor a second release touches it.
    EXPECT_EQ(GetProcAddress(module, "CalcFunction"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FreeLibrary(module));
}

TEST(DynamicLibrary, RefusesNamesThatWouldBeSearched)
{
    const std::string path = HVL_TEST_MODULE_PATH;
    // Keeps what follows the last slash: "/a/b.so" gives "b.so". Without a slash, npos + 1 wraps
    // to 0 and the whole string stays.
    const std::string title = path.substr(path.find_last_of('/') + 1);
    struct Case {
        const char* legend;
        std::string name;
        DWORD error;
    };
    const Case cases[] = {
        {"bare name of a real library", title, ERROR_MOD_NOT_FOUND},
        {"bare system library name", "libm.so.6", ERROR_MOD_NOT_FOUND},
        {"relative path", "./" + title, ERROR_MOD_NOT_FOUND},
        {"Windows form", "C:\\Marvo\\" + title, ERROR_MOD_NOT_FOUND},
        {"missing absolute path", path + ".missing", ERROR_MOD_NOT_FOUND},
        {"empty name", "", ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(LoadLibraryA(c.name.c_str()), nullptr) << c.legend;
        EXPECT_EQ(GetLastError(), c.error) << c.legend;
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(GetProcAddress(nullptr, "CalcFunction"), nullptr);
}

TEST(DynamicLibrary, FindsRegisteredInProcessModuleByBareName)
{
    const InProcessExport exports[] = {{"CalcFunction", reinterpret_cast<FARPROC>(&InProcessCalc)}};
    ASSERT_TRUE(RegisterInProcessModule("TestGeoid.dll", exports, 1));
    EXPECT_FALSE(RegisterInProcessModule("", exports, 1));

    HMODULE first = LoadLibraryA("testgeoid.DLL"); // case does not matter
    // Two handles are taken so that one can be released before the module is unregistered and the
    // other can outlive it.
    HMODULE second = LoadLibraryA("TestGeoid.dll");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto calc = reinterpret_cast<CalcFunction>(GetProcAddress(first, "CalcFunction"));
    ASSERT_NE(calc, nullptr);
    EXPECT_DOUBLE_EQ(calc(2.0, 3.0, 4.0), 24.0);
    EXPECT_EQ(GetProcAddress(first, "MinMaxFunction"), nullptr);
    // A folder in the name means a file on disk, never the registered module.
    EXPECT_EQ(LoadLibraryA("/nowhere/TestGeoid.dll"), nullptr);

    EXPECT_TRUE(FreeLibrary(first));
    // Unregistering leaves handles already given out working.
    EXPECT_TRUE(UnregisterInProcessModule("TESTGEOID.dll"));
    EXPECT_NE(GetProcAddress(second, "CalcFunction"), nullptr);
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_EQ(LoadLibraryA("TestGeoid.dll"), nullptr);
}

} // namespace
