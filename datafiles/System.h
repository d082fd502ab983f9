// CSystem: one sounding system of a survey data file: its name and id, its
// transducers, the older point and transducer records that are converted
// into a transducer with pings, and its error model (not stored, not copied).
#pragma once

#include "datafiles/PointData.h"
#include "datafiles/Transducer.h"
#include "datafiles/TransducerData.h"
#include "definitions/TotalPropagatedError.h"
#include "platform/mfc/Afx.h"

class CSystem : public CObject {
    DECLARE_SERIAL(CSystem)
public:
    static constexpr LONG Version = 6;
    static constexpr UINT ParameterBlockSize = 136;
    // A fresh version-6 record: version, empty name, id, type, block, count.
    static constexpr UINT FreshStoredSize = 4 + 1 + 4 + 4 + ParameterBlockSize + 2;

    // System types.
    enum { TypeNoFootPrints = 0, TypeOneFootPrint = 1, TypeSeveralFootPrints = 2, TypeFromPoints = 4,
           TypeDepthOnly = 7 };

    CSystem();
    // Copy construction is the assignment; moves keep every stored field and
    // cannot throw. Either way the transducers' owner links name this system.
    CSystem(const CSystem& other);
    CSystem(CSystem&& other) noexcept;
    CSystem& operator=(const CSystem& other);
    CSystem& operator=(CSystem&& other) noexcept;
    ~CSystem() override = default;

    void Reset();

    CTransducer* FindTransducer(DWORD nTransducer);
    void AddTransducer(CTransducer& t);
    // The same for a transducer that is not needed afterwards (a reader's):
    // its pings, or the whole transducer, are moved instead of copied.
    void AddTransducer(CTransducer&& t);
    // The same for a transducer just read by its Serialize, whose beam table
    // and indexes are already those its pings give: they are not made again.
    void AddLoadedTransducer(CTransducer&& t);
    void GrowTransducerData(INT_PTR n);
    void GrowPointData(INT_PTR n);
    void ClearTransducerData();
    void ClearPointData();
    void SetFlag200000();
    void ClearFlag200000();

    LONG GetFootprintCount() const;
    LONG GetValidFootprintCount() const;
    LONG GetInvalidFootprintCount() const;
    LONG GetPingCount() const;
    LONG GetValidPingCount() const;
    LONG GetInvalidPingCount() const;

    double GetPointMinimumZ() const;
    double GetPointMaximumZ() const;
    double GetPointMeanZ() const;
    bool GetPointTimeRange(double& dMin, double& dMax) const;

    // The point and transducer records as one transducer with pings; 0 when
    // there were none.
    int ConvertLegacyData();

    // Writes version 6; reads 1 to 6. Any other version: "File %s: (System
    // info)", cause 7.
    void Serialize(CArchive& ar) override;

    LONG m_nVersion;
    CString m_strName;
    LONG m_nSystem;
    LONG m_nType;
    LONG m_nEmpty;
    CArray<CTransducerData, CTransducerData&> m_TransducerData;
    CArray<CPointData, CPointData&> m_PointData;
    CArray<CTransducer, CTransducer&> m_Transducers;
    CArray<double, double> m_Values;
    BYTE m_Parameters[ParameterBlockSize];
    CTotalPropagatedError m_Error;

private:
    void AddMoved(CTransducer&& t, bool bRebuildIndex);
    void LinkTransducers();
};

static_assert(CSystem::FreshStoredSize == 151);
