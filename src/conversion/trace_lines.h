// Forms of the trace lines: a run of values, each followed by a blank or
// all back to back, then a line end.
#pragma once

#include <span>

#include "console.h"

namespace abtrans {

template <typename T>
void write_spaced_line(std::span<const T> values) {
    for (const T& value : values) {
        console::write(value);
        console::write(" ");
    }
    console::end_line();
}

template <typename T>
void write_joined_line(std::span<const T> values) {
    for (const T& value : values) console::write(value);
    console::end_line();
}

template <typename T>
void write_value_line(const T& value) {
    console::write(value);
    console::end_line();
}

}  // namespace abtrans
