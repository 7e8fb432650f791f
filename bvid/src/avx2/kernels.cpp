// The avx2 implementation: x86-64 with AVX2, BMI1, BMI2 and FMA.
#include "../kernels.h"

#if BVID_X86_KERNELS

#include "../many_one_by_one.h"
#include "text.h"

namespace bvid::detail {

namespace {

std::size_t encode_many(const std::uint64_t* avs, std::size_t count, char* ids, std::uint8_t* bad) noexcept {
    return encode_one_by_one(avs, 0, count, ids, bad);
}
std::size_t decode_many(const char* ids, std::size_t count, std::uint64_t* avs, std::uint8_t* bad) noexcept {
    return decode_one_by_one(ids, 0, count, avs, bad);
}

}  // namespace

const Kernels avx2_kernels = {encode_many, decode_many,          nullptr, nullptr, avx2::rewrite,
                              avx2::find,  avx2::count_line_ends};

}  // namespace bvid::detail

#endif
