// Whether the library converts with look-up tables (BVID_LOOKUP_TABLES 1) or
// computes what they would hold (0). The tables (the four digits of every
// number below 10,000, the weight of every byte in each symbol's place, the
// symbols of every two base-58 digits) take some 65 KB. Natively they make
// encode and decode markedly faster; in WebAssembly, where a page waits for
// the module to load, they would make it almost four times the size for no
// gain in converting text, so there the library computes. A build may choose
// by defining it, the same for every file it compiles.
#pragma once

#ifndef BVID_LOOKUP_TABLES
#if defined(__wasm__)
#define BVID_LOOKUP_TABLES 0
#else
#define BVID_LOOKUP_TABLES 1
#endif
#endif
