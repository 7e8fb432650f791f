// Reading a video identifier in the forms people paste: an AV number with or
// without its prefix, a BV id, or a link to a video page holding either.
//
//     bvid::Parsed p = bvid::parse("https://www.bilibili.com/video/BV17x411w7KC/?p=2");
//     // p.form == bvid::Form::bv, p.av == 170001
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bvid/export.h"

namespace bvid {

enum class Form {
    blank,  // nothing but white space
    av,     // an AV number: 170001, av170001, AV170001
    bv,     // a BV id: BV17x411w7KC, bv17x411w7KC
};

enum class Problem {
    none,
    not_an_identifier,  // neither an AV number nor a BV id, nor a video link holding one
    not_a_symbol,       // a BV id with a character that is no symbol of the alphabet; twelve
                        // characters, a well-formed UTF-8 sequence counting as one
                        // ("BV17x411w7K视", "BV17x411w7K!")
    number_too_large,   // an AV number above max_av
    not_a_real_id,      // a BV id of symbols that no AV number encodes to
};

// Which form identifiers are converted to.
enum class Target {
    other,  // each to the other form
    bv,     // BV ids: AV numbers are converted, BV ids kept (written canonically)
    av,     // AV numbers: BV ids are converted, AV numbers kept (written canonically)
};

struct Parsed {
    Form form = Form::blank;
    Problem problem = Problem::none;
    std::uint64_t av = 0;        // the AV number, when problem is none
    std::size_t bad_offset = 0;  // for not_a_symbol: where the character (its first byte) stands in the text
};

// White space around the text (blanks, tabs, CR, LF, VT, FF) is ignored.
//
// A link is [http:// or https://]AUTHORITY/video/IDENTIFIER[/...][?...][#...],
// its authority read as RFC 3986 has it: it ends at the first "/", "?" or
// "#"; userinfo ends at its last "@"; a port is digits. The host must be
// bilibili.com or end in .bilibili.com (any case, one trailing dot allowed),
// a name of letters, digits and hyphens in non-empty labels. A link holds no
// white space. Without a scheme, the text before the first "/" is the
// authority, as browsers show links.
//
// The player (path /player.html) and the watch-later list (/list/watchlater)
// name their video in the query instead, which ends at "#": "bvid=" and a BV
// id, or "aid=" and the digits of an AV number (keys in any case, parameters
// separated by "&"). Every such parameter must hold one (an empty value
// holds none) and nothing is percent-decoded; the first that holds a broken
// id gives its problem (not_a_symbol at its offset, not_a_real_id,
// number_too_large). Several must name the same video, the form being the
// first one's; a query naming no video, or two, is not_an_identifier. Other
// parameters and the fragment are not read.
//
//     parse("https://www.bilibili.com:443/video/av170001")    // 170001
//     parse("www.bilibili.com./video/BV17x411w7KC?p=2")       // 170001
//     parse("https://player.bilibili.com/player.html?bvid=BV17x411w7KC&page=1")  // 170001
//     parse("player.bilibili.com/player.html?aid=170001")     // 170001
//     parse("https://evil.com?.bilibili.com/video/av170001")  // not_an_identifier: host evil.com
//     parse("https://evil.com:443@.bilibili.com/video/av1")   // not_an_identifier: empty label
//     parse("player.bilibili.com/player.html?aid=1&bvid=BV17x411w7KC")  // not_an_identifier: two videos
[[nodiscard]] BVID_API Parsed parse(std::string_view text) noexcept;

// A short English reason for a problem, for messages.
[[nodiscard]] BVID_API std::string_view describe(Problem problem) noexcept;

// The id or number a parsed text converts to: its BV id for an AV number,
// "AV" and the number for a BV id. Writes at most 18 bytes into out and
// returns how many; 0 when there is nothing to write.
inline constexpr std::size_t max_converted_length = 18;
[[nodiscard]] BVID_API std::size_t write_converted(const Parsed& parsed, char* out) noexcept;

// The same for a chosen form: Target::bv writes the BV id ("BV" and the ten
// symbols) of any identifier, Target::av writes "AV" and the number (no
// leading zeros), Target::other is write_converted. Same limits.
[[nodiscard]] BVID_API std::size_t write_as(const Parsed& parsed, Target target, char* out) noexcept;

}  // namespace bvid
