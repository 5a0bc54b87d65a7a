#pragma once

#include <emmintrin.h>

// Eight floats side by side, kept in two SSE2 registers (every x86-64 has
// them). Each operator is the IEEE single-precision operation lane by lane,
// so a lane rounds exactly as the same expression written on plain floats.
// Two registers rather than one because their work is independent: while
// one waits for a division or a square root, the processor goes on with the
// other.
//
// Pure values; safe from any thread.

inline constexpr int kFloatLanes = 8;

struct floatLanes {
    __m128 lo;
    __m128 hi;
};

// All ones in a lane where a comparison holds, zeros elsewhere.
struct laneMask {
    __m128 lo;
    __m128 hi;
};

inline floatLanes Splat(float v)
{
    const __m128 s = _mm_set1_ps(v);
    return {s, s};
}

inline floatLanes LoadLanes(const float* p)
{
    return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4)};
}

inline void StoreLanes(float* p, floatLanes v)
{
    _mm_storeu_ps(p, v.lo);
    _mm_storeu_ps(p + 4, v.hi);
}

inline floatLanes operator+(floatLanes a, floatLanes b) { return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
inline floatLanes operator-(floatLanes a, floatLanes b) { return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }
inline floatLanes operator*(floatLanes a, floatLanes b) { return {_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)}; }
inline floatLanes operator/(floatLanes a, floatLanes b) { return {_mm_div_ps(a.lo, b.lo), _mm_div_ps(a.hi, b.hi)}; }

// Negation and the absolute value touch the sign bit only, as on a float.
inline floatLanes operator-(floatLanes a)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    return {_mm_xor_ps(a.lo, sign), _mm_xor_ps(a.hi, sign)};
}

inline floatLanes Abs(floatLanes a)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    return {_mm_andnot_ps(sign, a.lo), _mm_andnot_ps(sign, a.hi)};
}

// Correctly rounded, as std::sqrt on a float.
inline floatLanes Sqrt(floatLanes a) { return {_mm_sqrt_ps(a.lo), _mm_sqrt_ps(a.hi)}; }

// (a < b) ? a : b and (a > b) ? a : b, lane by lane: on a NaN the second
// operand. std::min(x, y) is Min(y, x) and std::max(x, y) is Max(y, x).
inline floatLanes Min(floatLanes a, floatLanes b) { return {_mm_min_ps(a.lo, b.lo), _mm_min_ps(a.hi, b.hi)}; }
inline floatLanes Max(floatLanes a, floatLanes b) { return {_mm_max_ps(a.lo, b.lo), _mm_max_ps(a.hi, b.hi)}; }

// Comparisons are false for a NaN, except != which is true.
inline laneMask operator<(floatLanes a, floatLanes b) { return {_mm_cmplt_ps(a.lo, b.lo), _mm_cmplt_ps(a.hi, b.hi)}; }
inline laneMask operator<=(floatLanes a, floatLanes b) { return {_mm_cmple_ps(a.lo, b.lo), _mm_cmple_ps(a.hi, b.hi)}; }
inline laneMask operator>(floatLanes a, floatLanes b) { return b < a; }
inline laneMask operator>=(floatLanes a, floatLanes b) { return b <= a; }
inline laneMask operator==(floatLanes a, floatLanes b) { return {_mm_cmpeq_ps(a.lo, b.lo), _mm_cmpeq_ps(a.hi, b.hi)}; }
inline laneMask operator!=(floatLanes a, floatLanes b) { return {_mm_cmpneq_ps(a.lo, b.lo), _mm_cmpneq_ps(a.hi, b.hi)}; }

inline laneMask operator&(laneMask a, laneMask b) { return {_mm_and_ps(a.lo, b.lo), _mm_and_ps(a.hi, b.hi)}; }
inline laneMask operator|(laneMask a, laneMask b) { return {_mm_or_ps(a.lo, b.lo), _mm_or_ps(a.hi, b.hi)}; }
inline laneMask operator~(laneMask a)
{
    const __m128 ones = _mm_castsi128_ps(_mm_set1_epi32(-1));
    return {_mm_xor_ps(a.lo, ones), _mm_xor_ps(a.hi, ones)};
}

// m ? a : b, lane by lane.
inline floatLanes Select(laneMask m, floatLanes a, floatLanes b)
{
    return {_mm_or_ps(_mm_and_ps(m.lo, a.lo), _mm_andnot_ps(m.lo, b.lo)),
            _mm_or_ps(_mm_and_ps(m.hi, a.hi), _mm_andnot_ps(m.hi, b.hi))};
}

// One bit per lane, lane 0 lowest.
inline int LaneBits(laneMask m)
{
    return _mm_movemask_ps(m.lo) | (_mm_movemask_ps(m.hi) << 4);
}
