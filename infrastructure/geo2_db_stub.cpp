#include "infrastructure/geo2_db_stub.h"

namespace Hvl::geo2::db {

// No catalogue yet: nothing is added.
__attribute__((weak)) std::string add_project_crs(const std::filesystem::path&, bool) { return std::string(); }

} // namespace Hvl::geo2::db
