// The fallback implementation: portable C++, the same on every processor.
// Text is scanned eight bytes at a time in the lanes of 64-bit words.
#include "../kernels.h"

#include <cstring>

#include "../many_one_by_one.h"
#include "../text_scan.h"

namespace bvid::detail {

namespace {

struct Scans : SwarScans {};

std::size_t encode_many(const std::uint64_t* avs, std::size_t count, char* ids, std::uint8_t* bad) noexcept {
    return encode_one_by_one(avs, 0, count, ids, bad);
}
std::size_t decode_many(const char* ids, std::size_t count, std::uint64_t* avs, std::uint8_t* bad) noexcept {
    return decode_one_by_one(ids, 0, count, avs, bad);
}

Progress rewrite(const WalkInput& input, RewriteSink& sink) noexcept { return walk<Scans>(input, sink); }
Progress find(const WalkInput& input, FindSink& sink) { return walk<Scans>(input, sink); }

// One call a line: what lines hundreds of bytes long cost is the call and
// its exit branch, mispredicted once a line.
std::uint64_t count_line_ends(const char* text, std::size_t size) noexcept {
    if (size == 0) return 0;  // text may be null then
    std::uint64_t count = 0;
    const char* const end = text + size;
    while (const void* found = std::memchr(text, '\n', static_cast<std::size_t>(end - text))) {
        ++count;
        text = static_cast<const char*>(found) + 1;
    }
    return count;
}

}  // namespace

// Every line is converted on its own (line_shapes.h).
const Kernels fallback_kernels = {encode_many, decode_many, nullptr, nullptr, rewrite, find, count_line_ends};

}  // namespace bvid::detail
