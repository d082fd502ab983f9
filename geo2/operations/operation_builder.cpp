/*
 * Builds an operation lazily and caches it until a rebuild, reset or assignment replaces it.
 */
#include "geo2/operations/operation_builder.h"

namespace Hvl::geo2 {

operation* operation_builder::get_operation()
{
    if (!cached_)
        cached_ = create_operation();
    return cached_.get();
}

operation* operation_builder::rebuild_operation()
{
    if (!cached_)
        return nullptr;
    // Destroys the old operation first, so pointers handed out earlier by get_operation are
    // dangling.
    cached_.reset();
    cached_ = create_operation();
    return cached_.get();
}

operation_builder& operation_builder::operator=(const operation_builder& other)
{
    if (this == &other)
        return *this;
    cached_.reset();
    if (other.cached_)
        cached_ = other.cached_->clone();
    return *this;
}

} // namespace Hvl::geo2
