// A shared library of the consumer's own that calls into bvid: the static
// libbvid must be position-independent to be linked into it.
#include <bvid/parse.h>

#include <cstdint>

#if defined(_WIN32)
#define PLUGIN_API __declspec(dllexport)
#else
#define PLUGIN_API __attribute__((visibility("default")))
#endif

extern "C" PLUGIN_API std::uint64_t plugin_av_of(const char* text) {
    const bvid::Parsed parsed = bvid::parse(text);
    return parsed.problem == bvid::Problem::none ? parsed.av : ~std::uint64_t{0};
}
