// Fuzz entry: the files beside a project that the engine reads, picked by
// the first byte: 0 the project itself through the header reader and then
// whole with its settings, 1 the lock file of a project, 2 an attribute
// definition file. In lock files the words @USER@, @HOST@ and @PID@ become
// this process's, so that the owner's branches are reached.
#include "dtm/engine/dtm_engine.h"
#include "dtm/engine/fuzz/checked_project.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <pwd.h>
#include <string>
#include <vector>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 600;

namespace {

void Replace(std::string& text, const std::string& word, const std::string& by)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + by.size()))
        text.replace(at, word.size(), by);
}

std::string UserName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_name ? pw->pw_name : "";
}

std::string HostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

void Header(const std::string& path)
{
    int v[12] = {};
    TM_ReadProjectHeader(path.c_str(), &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10],
                         &v[11]);
    int lock = 0;
    if (TM_ReadProject(path.c_str(), &lock) != TM_OK)
        return;
    double factor = 0, d2 = 0, d3 = 0;
    int code = 0, i[8] = {};
    TM_GetUnitSettings(&factor, &d2, &d3, &code, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7]);
    double d[3] = {};
    int links[10] = {};
    char s[4][256] = {};
    TM_GetLinkSettings(d, links, s);
    TM_CloseProject();
}

void Attributes(const std::string& path)
{
    char file[256] = {};
    path.copy(file, sizeof file - 1);
    if (TM_LoadAttribDefFile(file) != TM_OK)
        return;
    int lock = 0, count = 0;
    TM_NewProject("", &lock);
    int ptnum = 0, rec = 0;
    TM_NewPtRec(1.0, 2.0, 3.0, 0, 1, 0, &ptnum, &rec);
    TM_GetNumAttribDefs(&count);
    for (int def = 0; def < count; ++def) {
        char name[16] = {};
        TM_AttribIndexName(def, name);
        int has = 0;
        TM_RecHasAttribute(def, rec, &has);
        std::vector<char> buffer(65536 + 16);
        TM_GetAttribBuffer(def, rec, 0, static_cast<int>(buffer.size()), buffer.data());
    }
    TM_CloseProject();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const int context = [] {
        int ctx = 0;
        TM_ContextCreate(&ctx);
        return ctx;
    }();
    TM_ContextSelect(context);
    const int kind = data[0] % 3;
    const std::vector<uint8_t> bytes(data + 1, data + size);
    if (kind == 0) {
        const std::vector<uint8_t> project = dtm_fuzz::WithCheckValue(data + 1, size - 1);
        Header(hvl_fuzz::WriteFile("side.pro", project.data(), project.size()));
    } else if (kind == 1) {
        static const std::string user = UserName(), host = HostName(), pid = std::to_string(::getpid());
        std::string text(bytes.begin(), bytes.end());
        Replace(text, "@USER@", user);
        Replace(text, "@HOST@", host);
        Replace(text, "@PID@", pid);
        hvl_fuzz::WriteFile("locked.plk", reinterpret_cast<const uint8_t*>(text.data()), text.size());
        const std::string project = (hvl_fuzz::Scratch() / "locked.pro").string();
        int state = 0;
        TM_ReadLockState(project.c_str(), &state);
    } else {
        Attributes(hvl_fuzz::WriteFile("side.adf", bytes.data(), bytes.size()));
    }
    return 0;
}
