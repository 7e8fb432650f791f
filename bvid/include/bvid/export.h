// Marks the functions that a shared libbvid exports. Everything else in a
// shared build stays hidden. A static build, or a program compiled with the
// sources, needs no definition; the build defines BVID_SHARED for a shared
// library and its users, and BVID_BUILDING while compiling the library.
#pragma once

#if defined(BVID_SHARED)
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(BVID_BUILDING)
#define BVID_API __declspec(dllexport)
#else
#define BVID_API __declspec(dllimport)
#endif
#else
#define BVID_API __attribute__((visibility("default")))
#endif
#else
#define BVID_API
#endif
