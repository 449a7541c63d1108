#pragma once

#include <QStringView>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The one pass the merge makes over a whole message body looks for two
// ASCII characters at once, sixteen characters a step.
namespace qlm::TextScan {

// The first a or b at or after from; -1 for none. Both must be ASCII.
inline qsizetype indexOfEither(QStringView s, qsizetype from, char a, char b)
{
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    qsizetype i = qMax<qsizetype>(0, from);
#if defined(__SSE2__)
    // Narrowed to bytes, anything above 255 saturates and cannot pass for
    // an ASCII character.
    const __m128i wantA = _mm_set1_epi8(a);
    const __m128i wantB = _mm_set1_epi8(b);
    for (; i + 16 <= n; i += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i + 8));
        const __m128i bytes = _mm_packus_epi16(lo, hi);
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, wantA), _mm_cmpeq_epi8(bytes, wantB)));
        if (mask)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < n; ++i)
        if (p[i] == char16_t(uchar(a)) || p[i] == char16_t(uchar(b)))
            return i;
    return -1;
}

inline qsizetype indexOf(QStringView s, qsizetype from, char c) { return indexOfEither(s, from, c, c); }

} // namespace qlm::TextScan
