// The project's tide settings as model objects: where tide values come from
// (sources) and how the tide of an object is obtained (strategies). They hold
// settings only; they are compared, cloned and stored, never evaluated here.
//
// Every class writes its base part first, then its own layout version and
// fields; a reader that meets a version it does not know raises archive
// error 7, so a stream is never read on with the wrong layout.
#pragma once

#include "foundation/archive.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace Hvl::Tides {

// Limits applied to the observed tide values.
class CTideSourceClipping : public Hvl::ISerializable {
public:
    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    bool operator==(const CTideSourceClipping& other) const;

    bool _enabled = false;
    double _lower = -10.0;
    double _upper = 10.0;
};

// Smoothing applied to the observed tide values.
class CTideSourceFiltering : public Hvl::ISerializable {
public:
    // The block carries the version word its owner hands over.
    void serialize_to(IArchive& archive, int32_t version) const;
    // Written the way an observation source writes it.
    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    bool operator==(const CTideSourceFiltering& other) const;

    bool _enabled = false;
    int32_t _int_setting = 2;
    double _real_setting = 0.2;
};

class CTideSourceBase : public Hvl::ISerializable {
public:
    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    virtual int32_t GetType() const = 0;
    virtual bool operator==(const CTideSourceBase& other) const = 0;
    virtual bool operator!=(const CTideSourceBase& other) const = 0;
    // Whether both name the same origin of tide values; ids and settings
    // are not compared.
    virtual bool IsSameSource(const CTideSourceBase& other) const = 0;
    virtual std::unique_ptr<CTideSourceBase> Clone() const = 0;
    virtual void Dump(std::ostream& out) const;

    uint32_t GetId() const { return _id; }
    void SetId(uint32_t id) { _id = id; }

protected:
    uint32_t _id = 0;
};

// Tide values from a tide observation of the project.
class CTideSourceObservation final : public CTideSourceBase {
public:
    enum : int32_t { type_code = 1 };

    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    int32_t GetType() const override { return type_code; }
    bool operator==(const CTideSourceBase& other) const override;
    bool operator!=(const CTideSourceBase& other) const override { return !(*this == other); }
    bool IsSameSource(const CTideSourceBase& other) const override;
    std::unique_ptr<CTideSourceBase> Clone() const override;
    void Dump(std::ostream& out) const override;

    uint32_t GetObservationId() const { return _observation_id; }
    void SetObservationId(uint32_t id) { _observation_id = id; }
    CTideSourceClipping& GetClipping() { return _clipping; }
    const CTideSourceClipping& GetClipping() const { return _clipping; }
    CTideSourceFiltering& GetFiltering() { return _filtering; }
    const CTideSourceFiltering& GetFiltering() const { return _filtering; }

private:
    uint32_t _observation_id = 0;
    CTideSourceClipping _clipping;
    CTideSourceFiltering _filtering;
};

// Tide values from a tide file attached to a node.
class CTideSourceFile final : public CTideSourceBase {
public:
    enum : int32_t { type_code = 2 };

    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    int32_t GetType() const override { return type_code; }
    bool operator==(const CTideSourceBase& other) const override;
    bool operator!=(const CTideSourceBase& other) const override { return !(*this == other); }
    bool IsSameSource(const CTideSourceBase& other) const override;
    std::unique_ptr<CTideSourceBase> Clone() const override;
    void Dump(std::ostream& out) const override;

    uint32_t GetNodeId() const { return _node_id; }
    void SetNodeId(uint32_t id) { _node_id = id; }
    const std::string& GetFilePath() const { return _file_path; }
    void SetFilePath(const std::string& path) { _file_path = path; }

private:
    uint32_t _node_id = 0;
    std::string _file_path;
};

class CTideStrategyBase : public Hvl::ISerializable {
public:
    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    virtual int32_t GetType() const = 0;
    virtual bool operator==(const CTideStrategyBase& other) const = 0;
    virtual bool operator!=(const CTideStrategyBase& other) const = 0;
    virtual std::unique_ptr<CTideStrategyBase> Clone() const = 0;

    uint32_t GetId() const { return _id; }
    void SetId(uint32_t id) { _id = id; }
    const std::string& GetName() const { return _name; }
    void SetName(const std::string& name) { _name = name; }

protected:
    // Id, name and class agree.
    bool base_equals(const CTideStrategyBase& other) const;

    uint32_t _id = 0;
    std::string _name;
};

class CTideStrategyDisabled final : public CTideStrategyBase {
public:
    enum : int32_t { type_code = -1 };

    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    int32_t GetType() const override { return type_code; }
    bool operator==(const CTideStrategyBase& other) const override { return base_equals(other); }
    bool operator!=(const CTideStrategyBase& other) const override { return !(*this == other); }
    std::unique_ptr<CTideStrategyBase> Clone() const override;
};

// The mean water level model.
class CTideStrategyMWLM final : public CTideStrategyBase {
public:
    enum : int32_t { type_code = -9 };

    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    int32_t GetType() const override { return type_code; }
    bool operator==(const CTideStrategyBase& other) const override { return base_equals(other); }
    bool operator!=(const CTideStrategyBase& other) const override { return !(*this == other); }
    std::unique_ptr<CTideStrategyBase> Clone() const override;
};

class CTideStrategyComputed final : public CTideStrategyBase {
public:
    enum : int32_t { type_code = -3 };

    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    int32_t GetType() const override { return type_code; }
    bool operator==(const CTideStrategyBase& other) const override;
    bool operator!=(const CTideStrategyBase& other) const override { return !(*this == other); }
    std::unique_ptr<CTideStrategyBase> Clone() const override;

