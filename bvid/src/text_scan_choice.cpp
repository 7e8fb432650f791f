#include "text_scan_choice.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace bvid::detail {

namespace {

struct NamedKind {
    std::string_view name;
    ScanKind kind;
};
constexpr NamedKind scan_names[] = {
    {"bytes", ScanKind::bytes}, {"swar", ScanKind::swar}, {"sse2", ScanKind::sse2}, {"avx2", ScanKind::avx2}};

// The chosen kind, or -1 before the first use.
std::atomic<int> chosen{-1};

// A wrong name is the caller's mistake: an exception, or an abort in a build
// without exceptions.
[[noreturn]] void refuse(const std::string& why) {
#if defined(__cpp_exceptions) || defined(__EXCEPTIONS) || defined(_CPPUNWIND)
    throw std::invalid_argument(why);
#else
    (void)why;
    std::abort();
#endif
}

}  // namespace

ScanKind chosen_text_scan() noexcept {
    const int kind = chosen.load(std::memory_order_relaxed);
    if (kind >= 0) return static_cast<ScanKind>(kind);
    const ScanKind widest = widest_scan();
    chosen.store(static_cast<int>(widest), std::memory_order_relaxed);
    return widest;
}

void choose_text_scan(std::string_view name) {
    for (const auto& [scan_name, kind] : scan_names) {
        if (scan_name != name) continue;
        if (!scan_available(kind)) refuse("text scan \"" + std::string(name) + "\" is not available on this machine");
        chosen.store(static_cast<int>(kind), std::memory_order_relaxed);
        return;
    }
    refuse("no text scan is called \"" + std::string(name) + "\"");
}

std::string_view chosen_text_scan_name() noexcept {
    const ScanKind kind = chosen_text_scan();
    for (const auto& [scan_name, scan_kind] : scan_names)
        if (scan_kind == kind) return scan_name;
    return "?";
}

}  // namespace bvid::detail
