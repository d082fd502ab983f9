// Registry maintenance beside the settings store: the data and installation
// folder values of product 9, the installation folder of product 10 by a
// version range, and version texts as four numbers. The members that act on
// whole keys are CHVLRegistry's (foundation/HVLRegistry.h).
#pragma once

#include "foundation/HVLRegistry.h"
#include "platform/mfc/String.h"

#include <string>
#include <vector>

// Product 9's folder values ("HVL_TORVIK2_DATA", "HVL_TORVIK2_PATH" in
// Software\HVL\Torvik\2.0): the getters try the current user's hive, then the
// machine's, then the machine's 32-bit view; the first that delivers wins.
bool GetDataFolderFromMachine(CString& folder);
bool GetDataFolder(CString& folder);
bool GetInstallFolder(CString& folder);
// Writes the data folder into the machine's key, then the user's; true when
// at least one write succeeded.
bool SetDataFolder(const CString& folder);

// The "InstallDir" of the highest installed version v of product 10 with
// minVersion <= v < maxVersion (an empty bound does not limit); when none
// qualifies, that of the version key named minVersion. Empty when nothing is
// found. Any other product throws std::logic_error.
std::string GetInstallDir(int product, const std::string& minVersion, const std::string& maxVersion);

namespace Hvl {

// A version text and its four numbers, read as a text stream reads
// "a.b.c.d" (any one character separates; what cannot be read is 0).
class VersionNumber
{
public:
    explicit VersionNumber(std::string text);

    void Parse();
    static std::vector<int> ParseNumbers(const std::string& text);
    // Compares the four numbers of both, in order.
    bool operator<(const std::string& other) const;

    const std::string& Text() const { return m_text; }
    const std::vector<int>& Numbers() const { return m_numbers; }

private:
    std::string m_text;
    std::vector<int> m_numbers;
};

} // namespace Hvl
