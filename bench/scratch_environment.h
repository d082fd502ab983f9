// A benchmark that builds geodetic set-ups starts geo2, which reads the
// user's and the machine's folders and the user's registry: this points
// them all at a temporary folder for the program's run, removed at its end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

class ScratchEnvironment {
public:
    ScratchEnvironment()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hvl-bench-env-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HVL_COMMON_DATA", "HVL_COMMON_DOCUMENTS",
                                 "HVL_COMMON_PROGRAM_FILES", "HVL_REGISTRY_DIR"}) {
            const std::filesystem::path dir = m_root / name;
            std::filesystem::create_directories(dir);
            setenv(name, dir.c_str(), 1);
        }
    }
    ~ScratchEnvironment()
    {
        std::error_code ec;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, ec);
    }
    ScratchEnvironment(const ScratchEnvironment&) = delete;
    ScratchEnvironment& operator=(const ScratchEnvironment&) = delete;

private:
    std::filesystem::path m_root;
};
