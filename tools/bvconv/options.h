// bvconv's command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bvid/parse.h"
#include "bvid/text.h"

namespace bvconv {

enum class Mode { lines, text };

struct Options {
    Mode mode = Mode::lines;
    bvid::Target target = bvid::Target::other;
    std::optional<bvid::TextEncoding> encoding;  // none given: the system's
    bool help = false;
    bool version = false;
    std::vector<std::string_view> ids;
};

extern const std::string_view usage_text;

// Reads the arguments after the program name. False, with a message for
// the user, when they are not a valid command line.
[[nodiscard]] bool parse_options(const std::vector<std::string_view>& args, Options& options, std::string& error);

}  // namespace bvconv
