#include <bvid/id51.h>
#include <bvid/parse.h>
#include <bvid/version.h>

#include <cstdio>

int main() {
    const bvid::Parsed parsed = bvid::parse("https://m.bilibili.com/video/av170001");
    bvid::Id id{};
    if (parsed.problem != bvid::Problem::none || !bvid::encode(parsed.av, id)) return 1;
    std::printf("%.*s %s\n", static_cast<int>(id.size()), id.data(), bvid::version);
    return 0;
}
