// SPDX-License-Identifier: GPL-3.0-or-later
// The CRC-32 of the archive's entries: zlib's, or where the processor
// multiplies without carries, the same value folded 64 bytes at a time.
#include "platform/ZipFileDeflater.h"

#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VAULTORA_CRC_FOLD 1
#endif

namespace platform {

#ifdef VAULTORA_CRC_FOLD
namespace {
// The CRC-32 of zlib (reflected polynomial 0xEDB88320) folded 64 bytes at a
// time with carry-less multiplication, then reduced to 32 bits (Barrett).
// `n` is at least 64 and a multiple of 16; `crc` is the register (not
// inverted as zlib's value is).
#define VAULTORA_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))
VAULTORA_FOLD_TARGET inline __m128i load(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
// `into` folded over 128 bits onto `next` by the constants `k`.
VAULTORA_FOLD_TARGET inline __m128i fold(__m128i into, __m128i next, __m128i k) {
    const __m128i lo = _mm_clmulepi64_si128(into, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(into, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(hi, next), lo);
}

VAULTORA_FOLD_TARGET uint32_t foldCrc(const unsigned char* p, size_t n, uint32_t crc) {
    alignas(16) static const uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
    alignas(16) static const uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
    alignas(16) static const uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
    alignas(16) static const uint64_t poly[] = {0x01db710641, 0x01f7011641};
    __m128i x1 = load(p), x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    x1 = _mm_xor_si128(x1, _mm_cvtsi32_si128(int(crc)));
    __m128i x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
    p += 64;
    n -= 64;
    while (n >= 64) {
        x1 = fold(x1, load(p), x0);
        x2 = fold(x2, load(p + 16), x0);
        x3 = fold(x3, load(p + 32), x0);
        x4 = fold(x4, load(p + 48), x0);
        p += 64;
        n -= 64;
    }
    // Four lanes into one.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
    x1 = fold(x1, x2, x0);
    x1 = fold(x1, x3, x0);
    x1 = fold(x1, x4, x0);
    while (n >= 16) {
        x1 = fold(x1, load(p), x0);
        p += 16;
        n -= 16;
    }
    // 128 bits to 64.
    x2 = _mm_clmulepi64_si128(x1, x0, 0x10);
    x3 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_srli_si128(x1, 8);
    x1 = _mm_xor_si128(x1, x2);
    x0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, x3);
    x1 = _mm_clmulepi64_si128(x1, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    // Barrett reduction to 32 bits.
    x0 = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
    x2 = _mm_and_si128(x1, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x10);
    x2 = _mm_and_si128(x2, x3);
    x2 = _mm_clmulepi64_si128(x2, x0, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    return uint32_t(_mm_extract_epi32(x1, 1));
}

const bool canFold = [] {
    __builtin_cpu_init();  // (this runs before main)
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}();
}  // namespace
#endif

uLong FileDeflater::Crc(uLong crc, const unsigned char* data, size_t n) {
#ifdef VAULTORA_CRC_FOLD
    if (canFold && n >= 64) {
        const size_t folded = n & ~size_t(15);
        crc = ~foldCrc(data, folded, ~uint32_t(crc)) & 0xFFFFFFFFul;
        data += folded;
        n -= folded;
    }
#endif
    return n == 0 ? crc : crc32_z(crc, data, n);
}

}  // namespace platform
