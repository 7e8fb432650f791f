// Each thread's C++ exception state, made before it is needed.
//
// The C++ runtime (libstdc++) keeps a thread's exception state (the
// exceptions being handled, how many are in flight) in thread-local memory.
// In a library loaded at run time, as an extension module and the runtime it
// brings are, the C library allocates that memory the first time the thread
// touches it, which is the first throw; and when it cannot, it aborts the
// process ("cannot allocate memory for thread-local data"). So a thread whose
// first exception reports that memory ran out would kill Python instead of
// raising MemoryError. Every function of the module readies the state first,
// while there is memory for it.
#pragma once

namespace bvid_python {

// Makes sure the calling thread's exception state exists (a few nanoseconds
// once it does).
void ready_exception_state() noexcept;

}  // namespace bvid_python
