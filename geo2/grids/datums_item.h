// Three references to related datums, shared by the vertical and the
// engineering datum. The vertical datum's third reference names the
// vertical transformation that realises it (the WKT reader sets it, and
// the datum derives its name when missing); nothing fills the first two,
// but they are copied, moved and reset with the third.
#pragma once

#include "geo2/objects/items.h"

namespace Hvl::geo2 {

class datums_item {
public:
    datums_item() = default;
    datums_item(const datums_item&) = default;
    datums_item(datums_item&&) = default;
    datums_item& operator=(const datums_item&) = default;
    datums_item& operator=(datums_item&&) = default;
    virtual ~datums_item() = default;

    const authorized_index_item& first_reference() const { return first_; }
    authorized_index_item& first_reference() { return first_; }
    const authorized_index_item& second_reference() const { return second_; }
    authorized_index_item& second_reference() { return second_; }
    const authorized_index_item& third_reference() const { return third_; }
    authorized_index_item& third_reference() { return third_; }

    // Name, index, authority name and code of each reference from other.
    void assign_references(const datums_item& other)
    {
        if (&other == this)
            return;
        first_ = other.first_;
        second_ = other.second_;
        third_ = other.third_;
    }
    // Empty name, index -1, empty authority and code -1 for all three.
    void reset_references()
    {
        first_ = authorized_index_item();
        second_ = authorized_index_item();
        third_ = authorized_index_item();
    }

private:
    authorized_index_item first_;
    authorized_index_item second_;
    authorized_index_item third_;
};

} // namespace Hvl::geo2
