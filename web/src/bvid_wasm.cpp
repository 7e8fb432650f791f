// The functions the JavaScript package calls: the library's conversions over
// buffers in the module's memory. Numbers cross as doubles (every AV number
// fits one exactly); text crosses as UTF-8 bytes.
#include <emscripten/em_macros.h>  // EMSCRIPTEN_KEEPALIVE: exported

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "bvid/id51.h"
#include "bvid/many.h"
#include "bvid/parse.h"
#include "bvid/text.h"

namespace {

// Text is converted in pieces of at most this many UTF-16 code units, which
// UTF-8 writes in at most three bytes each.
constexpr std::size_t piece_units = 16384;
constexpr std::size_t piece_bytes = 3 * piece_units;

alignas(16) char piece_in[piece_bytes];
alignas(16) char id_out[bvid::id_length];

// What a finder reports for a piece: four numbers an identifier (its start
// and end in UTF-16 code units from the start of the text, its AV number, and
// its kind: 0 an AV number, 1 a BV id, 2 a BV id right after "bvid="). A
// piece holds at most one identifier every 4 bytes ("av10"), and a finder
// may hold back one more.
constexpr std::size_t found_capacity = piece_bytes / 4 + 2;
double found_out[4 * found_capacity];

// A finder of identifiers over UTF-8 text that came from a UTF-16 string,
// which counts where they stand in that string.
struct Finder {
    bvid::TextFinder finder{bvid::TextEncoding::utf8};
    std::vector<bvid::FoundId> found;
    std::uint64_t bytes = 0;  // of the text so far
    double units = 0;         // UTF-16 code units of the text so far
};

// UTF-16 code units of well-formed UTF-8: one for every byte that starts a
// character, one more for a character of four bytes.
double utf16_units(const char* text, std::size_t size) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        units += static_cast<std::size_t>((byte & 0xC0) != 0x80) + static_cast<std::size_t>(byte >= 0xF0);
    }
    return static_cast<double>(units);
}

// Writes the identifiers found to found_out; piece is the text fed last
// (empty at the end). An identifier that begins before the piece began in
// bytes held back, which are all ASCII, one code unit each.
std::size_t report(Finder& f, const char* piece, std::size_t size) {
    const std::uint64_t piece_start = f.bytes;
    const double piece_start_units = f.units;
    std::size_t counted = 0;  // bytes of the piece counted into units
    double units = piece_start_units;
    std::size_t n = 0;
    for (const bvid::FoundId& id : f.found) {
        double start = 0;
        if (id.start >= piece_start) {
            const auto offset = static_cast<std::size_t>(id.start - piece_start);
            units += utf16_units(piece + counted, offset - counted);
            counted = offset;
            start = units;
        } else {
            start = piece_start_units - static_cast<double>(piece_start - id.start);
        }
        found_out[4 * n] = start;
        found_out[4 * n + 1] = start + static_cast<double>(id.end - id.start);
        found_out[4 * n + 2] = static_cast<double>(id.av);
        found_out[4 * n + 3] = id.form == bvid::Form::av ? 0 : id.after_bvid ? 2 : 1;
        ++n;
    }
    f.bytes += size;
    f.units = units + utf16_units(piece + counted, size - counted);
    return n;
}

// The arrays of encode_many and decode_many, for up to many_capacity
// elements: AV numbers, ids of twelve bytes, and which are bad; grow.
std::uint64_t* many_avs = nullptr;
char* many_ids = nullptr;
std::uint8_t* many_bad = nullptr;
std::size_t many_capacity = 0;

// Input of parse and decode; grows for long text.
char* input = nullptr;
std::size_t input_capacity = 0;

bvid::Parsed last_parsed;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE std::size_t bvid_piece_units() { return piece_units; }
EMSCRIPTEN_KEEPALIVE char* bvid_piece_in() { return piece_in; }
EMSCRIPTEN_KEEPALIVE char* bvid_id_out() { return id_out; }

// Room for size bytes of input; null when memory runs out.
EMSCRIPTEN_KEEPALIVE char* bvid_input(std::size_t size) {
    if (size > input_capacity) {
        std::free(input);
        input = static_cast<char*>(std::malloc(size));
        input_capacity = input != nullptr ? size : 0;
    }
    return input;
}

// Writes the id of av (a whole number from 0 to max_av) to bvid_id_out().
EMSCRIPTEN_KEEPALIVE void bvid_encode(double av) { (void)bvid::encode_to(static_cast<std::uint64_t>(av), id_out); }

