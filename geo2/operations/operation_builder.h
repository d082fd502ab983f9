// The mix-in that lets a definition build the operation carrying out its
// conversion, and keeps one built operation. A copied definition starts
// without one (it builds its own when first asked); an assigned one takes
// a clone of the other's.
#pragma once

#include "geo2/operations/operation.h"

#include <cstdint>
#include <memory>

namespace Hvl::geo2 {

class operation_builder {
public:
    // A new operation for the definition, owned by the caller.
    virtual std::unique_ptr<operation> create_operation() const = 0;
    // The operation type code create_operation builds.
    virtual int32_t operation_type() const = 0;

    // The cached operation, built on first use; the builder keeps it.
    operation* get_operation();
    // Replaces a cached operation by a new one; null and nothing built when
    // nothing is cached.
    operation* rebuild_operation();
    void reset_operation() { cached_.reset(); }
    operation* cached_operation() const { return cached_.get(); }

protected:
    operation_builder() = default;
    operation_builder(const operation_builder&) {}
    operation_builder(operation_builder&& other) noexcept : cached_(std::move(other.cached_)) {}
    operation_builder& operator=(const operation_builder& other);
    operation_builder& operator=(operation_builder&& other) noexcept
    {
        cached_.swap(other.cached_);
        return *this;
    }
    // Protected: no definition is deleted through its builder part.
    ~operation_builder() = default;

private:
    std::unique_ptr<operation> cached_;
};

} // namespace Hvl::geo2