    int32_t GetOption() const { return _option; }
    void SetOption(int32_t value) { _option = value; }
    float GetValue() const { return _value; }
    void SetValue(float value) { _value = value; }
    float GetValue2() const { return _value2; }
    void SetValue2(float value) { _value2 = value; }
    int32_t GetOption2() const { return _option2; }
    void SetOption2(int32_t value) { _option2 = value; }
    bool IsTimeoutEnabled() const { return _timeout_enabled; }
    void SetTimeoutEnabled(bool on) { _timeout_enabled = on; }
    float GetTimeout() const { return _timeout; }
    void SetTimeout(float seconds) { _timeout = seconds; }
    int32_t GetOption3() const { return _option3; }
    void SetOption3(int32_t value) { _option3 = value; }

private:
    int32_t _option = -1;
    float _value = 0.0F;
    float _value2 = 10.0F;
    int32_t _option2 = 1;
    bool _timeout_enabled = false;
    float _timeout = 60.0F;
    int32_t _option3 = -1;
};

// Strategies that draw on sources, named by source id in the order added.
// The gauge, file and closest strategies share their settings, kept here.
class CTideStrategyWithSources : public CTideStrategyBase {
public:
    void AddSourceId(uint32_t id) { _source_ids.push_back(id); }
    void ClearSourceIds() { _source_ids.clear(); }
    int GetSourceCount() const { return static_cast<int>(_source_ids.size()); }
    const std::vector<uint32_t>& GetSourceIds() const { return _source_ids; }

    int32_t GetOption() const { return _option; }
    void SetOption(int32_t value) { _option = value; }
    float GetValue() const { return _value; }
    void SetValue(float value) { _value = value; }
    bool IsTimeoutEnabled() const { return _timeout_enabled; }
    void SetTimeoutEnabled(bool on) { _timeout_enabled = on; }
    float GetTimeout() const { return _timeout; }
    void SetTimeout(float seconds) { _timeout = seconds; }

protected:
    explicit CTideStrategyWithSources(float default_timeout)
        : _timeout(default_timeout), _default_timeout(default_timeout)
    {
    }

    // Own layout of the gauge and file strategies; the closest strategy puts
    // its second option before the source list.
    void write_fields(IArchive& archive, int32_t version, const uint32_t* option2) const;
    void read_fields(IArchive& archive, const char* reader, uint32_t* option2);
    bool fields_equal(const CTideStrategyWithSources& other) const;

    std::vector<uint32_t> _source_ids;
    int32_t _option = -1;
    float _value = 0.0F;
    bool _timeout_enabled = false;
    float _timeout;

private:
    float _default_timeout;
};

class CTideStrategyGauge final : public CTideStrategyWithSources {
public:
    enum : int32_t { type_code = 1 };

    CTideStrategyGauge() : CTideStrategyWithSources(60.0F) {}
    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    int32_t GetType() const override { return type_code; }
    bool operator==(const CTideStrategyBase& other) const override;
    bool operator!=(const CTideStrategyBase& other) const override { return !(*this == other); }
    std::unique_ptr<CTideStrategyBase> Clone() const override;
};

class CTideStrategyFile final : public CTideStrategyWithSources {
public:
    enum : int32_t { type_code = -2 };

    CTideStrategyFile() : CTideStrategyWithSources(300.0F) {}
    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    int32_t GetType() const override { return type_code; }
    bool operator==(const CTideStrategyBase& other) const override;
    bool operator!=(const CTideStrategyBase& other) const override { return !(*this == other); }
    std::unique_ptr<CTideStrategyBase> Clone() const override;
};

// The closest of several gauges.
class CTideStrategyClosest final : public CTideStrategyWithSources {
public:
    enum : int32_t { type_code = 2 };

    CTideStrategyClosest() : CTideStrategyWithSources(60.0F) {}
    void serialize_to(IArchive& archive) const override;
    void serialize_from(IArchive& archive) override;
    int32_t GetType() const override { return type_code; }
    bool operator==(const CTideStrategyBase& other) const override;
    bool operator!=(const CTideStrategyBase& other) const override { return !(*this == other); }
    std::unique_ptr<CTideStrategyBase> Clone() const override;

    uint32_t GetOption2() const { return _option2; }
    void SetOption2(uint32_t value) { _option2 = value; }

private:
    uint32_t _option2 = 0;
};

// A new default strategy of the class with that type code; empty for a code
// no class has.
std::unique_ptr<CTideStrategyBase> CreateTideStrategy(int type);
std::unique_ptr<CTideSourceBase> CreateTideSourceObservation();

// The project's tide settings: the strategies and the sources, each in the
// order added, each with ids unique within its own collection.
class CTideSettings {
public:
    using Sources = std::vector<std::unique_ptr<CTideSourceBase>>;
    using Strategies = std::vector<std::unique_ptr<CTideStrategyBase>>;

    const Sources& GetSources() const { return _sources; }
    const Strategies& GetStrategies() const { return _strategies; }

    CTideStrategyBase* FindStrategyByType(int type) const;
    CTideSourceObservation* FindObservationSource(uint32_t observation_id) const;
    CTideSourceFile* FindFileSource(uint32_t node_id) const;

    // Keeps the item's id when it is free and not 0, else gives it a new
    // one; returns the id. An empty pointer is not added and gives 0.
    uint32_t AddSource(std::unique_ptr<CTideSourceBase> source);
    uint32_t AddStrategy(std::unique_ptr<CTideStrategyBase> strategy);

private:
    Sources _sources;
    Strategies _strategies;
};

} // namespace Hvl::Tides
