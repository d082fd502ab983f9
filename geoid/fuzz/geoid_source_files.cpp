// Fuzz entry: the model source files the other geoid entries do not reach,
// picked by the first byte: a survey-line file imported by the line model as
// east-north-height text (0), line-numbered points (1), SZ records (2) or a
// PRO project that holds the lines (3), and a PRO drawing loaded as the
// triangulated network (4). Each model that loads is evaluated at a few
// fixed positions.
#include "geoid/GeoidLine.h"
#include "geoid/GeoidModel.h"
#include "geoid/GeoidTIN.h"
#include "dtm/engine/fuzz/checked_project.h"
#include "platform/mfc/MessageBox.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 300;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        HvlSetMessageBoxHook([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"lines.txt", "lines.geoid", "lines.sz", "lines.pro", "network.pro"};
    static const int kTypes[] = {30, 33, 34, 31, 41};
    const int pick = data[0] % 5;
    const std::vector<uint8_t> bytes = pick >= 3 ? dtm_fuzz::WithCheckValue(data + 1, size - 1)
                                                 : std::vector<uint8_t>(data + 1, data + size);
    const std::string path = hvl_fuzz::WriteFile(kNames[pick], bytes.data(), bytes.size());
    if (pick == 4) {
        CGeoidTIN source(path.c_str());
        if (source.LoadNetwork())
            (void)source.Evaluate(0.0, 0.0, 0.0);
        return 0;
    }
    CGeoidModel model;
    model.m_strFileName = path.c_str();
    model.m_Info.m_nDataOption = kTypes[pick];
    model.m_Info.m_nDataType = 0x4000;
    model.m_confirm = [](const CString&) { return true; };
    if (!model.ReadGeoidLineFile(nullptr) || !model.m_pLine)
        return 0;
    model.LoadGeoidLineFile(-1);
    for (double x : {0.0, 1000.0, 500000.0})
        for (double y : {0.0, 2000.0, 6000000.0})
            (void)model.GetLineHeight(x, y, 0.0);
    return 0;
}
