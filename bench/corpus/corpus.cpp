#include "corpus.h"

#include <cstdlib>
#include <iterator>
#include <string_view>

#include "bvid/id51.h"

namespace bench_corpus {

std::uint64_t Numbers::next() {
    const std::uint64_t n = high_next_ ? high_(random_) : low_(random_);
    high_next_ = !high_next_;
    return n;
}

std::vector<std::uint64_t> numbers(std::size_t count) {
    Numbers source;
    std::vector<std::uint64_t> result(count);
    for (std::uint64_t& n : result) n = source.next();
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

void RunningText::append_next(std::string& out) {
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
    const std::uint64_t pick = random_();
    // Some prose (between half and one and a half times the gap), then an
    // identifier.
    const std::size_t prose_end = out.size() + gap_ / 2 + random_() % gap_;
    for (;;) {
        const std::uint64_t r = random_();
        const std::string_view sentence =
            r % 3 == 0 ? english[r / 3 % std::size(english)] : chinese[r / 3 % std::size(chinese)];
        if (out.size() + sentence.size() > prose_end) break;
        out += sentence;
    }
    const std::uint64_t av = pick % 4 == 0 ? any_av_(random_) : small_av_(random_);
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

Text running_text(std::size_t bytes, std::size_t gap) {
    RunningText source(gap);
    Text text;
    while (text.bytes.size() < bytes) {
        source.append_next(text.bytes);
        ++text.identifiers;
    }
    return text;
}

}  // namespace bench_corpus
