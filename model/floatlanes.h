#pragma once

#include <emmintrin.h>

#include "model/posemath.h"

// Eight floats side by side for the servo solver, kept in two SSE2
// registers (every x86-64 has them); floatlanes_avx.h is the same in one
// AVX register. Each operator is the IEEE single-precision operation lane by lane,
// so a lane rounds exactly as the same expression written on plain floats.
// Two registers rather than one because their work is independent: while
// one waits for a division or a square root, the processor goes on with the
// other.
//
// Pure values; safe from any thread.

namespace sse2lanes {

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

inline floatLanes MakeLanes(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7)
{
    return {_mm_setr_ps(a0, a1, a2, a3), _mm_setr_ps(a4, a5, a6, a7)};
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

// The magnitude with the sign of `of` added: -m where `of` is negative.
inline floatLanes XorSign(floatLanes magnitude, floatLanes of)
{
    const __m128 sign = _mm_set1_ps(-0.0f);
    return {_mm_xor_ps(magnitude.lo, _mm_and_ps(of.lo, sign)), _mm_xor_ps(magnitude.hi, _mm_and_ps(of.hi, sign))};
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

// AsinF's polynomial for two values in double precision: asin of |x|,
// before rounding to float.
inline __m128d AsinOfMagnitude(__m128d x)
{
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    auto c = [](double v) { return _mm_set1_pd(v); };
    const __m128d a = _mm_and_pd(x, absMask);
    // small: all ones where a <= 0.5; a NaN compares false and is caught later.
    const __m128d small = _mm_cmple_pd(a, half);
    const __m128d z = _mm_mul_pd(_mm_sub_pd(one, a), half);
    const __m128d t = _mm_or_pd(_mm_and_pd(small, _mm_mul_pd(a, a)), _mm_andnot_pd(small, z));
    const __m128d s = _mm_or_pd(_mm_and_pd(small, a), _mm_andnot_pd(small, _mm_sqrt_pd(_mm_max_pd(z, _mm_setzero_pd()))));
    const __m128d t2 = _mm_mul_pd(t, t);
    const __m128d t4 = _mm_mul_pd(t2, t2);
    const __m128d t8 = _mm_mul_pd(t4, t4);
    const __m128d q0 = _mm_add_pd(c(kAsinPolynomial[0]), _mm_mul_pd(c(kAsinPolynomial[1]), t));
    const __m128d q1 = _mm_add_pd(c(kAsinPolynomial[2]), _mm_mul_pd(c(kAsinPolynomial[3]), t));
    const __m128d q2 = _mm_add_pd(c(kAsinPolynomial[4]), _mm_mul_pd(c(kAsinPolynomial[5]), t));
    const __m128d q3 = _mm_add_pd(c(kAsinPolynomial[6]), _mm_mul_pd(c(kAsinPolynomial[7]), t));
    const __m128d q4 = _mm_add_pd(c(kAsinPolynomial[8]), _mm_mul_pd(c(kAsinPolynomial[9]), t));
    const __m128d q5 = _mm_add_pd(c(kAsinPolynomial[10]), _mm_mul_pd(c(kAsinPolynomial[11]), t));
    const __m128d poly = _mm_add_pd(_mm_add_pd(_mm_add_pd(q0, _mm_mul_pd(q1, t2)),
                                               _mm_mul_pd(_mm_add_pd(q2, _mm_mul_pd(q3, t2)), t4)),
                                    _mm_mul_pd(_mm_add_pd(q4, _mm_mul_pd(q5, t2)), t8));
    const __m128d r = _mm_add_pd(s, _mm_mul_pd(_mm_mul_pd(s, t), poly));
    const __m128d farSide = _mm_sub_pd(c(1.5707963267948966), _mm_mul_pd(c(2.0), r));
    return _mm_or_pd(_mm_and_pd(small, r), _mm_andnot_pd(small, farSide));
}

// The rounding check of AsinF for four values of asin |x|: the float below
// and above the value by the safety margin.
inline void RoundAsins(__m128d low, __m128d high, __m128& below, __m128& above)
{
    const __m128d scale = _mm_set1_pd(0x1p-40);
    const __m128d lowMargin = _mm_mul_pd(low, scale);
    const __m128d highMargin = _mm_mul_pd(high, scale);
    below = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(low, lowMargin)), _mm_cvtpd_ps(_mm_sub_pd(high, highMargin)));
    above = _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(low, lowMargin)), _mm_cvtpd_ps(_mm_add_pd(high, highMargin)));
}

// AsinF's value for |ratio| in the first `used` lanes, as the floats below
// and above it by the safety margin; where the two are equal, that is the
// exactly rounded arcsine. Pairs of lanes beyond `used` are not computed.
inline void AsinBounds(floatLanes ratios, int used, floatLanes& below, floatLanes& above)
{
    const __m128d a0 = AsinOfMagnitude(_mm_cvtps_pd(ratios.lo));
    const __m128d a1 = used > 2 ? AsinOfMagnitude(_mm_cvtps_pd(_mm_movehl_ps(ratios.lo, ratios.lo))) : a0;
    const __m128d a2 = used > 4 ? AsinOfMagnitude(_mm_cvtps_pd(ratios.hi)) : a0;
    const __m128d a3 = used > 6 ? AsinOfMagnitude(_mm_cvtps_pd(_mm_movehl_ps(ratios.hi, ratios.hi))) : a0;
    RoundAsins(a0, a1, below.lo, above.lo);
    RoundAsins(a2, a3, below.hi, above.hi);
}

}  // namespace sse2lanes
