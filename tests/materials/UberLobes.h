#pragma once

// The specular lobes of the uber material's model, computed here, for the unit normal N, the unit direction L
// towards the light and the unit direction V towards the eye.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>

namespace Vyr::Test::UberLobes {

using V3 = std::array<double, 3>;

inline double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

inline V3 Half(const V3& L, const V3& V) {
    const V3 sum = {L[0] + V[0], L[1] + V[1], L[2] + V[2]};
    const double length = std::sqrt(Dot(sum, sum));
    return {sum[0] / length, sum[1] / length, sum[2] / length};
}

inline double BlinnPhong(const V3& N, const V3& L, const V3& V, double glossiness) {
    return std::pow(std::clamp(Dot(N, Half(L, V)), 0.0, 1.0), 128 * glossiness);
}

/// Three sharpnesses, softened above 80.
inline double WardIsotropic(const V3& N, const V3& L, const V3& V, double glossiness) {
    const V3 H = Half(L, V);
    const double NL = std::clamp(Dot(N, L), 0.0, 1.0), NV = std::clamp(Dot(N, V), 0.0, 1.0);
    const double NH = std::clamp(Dot(N, H), 0.0, 1.0);
    double k = std::exp2(8 * glossiness);
    k = k > 80 ? 80 + std::sqrt(k - 80) : k;
    const V3 p = {H[0] - NH * N[0], H[1] - NH * N[1], H[2] - NH * N[2]};
    double sum = 0;
    for (const auto& [weight, sharpness] :
         {std::pair{0.5, k}, std::pair{1.0, k / 2}, std::pair{1.5, k / 4}}) {
        sum += weight * std::exp(-sharpness * sharpness * Dot(p, p) / (NH * NH)) * sharpness * sharpness /
               (4 * std::numbers::pi * std::sqrt(NL * NV));
    }
    return sum * NL;
}

/// Sharper along the bitangent B by the anisotropy, each sharpness softened above 80, against the tangent
/// frame T, B.
inline double WardAnisotropic(const V3& N, const V3& T, const V3& B, const V3& L, const V3& V,
                              double glossiness, double anisotropy) {
    const V3 H = Half(L, V);
    const double NL = std::clamp(Dot(N, L), 0.0, 1.0), NV = std::clamp(Dot(N, V), 0.0, 1.0);
    const double NH = std::clamp(Dot(N, H), 0.0, 1.0);
    if (NL * NV < 1e-6) {
        return 0;
    }
    const auto soften = [](double k) { return k > 80 ? 80 + std::sqrt(k - 80) : k; };
    const double kT = soften(std::exp2(8 * glossiness)), kB = soften(std::exp2(8 * glossiness) * anisotropy);
    const double ht = Dot(H, T), hb = Dot(H, B);
    double sum = 0;
    for (const auto& [weight, scale] : {std::pair{0.5, 1.0}, std::pair{1.0, 2.0}, std::pair{1.5, 4.0}}) {
        const double t = kT / scale, b = kB / scale;
        sum += weight * std::exp(-(ht * ht * t * t + hb * hb * b * b) / (NH * NH)) * t * b /
               (4 * std::numbers::pi * std::sqrt(NL * NV));
    }
    return sum * NL;
}

} // namespace Vyr::Test::UberLobes
