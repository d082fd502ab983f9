// CGeoidTIN: the data source of models on a triangulated irregular network.
// The geoid or level values are the heights of a triangle mesh in a drawing
// (a zmt model file, or a PRO drawing); the source reads no drawing itself
// but hands the file to the TIN height shift of the geo2 grids, which loads
// the mesh, and evaluates a position on the plane through the corners of
// the triangle that holds it.
//
// Positions are grid coordinates in metres (c1 along x, c2 along y); every
// evaluation outside the network, and every library error, gives -999.0.
//
// PRO drawings are handed to the geo2 PRO loader, which converts them with
// the CAD/DTM engine's reader; the network is the triangle mesh of the
// drawing's geoid layer.
#pragma once

#include "geoid/GeoidData.h"

#include <memory>

namespace Hvl::geo2 {
class shift_tin;
class shift_zmt;
class shift_pro;
class tin_height_operation;
} // namespace Hvl::geo2

class CGeoidTIN : public CGeoidFile {
public:
    explicit CGeoidTIN(LPCSTR name);
    ~CGeoidTIN() override;
    CGeoidTIN(const CGeoidTIN&) = delete;
    CGeoidTIN& operator=(const CGeoidTIN&) = delete;

    // By the file type: a zmt model file or a PRO drawing; flags and error
    // are not used.
    BOOL Load(CFileException* error, UINT flags) override;
    void Abort() override { Clear(); }
    void Close() override { Clear(); }
    BOOL IsOpen() const override;

    // 40 "tin", 41 "pro", 42 "zmt" or "zmtvom" (extension in any case, after
    // the last folder separator); -1 for anything else.
    static int GetTinFileType(LPCSTR name);

    BOOL LoadNetwork() { return Load(nullptr, 0); }
    // Deletes the shifts and the operation; the file type becomes -1, so a
    // cleared source loads nothing until it is made anew.
    bool Clear();
    bool LoadZmt(LPCSTR file, bool messages);
    bool LoadPro(LPCSTR file, bool messages);
    // The network height at (c1, c2), scaled by the factor (0 meaning none),
    // plus the offset, minus the reference; -999.0 outside the network.
    double Evaluate(double c1, double c2, double reference) const;
    // The index of the triangle holding (c1, c2); -1 when none does.
    int FindTriangle(double c1, double c2) const;

    int m_nTriangles = 0;
    std::unique_ptr<Hvl::geo2::shift_zmt> m_pZmtShift;
    std::unique_ptr<Hvl::geo2::shift_pro> m_pProShift;
    std::unique_ptr<Hvl::geo2::tin_height_operation> m_pOperation;

private:
    // Steps 4 to 8 of both loaders, after the shift got its file.
    bool TakeOperation(const Hvl::geo2::shift_tin& shift);
    // The network's triangle holding p made current; false when none does.
    bool Locate(double c1, double c2) const;
};
