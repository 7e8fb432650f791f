// Many identifiers a call: arrays of AV numbers to BV ids and back, with the
// widest kernels of the implementation in use (bvid/implementation.h). The
// arrays are plain memory, as NumPy, SQLite and WebAssembly hold them: a
// caller converts its own buffers, with no copy on the way.
//
//     std::vector<std::uint64_t> avs = {170001, 2, bvid::max_av + 1};
//     std::vector<char> ids(bvid::id_length * avs.size());
//     std::vector<std::uint8_t> bad(avs.size());
//     std::size_t first_bad = bvid::encode_many(avs.data(), avs.size(), ids.data(), bad.data());
//     // ids: "BV17x411w7KC" "BV1xx411c7mD" and twelve zero bytes; bad: 0 0 1; first_bad 2
//
//     std::vector<std::uint64_t> back(avs.size());
//     bvid::decode_many(ids.data(), avs.size(), back.data(), bad.data());
//     // back: 170001 2 0; bad: 0 0 1
//
// Each element is converted exactly as encode and decode (bvid/id51.h) do
// it, whatever the implementation. The arrays must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bvid/export.h"

namespace bvid {

// The BV id of each of count AV numbers: the twelve characters of the id of
// avs[i] at ids[12 i, 12 i + 12), with no terminator. A number above max_av
// has no id: its twelve bytes are zero. Where bad is not null, bad[i] is 1
// for such a number and 0 for the others (a NumPy mask of bool as it is).
// Returns the index of the first number above max_av, count when there is
// none.
[[nodiscard]] BVID_API std::size_t encode_many(const std::uint64_t* avs, std::size_t count, char* ids,
                                               std::uint8_t* bad = nullptr) noexcept;

// The AV number of each of count ids of twelve bytes, ids[12 i, 12 i + 12),
// as decode reads them ("BV" in either case, "1" and nine symbols that make
// a real id): avs[i]. A text that is no id gets 0, and bad[i] is 1 for it
// (bad may be null). Returns the index of the first that is no id, count
// when all are.
[[nodiscard]] BVID_API std::size_t decode_many(const char* ids, std::size_t count, std::uint64_t* avs,
                                               std::uint8_t* bad = nullptr) noexcept;

}  // namespace bvid
