// The shared table of running-text cases, tests/data/text_cases.tsv (its
// format is described at its top), read for the C++ tests.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "bvid/text.h"

namespace text_cases {

inline constexpr std::array<bvid::TextEncoding, 5> encodings = {bvid::TextEncoding::utf8, bvid::TextEncoding::gbk,
                                                                bvid::TextEncoding::big5, bvid::TextEncoding::shift_jis,
                                                                bvid::TextEncoding::uhc};

struct TextCase {
    int line = 0;  // in the file
    bvid::Target target = bvid::Target::other;
    std::string text;
    std::array<std::string, encodings.size()> results;  // in the order of encodings
};

// Every case of the file; throws std::runtime_error naming the line for a
// malformed one.
std::vector<TextCase> read_text_cases();

// The name of an encoding as the file's header has it ("utf-8", "gbk", ...).
const char* encoding_name(bvid::TextEncoding encoding);

}  // namespace text_cases
