// The configuration record of a survey data file: its vehicles and, for
// each vehicle, the nodes defined on it. Look-ups return copies.
#pragma once

#include "platform/mfc/Afx.h"

class CNodeDefinition : public CObject {
    DECLARE_SERIAL(CNodeDefinition)
public:
    static constexpr BYTE Version = 1;
    // version, two ids, an empty name, six doubles.
    static constexpr UINT SmallestStoredSize = 1 + 4 + 4 + 1 + 6 * 8;

    CNodeDefinition();
    CNodeDefinition(const CNodeDefinition& other);
    CNodeDefinition& operator=(const CNodeDefinition& other);
    ~CNodeDefinition() override = default;

    void Reset();
    bool IsValid() const { return m_nId >= 1 && m_nNode >= 1; }
    void SetId(LONG n) { m_nId = n; }
    void SetNode(LONG n) { m_nNode = n; }
    void SetName(LPCSTR name) { m_strName = name; }
    void SetFirstTriple(double a, double b, double c);
    void SetSecondTriple(double a, double b, double c);

    // Writes version 1; any other version read: "File %s: (Configuration)".
    void Serialize(CArchive& ar) override;

    LONG m_nId;
    LONG m_nNode;
    CString m_strName;
    double m_First[3];
    double m_Second[3];
};

class CNodeDefinitionArray : public CArray<CNodeDefinition, CNodeDefinition&> {};

class CRDKVehicle : public CObject {
    DECLARE_SERIAL(CRDKVehicle)
public:
    static constexpr BYTE Version = 1;
    static constexpr UINT SmallestStoredSize = 1 + 1 + 4 + 4 + 4;

    CRDKVehicle();
    CRDKVehicle(const CRDKVehicle& other);
    CRDKVehicle& operator=(const CRDKVehicle& other);
    ~CRDKVehicle() override = default;

    void Reset();
    bool IsValid() const { return m_nVehicle >= 1 && m_nId >= 1; }
    void SetName(LPCSTR name) { m_strName = name; }
    void SetVehicle(LONG n) { m_nVehicle = n; }
    void SetId(LONG n) { m_nId = n; }
    void AddNodeDefinition(const CNodeDefinition& d);
    // The first definition of that node, else an empty one.
    CNodeDefinition GetNodeDefinition(LONG nNode) const;

    // Writes version 1; any other version read: "File %s: (RDK VEHICLE)".
    void Serialize(CArchive& ar) override;

    CString m_strName;
    LONG m_nVehicle;
    LONG m_nId;
    CNodeDefinitionArray m_Nodes;
};

class CRDKVehicleArray : public CArray<CRDKVehicle, CRDKVehicle&> {};

class CConfiguration : public CObject {
    DECLARE_SERIAL(CConfiguration)
public:
    static constexpr BYTE Version = 1;
    static constexpr UINT EmptyStoredSize = 1 + 1 + 1 + 4 + 4;

    CConfiguration();
    CConfiguration(const CConfiguration& other);
    CConfiguration& operator=(const CConfiguration& other);
    ~CConfiguration() override = default;

    void Reset();
    CRDKVehicle GetVehicle(LONG nVehicle) const;
    CRDKVehicle GetVehicleOfNode(LONG nNode) const;
    CRDKVehicleArray GetVehicles() const;
    CNodeDefinitionArray GetNodeDefinitions() const;
    // Replaces the first vehicle of the same id, else appends a copy.
    void SetVehicle(const CRDKVehicle& v);
    void AddDefaultVehicle(LPCSTR name);
    // Names the first vehicle; with none, appends a default one.
    void SetVehicleName(LPCSTR name);

    // Writes version 1; any other version read: "File %s: (RDK
    // CONFIGURATION)".
    void Serialize(CArchive& ar) override;

    CRDKVehicleArray m_Vehicles;
    CString m_strText1;
    CString m_strText2;
    LONG m_nValue;
};

static_assert(CNodeDefinition::SmallestStoredSize == 58 && CRDKVehicle::SmallestStoredSize == 14 &&
              CConfiguration::EmptyStoredSize == 11);
