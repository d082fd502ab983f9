// The facets every geo2 definition is assembled from by multiple
// inheritance: a name, an authority that catalogues it, an alias, a status
// and an index into a catalogue. Strings are bytes; nothing is converted.
#pragma once

#include <cstdint>
#include <string>

namespace Hvl::geo2 {

// Zero of unit factors, angles and longitudes: the angle of 0.1 mm at
// 6 371 007 m. A factor not above it counts as absent.
inline constexpr double unit_zero = 1.5696105811844188e-11;
// Lengths (axes, radii) compare within 0.1 mm.
inline constexpr double length_tolerance = 0.0001;

class named_item {
public:
    named_item() = default;
    explicit named_item(std::string name) : name_(std::move(name)) {}
    named_item(const named_item&) = default;
    named_item(named_item&&) = default;
    named_item& operator=(const named_item&) = default;
    named_item& operator=(named_item&&) = default;
    virtual ~named_item() = default;

    const std::string& name() const { return name_; }
    void set_name(const std::string& name)
    {
        if (&name != &name_)
            name_ = name;
    }

protected:
    std::string name_;
};

// The authority's name ("EPSG", "HVL"; empty for none) and its code (-1 for none).
class authority : public named_item {
public:
    authority() = default;
    authority(std::string name, int32_t code) : named_item(std::move(name)), code_(code) {}
    authority(const authority&) = default;
    authority(authority&&) = default;
    authority& operator=(const authority&) = default;
    authority& operator=(authority&&) = default;
    ~authority() override = default;

    int32_t code() const { return code_; }
    void set_code(int32_t code) { code_ = code; }

private:
    int32_t code_ = -1;
};

class alias_item : public named_item {
public:
    alias_item() = default;
    alias_item(std::string name, std::string alias) : named_item(std::move(name)), alias_(std::move(alias)) {}
    alias_item(const alias_item&) = default;
    alias_item(alias_item&&) = default;
    alias_item& operator=(const alias_item&) = default;
    alias_item& operator=(alias_item&&) = default;
    ~alias_item() override = default;

    const std::string& alias() const { return alias_; }
    virtual void set_alias(const std::string& alias)
    {
        if (&alias != &alias_)
            alias_ = alias;
    }

protected:
    std::string alias_;
};

class authorized_item {
public:
    authorized_item() = default;
    authorized_item(const authorized_item&) = default;
    authorized_item(authorized_item&&) = default;
    authorized_item& operator=(const authorized_item&) = default;
    authorized_item& operator=(authorized_item&&) = default;
    virtual ~authorized_item() = default;

    const geo2::authority& get_authority() const { return authority_; }
    const std::string& authority_name() const { return authority_.name(); }
    int32_t authority_code() const { return authority_.code(); }
    void set_authority(const geo2::authority& other)
    {
        if (&other != &authority_)
            authority_.set_name(other.name());
        authority_.set_code(other.code());
    }

protected:
    geo2::authority authority_;
};

class authorized_alias_item : public alias_item, public authorized_item {
public:
    authorized_alias_item() = default;
    authorized_alias_item(std::string name, std::string alias) : alias_item(std::move(name), std::move(alias)) {}
    authorized_alias_item(const authorized_alias_item&) = default;
    // The moved-from item is left with empty strings; callers rely on it.
    authorized_alias_item(authorized_alias_item&& other) noexcept;
    authorized_alias_item& operator=(const authorized_alias_item& other);
    authorized_alias_item& operator=(authorized_alias_item&& other) noexcept;
    ~authorized_alias_item() override = default;

protected:
    void move_strings_from(authorized_alias_item& other) noexcept;
};

// Status 0 is fresh, 1 and above means "has a status", 11 marks the datums
// the coordinate manager builds by itself. Other values belong to callers.
enum status_type_t : int32_t { status_none = 0, status_set = 1, status_built_in = 11 };

template <typename S>
class status_item : public named_item {
public:
    status_item() = default;
    explicit status_item(std::string name) : named_item(std::move(name)) {}
    status_item(const status_item&) = default;
    status_item(status_item&&) = default;
    status_item& operator=(const status_item&) = default;
    status_item& operator=(status_item&&) = default;
    ~status_item() override = default;

    S status() const { return status_; }
    virtual void set_status(int status) { status_ = static_cast<S>(status); }
    virtual bool has_status() const { return static_cast<int32_t>(status_) >= 1; }
    virtual bool is_built_in() const { return static_cast<int32_t>(status_) == 11; }

protected:
    S status_ = static_cast<S>(0);
};

class authorized_status_item : public status_item<status_type_t>, public authorized_item {
public:
    authorized_status_item() = default;
    explicit authorized_status_item(std::string name) : status_item(std::move(name)) {}
    authorized_status_item(const authorized_status_item&) = default;
    authorized_status_item(authorized_status_item&&) = default;
    authorized_status_item& operator=(const authorized_status_item&) = default;
    authorized_status_item& operator=(authorized_status_item&&) = default;
    ~authorized_status_item() override = default;
};

class index_item : public named_item {
public:
    index_item() = default;
    index_item(std::string name, int32_t index) : named_item(std::move(name)), index_(index) {}
    index_item(const index_item&) = default;
    index_item(index_item&&) = default;
    index_item& operator=(const index_item&) = default;
    index_item& operator=(index_item&&) = default;
    ~index_item() override = default;

    int32_t index() const { return index_; }
    virtual void set_index(int index) { index_ = index; }

protected:
    int32_t index_ = -1;
};

// A named reference with authority to another definition.
class authorized_index_item : public index_item, public authorized_item {
public:
    authorized_index_item() = default;
    authorized_index_item(const authorized_index_item&) = default;
    authorized_index_item(authorized_index_item&&) = default;
    authorized_index_item& operator=(const authorized_index_item&) = default;
    authorized_index_item& operator=(authorized_index_item&&) = default;
    ~authorized_index_item() override = default;
};

} // namespace Hvl::geo2