// The AV number of the id whose twelve UTF-16 code units come two to a word,
// the first in the low half; -1 for no id (a unit above 0xFF included).
EMSCRIPTEN_KEEPALIVE double bvid_decode(std::uint32_t units01, std::uint32_t units23, std::uint32_t units45,
                                        std::uint32_t units67, std::uint32_t units89, std::uint32_t units1011) {
    const std::uint32_t words[] = {units01, units23, units45, units67, units89, units1011};
    char id[bvid::id_length];
    std::uint32_t wide = 0;
    for (std::size_t i = 0; i < bvid::id_length / 2; ++i) {
        wide |= words[i] & 0xFF00FF00u;
        id[2 * i] = static_cast<char>(words[i]);
        id[2 * i + 1] = static_cast<char>(words[i] >> 16);
    }
    std::uint64_t av = 0;
    return wide == 0 && bvid::decode({id, bvid::id_length}, av) ? static_cast<double>(av) : -1;
}

// Room for count elements in bvid_many_avs(), bvid_many_ids() and
// bvid_many_bad(); false when memory runs out.
EMSCRIPTEN_KEEPALIVE bool bvid_many_reserve(std::size_t count) {
    if (count <= many_capacity) return true;
    std::free(many_avs);
    std::free(many_ids);
    std::free(many_bad);
    many_avs = static_cast<std::uint64_t*>(std::malloc(count * sizeof(std::uint64_t)));
    many_ids = static_cast<char*>(std::malloc(count * bvid::id_length));
    many_bad = static_cast<std::uint8_t*>(std::malloc(count));
    many_capacity = many_avs != nullptr && many_ids != nullptr && many_bad != nullptr ? count : 0;
    return many_capacity != 0;
}
EMSCRIPTEN_KEEPALIVE std::uint64_t* bvid_many_avs() { return many_avs; }
EMSCRIPTEN_KEEPALIVE char* bvid_many_ids() { return many_ids; }
EMSCRIPTEN_KEEPALIVE std::uint8_t* bvid_many_bad() { return many_bad; }

// The ids of the first count AV numbers, and the other way; each returns
// the index of the first bad element, count when there is none.
EMSCRIPTEN_KEEPALIVE std::size_t bvid_encode_many(std::size_t count) {
    return bvid::encode_many(many_avs, count, many_ids, many_bad);
}
EMSCRIPTEN_KEEPALIVE std::size_t bvid_decode_many(std::size_t count) {
    return bvid::decode_many(many_ids, count, many_avs, many_bad);
}

// Parses size bytes of input. Returns the AV number, or -1 and then
// bvid_parsed_form/_problem/_offset tell why.
EMSCRIPTEN_KEEPALIVE double bvid_parse(std::size_t size) {
    last_parsed = bvid::parse({input, size});
    if (last_parsed.problem != bvid::Problem::none || last_parsed.form == bvid::Form::blank) return -1;
    return static_cast<double>(last_parsed.av);
}
EMSCRIPTEN_KEEPALIVE int bvid_parsed_form() { return static_cast<int>(last_parsed.form); }
EMSCRIPTEN_KEEPALIVE int bvid_parsed_problem() { return static_cast<int>(last_parsed.problem); }
EMSCRIPTEN_KEEPALIVE std::size_t bvid_parsed_offset() { return last_parsed.bad_offset; }

// A finder, and the identifiers of the next piece of bvid_piece_in() or of
// the end of the text: how many, written to bvid_found_out().
EMSCRIPTEN_KEEPALIVE Finder* bvid_finder_new() { return new (std::nothrow) Finder; }
EMSCRIPTEN_KEEPALIVE void bvid_finder_delete(Finder* finder) { delete finder; }
EMSCRIPTEN_KEEPALIVE double* bvid_found_out() { return found_out; }
EMSCRIPTEN_KEEPALIVE std::size_t bvid_finder_feed(Finder* f, std::size_t size) {
    f->found.clear();
    f->finder.feed({piece_in, size}, f->found);
    return report(*f, piece_in, size);
}
EMSCRIPTEN_KEEPALIVE std::size_t bvid_finder_finish(Finder* f) {
    f->found.clear();
    f->finder.finish(f->found);
    const std::size_t n = report(*f, piece_in, 0);
    f->bytes = 0;
    f->units = 0;
    return n;
}

}  // extern "C"
