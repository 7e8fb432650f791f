#include "exception_state.h"

#include <exception>

namespace bvid_python {

void ready_exception_state() noexcept {
    // std::uncaught_exceptions() reads the state, which makes it; the
    // volatile keeps the call from being left out, its result being unused.
    volatile int in_flight = std::uncaught_exceptions();
    static_cast<void>(in_flight);
}

}  // namespace bvid_python
