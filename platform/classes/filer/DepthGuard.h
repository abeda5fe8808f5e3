// Internal to the filer: a bound on how deeply the reader and the writer nest, so a
// hostile or cyclic structure ends with an error instead of exhausting the stack.
#pragma once

#include <functional>

namespace filer_detail {

// Counts one level for its lifetime; `fail` runs (and must throw) at the limit.
struct DepthGuard {
    int& d;
    DepthGuard(int& depth, int limit, const std::function<void()>& fail) : d(depth)
    {
        if (d >= limit) fail();
        ++d;
    }
    ~DepthGuard() { --d; }
};

}  // namespace filer_detail
