// The library's version. The build reads it from here, so this is the one
// place it is written.
#pragma once

#define BVID_VERSION_MAJOR 1
#define BVID_VERSION_MINOR 2
#define BVID_VERSION_PATCH 0
#define BVID_VERSION_STRING "1.2.0"

namespace bvid {
inline constexpr const char* version = BVID_VERSION_STRING;
}
