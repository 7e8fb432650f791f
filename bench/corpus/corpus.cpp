#include "corpus.h"

#include <cstdlib>
#include <iterator>
#include <random>
#include <string_view>

#include "bvid/id51.h"

namespace bench_corpus {

std::vector<std::uint64_t> numbers(std::size_t count) {
    std::mt19937_64 random(2026);
    std::uniform_int_distribution<std::uint64_t> low(0, (std::uint64_t{1} << 28) - 1);
    std::uniform_int_distribution<std::uint64_t> high(std::uint64_t{1} << 28, bvid::max_av);
    std::vector<std::uint64_t> result(count);
    for (std::size_t i = 0; i < count; ++i) result[i] = i % 2 == 0 ? low(random) : high(random);
    return result;
}

std::string number_line(std::uint64_t av, std::size_t index) {
    static constexpr const char* prefixes[] = {"av", "AV", ""};
    return prefixes[index / 2 % 3] + std::to_string(av);
}

std::string id_of(std::uint64_t av) {
    bvid::Id id{};
    if (!bvid::encode(av, id)) std::abort();
    return std::string(id.data(), id.size());
}

Text running_text(std::size_t bytes, std::size_t gap) {
    static constexpr std::string_view chinese[] = {
        "这个视频真的很好看，推荐大家去看一下。",
        "昨天晚上和朋友一起看了直播，弹幕非常热闹。",
        "我觉得这一期的剪辑比上一期更有意思，音乐也选得不错。",
        "有没有人知道片尾那首歌叫什么名字？",
        "收藏了，等有空的时候再慢慢看。",
        "第二集的内容在这里：",
        "【合集】",
        "UP主更新得好快，",
        "彈幕說這首歌叫什麼名字？",
        "謝謝上傳，字幕幫了很多忙。",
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
    Text text;
    std::string& out = text.bytes;
    while (out.size() < bytes) {
        const std::uint64_t pick = random();
        // Some prose (between half and one and a half times the gap), then
        // an identifier.
        const std::size_t prose_end = out.size() + gap / 2 + random() % gap;
        for (;;) {
            const std::uint64_t r = random();
            const std::string_view sentence =
                r % 3 == 0 ? english[r / 3 % std::size(english)] : chinese[r / 3 % std::size(chinese)];
            if (out.size() + sentence.size() > prose_end) break;
            out += sentence;
        }
        ++text.identifiers;
        const std::uint64_t av = pick % 4 == 0 ? any_av(random) : small_av(random);
        // Appended a part at a time (g++ 12 warns falsely on chains of +).
        switch (pick / 8 % 6) {
            case 0:
                out.append("https://www.bilibili.com/video/").append(id_of(av)).append("/?p=2 ");
                break;
            case 1:
                out.append("视频").append(id_of(av)).append("很好");
                break;
            case 2:
                out.append("(av").append(std::to_string(av)).append(") ");
                break;
            case 3:
                out.append("- [链接](https://b23.tv/av").append(std::to_string(av)).append(")\n");
                break;
            case 4:
                out.append(std::to_string(pick % 100000)).append(",").append(id_of(av)).append(",\"标题\"\n");
                break;
            default:
                out.append("AV").append(std::to_string(av)).append("，");
                break;
        }
        if (pick % 3 == 0) out += '\n';
    }
    return text;
}

}  // namespace bench_corpus
