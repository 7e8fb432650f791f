// Encoding, decoding, reading a link, rewriting a text.
#include <bvid/id51.h>
#include <bvid/parse.h>
#include <bvid/text.h>

#include <cstdint>
#include <iostream>
#include <string_view>

int main() {
    bvid::Id id;
    if (bvid::encode(170001, id)) std::cout << std::string_view(id.data(), id.size()) << '\n';

    std::uint64_t av = 0;
    if (bvid::decode("BV17x411w7KC", av)) std::cout << av << '\n';

    const bvid::Parsed link = bvid::parse("https://www.bilibili.com/video/BV17x411w7KC/?p=2");
    if (link.problem == bvid::Problem::none) std::cout << link.av << '\n';

    const bvid::Parsed bad = bvid::parse("BV1zzzzzzzzz");
    std::cout << bvid::describe(bad.problem) << '\n';

    std::cout << bvid::convert_text("视频BV17x411w7KC很好 (av170001)") << '\n';
}
