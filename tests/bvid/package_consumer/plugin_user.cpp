#include <cstdint>
#include <cstdio>

extern "C" std::uint64_t plugin_av_of(const char* text);

int main() {
    std::printf("%llu\n", static_cast<unsigned long long>(plugin_av_of("BV17x411w7KC")));
    return 0;
}
