#pragma once

#include <immintrin.h>

// Included outside the AVX2 code already (kAsinPolynomial), so none of its
// functions is compiled for AVX2.
#include "model/posemath.h"

// Eight floats side by side in one 256-bit AVX register: the same
// operations with the same names and results as floatlanes.h, in half the
// instructions. Only for code compiled for AVX2 (the solver's wide copy,
// chosen at run time when the processor has it; with AVX alone the compiler
// splits mask selections into single lanes). Every lane rounds exactly as a
// plain float does; nothing here fuses a multiply and an add.
//
// Pure values; safe from any thread.

namespace avxlanes {

inline constexpr int kFloatLanes = 8;

struct floatLanes {
    __m256 v;
};

// All ones in a lane where a comparison holds, zeros elsewhere.
struct laneMask {
    __m256 v;
};

inline floatLanes Splat(float v) { return {_mm256_set1_ps(v)}; }

inline floatLanes MakeLanes(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7)
{
    return {_mm256_setr_ps(a0, a1, a2, a3, a4, a5, a6, a7)};
}

inline floatLanes LoadLanes(const float* p) { return {_mm256_loadu_ps(p)}; }
inline void StoreLanes(float* p, floatLanes v) { _mm256_storeu_ps(p, v.v); }

inline floatLanes operator+(floatLanes a, floatLanes b) { return {_mm256_add_ps(a.v, b.v)}; }
inline floatLanes operator-(floatLanes a, floatLanes b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline floatLanes operator*(floatLanes a, floatLanes b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline floatLanes operator/(floatLanes a, floatLanes b) { return {_mm256_div_ps(a.v, b.v)}; }
inline floatLanes operator-(floatLanes a) { return {_mm256_xor_ps(a.v, _mm256_set1_ps(-0.0f))}; }

inline floatLanes XorSign(floatLanes magnitude, floatLanes of)
{
    return {_mm256_xor_ps(magnitude.v, _mm256_and_ps(of.v, _mm256_set1_ps(-0.0f)))};
}

inline floatLanes Abs(floatLanes a) { return {_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v)}; }
inline floatLanes Sqrt(floatLanes a) { return {_mm256_sqrt_ps(a.v)}; }
inline floatLanes Min(floatLanes a, floatLanes b) { return {_mm256_min_ps(a.v, b.v)}; }
inline floatLanes Max(floatLanes a, floatLanes b) { return {_mm256_max_ps(a.v, b.v)}; }

// Ordered comparisons are false for a NaN; != is unordered, true for it.
inline laneMask operator<(floatLanes a, floatLanes b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
inline laneMask operator<=(floatLanes a, floatLanes b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)}; }
inline laneMask operator>(floatLanes a, floatLanes b) { return b < a; }
inline laneMask operator>=(floatLanes a, floatLanes b) { return b <= a; }
inline laneMask operator==(floatLanes a, floatLanes b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)}; }
inline laneMask operator!=(floatLanes a, floatLanes b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_NEQ_UQ)}; }

inline laneMask operator&(laneMask a, laneMask b) { return {_mm256_and_ps(a.v, b.v)}; }
inline laneMask operator|(laneMask a, laneMask b) { return {_mm256_or_ps(a.v, b.v)}; }
inline laneMask operator~(laneMask a)
{
    return {_mm256_xor_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(-1)))};
}

inline floatLanes Select(laneMask m, floatLanes a, floatLanes b) { return {_mm256_blendv_ps(b.v, a.v, m.v)}; }

inline int LaneBits(laneMask m) { return _mm256_movemask_ps(m.v); }

// AsinF's polynomial for four values in double precision: asin of |x|,
// before rounding to float. The arithmetic of the SSE2 version, four wide.
// One double in all four lanes.
inline __m256d Broadcast(double v) { return _mm256_set1_pd(v); }

inline __m256d AsinOfMagnitude(__m256d x)
{
    const __m256d a = _mm256_andnot_pd(Broadcast(-0.0), x);
    // small: all ones where a <= 0.5; a NaN compares false and is caught later.
    const __m256d small = _mm256_cmp_pd(a, Broadcast(0.5), _CMP_LE_OQ);
    const __m256d z = _mm256_mul_pd(_mm256_sub_pd(Broadcast(1.0), a), Broadcast(0.5));
    const __m256d t = _mm256_blendv_pd(z, _mm256_mul_pd(a, a), small);
    const __m256d s = _mm256_blendv_pd(_mm256_sqrt_pd(_mm256_max_pd(z, _mm256_setzero_pd())), a, small);
    const __m256d t2 = _mm256_mul_pd(t, t);
    const __m256d t4 = _mm256_mul_pd(t2, t2);
    const __m256d t8 = _mm256_mul_pd(t4, t4);
    const __m256d q0 = _mm256_add_pd(Broadcast(kAsinPolynomial[0]), _mm256_mul_pd(Broadcast(kAsinPolynomial[1]), t));
    const __m256d q1 = _mm256_add_pd(Broadcast(kAsinPolynomial[2]), _mm256_mul_pd(Broadcast(kAsinPolynomial[3]), t));
    const __m256d q2 = _mm256_add_pd(Broadcast(kAsinPolynomial[4]), _mm256_mul_pd(Broadcast(kAsinPolynomial[5]), t));
    const __m256d q3 = _mm256_add_pd(Broadcast(kAsinPolynomial[6]), _mm256_mul_pd(Broadcast(kAsinPolynomial[7]), t));
    const __m256d q4 = _mm256_add_pd(Broadcast(kAsinPolynomial[8]), _mm256_mul_pd(Broadcast(kAsinPolynomial[9]), t));
    const __m256d q5 = _mm256_add_pd(Broadcast(kAsinPolynomial[10]), _mm256_mul_pd(Broadcast(kAsinPolynomial[11]), t));
    const __m256d poly = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(q0, _mm256_mul_pd(q1, t2)),
                                                     _mm256_mul_pd(_mm256_add_pd(q2, _mm256_mul_pd(q3, t2)), t4)),
                                       _mm256_mul_pd(_mm256_add_pd(q4, _mm256_mul_pd(q5, t2)), t8));
    const __m256d r = _mm256_add_pd(s, _mm256_mul_pd(_mm256_mul_pd(s, t), poly));
    const __m256d farSide = _mm256_sub_pd(Broadcast(1.5707963267948966), _mm256_mul_pd(Broadcast(2.0), r));
    return _mm256_blendv_pd(farSide, r, small);
}

// AsinF's value for |ratio| in the first `used` lanes, as the floats below
// and above it by the safety margin; where the two are equal, that is the
// exactly rounded arcsine. The upper four lanes are not computed when
// `used` is 4 or less.
inline void AsinBounds(floatLanes ratios, int used, floatLanes& below, floatLanes& above)
{
    const __m256d low = AsinOfMagnitude(_mm256_cvtps_pd(_mm256_castps256_ps128(ratios.v)));
    const __m256d high = used > 4 ? AsinOfMagnitude(_mm256_cvtps_pd(_mm256_extractf128_ps(ratios.v, 1))) : low;
    const __m256d scale = _mm256_set1_pd(0x1p-40);
    const __m256d lowMargin = _mm256_mul_pd(low, scale);
    const __m256d highMargin = _mm256_mul_pd(high, scale);
    below.v = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(high, highMargin)),
                              _mm256_cvtpd_ps(_mm256_sub_pd(low, lowMargin)));
    above.v = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_add_pd(high, highMargin)),
                              _mm256_cvtpd_ps(_mm256_add_pd(low, lowMargin)));
}

}  // namespace avxlanes
