// The library's implementations: the same conversions, each built for a
// kind of processor. The first one this machine can run, in the order
// below, is chosen at the first conversion; a program may choose another
// by name (bvconv, the Python package and the SQLite extension take it from
// the environment variable BVID_IMPLEMENTATION). Every implementation gives
// the same results, byte for byte; they differ only in speed.
//
//   avx512    x86-64 with AVX-512 F, BW, DQ, VL, VBMI, VBMI2 and IFMA
//             (Intel since Ice Lake for servers, AMD since Zen 4)
//   avx2      x86-64 with AVX2, BMI1, BMI2 and FMA (since 2013-2015)
//   neon      aarch64 (its Advanced SIMD)
//   fallback  any processor: portable C++
//
//     for (const bvid::Implementation& i : bvid::implementations())
//         std::printf("%s%s\n", i.name.data(), i.available ? "" : " (not here)");
//     bvid::active_implementation();                 // "avx512" on such a machine
//     auto choice = bvid::choose_implementation("avx2");
//     if (!choice.chosen) std::puts(choice.error.c_str());
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bvid/export.h"

namespace bvid {

struct Implementation {
    std::string_view name;         // "avx512", "avx2", "neon" or "fallback"
    std::string_view description;  // what it needs and uses, in a few words
    bool available = false;        // this build has it and this processor can run it
};

// Every implementation, available here or not, in the order of choice
// (the widest first, fallback last).
[[nodiscard]] BVID_API std::vector<Implementation> implementations();

// The names of those available here, in the same order: "avx512, avx2,
// fallback" on such a machine.
[[nodiscard]] BVID_API std::string available_implementations();

// The name of the implementation in use (choosing one first if none is yet).
[[nodiscard]] BVID_API std::string_view active_implementation() noexcept;

struct ImplementationChoice {
    bool chosen = false;  // false: the implementation in use is unchanged
    std::string error;    // when not chosen: why, with the names available here
};

// Uses the named implementation from now on, in every thread (a conversion
// running meanwhile in another thread may finish on either: the results are
// the same). A name that is none of the four, or one this build or
// processor cannot run, is refused, never replaced by another.
[[nodiscard]] BVID_API ImplementationChoice choose_implementation(std::string_view name);

}  // namespace bvid
