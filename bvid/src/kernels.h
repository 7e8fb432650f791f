// What each implementation provides: its kernels, one function each, which
// the library's functions call through the table of the implementation in
// use (implementation.cpp). Internal to the library: not installed.
//
// Adding an implementation: a folder of its own beside fallback/ whose
// files define its kernels in a namespace of its own (generic/kernels.h
// declares them there), its table and an entry in implementation.cpp, and
// the tests run it like the others (CONTRIBUTING.md).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bvid/lines.h"  // LineEnd
#include "processor.h"   // BVID_X86_KERNELS, BVID_ARM_KERNELS
#include "text_walk.h"

namespace bvid::detail {

// What a call of a lines kernel converted: the lines before `next`, written
// up to `out`.
struct LanesRun {
    const char* next;
    char* out;
    std::size_t lines;
};

// Lines converted at a time by the lines kernels, and the room they need in
// the output to convert them (what they store, whole registers, may go past
// the lines written).
inline constexpr std::size_t lanes_lines = 8;
inline constexpr std::size_t lanes_room = 192;

struct Kernels {
    // ---- many at a time (bvid/many.h) ----
    std::size_t (*encode_many)(const std::uint64_t* avs, std::size_t count, char* ids, std::uint8_t* bad) noexcept;
    std::size_t (*decode_many)(const char* ids, std::size_t count, std::uint64_t* avs, std::uint8_t* bad) noexcept;

    // ---- lines (bvid/lines.h) ----
    // Converts the lines from p on, eight at a time, while all eight are
    // complete before end and each is an AV number (number_lines) or a BV id
    // (id_lines) of the plain shapes (line_shapes.h), each to its id or to
    // "AV" and its number, and line_end; stops before the first eight that
    // are not, and before eight whose output might not fit before out_end
    // (lanes_room). Reads nothing past end. nullptr: the implementation
    // converts every line on its own.
    LanesRun (*number_lines)(const char* p, const char* end, char* out, const char* out_end, LineEnd line_end) noexcept;
    LanesRun (*id_lines)(const char* p, const char* end, char* out, const char* out_end, LineEnd line_end) noexcept;

    // ---- text ----
    // The matching walk over a stretch of text (text_walk.h), with this
    // implementation's scans, for the rewriter and for the finder.
    Progress (*rewrite)(const WalkInput& input, RewriteSink& sink) noexcept;
    Progress (*find)(const WalkInput& input, FindSink& sink);
    // The LF bytes of text[0, size).
    std::uint64_t (*count_line_ends)(const char* text, std::size_t size) noexcept;
};

extern const Kernels fallback_kernels;

// The kernels of the implementation in use.
[[nodiscard]] const Kernels& active_kernels() noexcept;

}  // namespace bvid::detail
