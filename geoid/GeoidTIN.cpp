// The triangulated-network source over the geo2 TIN height shift.
//
// What the source guards:
// - The network is asked in the order the geo2 TIN shift needs: prepare
//   (inside the bounds, and the triangle holding the position found and
//   made current) before apply; containment alone does not make a triangle
//   current.
// - Exceptions of the library while a network is built are caught: the
//   load fails instead of ending the program.
// - A PRO drawing that gives no network is logged as such, so that a
//   model on a PRO drawing without a usable mesh does not fail without a
//   word.
#include "geoid/GeoidTIN.h"

#include "geo2/grids/drawing_loaders.h"
#include "geo2/grids/shift.h"
#include "geo2/grids/tin_height_operation.h"
#include "infrastructure/HLog.h"

#include <cctype>
#include <exception>
#include <filesystem>
#include <string>

CGeoidTIN::CGeoidTIN(LPCSTR name) : CGeoidFile(name) { m_nFileType = GetTinFileType(name); }

CGeoidTIN::~CGeoidTIN()
{
    Clear();
    CGeoidFile::Close();
}

int CGeoidTIN::GetTinFileType(LPCSTR name)
{
    const std::string text = name ? name : "";
    const size_t dot = text.rfind('.');
    const size_t slash = text.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return -1;
    std::string extension = text.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "tin")
        return 40;
    if (extension == "pro")
        return 41;
    if (extension == "zmt" || extension == "zmtvom")
        return 42;
    return -1;
}

BOOL CGeoidTIN::Load(CFileException*, UINT)
{
    switch (m_nFileType) {
    case 42: return LoadZmt(m_strFile, false) ? TRUE : FALSE;
    case 41: return LoadPro(m_strFile, false) ? TRUE : FALSE;
    default: return FALSE;
    }
}

BOOL CGeoidTIN::IsOpen() const { return m_pOperation && m_nTriangles >= 1 ? TRUE : FALSE; }

bool CGeoidTIN::Clear()
{
    m_pZmtShift.reset();
    m_pProShift.reset();
    m_pOperation.reset();
    m_nFileType = GetTinFileType("");
    return true;
}

namespace {

bool TinFileExists(LPCSTR file, bool messages)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec))
        return true;
    if (messages)
        HLog::LogTo(1, HLog::Error, "Could not read file %s", file);
    return false;
}

} // namespace

bool CGeoidTIN::TakeOperation(const Hvl::geo2::shift_tin& shift)
{
    try {
        std::unique_ptr<Hvl::geo2::operation> made = shift.create_operation();
        auto* operation = dynamic_cast<Hvl::geo2::tin_height_operation*>(made.get());
        if (!operation || !operation->tin().has_triangles()) {
            Clear();
            return false;
        }
        made.release();
        m_pOperation.reset(operation);
        m_nTriangles = static_cast<int>(m_pOperation->tin().mesh().triangles.size());
        return true;
    } catch (const std::exception&) {
        Clear();
        return false;
    }
}

bool CGeoidTIN::LoadZmt(LPCSTR file, bool messages)
{
    if (m_nTriangles > 0)
        Clear();
    if (!file || !*file || !TinFileExists(file, messages))
        return false;
    // The registry keeps one loader per format; the object itself may go.
    Hvl::geo2::zmt::zmt_loader().register_loader();
    m_pZmtShift = std::make_unique<Hvl::geo2::shift_zmt>();
    m_pZmtShift->set_file(file);
    return TakeOperation(*m_pZmtShift);
}

bool CGeoidTIN::LoadPro(LPCSTR file, bool messages)
{
    if (m_nTriangles > 0)
        Clear();
    if (!file || !*file || !TinFileExists(file, messages))
        return false;
    Hvl::geo2::pro::pro_loader().register_loader();
    m_pProShift = std::make_unique<Hvl::geo2::shift_pro>();
    m_pProShift->set_file(file);
    if (TakeOperation(*m_pProShift))
        return true;
    HLog::LogTo(1, HLog::Error, "PRO drawing %s gives no network", file);
    return false;
}

bool CGeoidTIN::Locate(double c1, double c2) const
{
    if (!m_pOperation || !m_pOperation->tin().has_triangles())
        return false;
    // Finding a triangle only moves the network's current triangle, a cache
    // of the operation we own.
    auto& tin = m_pOperation->tin();
    Hvl::geo2::vertex3 p(c1, c2, 0.0);
    return tin.prepare(p);
}

double CGeoidTIN::Evaluate(double c1, double c2, double reference) const
{
    try {
        if (!Locate(c1, c2))
            return kGeoidNoValue;
        const Hvl::geo2::vertex3 p(c1, c2, 0.0);
        const Hvl::geo2::vertex3 q = m_pOperation->tin().apply(p);
        double v = p.z - q.z;
        if (v == kGeoidNoValue)
            return v;
        if (m_dFactor != 0.0)
            v *= m_dFactor;
        return m_dOffset + v - reference;
    } catch (const std::exception&) {
        return kGeoidNoValue;
    }
}

int CGeoidTIN::FindTriangle(double c1, double c2) const
{
    try {
        return Locate(c1, c2) ? m_pOperation->tin().cached_triangle() : -1;
    } catch (const std::exception&) {
        return -1;
    }
}
