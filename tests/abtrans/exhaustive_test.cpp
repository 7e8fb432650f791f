// Every AV number of the 28-bit range, 0 to 2^28 - 1: the encoder and the
// decoder invert each other and agree with the 51-bit library. Long: it is
// labelled apart from the other tests.
#include <gtest/gtest.h>

#include <string>

#include "bvid/id51.h"
#include "conversion/decoder.h"
#include "conversion/encoder.h"

namespace {

using namespace abtrans;

TEST(Exhaustive, EveryNumberBelow2To28) {
    EncoderData encoded;
    DecoderData decoded;
    std::string token = "av";
    std::string id = "BV0000000000";
    std::uint64_t failures = 0;
    for (std::uint64_t av = 0; av < (std::uint64_t{1} << 28) && failures < 10; ++av) {
        token.resize(2);
        token += std::to_string(av);
        if (encode_token(token, encoded) != Scheme::bits28) {
            ADD_FAILURE() << "not encoded: " << av;
            ++failures;
            continue;
        }
        id.replace(2, 10, encoded.abt8.data(), 10);
        bvid::Id library{};
        if (!bvid::encode(av, library) || std::string_view(library.data(), 12) != id) {
            ADD_FAILURE() << av << " encodes to " << id << ", the library says " << std::string(library.data(), 12);
            ++failures;
        }
        const Decoding back = decode_token(id, decoded);
        std::uint64_t library_av = 0;
        if (back.scheme != Scheme::bits28 || back.av != av || !bvid::decode(id, library_av) || library_av != av) {
            ADD_FAILURE() << id << " decodes to " << back.av << ", not " << av;
            ++failures;
        }
    }
    EXPECT_EQ(failures, 0u);
}

}  // namespace
