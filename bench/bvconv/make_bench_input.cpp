// make_bench_input av|bv COUNT: COUNT lines of AV numbers or of BV ids, half
// of them for numbers below 2^28 and half above, in a fixed pseudo-random
// order; the AV numbers in the three forms people write (av170001,
// AV170001, 170001), mixed.
// make_bench_input text BYTES [GAP]: about BYTES of running text in UTF-8,
// as posts and notes are: Chinese sentences, English prose, links to video
// pages, Markdown and CSV lines, with an AV number or a BV id about every GAP
// bytes (default 150).
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "bvid/id51.h"

namespace {

std::string id_of(std::uint64_t av) {
    bvid::Id id{};
    if (!bvid::encode(av, id)) std::abort();
    return std::string(id.data(), id.size());
}

int write_lines(bool ids, long count) {
    std::mt19937_64 random(2026);
    std::uniform_int_distribution<std::uint64_t> low(0, (std::uint64_t{1} << 28) - 1);
    std::uniform_int_distribution<std::uint64_t> high(std::uint64_t{1} << 28, bvid::max_av);
    static constexpr const char* av_prefixes[] = {"av", "AV", ""};
    std::string block;
    for (long i = 0; i < count; ++i) {
        const std::uint64_t av = i % 2 == 0 ? low(random) : high(random);
        if (ids)
            block += id_of(av);
        else
            block += av_prefixes[(i / 2) % 3] + std::to_string(av);
        block += '\n';
        if (block.size() > 60000) {
            std::fwrite(block.data(), 1, block.size(), stdout);
            block.clear();
        }
    }
    std::fwrite(block.data(), 1, block.size(), stdout);
    return std::ferror(stdout) ? 1 : 0;
}

int write_text(long bytes, long gap) {
    static constexpr std::string_view chinese[] = {
        "这个视频真的很好看，推荐大家去看一下。",
        "昨天晚上和朋友一起看了直播，弹幕非常热闹。",
        "我觉得这一期的剪辑比上一期更有意思，音乐也选得不错。",
        "有没有人知道片尾那首歌叫什么名字？",
        "收藏了，等有空的时候再慢慢看。",
        "第二集的内容在这里：",
        "【合集】",
        "UP主更新得好快，",
    };
    static constexpr std::string_view english[] = {
        "The second half is where it gets interesting. ",
        "Thanks for the upload, the subtitles help a lot. ",
        "See the notes below for the full list of sources. ",
        "I watched this three times and still found new details. ",
        "Timestamps: 00:42 intro, 03:15 main part, 12:03 outro. ",
    };
    std::mt19937_64 random(2026);
    std::uniform_int_distribution<std::uint64_t> any_av(1, bvid::max_av);
    std::uniform_int_distribution<std::uint64_t> small_av(1, 999999999);
    std::string block;
    long written = 0;
    long ids = 0;
    while (written < bytes) {
        const std::uint64_t pick = random();
        // Some prose (between half and one and a half times the gap), then
        // an identifier in one of the forms text holds.
        const auto prose = static_cast<std::size_t>(gap / 2) + random() % static_cast<std::size_t>(gap);
        const std::size_t prose_end = block.size() + prose;
        for (;;) {
            const std::uint64_t r = random();
            const std::string_view sentence =
                r % 3 == 0 ? english[r / 3 % std::size(english)] : chinese[r / 3 % std::size(chinese)];
            if (block.size() + sentence.size() > prose_end) break;
            block += sentence;
        }
        ++ids;
        const std::uint64_t av = pick % 4 == 0 ? any_av(random) : small_av(random);
        switch (pick / 8 % 6) {
            case 0:
                block += "https://www.bilibili.com/video/" + id_of(av) + "/?p=2 ";
                break;
            case 1:
                block += "视频" + id_of(av) + "很好";
                break;
            case 2:
                block += "(av" + std::to_string(av) + ") ";
                break;
            case 3:
                block += "- [链接](https://b23.tv/av" + std::to_string(av) + ")\n";
                break;
            case 4:
                block += std::to_string(pick % 100000) + "," + id_of(av) + ",\"标题\"\n";
                break;
            default:
                block += "AV" + std::to_string(av) + "，";
                break;
        }
        if (pick % 3 == 0) block += '\n';
        if (block.size() > 60000) {
            std::fwrite(block.data(), 1, block.size(), stdout);
            written += static_cast<long>(block.size());
            block.clear();
        }
    }
    written += static_cast<long>(block.size());
    std::fwrite(block.data(), 1, block.size(), stdout);
    std::fprintf(stderr, "make_bench_input: %ld bytes of text, an identifier every %ld bytes\n", written,
                 written / (ids > 0 ? ids : 1));
    return std::ferror(stdout) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view kind = argc >= 3 ? argv[1] : "";
    const bool text = kind == "text";
    if ((kind != "av" && kind != "bv" && !text) || argc > (text ? 4 : 3)) {
        std::fprintf(stderr, "usage: make_bench_input av|bv COUNT, or make_bench_input text BYTES [GAP]\n");
        return 2;
    }
    const long count = std::strtol(argv[2], nullptr, 10);
    const long gap = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 150;
    if (count <= 0 || gap <= 0) {
        std::fprintf(stderr, "make_bench_input: COUNT, BYTES and GAP are positive numbers\n");
        return 2;
    }
    return text ? write_text(count, gap) : write_lines(kind == "bv", count);
}
