// The registry of implementations: which exist, which this machine can run,
// and the one in use, chosen once at the first use (the first in the table
// that runs here) unless a program chose one by name.
#include "bvid/implementation.h"

#include <atomic>

#include "kernels.h"
#include "processor.h"

namespace bvid {

namespace detail {
#if BVID_X86_KERNELS
namespace avx2 {
#include "generic/kernels.h"
}
namespace avx512 {
#include "generic/kernels.h"
}
#endif
#if BVID_ARM_KERNELS
namespace neon {
#include "generic/kernels.h"
}
#endif
}  // namespace detail

namespace {

// The table of an implementation: the kernels of identifiers of the
// namespace `ids`, those of text of the namespace `text`.
#define BVID_KERNELS_OF(ids, text)                                                                       \
    detail::Kernels {                                                                                    \
        ids::encode_many, ids::decode_many, ids::number_lines, ids::id_lines, text::rewrite, text::find, \
            text::count_line_ends                                                                        \
    }
#if BVID_X86_KERNELS
// Identifiers eight at a time; text scanned 32 bytes at a time.
constexpr detail::Kernels avx2_kernels = BVID_KERNELS_OF(detail::avx2, detail::avx2);
// Identifiers eight at a time; text scanned as in avx2.
constexpr detail::Kernels avx512_kernels = BVID_KERNELS_OF(detail::avx512, detail::avx2);
#endif
#if BVID_ARM_KERNELS
// Identifiers four at a time in arrays, eight at a time in lines; text
// scanned 16 bytes at a time.
constexpr detail::Kernels neon_kernels = BVID_KERNELS_OF(detail::neon, detail::neon);
#endif
#undef BVID_KERNELS_OF

struct Entry {
    std::string_view name;
    std::string_view description;
    const detail::Kernels* kernels;  // nullptr: not in this build
    bool (*runs_here)() noexcept;    // asked only when the build has it
};

bool always() noexcept { return true; }

// In the order of choice: the widest first.
constexpr Entry entries[] = {
#if BVID_X86_KERNELS
    {"avx512", "x86-64 with AVX-512 F, BW, DQ, VL, VBMI, VBMI2 and IFMA", &avx512_kernels,
     []() noexcept { return detail::processor().avx512; }},
    {"avx2", "x86-64 with AVX2, BMI1, BMI2 and FMA", &avx2_kernels, []() noexcept { return detail::processor().avx2; }},
#else
    {"avx512", "x86-64 with AVX-512 F, BW, DQ, VL, VBMI, VBMI2 and IFMA", nullptr, always},
    {"avx2", "x86-64 with AVX2, BMI1, BMI2 and FMA", nullptr, always},
#endif
#if BVID_ARM_KERNELS
    {"neon", "aarch64 with Advanced SIMD", &neon_kernels, []() noexcept { return detail::processor().neon; }},
#else
    {"neon", "aarch64 with Advanced SIMD", nullptr, always},
#endif
    {"fallback", "any processor: portable C++", &detail::fallback_kernels, always},
};

bool available(const Entry& entry) noexcept { return entry.kernels != nullptr && entry.runs_here(); }

const Entry* find(std::string_view name) noexcept {
    for (const Entry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

// The one in use; nullptr before the first use.
std::atomic<const Entry*> active{nullptr};

const Entry& active_entry() noexcept {
    const Entry* entry = active.load(std::memory_order_acquire);
    if (entry != nullptr) return *entry;
    for (const Entry& candidate : entries) {
        if (!available(candidate)) continue;
        // Another thread may have chosen meanwhile: its choice stands.
        const Entry* expected = nullptr;
        active.compare_exchange_strong(expected, &candidate, std::memory_order_acq_rel);
        return *active.load(std::memory_order_acquire);
    }
    return entries[std::size(entries) - 1];  // never: fallback is always there
}

}  // namespace

namespace detail {
const Kernels& active_kernels() noexcept { return *active_entry().kernels; }
}  // namespace detail

std::vector<Implementation> implementations() {
    std::vector<Implementation> all;
    for (const Entry& entry : entries) all.push_back({entry.name, entry.description, available(entry)});
    return all;
}

std::string available_implementations() {
    std::string names;
    for (const Entry& entry : entries) {
        if (!available(entry)) continue;
        if (!names.empty()) names += ", ";
        names += entry.name;
    }
    return names;
}

std::string_view active_implementation() noexcept { return active_entry().name; }

ImplementationChoice choose_implementation(std::string_view name) {
    const Entry* const entry = find(name);
    if (entry == nullptr)
        return {false, "no implementation is called \"" + std::string(name) +
                           "\" (available here: " + available_implementations() + ")"};
    if (!available(*entry))
        return {false, "implementation \"" + std::string(name) + "\" is not available " +
                           (entry->kernels == nullptr ? "in this build" : "on this processor") +
                           " (available here: " + available_implementations() + ")"};
    active.store(entry, std::memory_order_release);
    return {true, {}};
}

}  // namespace bvid
