// One of several ways of doing a thing, chosen once from what the processor
// can do: the first in the order given (widest first) that it can use, the
// last being usable everywhere. Tests choose each in turn by name, and a
// name that is not there, or a way the processor lacks, is refused loudly.
//
// Each way is a struct with a `name` (std::string_view) and a `usable`
// function (bool() noexcept).
#pragma once

#include <atomic>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bvconv {

template <typename Way>
class ChosenOnce {
public:
    // `thing` says what is chosen, in messages ("line count").
    constexpr ChosenOnce(std::span<const Way> ways, std::string_view thing) noexcept : ways_(ways), thing_(thing) {}

    // The way in use: chosen at the first call, unless a test chose one.
    [[nodiscard]] const Way& way() noexcept {
        int index = index_.load(std::memory_order_relaxed);
        if (index < 0) {
            index = 0;
            while (!ways_[static_cast<std::size_t>(index)].usable()) ++index;
            index_.store(index, std::memory_order_relaxed);
        }
        return ways_[static_cast<std::size_t>(index)];
    }

    // Uses the named way from now on; std::invalid_argument, and nothing
    // changed, for a name that is not there and for a way the processor lacks.
    void choose(std::string_view name) {
        const Way* const way = find(name);
        if (way == nullptr)
            throw std::invalid_argument("no " + std::string(thing_) + " is called \"" + std::string(name) + "\"");
        if (!way->usable())
            throw std::invalid_argument(std::string(thing_) + " \"" + std::string(name) +
                                        "\" is not available on this machine");
        index_.store(static_cast<int>(way - ways_.data()), std::memory_order_relaxed);
    }

    // Whether the named way is there and the processor can use it.
    [[nodiscard]] bool available(std::string_view name) const noexcept {
        const Way* const way = find(name);
        return way != nullptr && way->usable();
    }

    // The names of all ways, in the order given.
    [[nodiscard]] std::vector<std::string_view> names() const {
        std::vector<std::string_view> all;
        for (const Way& way : ways_) all.push_back(way.name);
        return all;
    }

private:
    [[nodiscard]] const Way* find(std::string_view name) const noexcept {
        for (const Way& way : ways_)
            if (way.name == name) return &way;
        return nullptr;
    }

    std::span<const Way> ways_;
    std::string_view thing_;
    std::atomic<int> index_{-1};  // in ways_, -1 before the first choice
};

}  // namespace bvconv
