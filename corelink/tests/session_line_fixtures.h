// Small zmt line files for the session tests: one layer of named points and
// polylines, written with the zmt writer into the test's scratch folder.
#pragma once

#include "cad/attributes.h"
#include "cad/geometry.h"
#include "cad/primitives.h"
#include "cad/zmt_writer.h"
#include "corelink/Session.h"
#include "infrastructure/HLog.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace session_lines_test {

// One primitive: a named point for one vertex, else a named polyline.
struct FixtureLine {
    uint32_t id;
    const char* name;
    std::vector<Hvl::vertex<double>> vertices;
};

inline std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A fresh folder per test under the scratch folder.
inline std::string ScratchDir(const std::string& tag)
{
    const char* base = std::getenv("HVL_TEST_TMP");
    const std::filesystem::path dir =
        std::filesystem::path(base ? base : "/tmp") / ("session_lines_" + std::to_string(::getpid())) / tag;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// The log lines of level 1 and above written while it lives.
class CapturedLog {
public:
    CapturedLog()
        : m_level(HLog::SetLevel(1)), m_flags(HLog::SetFlags(HLog::FlagSignal)),
          m_subscription(HLog::Subscribe(
              [this](const CHVLTime&, HLog::eSeverity, const std::string& line) { lines.push_back(line); }))
    {
    }
    ~CapturedLog()
    {
        m_subscription.Disconnect();
        HLog::SetFlags(m_flags);
        HLog::SetLevel(m_level);
    }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    std::vector<std::string> lines;

private:
    int m_level;
    unsigned m_flags;
    HLog::Subscription m_subscription;
};

inline void WriteLineFile(const std::string& path, const std::vector<FixtureLine>& fixtureLines)
{
    using namespace Hvl;
    const cad::attribute_code name = cad::four_cc("name");
    cad::group root;
    auto layer = std::make_unique<cad::group>();
    layer->id = 1;
    layer->string_attributes[name] = "lines";
    for (const FixtureLine& item : fixtureLines) {
        std::unique_ptr<cad::primitive> p;
        if (item.vertices.size() == 1) {
            p = std::make_unique<cad::point_3d>(
                vertex3d<double, double>(item.vertices[0].x, item.vertices[0].y, 0.0));
        } else {
            auto l = std::make_unique<cad::line>();
            l->push_back(std::make_unique<cad::geom::line>(item.vertices));
            p = std::move(l);
        }
        p->id = item.id;
        p->string_attributes[name] = item.name;
        layer->children.push_back(std::move(p));
    }
    root.children.push_back(std::move(layer));
    zmt::write_zmt_file(Wide(path), root);
}

// Two single lines running north, a route north then east, and a point.
inline std::vector<FixtureLine> FourLines()
{
    return {
        {10, "L1", {{0, 0}, {0, 100}}},
        {11, "L2", {{100, 0}, {100, 100}}},
        {12, "R1", {{0, 0}, {0, 100}, {100, 100}}},
        {13, "P1", {{50, 50}}},
    };
}

inline std::vector<int32_t> RecordsOfFile(const CSession& s, const std::string& path)
{
    std::vector<int32_t> out;
    for (INT_PTR i = 0; i < s.m_lines.GetSize(); ++i)
        if (CString(s.m_lines[i]->file_name.c_str()).CompareNoCase(path.c_str()) == 0)
            out.push_back(s.m_lines[i]->record_number);
    return out;
}

// Every selection entry names, by its index, the line of its key.
inline bool SelectionConsistent(const CSession& s)
{
    for (INT_PTR k = 0; k < s.m_selection.GetSize(); ++k) {
        const sSelectedLine& e = s.m_selection[k];
        const CSurveyLine* line = s.GetLineAt(e.index);
        if (!line || line->record_number != e.recordNumber ||
            CString(line->file_name.c_str()).CompareNoCase(e.fileName) != 0 ||
            !line->HasLineFlags(CSurveyLine::eFlagDefault))
            return false;
    }
    return true;
}

} // namespace session_lines_test
