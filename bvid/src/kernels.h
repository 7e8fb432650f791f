// What each implementation provides: its kernels, one function each, which
// the library's functions call through the table of the implementation in
// use (implementation.cpp). Internal to the library: not installed.
//
// Adding an implementation: a folder of its own beside fallback/ with a
// kernels.cpp that defines its table, an entry in implementation.cpp, and
// the tests run it like the others (CONTRIBUTING.md).
#pragma once

#include <cstddef>
#include <cstdint>

#include "processor.h"  // BVID_X86_KERNELS, BVID_ARM_KERNELS
#include "text_walk.h"

namespace bvid::detail {

struct Kernels {
    // ---- text ----
    // The matching walk over a stretch of text (text_walk.h), with this
    // implementation's scans, for the rewriter and for the finder.
    Progress (*rewrite)(const WalkInput& input, RewriteSink& sink) noexcept;
    Progress (*find)(const WalkInput& input, FindSink& sink);
    // The LF bytes of text[0, size).
    std::uint64_t (*count_line_ends)(const char* text, std::size_t size) noexcept;
};

extern const Kernels fallback_kernels;
#if BVID_X86_KERNELS
extern const Kernels avx2_kernels;
extern const Kernels avx512_kernels;
#endif

// The kernels of the implementation in use.
[[nodiscard]] const Kernels& active_kernels() noexcept;

}  // namespace bvid::detail
