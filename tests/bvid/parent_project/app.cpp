#include <bvid/id51.h>

int main() {
    std::uint64_t av = 0;
    return bvid::decode("BV17x411w7KC", av) && av == 170001 ? 0 : 1;
}
