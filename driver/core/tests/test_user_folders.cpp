// The whole test program runs with the user's folders in a scratch folder:
// fixtures that make a view (its project settings open the registry) in
// their constructors never reach the real user's registry or configuration.
#include "driver/core/tests/core_fixture.h"

#include <gtest/gtest.h>

namespace
{

class ProgramUserFolders : public ::testing::Environment
{
  public:
    ProgramUserFolders() : m_home(driver_test::ScratchFolder("program_home")), m_folders(m_home) {}
    ~ProgramUserFolders() override
    {
        std::error_code error;
        std::filesystem::remove_all(m_home, error);
        std::filesystem::remove(m_home.parent_path(), error); // empty once every test's folder is gone
    }

  private:
    std::filesystem::path m_home;
    driver_test::ScopedUserFolders m_folders;
};

// Made before main runs the tests, so that it also covers the fixtures' constructors.
[[maybe_unused]] ::testing::Environment* const program_user_folders =
    ::testing::AddGlobalTestEnvironment(new ProgramUserFolders);

} // namespace
