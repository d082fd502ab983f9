// GDAL's process-wide state for the exchange: the drivers and the
// exchange's file system registered once and released at exit, and the
// opening of a drawing by one driver.
#include "dtm/exchange/drawing_exchange_internal.h"

#include <cstdlib>
#include <mutex>

namespace dtm_exchange::detail
{

namespace
{

void ReleaseGdal()
{
    GDALDestroyDriverManager();
    OGRCleanupAll();
}

} // namespace

// Registers the drivers, and the exchange's file system, once; they are
// released at exit.
void EnsureGdal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        GDALAllRegister();
        InstallDrawingFiles();
        std::atexit(ReleaseGdal);
    });
}

bool FileExists(const char* path)
{
    struct stat st {};
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

GDALDatasetH OpenVector(const char* path, const char* driver)
{
    const char* const drivers[] = {driver, nullptr};
    return GDALOpenEx(path, GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
}

} // namespace dtm_exchange::detail
