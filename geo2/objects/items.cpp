#include "geo2/objects/items.h"

namespace Hvl::geo2 {

authorized_alias_item::authorized_alias_item(authorized_alias_item&& other) noexcept
    : alias_item(), authorized_item()
{
    move_strings_from(other);
    authority_.set_code(other.authority_.code());
}

authorized_alias_item& authorized_alias_item::operator=(const authorized_alias_item& other)
{
    if (&other != this) {
        name_ = other.name_;
        alias_ = other.alias_;
        authority_.set_name(other.authority_.name());
    }
    authority_.set_code(other.authority_.code());
    return *this;
}

authorized_alias_item& authorized_alias_item::operator=(authorized_alias_item&& other) noexcept
{
    if (&other != this)
        move_strings_from(other);
    authority_.set_code(other.authority_.code());
    return *this;
}

void authorized_alias_item::move_strings_from(authorized_alias_item& other) noexcept
{
    // A moved-from std::string is only "valid but unspecified"; the empty
    // strings are part of this class's contract.
    name_ = std::move(other.name_);
    other.name_.clear();
    alias_ = std::move(other.alias_);
    other.alias_.clear();
    authority_.set_name(other.authority_.name());
    other.authority_.set_name(std::string());
}

} // namespace Hvl::geo2
