// Runs the GLSL texts of the diffuse and specular terms on the OpenGL device, one row of inputs per float
// pixel, and compares each pixel with the formula in double precision; then checks the laws that the
// formulas keep: a normalised distribution, reciprocity, isotropy and the transmission of a clear layer.

#include "fragments/library/EvaluationRows.h"
#include "fragments/library/GlslLiterals.h"
#include "fragments/library/SurfaceNames.h"
#include "support/FragmentSweep.h"
#include "support/PixelProbe.h"
#include "support/Vectors.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"

#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <numbers>
#include <string_view>
#include <tuple>

namespace Vyr::Test {
namespace {

using namespace Devices;
using EType = EParameterType;

// Rounded up in the tenth digit, which is far below the tolerances used here. Where true geometry
// is meant, as in the hemisphere integral, the latitude of the light profile and the 70 degrees of
// the grazing light, the code takes std::numbers::pi instead.
constexpr double kPi = 3.141592654; // as the texts write it

// One fragment with the inputs to run it on. Each row becomes one pixel, and entry i of a row is
// argument i of the fragment's text, so a row needs an entry for every argument, an empty one
// where the argument is a texture. The cases are written as positional aggregates, so the order of
// these members matters. Both image pointers are borrowed: the images must live until the case has
// run.
struct Case {
    const char* fragment;
    std::vector<Args> rows;
    // Gets the same row as the shader, so a[i] here is the shader's argument i. It is null in the
    // tests that check a law instead of a value, since Run does not call it.
    Formula formula;
    const char* member = nullptr; ///< The member of a returned record that is compared; a float fills three.
    double tolerance = 2e-5;      ///< Relative, and absolute below 1.
    const Image* map = nullptr;   ///< What a texture input samples, with point filtering, clamped.
    const Color* cube = nullptr;  ///< What every texel of a cube map input holds.
};

// Does not clamp t: a value outside 0 to 1 extrapolates, as mix does in GLSL.
double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

/// A unit vector at polar angle `theta` from +z and azimuth `phi`.
V3 Direction(double theta, double phi) {
    return {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
}

/// The packed cosines of a normal +z, a light and a viewer.
Values Cosines(const V3& l, const V3& v) {
    // The normal is +z, so the z component of a vector is its cosine with the normal. The half
    // vector comes from the unclamped directions, and only the four results are clamped, so a
    // light below the horizon has N.L 0 but still bends N.H and V.H. The order N.L, N.V, N.H, V.H
    // is the one that the formulas index. A light and a viewer both on the normal give 1, 1, 1, 1.
    const V3 h = Normalize({l[0] + v[0], l[1] + v[1], l[2] + v[2]});
    return {Sat(l[2]), Sat(v[2]), Sat(h[2]), Sat(Dot(v, h))};
}

// ---- the formulas in double precision -------------------------------------------------------------------

double Diffuse(bool physical) {
    // Callers pass the number from the row, which converts to bool: 0 leaves the term as it is,
    // anything else divides it by pi.
    return physical ? 1 / kPi : 1.0;
}

// Inputs: the cosines, the colour, the switch for the division by pi. Only N.L of the cosines
// counts.
Result Lambert(const Args& a) {
    return R3(Scale(Xyz(a[1]), a[0][0] * Diffuse(a[2][0])));
}

// Inputs: the cosines, the normal, the light, the viewer, the pair that orenNayarAB yields, the
// colour and the switch for the division by pi. With the pair (1, 0) the bracket is 1 and the
// result is Lambert's.
Result OrenNayar(const Args& a) {
    const double nl = a[0][0], nv = a[0][1];
    const V3 n = Xyz(a[1]), l = Xyz(a[2]), v = Xyz(a[3]);
    // The root is the product of the sines of the two polar angles. Divided by the larger cosine
    // it becomes the sine of the larger angle times the tangent of the smaller. The 1e-7 keeps the
    // quotient finite when both directions graze the surface.
    const double s = std::sqrt((1 - nl * nl) * (1 - nv * nv)) / (1e-7 + std::max(nl, nv));
    // Takes the normal part out of both directions and compares what is left in the tangent plane:
    // the cosine of the azimuth between viewer and light. Clamped, so that a light on the far side
    // from the viewer adds nothing through the second coefficient.
    const double c = Sat(Dot(Normalize(Sub(v, Scale(n, nv))), Normalize(Sub(l, Scale(n, nl)))));
    return R3(Scale(Xyz(a[5]), nl * (a[4][0] + a[4][1] * c * s) * Diffuse(a[6][0])));
}

// The result is not clamped: with light and viewer on the normal each bracket is 1 - 0.5^5 =
// 0.96875, and the colour is scaled by about 1.1425. At N.L 0 the leading factor and the first
// bracket both vanish.
Result Ashikhmin(const Args& a) {
    const double nl = a[0][0], nv = a[0][1];
    const double d = 0.38750766875 * kPi * (1 - std::pow(1 - 0.5 * nl, 5)) * (1 - std::pow(1 - 0.5 * nv, 5));
    return R3(Scale(Xyz(a[1]), nl * d));
}

// Turns v about n, which must have unit length; both vectors point away from the surface. With n =
// +z the direction (x, y, z) becomes (-x, -y, z), which the second row of the two Phong cases uses
// to put the light exactly on the mirrored view.
V3 Mirror(const V3& v, const V3& n) {
    return Sub(Scale(n, 2 * Dot(v, n)), v);
}

// Beckmann's distribution over 4 N.V: the exponent (N.H^2 - 1) / (m^2 N.H^2) is minus the squared
// tangent of the half angle over the squared roughness. There is no N.L in it, which the
// reciprocity test relies on when it divides by N.L itself.
double CookLobe(double nv, double nh, double m) {
    const double nh2 = nh * nh, m2 = m * m;
    const double d = std::exp((nh2 - 1) / (m2 * nh2)) / (4 * m2 * nh2 * nh2) / (kPi * nv);
    // At N.H 0 the exponent is minus infinity, the exponential 0 and the divisor 0 as well, so d
    // is 0 / 0. That one input has to be caught here, because a clamp does not define what happens
    // to a NaN. The third row of cookLobe takes this path and expects 0.
    return std::isnan(d) ? 0 : Sat(d);
}

// The distribution, the geometry term and the Fresnel term in one, over pi N.V. The small
// constants are part of the value that is compared and must stay equal to those in the shader
// text. With all cosines 1, roughness 0.3 and f0 0.2 the distribution is about 2.7777, the
// geometry 1 and the Fresnel term 0.2, which gives about 0.1768.
double CookDGF(const Values& c, double m, double f0) {
    const double nl = c[0], nv = c[1], nh = c[2], vh = c[3];
    const double nh2 = nh * nh, m2 = m * m, m2nh2 = m2 * nh2 + 1e-6;
    double e = (nh2 - 1) / m2nh2;
    // At N.H 1 the exponent is 0 and becomes 1e-6, which changes the exponential by a millionth
    // only.
    e = std::abs(e) < 1e-6 ? 1e-6 : e;
    const double d = std::exp(e) / (4 * m2nh2 * nh2 + 1e-6);
    // The light or the view is cut off, whichever stands lower. The clamp holds the term at 1
    // where neither is, for example for 2 * 1 * 1 / 1 = 2 with every cosine 1.
    const double g = Sat(2 * nh * std::min(nl, nv) / vh);
    double k = 1 - vh;
    // Looking along the half vector leaves a base of 0, replaced by 1e-6; its fifth power is
    // 1e-30, so the Fresnel term stays at f0.
    k = std::abs(k) < 1e-6 ? 1e-6 : k;
    const double f = f0 + (1 - f0) * std::pow(k, 5);
    return Sat(d * g * f / (kPi * nv));
}

// The half vector's tangent and bitangent parts over N.H are slopes, each divided by its own
// spread. The bitangent's spread is 1.05 - anisotropy times the tangent's, so the two are equal at
// an anisotropy of 0.05, not of 0.
double WardAniso(const Values& c, const Values& hthb, double gloss, double anisotropy) {
    // Gloss runs the spread from nearly 0.5 down to nearly 0.015. Because of the 0.001 in the
    // base, gloss 0 already starts a little along that way: 0.001^0.4 is about 0.063, which gives
    // a spread of about 0.469.
    const double gt = Lerp(0.5, 0.015, std::pow(gloss + 0.001, 0.4)), gb = gt * (1.05 - anisotropy);
    const double g = -2 * (std::pow(hthb[0] / gt, 2) + std::pow(hthb[1] / gb, 2)) / (c[2] * c[2]);
    return Sat(c[0] * std::exp(g) / (1 + gt * gb));
}

// Uses the same gloss curve as the anisotropic lobe, but without the factor 2 in the exponent and
// with 0.2 instead of 1 in the divisor. The two lobes therefore differ even at equal spreads, and
// one cannot serve as the reference for the other.
double WardIso(const Values& c, double gloss) {
    // The exponent divides by N.H squared, so a half vector in the surface plane has to leave
    // first. The third row of wardLobeIso, with N.H 0, depends on this.
    if (c[2] < 1e-6) {
        return 0;
    }
    const double gt = Lerp(0.5, 0.015, std::pow(gloss + 0.001, 0.4)), g2 = gt * gt;
    return Sat(c[0] * std::exp((c[2] * c[2] - 1) / (g2 * c[2] * c[2])) / (0.2 + g2));
}

// Two exponents, p along the tangent and p * (1.05 - a) along the bitangent, are mixed by the
// squared parts of the half vector. For p 20 and a 0.75 they are 20 and 6. The divisor 1.00001 -
// N.H^2 stays positive when the half vector lies on the normal, where the parts are 0 and the
// mixed exponent is 0 too.
double AshikhminAniso(const Values& c, const Values& hthb, double p, double a) {
    const double pu = p, pv = p * (1.05 - a);
    const double n = (pu * hthb[0] * hthb[0] + pv * hthb[1] * hthb[1]) / (1.00001 - c[2] * c[2]);
    return c[0] * std::sqrt((pu + 1) * (pv + 1) / 25.1327) * std::pow(c[2], n);
}

// Callers pass 1 - cosine, which exceeds 1 for a direction below the surface. EndTransparent
// counts on that to push its Fresnel term above 1.
double Fifth(double c) {
    return c * c * c * c * c;
}

double SchlickIor(double cosine, double ior) {
    return (std::pow(ior - 1, 2) + 4 * ior * Fifth(1 - cosine)) / std::pow(ior + 1, 2);
}

// Adds k squared above and below. With k 0 it is SchlickIor, which the first row of lazanyiF
// covers; at a cosine of 0 it is 1 for whatever index and k.
double Lazanyi(double cosine, double ior, double k) {
    return (std::pow(ior - 1, 2) + 4 * ior * Fifth(1 - cosine) + k * k) / (std::pow(ior + 1, 2) + k * k);
}

// The reflectance straight on: 0.04 for an index of 1.5, about 0.17 for 2.4. An index and its
// reciprocal give the same value.
double F0(double ior) {
    return std::pow((ior - 1) / (ior + 1), 2);
}

// ---- the layering record ----------------------------------------------------------------------------

struct Layer {
    // The declared order is also the order of the flat record: Packed, Unpacked and the literal of
    // eight three-component members written by Literal all follow it. A member moved here must
    // move in each of them. productT is what the layers so far let through, and the two sums are
    // the light gathered from them.
    V3 diffuseI, specularI, n, l, v, sumSpecularI, sumDiffuseI, productT;
};

// Flattens the record to 24 numbers, three for each member, so that it fits into a row. Unpacked
// is its inverse.
Values Packed(const Layer& s) {
    Values out;
    for (const V3& m : {s.diffuseI, s.specularI, s.n, s.l, s.v, s.sumSpecularI, s.sumDiffuseI, s.productT}) {
        out.insert(out.end(), m.begin(), m.end());
    }
    return out;
}

Layer Unpacked(const Values& v) {
    Layer s;
    // Pointers to the members in the order that Packed writes. The record must hold 24 values,
    // since the loop below reads member m at 3m to 3m + 2.
    V3* members[] = {&s.diffuseI, &s.specularI,    &s.n,           &s.l,
                     &s.v,        &s.sumSpecularI, &s.sumDiffuseI, &s.productT};
    for (int m = 0; m < 8; ++m) {
        *members[m] = {v[3 * m], v[3 * m + 1], v[3 * m + 2]};
    }
    return s;
}

/// -refract(-d, n, 1 / ior): the direction inside the layer, on the side of the normal.
V3 Inside(const V3& d, const V3& n, double ior) {
    // Snell's law in the form of GLSL's refract, applied to the reversed direction. The part of
    // the returned vector along the normal is the root of k, whatever side d came from. So a light
    // below the surface still yields a direction above it, and the transmission has to stop that
    // light instead.
    const double eta = 1 / ior, c = Dot(n, Scale(d, -1));
    const double k = 1 - eta * eta * (1 - c * c);
    // Total reflection, for which refract yields a zero vector. For unit vectors and an index of 1
    // or more, k cannot become negative.
    if (k < 0) {
        return {0, 0, 0};
    }
    const V3 r = Sub(Scale(d, -eta), Scale(n, eta * c + std::sqrt(k)));
    return Scale(r, -1);
}

// Closes a clear layer over whatever lies beneath. It adds the layer's own light to the sums,
// dimmed by the layers above, then bends both directions and lowers the transmission for the next
// layer. Along the normal, with index 1.5, thickness 1 and absorption 1, the transmission falls by
// 0.96^2 exp(-2), about 0.1247.
Layer EndTransparent(const Layer& s, const V3& diffuseIn, const V3& specularIn, double ior, double thickness,
                     const V3& absorption) {
    Layer out = s;
    out.l = Inside(s.l, s.n, ior);
    out.v = Inside(s.v, s.n, ior);
    const double f0 = F0(ior);
    // What the surface does not reflect, once on the way in and once on the way out. It uses the
    // directions outside the layer. For a light below the surface the fifth power grows beyond 1,
    // the difference turns negative and the clamp makes it exactly 0.
    const double tL = Sat(1 - (f0 + (1 - f0) * Fifth(1 - Dot(s.n, s.l))));
    const double tV = Sat(1 - (f0 + (1 - f0) * Fifth(1 - Dot(s.n, s.v))));
    // The way through the layer in units of its thickness, down along the bent light and up along
    // the bent view: 2 along the normal, more at a slant. Each part is one over a cosine inside
    // the layer.
    const double path = 1 / Dot(s.n, out.l) + 1 / Dot(s.n, out.v);
    for (int i = 0; i < 3; ++i) {
        // Both sums take the transmission as it was before this layer, from s and not from out,
        // because the layer does not dim its own light.
        out.sumDiffuseI[i] = s.sumDiffuseI[i] + s.productT[i] * diffuseIn[i];
        out.sumSpecularI[i] = s.sumSpecularI[i] + s.productT[i] * specularIn[i];
        out.productT[i] = s.productT[i] * std::exp(-thickness * absorption[i] * path) * tL * tV;
    }
    return out;
}

// ---- the cases ----------------------------------------------------------------------------------------

std::vector<Case> Cases() {
    // The list holds one case for each fragment and compared member. Within a case, every row is
    // drawn and compared, so edge values sit beside ordinary ones.
    std::vector<Case> cases;
    // The formulas run after this function has returned, so those put into the list capture the
    // local helpers by value. A reference to a helper such as photoFalloff or atten would dangle
    // by then. Only the helpers that build rows, which are called here and now, capture by
    // reference.
    const auto add = [&](Case c) { cases.push_back(std::move(c)); };
    // Oblique directions with different azimuths, all above the horizon, so that no cosine is 0 or
    // 1 by accident.
    const V3 l = Direction(0.7, 0.3), v = Direction(1.1, 2.4), l2 = Direction(0.2, -1.0);
    // The last of the three has light and viewer in one plane at 1.3 and 0.1 radians, so the half
    // vector lies between them at 0.7 and N.L is low, about 0.27.
    const Values c1 = Cosines(l, v), c2 = Cosines(l2, v),
                 c3 = Cosines(Direction(1.3, 0.0), Direction(0.1, 0));
    const Values n = {0, 0, 1};

    add({"lambertianDiffuse",
         {{{1, 0, 0, 0}, {1, 1, 1}, {0}}, {{1, 0, 0, 0}, {1, 1, 1}, {1}}, {c1, {0.2, 0.5, 0.9}, {1}}},
         Lambert});
    // Roughness 0 gives the pair (1, 0), with which the diffuse term is Lambert's. For 0.9 the
    // pair is about (0.645, 0.405).
    add({"orenNayarAB", {{{0.0}}, {{0.2}}, {{0.9}}}, [](const Args& a) {
             const double r2 = a[0][0] * a[0][0];
             return Result{1 - 0.5 * r2 / (r2 + 0.33), 0.45 * r2 / (r2 + 0.09), 0, 0};
         }});
    // The last row has a light that grazes along +x with N.L 0, where the result must be 0
    // whatever the bracket holds.
    add({"orenNayarDiffuse",
         {{c1, n, {l[0], l[1], l[2]}, {v[0], v[1], v[2]}, {0.9459459, 0.1384615}, {1, 0.5, 0.25}, {0}},
          {c2, n, {l2[0], l2[1], l2[2]}, {v[0], v[1], v[2]}, {0.7, 0.4}, {1, 1, 1}, {1}},
          {{0, c1[1], 0, 0}, n, {1, 0, 0}, {v[0], v[1], v[2]}, {0.7, 0.4}, {1, 1, 1}, {0}}},
         OrenNayar});
    add({"ashikhminDiffuse",
         {{{1, 1, 0, 0}, {1, 1, 1}}, {c1, {0.5, 1, 2}}, {{0, 0.5, 0, 0}, {1, 1, 1}}},
         Ashikhmin});

    const Values lw = {l[0], l[1], l[2]}, vw = {v[0], v[1], v[2]};
    // In the second row the view is the light mirrored about the normal, so the base of the power
    // is 1 and only N.L is left. The first row has an oblique pair with a light on the wrong side
    // of the mirrored view or near it.
    add({"simplePhongLobe",
         {{n, lw, vw, {40}}, {n, {v[0], v[1], v[2]}, {-v[0], -v[1], v[2]}, {12}}},
         [](const Args& a) {
             const V3 N = Xyz(a[0]), L = Xyz(a[1]);
             // The shader's exponent is on the scale of the half vector lobes and is quartered for
             // the mirrored view: 40 acts as 10.
             const double s = std::pow(Sat(Dot(L, Mirror(Xyz(a[2]), N))), a[3][0] * 0.25);
             return R1(Sat(s * Dot(N, L)));
         }});
    add({"phongLobe",
         {{n, lw, vw, {40}}, {n, {v[0], v[1], v[2]}, {-v[0], -v[1], v[2]}, {12}}},
         [](const Args& a) {
             const V3 N = Xyz(a[0]), L = Xyz(a[1]);
             // As above with a quartered exponent, and a factor (m + 4) / 50 that raises the peak
             // with it: 0.28 for an input of 40.
             const double m = a[3][0] * 0.25;
             const double s = (m + 4) * std::pow(Sat(Dot(L, Mirror(Xyz(a[2]), N))), m) / 50;
             return R1(Sat(s * Dot(N, L)));
         }});
    // The clamp spans the whole product, N.L included. The second row gives 34 * 0.99^30 / 50 *
    // 0.5, about 0.25.
    add({"blinnLobe", {{c1, {30}}, {{0.5, 0.5, 0.99, 0.5}, {30}}}, [](const Args& a) {
             return R1(Sat((a[1][0] + 4) * std::pow(a[0][2], a[1][0]) / 50 * a[0][0]));
         }});
    // Here the clamp covers the leading factor only, and N.L is absent. The exponent 30 makes the
    // factor 38 / (8 pi), about 1.5, which is cut to 1, so the second row expects 0.99^30, about
    // 0.74; the exponent 10 leaves it at about 0.72.
    add({"blinnLobeN", {{c1, {10}}, {{0.5, 0.5, 0.99, 0.5}, {30}}}, [](const Args& a) {
             return R1(Sat((a[1][0] + 8) / (8 * kPi)) * std::pow(a[0][2], a[1][0]));
         }});
    add({"cookLobe",
         {{c1, {0.2}}, {{0.5, 0.9, 0.95, 0.5}, {0.5}}, {{0.5, 0.9, 0, 0.5}, {0.5}}},
         [](const Args& a) { return R1(CookLobe(a[0][1], a[0][2], a[1][0])); }});
    add({"cookSpecularDGF",
         {{c1, {0.2}, {0.5}, {0.5, 0, 0}},
          {{1, 1, 1, 1}, {0.3}, {0.2}, {1, 1, 1}},
          {c3, {0.4}, {0.9}, {1, 2, 3}}},
         [](const Args& a) { return R3(Scale(Xyz(a[3]), CookDGF(a[0], a[1][0], a[2][0]))); }});

    // The cosine is V.H, the last of the four. At 1 the result is f0, at 0 it is 1, which the
    // second and third rows check.
    add({"schlickF", {{c1, {0.5}}, {{0, 0, 0, 1}, {0.2}}, {{0, 0, 0, 0}, {0.2}}}, [](const Args& a) {
             return R1(a[1][0] + (1 - a[1][0]) * Fifth(1 - a[0][3]));
         }});
    add({"schlickFIor", {{c1, {1.5}}, {{0, 0, 0, 0}, {2.5}}}, [](const Args& a) {
             return R1(SchlickIor(a[0][3], a[1][0]));
         }});
    add({"ior2F0", {{{1.5}}, {{2.4}}}, [](const Args& a) { return R1(F0(a[0][0])); }});
    // Two to the power of eight times the gloss: 1, 16 and 256 for 0, 0.5 and 1.
    add({"gloss2Power", {{{0}}, {{0.5}}, {{1}}, {{0.3}}}, [](const Args& a) {
             return R1(std::pow(2, 8 * a[0][0]));
         }});
    // Uses N.V, the second cosine, where schlickF uses V.H. The second row gives 0.1 + 0.7 * 0.7^2
    // = 0.443.
    add({"customF", {{c1, {0.5}, {1}, {5}}, {{0, 0.3, 0, 0.9}, {0.1}, {0.8}, {2}}}, [](const Args& a) {
             return R1(Lerp(a[1][0], a[2][0], std::pow(1 - a[0][1], a[3][0])));
         }});
    add({"lazanyiF", {{c1, {1.5}, {0}}, {c1, {0.2}, {3.1}}}, [](const Args& a) {
             return R1(Lazanyi(a[0][3], a[1][0], a[2][0]));
         }});
    // The forms that end in 2 take a single cosine as their first input instead of the packed
    // four, so the formulas read a[0][0].
    add({"schlickF2", {{{0.3}, {0.5}}, {{1}, {0.2}}}, [](const Args& a) {
             return R1(a[1][0] + (1 - a[1][0]) * Fifth(1 - a[0][0]));
         }});
    add({"schlickFIor2", {{{1}, {1.5}}, {{0.3}, {1.8}}}, [](const Args& a) {
             const double f0 = F0(a[1][0]);
             return R1(f0 + (1 - f0) * Fifth(1 - a[0][0]));
         }});
    add({"customF2", {{{0.3}, {0.1}, {0.8}, {2}}}, [](const Args& a) {
             return R1(Lerp(a[1][0], a[2][0], std::pow(1 - a[0][0], a[3][0])));
         }});
    add({"lazanyiF2", {{{0.4}, {0.2}, {3.1}}}, [](const Args& a) {
             return R1(Lazanyi(a[0][0], a[1][0], a[2][0]));
         }});

    add({"ashikhminG", {{c1}, {{0, 0, 0.5, 0}}, {{0.3, 0.6, 0.9, 0.8}}}, [](const Args& a) {
             return R1(Sat(1 / (a[0][3] * std::max(a[0][1], a[0][0]) + 1e-7)));
         }});
    add({"dBrdfG", {{c1}, {{0, 0, 0, 0}}, {{1, 1, 1, 1}}}, [](const Args& a) {
             const double nl = a[0][0], nv = a[0][1];
             return R1(Sat(1 / (1e-7 + nl + nv - nl * nv)));
         }});
    // The three rows meet the term as it comes, below 1 (2 * 0.4 / 0.9 * 0.2, about 0.178) and
    // clamped from 2 down to 1.
    add({"torranceG", {{c1}, {{0.2, 0.3, 0.4, 0.9}}, {{1, 1, 1, 1}}}, [](const Args& a) {
             return R1(Sat(2 * a[0][2] / (a[0][3] + 1e-7) * std::min(a[0][0], a[0][1])));
         }});
    // The 1e-7 keeps 0 / 0 away when roughness and a cosine are both 0. Roughness 0 gives about 1,
    // and N.L 0 gives 0.
    add({"smithG", {{c1, {0.3}}, {{0.8, 0.9, 0, 0}, {0}}, {{0, 0.9, 0, 0}, {0.3}}}, [](const Args& a) {
             const double r = a[1][0] + 1e-7, nl = a[0][0], nv = a[0][1];
             return R1(nl / (nl * (1 - r) + r) * nv / (nv * (1 - r) + r));
         }});

    // The angle counts in turns, not radians: 0.25 takes (0.3, 0.7) to (0.7, -0.3).
    add({"rotateHTHB", {{{0.3, 0.7}, {0}}, {{0.3, 0.7}, {0.25}}, {{0.3, 0.7}, {0.1}}}, [](const Args& a) {
             const double t = a[1][0] * 2 * kPi, s = std::sin(t), c = std::cos(t);
             return Result{a[0][0] * c + a[0][1] * s, -a[0][0] * s + a[0][1] * c, 0, 0};
         }});
    // The same rotation with the sine first and the cosine second. The pair (0, 1) changes
    // nothing, and (0.6, 0.8) takes (0.3, 0.7) to (0.66, 0.38).
    add({"rotateHTHB_SC", {{{0.3, 0.7}, {0, 1}}, {{0.3, 0.7}, {0.6, 0.8}}}, [](const Args& a) {
             const double s = a[1][0], c = a[1][1];
             return Result{a[0][0] * c + a[0][1] * s, -a[0][0] * s + a[0][1] * c, 0, 0};
         }});
    add({"ashikhminLobeAniso",
         {{c1, {0.2, 0.1}, {20}, {0.75}}, {{0.7, 0.5, 0.9, 0.6}, {0.4, 0.1}, {60}, {0.2}}},
         [](const Args& a) { return R1(AshikhminAniso(a[0], a[1], a[2][0], a[3][0])); }});
    // There is no clamp: the first row has every cosine 1 and expects 21 / 10 = 2.1, which also
    // needs a target that holds values above 1.
    add({"ashikhminLobeIso", {{{1, 1, 1, 1}, {20}}, {c1, {35}}}, [](const Args& a) {
             return R1(a[0][0] * (a[1][0] + 1) / 10 * std::pow(a[0][2], a[1][0]));
         }});
    add({"wardLobeAniso",
         {{c1, {0.2, 0.1}, {0.8}, {0.75}},
          {{0.7, 0.5, 0.9, 0.6}, {0.3, 0.2}, {0.3}, {0.2}},
          {{0.7, 0.5, 0.9, 0.6}, {0.05, 0.02}, {0}, {0.5}}},
         [](const Args& a) { return R1(WardAniso(a[0], a[1], a[2][0], a[3][0])); }});
    // The third row has N.H 0 and takes the early exit of the formula; the last has gloss 0, the
    // widest spread.
    add({"wardLobeIso",
         {{c1, {0.7}},
          {{0.7, 0.5, 0.95, 0.6}, {0.2}},
          {{0.7, 0.5, 0, 0.6}, {0.2}},
          {{1, 0.5, 0.8, 0.6}, {0}}},
         [](const Args& a) { return R1(WardIso(a[0], a[1][0])); }});
    add({"DGF",
         {{{1}, {1}, {1}, {0.5, 0, 0}}, {{0}, {0.4}, {0.3}, {1, 1, 1}}, {{0.5}, {0.4}, {0.3}, {1, 2, 3}}},
         [](const Args& a) { return R3(Scale(Xyz(a[3]), a[0][0] * a[1][0] * a[2][0])); }});
    // The table-based lobes read their table where the half vector falls: the isotropic one along v only.
    static const Image isoTable(
        1, 8, [](int, int y) { return Color(0.1f + 0.1f * y, 1.0f - 0.1f * y, 0.5f, 1.0f); });
    // Both tables are static because a case keeps only their address and is run after this
    // function has returned. Each texel holds its own colour, so that a read of a neighbour shows.
    static const Image anisoTable(8, 8, [](int x, int y) {
        return Color(0.05f + 0.1f * x, 0.05f + 0.1f * y, 0.1f + 0.05f * x + 0.1f * y, 1.0f);
    });
    // Nearest texel with clamped coordinates, the same rule as the PointClamp sampler that Pixels
    // sets. In a table of 8 the coordinate 1.0 would be texel 8 and is held at 7.
    const auto table = [](const Image& map, double u, double v) {
        const auto texel = [](double c, int size) {
            return std::clamp(int(std::floor(c * size)), 0, size - 1);
        };
        const Color& c = map.At(texel(u, map.Width()), texel(v, map.Height()));
        return V3{c[0], c[1], c[2]};
    };
    // The empty first entry stands for the table. N.H, scaled by the third input, is moved from -1
    // to 1 into 0 to 1: the rows give v 0.95, 0.635 and 0.4, which are texels 7, 5 and 3 of the 8.
    // The scale of -1 reaches the lower half.
    add({"dBrdfIso",
         {{{}, {0.8, 0.5, 0.9, 0.6}, {1}},
          {{}, {0.6, 0.5, 0.9, 0.6}, {0.3}},
          {{}, {0.7, 0.5, 0.2, 0.6}, {-1}}},
         [=](const Args& a) {
             return R3(Scale(table(isoTable, 0.5, Sat(0.5 * (a[1][2] * a[2][0] + 1))), a[1][0]));
         },
         nullptr,
         2e-5,
         &isoTable});
    // Both coordinates are squared half vector parts, scaled and divided by the squared sine of
    // the half angle. The first row has v = 0.25 / 0.19, beyond the table, and so tests the clamp.
    // The 1.0000001 keeps the divisor above 0 at N.H 1.
    add({"dBrdfAniso",
         {{{}, {0.8, 0.5, 0.9, 0.6}, {0.3, 0.5}, {1, 1}},
          {{}, {0.6, 0.5, 0.8, 0.6}, {0.2, 0.1}, {2, 3}},
          {{}, {0.7, 0.5, 0.5, 0.6}, {0.6, 0.4}, {1, 2}}},
         [=](const Args& a) {
             const double d = 1.0000001 - a[1][2] * a[1][2];
             const double s = a[2][0] * a[2][0] * a[3][0] / d, t = a[2][1] * a[2][1] * a[3][1] / d;
             return R3(Scale(table(anisoTable, s, t), a[1][0]));
         },
         nullptr,
         2e-5,
         &anisoTable});
    add({"DGF_DOnly", {{{2}, {0.5, 0, 0}}, {{0.3}, {1, 2, 3}}}, [](const Args& a) {
             return R3(Scale(Xyz(a[1]), a[0][0]));
         }});

    // The combiners, at their defaults and with every term lit.
    const auto rgb = [](const Values& v) { return V3{v[0], v[1], v[2]}; };
    // The combiners multiply colours by component; light terms are tinted in this way before they
    // are scaled and summed.
    const auto times = [](const V3& a, const V3& b) { return V3{a[0] * b[0], a[1] * b[1], a[2] * b[2]}; };
    const auto plus = [](const V3& a, const V3& b) { return V3{a[0] + b[0], a[1] + b[1], a[2] + b[2]}; };
    // The third input tints both terms, and its fourth component passes through as the alpha.
    add({"addAD",
         {{{1}, {1}, {0.7, 0.5, 0.9, 1}, {0.1, 0.1, 0.1}, {0, 0, 0}},
          {{0.5}, {2}, {0.2, 0.4, 0.6, 0.5}, {0.1, 0.2, 0.3}, {1, 2, 3}}},
         [=](const Args& a) {
             const V3 cd = rgb(a[2]);
             const V3 i = plus(Scale(times(Xyz(a[3]), cd), a[0][0]), Scale(times(Xyz(a[4]), cd), a[1][0]));
             return Result{i[0], i[1], i[2], a[2][3]};
         }});
    // The first two terms are tinted by the colour in a[3], the last by the separate colour in
    // a[4], so a mix-up of the two colours shows.
    add({"addADS",
         {{{0.5}, {2}, {0.3}, {0.2, 0.4, 0.6, 0.5}, {1, 0.5, 0.25}, {1, 2, 3}, {3, 2, 1}, {0.1, 0.2, 0.3}}},
         [=](const Args& a) {
             const V3 cd = rgb(a[3]);
             V3 i = plus(Scale(times(Xyz(a[7]), cd), a[0][0]), Scale(times(Xyz(a[5]), cd), a[1][0]));
             i = plus(i, Scale(times(Xyz(a[6]), Xyz(a[4])), a[2][0]));
             return Result{i[0], i[1], i[2], a[3][3]};
         }});
    const Args adsr = {{0.5},
                       {2},
                       {0.3},
                       {0.5},
                       {0.2, 0.4, 0.6, 0.8},
                       {1, 0.5, 0.25},
                       {0.01, 0.02, 0.03},
                       {0.1, 0.2, 0.3},
                       {0.3, 0.1, 0.2},
                       {2, 1, 0.5},
                       {1, 2, 3},
                       {3, 2, 1},
                       {0.25},
                       {0.4, 0.5, 0.6},
                       {0.2, 0.1, 0.3},
                       {1, 2, 1},
                       {0.05, 0.1, 0.2},
                       {2, 2, 2},
                       {0.7, 0.8, 0.9}};
    // a[6] is added as it is, without tint or scale. a[12] blends two groups: the reflection terms
    // with weight 0.25 and a[18] with the remaining 0.75. The alpha is the product of two inputs,
    // 0.8 * 0.5 = 0.4.
    add({"addADSR", {adsr}, [=](const Args& a) {
             const V3 cd = rgb(a[4]);
             const double f = a[12][0];
             V3 i = plus(Xyz(a[6]), Scale(times(plus(Xyz(a[7]), times(Xyz(a[8]), Xyz(a[9]))), cd), a[0][0]));
             i = plus(i, Scale(times(Xyz(a[10]), cd), a[1][0]));
             i = plus(i, Scale(times(Xyz(a[11]), Xyz(a[5])), a[2][0]));
             i = plus(i, Scale(plus(Xyz(a[13]),
                                    plus(times(Xyz(a[14]), Xyz(a[15])), times(Xyz(a[16]), Xyz(a[17])))),
                               f));
             i = plus(i, Scale(Xyz(a[18]), 1 - f));
             return Result{i[0], i[1], i[2], a[4][3] * a[3][0]};
         }});
    // The expected values are written out rather than computed. The white colour in a[5] has
    // luminance 1, so with a strength of 0.5 the diffuse layer keeps half; the ambient 0.2 then
    // gives 0.1 times the colour (0.6, 0.4, 0.9). All other light is 0.
    add({"addMetalADSR",
         {{{1},
           {1},
           {0.5},
           {1},
           {0.6, 0.4, 0.9, 1},
           {1, 1, 1},
           {0, 0, 0},
           {0, 0, 0},
           {0, 0, 0},
           {1},
           {0, 0, 0},
           {0, 0, 0},
           {1, 1, 1},
           {0, 0, 0},
           {1, 1, 1},
           {0.2, 0.2, 0.2},
           {0, 0, 0},
           {1, 1, 1}}},
         [](const Args&) {
             return Result{0.06, 0.04, 0.09, 1.0};
         }});
    // Every term at once: the diffuse layer dimmed by the specular colour's luminance, the specular and
    // reflected light tinted by the diffuse colour.
    const Args metal = {{0.5},
                        {2},
                        {0.3},
                        {0.5},
                        {0.2, 0.4, 0.6, 0.8},
                        {1, 0.5, 0.25},
                        {0.01, 0.02, 0.03},
                        {0.1, 0.2, 0.3},
                        {0.3, 0.1, 0.2},
                        {0.25},
                        {1, 2, 3},
                        {3, 2, 1},
                        {0.4, 0.5, 0.6},
                        {0.2, 0.1, 0.3},
                        {1, 2, 1},
                        {0.05, 0.1, 0.2},
                        {2, 2, 2},
                        {0.7, 0.8, 0.9}};
    add({"addMetalADSR", {metal}, [=](const Args& a) {
             const V3 cd = rgb(a[4]), cs = Xyz(a[5]);
             // For this row the luminance is 0.213 + 0.3575 + 0.018 = 0.5885, and the strength 0.3
             // leaves about 0.823 of the ambient and diffuse terms. a[6], the specular term and
             // the reflections are not dimmed by it.
             const double dimmed = 1 - a[2][0] * (0.213 * cs[0] + 0.715 * cs[1] + 0.072 * cs[2]);
             const double f = a[9][0];
             V3 i = plus(Xyz(a[6]),
                         Scale(times(plus(Xyz(a[15]), times(Xyz(a[16]), Xyz(a[17]))), cd), a[0][0] * dimmed));
             i = plus(i, Scale(times(Xyz(a[7]), cd), a[1][0] * dimmed));
             i = plus(i, Scale(times(times(Xyz(a[8]), cs), cd), a[2][0] * f));
             i = plus(i, Scale(times(plus(Xyz(a[10]),
                                          plus(times(Xyz(a[11]), Xyz(a[12])), times(Xyz(a[13]), Xyz(a[14])))),
                                     cd),
                               f));
             return Result{i[0], i[1], i[2], a[4][3] * a[3][0]};
         }});

    // The light sources: each record's colours and direction.
    const Values p = {1, 2, 3}, lightAt = {-3, 4, 5};
    // The row holds the light's position at the given index and the shaded point right after it.
    // The polynomial is taken at the distance plus 1, so it does not blow up at the light itself.
    // The distance in these rows is the root of 24, about 4.9, so the range of 7 still lets the
    // light through.
    const auto atten = [](const Args& a, int position, int attenuation, int range) {
        const double d = std::sqrt(
            Dot(Sub(Xyz(a[position]), Xyz(a[position + 1])), Sub(Xyz(a[position]), Xyz(a[position + 1]))));
        const double m = d + 1;
        const V3 k = Xyz(a[attenuation]);
        return d > a[range][0] ? 0.0 : 1 / (k[0] + m * (k[1] + m * k[2]) + 1e-6);
    };
    const std::vector<Args> distant = {{{1}, {1, 1, 1}, {1, 1, 1}, {0.4, -0.6, 0.6}},
                                       {{2}, {1, 0.5, 0.25}, {0.1, 0.2, 0.3}, {0, 0, -3}}};
    // A run compares one member of the returned record, so the same rows come once for each
    // member.
    add({"distantLight", distant, [](const Args& a) { return R3(Scale(Xyz(a[1]), a[0][0])); }, "diffuseI"});
    add({"distantLight", distant, [](const Args& a) { return R3(Scale(Xyz(a[2]), a[0][0])); }, "specularI"});
    // The light's direction runs towards the surface and the record gives the way back, with unit
    // length: (0, 0, -3) becomes (0, 0, 1).
    add({"distantLight", distant, [](const Args& a) { return R3(Normalize(Scale(Xyz(a[3]), -1))); }, "L"});
    const std::vector<Args> points = {
        {{2}, {1, 0.5, 0.25}, {0.1, 0.2, 0.3}, lightAt, p, {1, 0, 0}, {100000}},
        {{2}, {1, 0.5, 0.25}, {0.1, 0.2, 0.3}, lightAt, p, {0.5, 0.2, 0.1}, {100000}},
        {{2}, {1, 0.5, 0.25}, {0.1, 0.2, 0.3}, lightAt, p, {0.5, 0.2, 0.1}, {7}}};
    add({"pointLight", points,
         [=](const Args& a) { return R3(Scale(Xyz(a[1]), a[0][0] * atten(a, 3, 5, 6))); }, "diffuseI"});
    add({"pointLight", points,
         [=](const Args& a) { return R3(Scale(Xyz(a[2]), a[0][0] * atten(a, 3, 5, 6))); }, "specularI"});
    add({"pointLight", points, [](const Args& a) { return R3(Normalize(Sub(Xyz(a[3]), Xyz(a[4])))); }, "L"});
    // On the axis, at the inner cone, between the cones and outside the outer one.
    const auto spotRow = [&](const V3& axis) {
        return Args{{1.5},      {1, 0.5, 0.25},   {0.1, 0.2, 0.3}, {axis[0], axis[1], axis[2]}, lightAt, p,
                    {0.9, 0.7}, {0.5, 0.1, 0.02}, {100000}};
    };
    const V3 toPoint = Normalize(Sub(Xyz(p), Xyz(lightAt)));
    std::vector<Args> spots;
    for (const double angle : {0.0, 0.3, 0.6, 0.9}) {
        // The axis turned away from the point by the angle.
        const V3 side = Normalize({-toPoint[1], toPoint[0], 0});
        spots.push_back(spotRow(Add(Scale(toPoint, std::cos(angle)), Scale(side, std::sin(angle)))));
    }
    // Cosines between those of the outer cone, 0.7, and the inner, 0.9, are smoothed from 0 to 1.
    // The angle 0.3 has a cosine of about 0.955 and full light, 0.6 about 0.825 and a factor of
    // about 0.69, and 0.9 about 0.62 and none. The falloff has no range test and no small constant
    // in its divisor, unlike that of the point light.
    const auto spotCone = [](const Args& a) {
        const V3 l = Normalize(Sub(Xyz(a[4]), Xyz(a[5])));
        const double c = Dot(l, Scale(Xyz(a[3]), -1)), lo = a[6][1], hi = a[6][0];
        const double t = Sat((c - lo) / (hi - lo));
        const double d = std::sqrt(Dot(Sub(Xyz(a[4]), Xyz(a[5])), Sub(Xyz(a[4]), Xyz(a[5])))), m = d + 1;
        const V3 k = Xyz(a[7]);
        return t * t * (3 - 2 * t) / (k[0] + m * (k[1] + m * k[2]));
    };
    add({"simpleSpotLight", spots, [=](const Args& a) { return R3(Scale(Xyz(a[1]), a[0][0] * spotCone(a))); },
         "diffuseI"});
    add({"simpleSpotLight", spots, [=](const Args& a) { return R3(Scale(Xyz(a[2]), a[0][0] * spotCone(a))); },
         "specularI"});
    // The light aims at the point in the first row, obliquely in the second and straight away from
    // it in the last, where the clamped cosine gives 0. The squared distance is 24.
    const std::vector<Args> cosines = {
        {{2}, {1, 0.5, 0.25}, {toPoint[0], toPoint[1], toPoint[2]}, lightAt, p, {1}},
        {{2}, {1, 0.5, 0.25}, {0.3, -0.2, 0.9}, lightAt, p, {3}},
        {{2}, {1, 0.5, 0.25}, {-toPoint[0], -toPoint[1], -toPoint[2]}, lightAt, p, {1}}};
    add({"cosineLight", cosines,
         [](const Args& a) {
             const V3 l0 = Sub(Xyz(a[3]), Xyz(a[4]));
             const double d2 = Dot(l0, l0);
             const double c = Sat(Dot(Normalize(l0), Scale(Xyz(a[2]), -1)));
             return R3(Scale(Xyz(a[1]), std::pow(c, a[5][0]) * a[0][0] / d2));
         },
         "specularI"});
    // The photometric lights, each from a light record: its frame turns, scales and moves the offset from
    // the light, so that the distance is the frame's and not the world's.
    const Values photoFrame = {0, 1.5, 0, 0, -1.5, 0, 0, 0, 0, 0, 1.5, 0, 0.2, -0.1, 0.3, 1};
    const V3 photoAt = {1, 2, 3};
    // Writes the light's record flat: 28 numbers, the 16 of the frame and 4 more, 48 in all, split
    // by Literal into seven vectors, a matrix and a vector. The formulas read it by index: the two
    // switches at 2 and 3, the position from 4, the axis from 8, the intensity at 15, the colour
    // from 16, the cosines of the spot at 20 and 21.
    const auto photoRecord = [&](const V3& axis, double z, double w, const Values& frame) {
        Values r = {0,       0,   z, w, photoAt[0], photoAt[1], photoAt[2], 1,   axis[0], axis[1],
                    axis[2], 0,   0, 0, 0,          40,         1,          0.5, 0.25,    0,
                    0.9,     0.7, 0, 0, 0,          0,          0,          0};
        r.insert(r.end(), frame.begin(), frame.end());
        r.insert(r.end(), {0, 0, 0, 0});
        return r;
    };
    // The light's colour times its intensity over the square of the distance in its frame.
    const auto photoFalloff = [](const Args& a) {
        const Values& r = a[0];
        // The shaded point is the last input in each of these cases, also where a texture stands
        // before it, so back() finds it in all of them.
        const V3 pos = Sub(Xyz(a.back()), {r[4], r[5], r[6]});
        const Values frame(r.begin() + 28, r.begin() + 44);
        const auto q = Transform(pos, 1, frame);
        const double d2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
        return Scale({r[16], r[17], r[18]}, r[15] / d2);
    };
    // The cosine between the light's axis and the way from the light to the point.
    const auto photoCosine = [](const Args& a) {
        const Values& r = a[0];
        // Measured in world directions. Only the distance goes through the light's frame.
        return Dot({r[8], r[9], r[10]}, Normalize(Sub(Xyz(a.back()), {r[4], r[5], r[6]})));
    };
    const V3 photoPoint = {-1, 3.5, 1}, photoWay = Normalize(Sub(photoPoint, photoAt));
    // At right angles to the way to the point, which is not parallel to z, so the cross product
    // does not vanish. photoAxis needs it to tilt the axis by an exact cosine.
    const V3 photoSide = Normalize(Cross(photoWay, {0, 0, 1}));
    // An axis at this cosine from the way to the point.
    const auto photoAxis = [&](double cosine) {
        return Add(Scale(photoWay, cosine), Scale(photoSide, std::sqrt(1 - cosine * cosine)));
    };
    const Values pPhoto = {photoPoint[0], photoPoint[1], photoPoint[2]};
    // Both switches, diffuse only and neither.
    const std::vector<Args> isotropic = {{photoRecord(photoWay, 1, 1, photoFrame), pPhoto},
                                         {photoRecord(photoWay, 1, 0, photoFrame), pPhoto},
                                         {photoRecord(photoWay, 0, 0, photoFrame), pPhoto}};
    // The switch in the record is 0 or 1 and multiplies the light directly: the member at index 2
    // is for the diffuse part, the one at 3 for the specular part.
    add({"PhotoIsotropic", isotropic, [=](const Args& a) { return R3(Scale(photoFalloff(a), a[0][2])); },
         "diffuseI"});
    add({"PhotoIsotropic", isotropic, [=](const Args& a) { return R3(Scale(photoFalloff(a), a[0][3])); },
         "specularI"});
    add({"PhotoIsotropic", isotropic, [=](const Args&) { return R3(Scale(photoWay, -1)); }, "L"});
    // Unshadowed, the direct terms are the whole terms.
    add({"PhotoIsotropic", isotropic, [=](const Args& a) { return R3(Scale(photoFalloff(a), a[0][2])); },
         "directDiffuseI"});
    add({"PhotoIsotropic", isotropic, [=](const Args& a) { return R3(Scale(photoFalloff(a), a[0][3])); },
         "directSpecularI"});
    add({"PhotoIsotropic", isotropic, [=](const Args&) { return R3({1, 1, 1}); }, "shadowFrac"});
    // On the axis, at an angle, and behind the plane through the light across its axis.
    std::vector<Args> diffuse;
    // The cosine -0.4 puts the point behind the light, where the clamp leaves nothing.
    for (const double cosine : {1.0, 0.6, -0.4}) {
        diffuse.push_back({photoRecord(photoAxis(cosine), 1, 1, photoFrame), pPhoto});
    }
    add({"PhotoDiffuse", diffuse,
         [=](const Args& a) { return R3(Scale(photoFalloff(a), Sat(photoCosine(a)))); }, "diffuseI"});
    // The spot's cosines are 0.9 at half intensity and 0.7 at none: the power inside, the ramp between.
    std::vector<Args> spot;
    for (const double cosine : {1.0, 0.95, 0.9, 0.8, 0.7, 0.65, 0.5}) {
        spot.push_back({photoRecord(photoAxis(cosine), 1, 1, photoFrame), pPhoto});
    }
    const auto spotFactor = [](double t, double x, double y) {
        // Above the first cosine a power that is 1 on the axis and one half at that cosine; below
        // it a straight ramp to 0 at the second. For 0.9 and 0.7 a cosine of 0.95 gives about 0.71
        // and 0.8 gives 0.25. Both pieces meet at 0.5 and the ramp ends at 0, so the rows that sit
        // on the borders hold whichever branch rounding picks.
        return t > x ? std::pow(t, std::log(0.5) / std::log(x)) : t < y ? 0.0 : 0.5 * (t - y) / (x - y);
    };
    add({"PhotoSpot", spot,
         [=](const Args& a) {
             return R3(Scale(photoFalloff(a), spotFactor(Sat(photoCosine(a)), a[0][20], a[0][21])));
         },
         "diffuseI"});
    add({"PhotoSpot", spot,
         [=](const Args& a) { return R3(Scale(photoFalloff(a), spotFactor(Sat(photoCosine(a)), 0.9, 0.7))); },
         "specularI"});
    add({"PhotoSpot", spot, [=](const Args&) { return R3(Scale(photoWay, -1)); }, "L"});
    // The profile is read at (latitude, 1 - longitude) of the way to the point in the light's frame, which
    // turns the world's y onto its z. One map varies with the latitude only, one with the longitude.
    static const Image byLatitude(16, 1, [](int x, int) { return Color(1.0f + x, 0.0f, 0.0f, 1.0f); });
    // The red value is 1 plus the texel's index, so the result tells which texel was read. Static,
    // because the cases keep only the address.
    static const Image byLongitude(1, 16, [](int, int y) { return Color(1.0f + y, 0.0f, 0.0f, 1.0f); });
    const Values iesFrame = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
    // Starts from a direction in the light's frame and lays the point 2.5 away from the light in
    // world axes, undoing the turn of iesFrame. The frame neither scales nor moves, so the falloff
    // is 40 / 6.25 in each row.
    const auto iesRow = [&](const V3& s) {
        const V3 pw = Add(photoAt, Scale({s[0], s[2], -s[1]}, 2.5));
        return Args{photoRecord(photoWay, 1, 1, iesFrame), {}, {pw[0], pw[1], pw[2]}};
    };
    const auto iesValue = [=](const Args& a, int width, int height) {
        const Values& r = a[0];
        const auto q = Transform(Sub(Xyz(a[2]), {r[4], r[5], r[6]}), 1, iesFrame);
        const V3 s = Normalize({q[0], q[1], q[2]});
        // The clamp guards acos against a normalised z that rounding has pushed just past 1.
        const double latitude = std::acos(std::clamp(s[2], -1.0, 1.0)) / std::numbers::pi;
        // Measured from -x. Negative angles are moved up by a whole turn: the azimuth 4.0 gives
        // about -0.137, then 0.863, so the coordinate 1 - 0.863 falls on texel 2 of 16. Along -x
        // itself the coordinate is 1, which the clamp holds at texel 15.
        double longitude = std::atan2(s[1], -s[0]) / (2 * std::numbers::pi);
        longitude += longitude < 0 ? 1 : 0;
        const auto texel = [](double c, int size) {
            return std::clamp(int(std::floor(c * size)), 0, size - 1);
        };
        // One of the two maps is a single texel wide, so the width tells which angle this case
        // tests.
        const double v = 1 + (width > 1 ? texel(latitude, width) : texel(1 - longitude, height));
        return R3(Scale(photoFalloff(a), v));
    };
    const auto polar = [](double theta, double phi) {
        return V3{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
    };
    // Along +z the latitude is 0, along -z 1.
    add({"PhotoIES",
         {iesRow({0, 0, 1}), iesRow({0, 0, -1}), iesRow(polar(1.0, 0.7)), iesRow(polar(2.5, -2))},
         [=](const Args& a) { return iesValue(a, 16, 1); },
         "diffuseI",
         2e-5,
         &byLatitude});
    // Along -x the longitude is 0; a negative angle comes round to the far side.
    add({"PhotoIES",
         {iesRow({-1, 0, 0}), iesRow(polar(1.5, 0.5)), iesRow(polar(1.2, 4.0))},
         [=](const Args& a) { return iesValue(a, 1, 16); },
         "specularI",
         2e-5,
         &byLongitude});
    add({"PhotoIES",
         {iesRow(polar(1.0, 0.7))},
         [=](const Args& a) {
             const V3 pos = Sub(Xyz(a[2]), photoAt);
             return R3(Normalize(Scale(pos, -1)));
         },
         "L"});
    // The outer braces hold one row without inputs. With an empty list there would be no pixel and
    // nothing compared.
    add({"nullLight", {{}}, [](const Args&) { return R3({0, 0, 1}); }, "L"});
    add({"nullLight", {{}}, [](const Args&) { return R3({0, 0, 0}); }, "diffuseI"});
    add({"ambientShader", {{{0.1, 0.2, 0.3}}}, [](const Args& a) { return R3(Xyz(a[0])); }});
    // The first input takes light away and the clamped cosine of the other two scales the rest:
    // the last row gives 0.75 * 0.8 = 0.6.
    add({"MarvaneEnvShadowFrac",
         {{{0}, {0, 0, 0}, {0, 0, 0}},
          {{0}, {0.6, 0.8, 0}, {0.6, 0.8, 0}},
          {{0.25}, {0, 1, 0}, {0.6, 0.8, 0}}},
         [](const Args& a) { return R1((1 - a[0][0]) * Sat(Dot(Xyz(a[2]), Xyz(a[1])))); }});
    add({"NDotV", {{{0, 0, 1}, {0.3, 0.4, 0.5}}}, [](const Args& a) {
             return R1(Dot(Xyz(a[0]), Xyz(a[1])));
         }});

    // Light geometry and attenuation.
    add({"lightBase", {{{1}, {1, 1, 1}}, {{2}, {0.1, 0.5, 1}}}, [](const Args& a) {
             return R3(Scale(Xyz(a[1]), a[0][0]));
         }});
    // A turn about z followed by a move. The vectors are rows, so the translation sits in the last
    // four numbers.
    const Values lightView = {0.8, 0.6, 0, 0, -0.6, 0.8, 0, 0, 0, 0, 1, 0, 1.5, -2, 3, 1};
    add({"lightSpacePosition", {{p, lightView}}, [](const Args& a) {
             Result out{};
             const double in[4] = {a[0][0], a[0][1], a[0][2], 1};
             for (int c = 0; c < 4; ++c) {
                 for (int r = 0; r < 4; ++r) {
                     // Row vector times matrix: component c of the result gathers column c. The
                     // point (1, 2, 3) becomes (1.1, 0.2, 6, 1).
                     out[c] += in[r] * a[1][r * 4 + c];
                 }
             }
             return out;
         }});
    add({"lightSpaceDepth",
         {{p, lightView, {2, 10}}, {p, lightView, {7, 10}}, {p, lightView, {-5, 1}}},
         [](const Args& a) {
             // The third component alone of the product above, 6 for this point. Between the
             // planes 2 and 10 that is 0.5; the planes 7 and 10 lie beyond it and give 0, and -5
             // and 1 lie before it and give 1.
             const double z = a[0][0] * a[1][2] + a[0][1] * a[1][6] + a[0][2] * a[1][10] + a[1][14];
             return R1(Sat((z - a[2][0]) / (a[2][1] - a[2][0])));
         }});
    add({"positionalGeom", {{lightAt, p}}, [](const Args& a) {
             const V3 l = Sub(Xyz(a[0]), Xyz(a[1]));
             const double d = std::sqrt(Dot(l, l));
             // The way to the light and, in the fourth component, its length, which the
             // attenuation fragments read from there.
             return Result{l[0] / d, l[1] / d, l[2] / d, d};
         }});
    add({"distantGeom", {{{0.4, -0.6, 0.6}}}, [](const Args& a) {
             const V3 l = Normalize(Scale(Xyz(a[0]), -1));
             return Result{l[0], l[1], l[2], 1};
         }});
    // The rectangle of half-extents 2 and 1 about (1, 2, 3) in a tilted frame; the nearest point by search.
    const V3 lu = Normalize({1, 1, 0}), lv = Normalize({-1, 1, 1});
    const Values centre = {1, 2, 3};
    std::vector<Args> rectangleRows;
    // Points in front of the rectangle, far to the side, beyond a corner, close to it and behind
    // it, so that the nearest point is found both inside and on the border.
    for (const V3& point : {V3{1, 2, 8}, V3{9, 2, 3}, V3{-4, -6, 1}, V3{2, 2.5, 3.2}, V3{1.5, 1, -6}}) {
        rectangleRows.push_back(
            {centre, {point[0], point[1], point[2]}, {lu[0], lu[1], lu[2]}, {lv[0], lv[1], lv[2]}, {2, 1}});
    }
    add({"rectangularAreaGeom", rectangleRows,
         [](const Args& a) {
             const V3 c = Xyz(a[0]), pw = Xyz(a[1]), u = Xyz(a[2]), v = Xyz(a[3]);
             // A grid over the rectangle, then finer grids about the best point so far.
             double best = 1e300, bestS = 0, bestT = 0;
             V3 nearest{};
             constexpr int kSteps = 100;
             double spanS = a[4][0], spanT = a[4][1];
             // Each level searches about the best point of the last one with a tenth of the span.
             // The first grid has steps of 0.04 along the longer side, the sixth of 4e-7. The next
             // span covers five old steps to each side, so the minimum stays within reach, and the
             // squared distance has no other minimum to fall into.
             for (int level = 0; level < 6; ++level, spanS /= 10, spanT /= 10) {
                 // The centre of the level is kept apart, because the best point changes while the
                 // grid is being walked.
                 const double s0 = bestS, t0 = bestT;
                 for (int i = 0; i <= kSteps; ++i) {
                     for (int j = 0; j <= kSteps; ++j) {
                         // Clamping to the half-extents keeps the samples on the rectangle and
                         // puts some exactly on its edges, where the nearest point of an outside
                         // position lies.
                         const double s = std::clamp(s0 + spanS * (2.0 * i / kSteps - 1), -a[4][0], a[4][0]);
                         const double t = std::clamp(t0 + spanT * (2.0 * j / kSteps - 1), -a[4][1], a[4][1]);
                         const V3 q = Add(c, Add(Scale(u, s), Scale(v, t)));
                         const double d2 = Dot(Sub(q, pw), Sub(q, pw));
                         if (d2 < best) {
                             best = d2, nearest = q, bestS = s, bestT = t;
                         }
                     }
                 }
             }
             const V3 l = Sub(nearest, pw);
             const double d = std::sqrt(best);
             return Result{l[0] / d, l[1] / d, l[2] / d, d};
         },
         nullptr, 1e-4});
    add({"discAreaGeom",
         {{centre, {1.5, 2.2, 8}, {0, 0, 1}, {1}}, {centre, {6, 2, 8}, {0, 0, 1}, {1}}},
         [](const Args& a) {
             const V3 c = Xyz(a[0]), pw = Xyz(a[1]), n = Xyz(a[2]);
             // Drops the point onto the plane of the disc. In the first row it lands 0.54 from the
             // centre, inside the radius, and the distance is 5. In the second it lands 5 away and
             // is pulled back to the rim at (2, 2, 3), which gives a distance of the root of 41.
             V3 q = Sub(pw, Scale(n, Dot(n, pw) - Dot(n, c)));
             const V3 r = Sub(q, c);
             const double len = std::sqrt(Dot(r, r));
             if (len > a[3][0]) {
                 q = Add(c, Scale(r, a[3][0] / len));
             }
             const V3 l = Sub(q, pw);
             const double d = std::sqrt(Dot(l, l));
             return Result{l[0] / d, l[1] / d, l[2] / d, d};
         }});
    // The distance comes in the fourth component of the first input. With range 100 and a fade of
    // 10 the rows at 90, 95 and 100 give 1, 0.5 and 0. The last tests the polynomial alone: 1 / (1
    // + 20 * (0.1 + 20 * 0.02)) = 1 / 11.
    add({"distanceAtten",
         {{{0, 0, 1, 90}, {0}, {0}, {100}, {10}},
          {{0, 0, 1, 95}, {0}, {0}, {100}, {10}},
          {{0, 0, 1, 100}, {0}, {0}, {100}, {10}},
          {{0, 0, 1, 20}, {0.1}, {0.02}, {100}, {10}}},
         [](const Args& a) {
             const double d = a[0][3];
             return R1(1 / (1 + d * (a[1][0] + d * a[2][0])) * Sat((a[3][0] - d) / a[4][0]));
         }});
    // The fade without the polynomial: (100 - 95) / 10.
    add({"distanceCutoff", {{{0, 0, 1, 95}, {100}, {10}}}, [](const Args&) { return R1(0.5); }});
    // The vector points to the light and the axis away from it, hence the minus sign. The rows
    // have the cosines 1, 0.6, 0.55 and -1 against the cones 0.6 and 0.5, which give 1, 1, 0.5 and
    // 0.
    add({"coneAtten",
         {{{0, 0, 1, 1}, {0, 0, -1}, {0.6, 0.5}},
          {{0.8, 0, 0.6, 1}, {0, 0, -1}, {0.6, 0.5}},
          {{0.8, 0, 0.55, 1}, {0, 0, -1}, {0.6, 0.5}},
          {{0, 0, 1, 1}, {0, 0, 1}, {0.6, 0.5}}},
         [](const Args& a) {
             const double c = -Dot(Xyz(a[0]), Xyz(a[1])), t = Sat((c - a[2][1]) / (a[2][0] - a[2][1]));
             return R1(t * t * (3 - 2 * t));
         }});
    add({"cosineAtten",
         {{{0.6, 0, 0.8, 1}, {0, 0, -1}, {3}}, {{0, 0, 1, 1}, {0, 0, 1}, {1}}},
         [](const Args& a) { return R1(std::pow(Sat(-Dot(Xyz(a[0]), Xyz(a[1]))), a[2][0])); }});
    add({"superQuadAtten",
         {{{0.1, 0.2, 0, 1}, {0.9, 0.9, 0.1, 1}},
          {{0.8, 0.3, 0, 1}, {0.9, 0.9, 0.1, 1}},
          {{1.7, -0.4, 0, 2}, {0.6, 0.9, 0.3, 2}},
          {{3, 3, 0, 1}, {0.9, 0.9, 0.1, 1}}},
         [](const Args& a) {
             const double px = std::abs(a[0][0] / a[0][3]), py = std::abs(a[0][1] / a[0][3]);
             const Values& q = a[1];
             // The third number narrows the soft border: 0.1 gives a blur of about 6.7, so the
             // inner shape is smaller than the outer by a factor of about 7.7.
             const double blur = 0.1 / (0.005 + q[2] * q[2]);
             const double w = 1 / q[0], we = (1 + blur) / q[0], h = 1 / q[1], he = (1 + blur) / q[1];
             const double e0 = 2 / q[3], e1 = -q[3] / 2;
             // The last exponent is negative, so these are reciprocals of scaled radii: more than
             // 1 inside the shape, less outside.
             const double inner = std::pow(std::pow(h * px, e0) + std::pow(w * py, e0), e1);
             const double outer = std::pow(std::pow(he * px, e0) + std::pow(we * py, e0), e1);
             // Reaches 0 where the first value is 1, at the border of the shape, and 1 where the
             // second is 1, further in. Both differences are negative inside, which makes the
             // quotient positive. The first row has about 4.02 and 0.525, so t is about 0.864 and
             // the result about 0.95; the last row lies far outside and gives 0.
             const double t = Sat((1 - inner) / (outer - inner));
             return R1(t * t * (3 - 2 * t));
         }});

    // Light and shadow combiners over a record of known terms.
    const Values incoming = {1, 0.5, 0.25, 0.2, 0.4, 0.6, 0, 0.6, 0.8, 0.7, 0.3, 0.3, 0.3, 0.9, 0.9, 0.9};
    // The record has 16 numbers, split by Literal into 3, 3, 3, 1, 3 and 3. The diffuse light
    // starts at 0, the specular at 3 and the direct diffuse at 10.
    const auto field = [](const Values& r, int first) { return V3{r[first], r[first + 1], r[first + 2]}; };
    // The last input shifts between diffuse and specular without dimming both: up to 0.5 the
    // specular part stays whole, and beyond that it falls, to 0.6 at 0.7.
    add({"lightCombine",
         {{{1, 1, 1}, {0, 0.6, 0.8, 5}, {1}, {1}, {0.5}}, {{1, 2, 3}, {0, 0.6, 0.8, 5}, {0.5}, {0.4}, {0.2}}},
         [](const Args& a) { return R3(Scale(Xyz(a[0]), a[2][0] * a[3][0] * Sat(2 - 2 * a[4][0]))); },
         "specularI"});
    // The other half of the balance: the diffuse part grows up to 0.5, so 0.2 leaves 0.4 of it.
    add({"lightCombine",
         {{{1, 2, 3}, {0, 0.6, 0.8, 5}, {0.5}, {0.4}, {0.2}}},
         [](const Args& a) { return R3(Scale(Xyz(a[0]), a[2][0] * a[3][0] * Sat(2 * a[4][0]))); },
         "directDiffuseI"});
    add({"lightCombine",
         {{{1, 2, 3}, {0, 0.6, 0.8, 5}, {0.5}, {0.4}, {0.7}}},
         [](const Args& a) { return R3(Scale(Xyz(a[0]), a[2][0] * a[3][0] * Sat(2 - 2 * a[4][0]))); },
         "directSpecularI"});
    add({"shadowCombine",
         {{incoming, {0.25}}},
         [=](const Args& a) { return R3(Scale(field(a[0], 0), a[1][0])); },
         "diffuseI"});
    // The shadow dims the whole light but leaves the direct term as it came in.
    add({"shadowCombine",
         {{incoming, {0.25}}},
         [=](const Args& a) { return R3(field(a[0], 10)); },
         "directDiffuseI"});
    // The third input is the shadow's density. A density of 0.8 and a light fraction of 0.25 give
    // 0.2 + 0.8 * 0.25 = 0.4. The second row, fully dense and fully dark, gives 0.
    const auto mixed = [](const Args& a) { return Lerp(1 - a[2][0], 1, a[1][0]); };
    const std::vector<Args> shadowRows = {{incoming, {0.25}, {0.8}, {0.1, 0.2, 0.3}},
                                          {incoming, {0}, {1}, {0, 0, 0}}};
    // In the dark the diffuse light goes over to the shadow's colour. The specular light is only
    // scaled down, as the case after this one expects.
    add({"shadowColorCombine", shadowRows,
         [=](const Args& a) {
             const double t = mixed(a);
             const V3 c = Xyz(a[3]), d = field(a[0], 0);
             return R3({Lerp(c[0], d[0], t), Lerp(c[1], d[1], t), Lerp(c[2], d[2], t)});
         },
         "diffuseI"});
    add({"shadowColorCombine", shadowRows, [=](const Args& a) { return R3(Scale(field(a[0], 3), mixed(a))); },
         "specularI"});
    add({"altShadowColorCombine", shadowRows, [](const Args& a) { return R3(Xyz(a[3])); }, "diffuseI"});
    add({"iblShadowColorCombine",
         {{incoming, {0.25}, {0.8}, {0.1, 0.2, 0.3}, {0.3, 0.4, 0.5}}},
         [](const Args& a) { return R3(Scale(Xyz(a[4]), -1)); },
         "L"});

    // The layers, with a record that has run through two layers already.
    Layer s{{1, 0.5, 0.25}, {0.5, 1, 2}, {0, 0, 1}, l, v, {0.1, 0.2, 0.3}, {0.3, 0.2, 0.1}, {0.8, 0.6, 0.4}};
    const Values record = Packed(s);
    // The layer adds its light, dimmed by those above it: 0.3 + 0.8 * 1 = 1.1 in the first
    // component.
    add({"endOpaqueLayer",
         {{record, {1, 2, 3}, {4, 5, 6}}},
         [](const Args& a) {
             const Layer in = Unpacked(a[0]);
             V3 sum;
             for (int i = 0; i < 3; ++i) {
                 sum[i] = in.sumDiffuseI[i] + in.productT[i] * a[1][i];
             }
             return R3(sum);
         },
         "sumDiffuseI"});
    // Nothing shines through an opaque layer, so whatever is added later counts for nothing.
    add({"endOpaqueLayer",
         {{record, {1, 2, 3}, {4, 5, 6}}},
         [](const Args&) {
             return R3({0, 0, 0});
         },
         "productT"});
    const std::vector<Args> transparent = {{record, {1, 2, 3}, {4, 5, 6}, {1.5}, {1}, {1, 1, 1}},
                                           {record, {1, 2, 3}, {4, 5, 6}, {1.3}, {0.4}, {0.2, 1, 3}}};
    const auto through = [](const Args& a) {
        return EndTransparent(Unpacked(a[0]), Xyz(a[1]), Xyz(a[2]), a[3][0], a[4][0], Xyz(a[5]));
    };
    add({"endTransparentLayer", transparent, [through](const Args& a) { return R3(through(a).productT); },
         "productT"});
    add({"endTransparentLayer", transparent, [through](const Args& a) { return R3(through(a).sumSpecularI); },
         "sumSpecularI"});
    add({"endTransparentLayer", transparent, [through](const Args& a) { return R3(through(a).l); }, "L"});
    add({"endTransparentLayer", transparent, [through](const Args& a) { return R3(through(a).v); }, "V"});
    return cases;
}

// ---- the shader side ------------------------------------------------------------------------------------

std::string Vector(const Values& values, std::size_t first, std::size_t count) {
    // A matrix's memory is its GLSL columns.
    std::string out = count == 1 ? "" : count == 16 ? "mat4(" : "vec" + std::to_string(count) + "(";
    // A single number is written bare, since GLSL has no vector of one component; sixteen fill a
    // mat4 column after column. The caller must see to it that first + count stays within the
    // values.
    for (std::size_t i = 0; i < count; ++i) {
        out += (i ? ", " : "") + Number(values[first + i]);
    }
    return out + (count == 1 ? "" : ")");
}

/// A GLSL literal of an input's type; a layer record is written member by member.
std::string Literal(const InParameter& input, const Values& values) {
    // A texture becomes the name of a sampler that the effect in Pixels declares, and the row's
    // entry is not read, so it may be empty. Other inputs need at least one value.
    switch (input.Type()) {
        case EType::Texture2: return "rowsSampler";
        case EType::TextureCube: return "rowsCube";
        case EType::Bool: return values[0] ? "true" : "false";
        case EType::Int: return std::to_string(static_cast<int>(values[0]));
        case EType::Struct: {
            // The sizes of the records' members, in order.
            const std::string_view name = input.StructName()->Text();
            // The names are those of the records in the shader texts. Any record other than these
            // two is taken for the layering record with its eight members of three, so a new kind
            // of record needs its sizes here.
            const bool light = name == "LightDesc";
            const std::vector<std::size_t> sizes =
                name == "irradiance" ? std::vector<std::size_t>{3, 3, 3, 1, 3, 3}
                : light              ? std::vector<std::size_t>{4, 4, 4, 4, 4, 4, 4, 16, 4}
                                     : std::vector<std::size_t>(8, 3);
            std::string out = std::string(name) + "(";
            std::size_t first = 0;
            // The increment adds the size of the member just written before it moves on, so first
            // is where the next member starts in the flat values.
            for (std::size_t m = 0; m < sizes.size(); first += sizes[m++]) {
                // A light record's switches are integers.
                out += (m ? ", " : "") + std::string(light && m == 0 ? "i" : "") +
                       Vector(values, first, sizes[m]);
            }
            return out + ")";
        }
        default:
            // The values must divide evenly among the elements: the 64 numbers of four cascade
            // matrices make mat4[4] with 16 each.
            if (const std::size_t count = input.ArraySize(); count > 0) {
                // An array of equal elements, written with GLSL's array constructor.
                const std::size_t size = values.size() / count;
                const std::string element = size == 1    ? "float"
                                            : size == 16 ? "mat4"
                                                         : "vec" + std::to_string(size);
                std::string out = element + "[" + std::to_string(count) + "](";
                for (std::size_t e = 0; e < count; ++e) {
                    out += (e ? ", " : "") + Vector(values, e * size, size);
                }
                return out + ")";
            }
            // The number of values in the row decides the type: one makes a float, three a vec3. A
            // row with the wrong number therefore gives a shader text that does not fit the
            // fragment's parameter.
            return Vector(values, 0, values.size());
    }
}

// Turns a case into a picture and back into numbers. Pixels writes an effect that calls the
// fragment once per row with literal inputs, draws it into a target one pixel high and reads it
// back; Run makes doubles of it. The device work sits here, and the tests below differ only in
// their rows and in what they expect.
class SurfaceRows : public PictureTest {
protected:
    /// One float pixel per row, from the fragment's GLSL 3.0 text.
    Image Pixels(const Case& c) {
        const AutoPtr<ShadeFragment> fragment =
            ObjModel::Factory().CreateAs<ShadeFragment>(Intern(ToWide(c.fragment)));
        // A plain failure and an empty image, since the ASSERT macros of GoogleTest return without
        // a value and cannot be used in a function that has one.
        if (!fragment) {
            ADD_FAILURE() << c.fragment << " is not registered";
            return {};
        }
        const auto* form = dynamic_cast<SourceImplementation*>(
            fragment->Implementation(Intern(L"VyrRenderer"), Intern(L"GLSL"), 3.0f, 0.0f));
        // A cast that fails gives no texts, so a missing form and a form of another kind end in
        // the same message below.
        const std::vector<FragmentText> texts =
            form ? TextsOf(*fragment, *form) : std::vector<FragmentText>{};
        if (texts.empty()) {
            ADD_FAILURE() << c.fragment << " has no GLSL 3.0 text";
            return {};
        }
        // Only the last text is called, and its functions string is what goes into the effect.
        const FragmentText& text = texts.back();
        std::string selection;
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            std::vector<std::string> arguments;
            // Goes by the arguments of the text, not by the length of the row. A row that is too
            // short would be read past its end, and surplus entries would go unnoticed.
            for (std::size_t i = 0; i < text.arguments.size(); ++i) {
                arguments.push_back(Literal(*text.arguments[i], c.rows[row][i]));
            }
            const std::string call = CallOf(text, arguments);
            // vec3(...) spreads a float over three components and leaves a vec3 as it is, so one
            // form serves every member. The fourth component is 0, which the formula has to match.
            const std::string value = c.member ? "vec4(vec3((" + call + ")." + c.member + "), 0.0)"
                                               : AsFloat4(call, text.resultType, text.resultStruct, false);
            // The inputs are written into the shader as literals, one branch for each row, so no
            // uniforms need setting. gl_FragCoord.x is 0.5, 1.5 and so on at the pixel centres,
            // and int() makes that the row.
            selection += (row ? "    else if (row == " : "    if (row == ") + std::to_string(row) +
                         ") {\n        ColorOut = " + value + ";\n    }\n";
        }
        // Both samplers are declared for every fragment, because Literal refers to them by these
        // names. The string after the branches closes main and the shader block that the text
        // before the fragment's functions opened.
        const std::string effect =
            "attribute vertexInS { vec3 position : POSITION; }\n"
            "attribute varyings { vec4 unused; }\n"
            "attribute fragOutS { vec4 ColorOut; }\n"
            "GLSLShader VS { void main() { unused = vec4(0.0); gl_Position = vec4(position, 1.0); } }\n"
            "uniform texture2D rowsMap;\n"
            "uniform sampler2D rowsSampler = sampler_state { Texture = <rowsMap>; };\n"
            "uniform textureCube rowsCubeMap;\n"
            "uniform samplerCube rowsCube = sampler_state { Texture = <rowsCubeMap>; };\n"
            "GLSLShader PS {\n" +
            text.functions + "void main() {\n    int row = int(gl_FragCoord.x);\n" + selection +
            "}\n}\n"
            "technique Main { pass P0 {\n"
            "    VertexShader (in vertexInS, out varyings) = VS;\n"
            "    PixelShader (in varyings, out fragOutS) = PS;\n"
            "} }\n";
        const AutoPtr<EffectInstance> instance = MakeInstance(effect);
        if (c.map) {
            SetTexture(instance, "rowsMap", MakeTexture(*c.map, EFORMAT_R32G32B32A32_FLOAT));
            // With a filtering sampler a texel would blend with its neighbours, and the
            // nearest-texel rule of the formulas would no longer hold.
            SetSampler(instance, "rowsSampler", "PointClamp");
        }
        if (c.cube) {
            SetTexture(instance, "rowsCubeMap", MakeCube(*c.cube));
            SetSampler(instance, "rowsCube", "PointClamp");
        }
        // As wide as there are rows. The float format keeps negative results and those above 1,
        // which several formulas expect.
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, std::ssize(c.rows), 1);
        RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
        return ReadBack(target);
    }

    AutoPtr<ASimpleTexture> MakeCube(const Color& texel) {
        // Six faces of two by two texels, all alike, so the result does not depend on the
        // direction of the lookup. The cube tests therefore check the comparison, not the choice
        // of a face.
        const std::vector<Color> texels(6 * 2 * 2, texel);
        AutoPtr<ASimpleTexture> texture;
        EXPECT_EQ(
            mDevice->Caches().Textures().Acquire(
                {.width = 2, .height = 2, .format = EFORMAT_R32G32B32A32_FLOAT, .type = ETextureType::Cube},
                texels.data(), EResizeMethod::Default, texture),
            ETextureResult::Success);
        return texture;
    }

    /// Each row's pixel, its first component or the whole.
    std::vector<Result> Run(const Case& c) {
        // The results are in the order of the rows, one for each, which the tests use to pair them
        // up again.
        const Image pixels = Pixels(c);
        std::vector<Result> out;
        for (std::size_t row = 0; row < c.rows.size(); ++row) {
            const Color& p = pixels.At(static_cast<int>(row), 0);
            out.push_back({p[0], p[1], p[2], p[3]});
        }
        return out;
    }
};

TEST_F(SurfaceRows, MatchTheirFormulas) {
    for (const Case& c : Cases()) {
        const std::vector<Result> got = Run(c);
        for (std::size_t row = 0; row < got.size(); ++row) {
            const Result expected = c.formula(c.rows[row]);
            // All four components are compared, so a formula must also give what the pixel holds
            // in those the fragment does not use.
            for (int i = 0; i < 4; ++i) {
                // At 2e-5 an expected 0.1 may be off by 2e-5 and an expected 20 by 4e-4.
                EXPECT_NEAR(got[row][i], expected[i], c.tolerance * std::max(1.0, std::abs(expected[i])))
                    << c.fragment << (c.member ? std::string(".") + c.member : "") << ", row " << row
                    << ", component " << i;
            }
        }
    }
}

// The HLSL 10.0 texts of the table-based lobes, drawn through glslang, read their tables where the formulas
// above do. The table is a probe that answers a sample with its coordinates, so that nothing needs binding.
TEST_F(SurfaceRows, TheHLSLTableLobesSampleWhereTheFormulasDo) {
    struct Row {
        const char* fragment;
        std::array<double, 4> cosines; ///< N.L, N.V, N.H, V.H
        // The isotropic lobe takes only the first scale and no half vector parts; its rows leave
        // the rest at 0.
        std::array<double, 2> hthb, scale;
    };
    const Row rows[] = {
        {"dBrdfIso", {0.8, 0.5, 0.9, 0.6}, {}, {1, 0}},
        {"dBrdfIso", {0.6, 0.5, 0.9, 0.6}, {}, {0.3, 0}},
        {"dBrdfIso", {0.7, 0.5, 0.2, 0.6}, {}, {-1, 0}},
        {"dBrdfAniso", {0.6, 0.5, 0.8, 0.6}, {0.2, 0.1}, {2, 3}},
    };
    // The probe has a Sample method with the arguments of a texture's, so the lobe can call it
    // unchanged. Its answer is (u, v, 0.25 + u v), from which the pixel shows where the lobe read.
    std::string text =
        "struct ProbeTable {\n"
        "    float4 Sample(SamplerState unused, float2 uv) { return float4(uv, 0.25 + uv.x * uv.y, 1.0); }\n"
        "};\n"
        "SamplerState gProbeSampler;\n"
        "static ProbeTable gTable;\n";
    for (const char* name : {"dBrdfIso", "dBrdfAniso"}) {
        const AutoPtr<ShadeFragment> fragment =
            ObjModel::Factory().CreateAs<ShadeFragment>(Intern(ToWide(name)));
        ASSERT_TRUE(fragment) << name;
        const auto* form = dynamic_cast<SourceImplementation*>(
            fragment->Implementation(Intern(L"VyrRenderer"), Intern(L"HLSL"), 10.0f, 0.0f));
        ASSERT_TRUE(form) << name;
        const std::vector<FragmentText> texts = TextsOf(*fragment, *form);
        // The rename below touches one declaration in one text; more texts would leave some
        // unchanged.
        ASSERT_EQ(texts.size(), 1u) << name;
        std::string own = texts[0].functions;
        const std::size_t at = own.find("Texture2D pdfTexture");
        ASSERT_NE(at, std::string::npos) << name;
        // Only the type of the table's parameter changes, the first time it is declared. The body
        // stays the fragment's own, so what is tested is how it computes its coordinates.
        text += own.replace(at, std::string_view("Texture2D").size(), "ProbeTable");
    }
    text +=
        "float4 PS_Probe(float4 position : SV_Position) : SV_Target {\n"
        "    int row = int(position.x);\n";
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const bool iso = std::string_view(r.fragment) == "dBrdfIso";
        const std::string cosines = "float4(" + Number(r.cosines[0]) + ", " + Number(r.cosines[1]) + ", " +
                                    Number(r.cosines[2]) + ", " + Number(r.cosines[3]) + ")";
        // The last arguments differ: one number for the isotropic lobe, the half vector parts and
        // two scales for the anisotropic.
        const std::string rest = iso ? Number(r.scale[0])
                                     : "float2(" + Number(r.hthb[0]) + ", " + Number(r.hthb[1]) +
                                           "), float2(" + Number(r.scale[0]) + ", " + Number(r.scale[1]) +
                                           ")";
        text += "    if (row == " + std::to_string(i) + ") return float4(" + r.fragment +
                "(gTable, gProbeSampler, " + cosines + ", " + rest + "), 1.0);\n";
    }
    // A pixel that no row claims turns out as -5, which none of the expected values comes near.
    text += "    return float4(-5.0, -5.0, -5.0, -5.0);\n}\n";
    const AutoPtr<EffectInstance> instance =
        MakeInstance(PixelProbeEffect(HlslProbeAsGlsl(text, "PS_Probe")));
    const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, std::ssize(rows), 1);
    RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
    const Image pixels = ReadBack(target);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        // The anisotropic coordinates are not clamped, since the probe is no texture and answers
        // with what it is given. For the last row u is about 0.222 and v about 0.083, and all
        // three answers are scaled by N.L 0.6.
        double u = 0.5, v = Sat(0.5 * (r.cosines[2] * r.scale[0] + 1));
        if (std::string_view(r.fragment) == "dBrdfAniso") {
            const double d = 1.0000001 - r.cosines[2] * r.cosines[2];
            u = r.hthb[0] * r.hthb[0] * r.scale[0] / d;
            v = r.hthb[1] * r.hthb[1] * r.scale[1] / d;
        }
        const V3 expected = Scale(V3{u, v, 0.25 + u * v}, r.cosines[0]);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(pixels.At(static_cast<int>(i), 0)[c], expected[c], 1e-5)
                << r.fragment << ", row " << i << ", component " << c;
        }
    }
}

/// The integral over the hemisphere of half vectors of D(h) (N.h), by the midpoint rule in the polar angle;
/// `d` holds D at the middle of each of its bins.
double ProjectedIntegral(const std::vector<double>& d) {
    // The azimuth is taken out as the factor 2 pi, since the distribution depends on the polar
    // angle alone. The cosine projects and the sine is the width of the ring. A distribution of 1
    // everywhere gives pi.
    const double step = std::numbers::pi / 2 / std::ssize(d);
    double sum = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
        const double theta = (i + 0.5) * step;
        sum += d[i] * std::cos(theta) * std::sin(theta) * step;
    }
    return 2 * std::numbers::pi * sum;
}

// The Beckmann distribution of both Cook-Torrance terms is normalised: D = 4 N.V times the lobe, and the
// complete term reduces to the lobe with a Fresnel term of 1 and a geometry term of 1.
TEST_F(SurfaceRows, TheMicrofacetDistributionsIntegrateToOne) {
    constexpr int kBins = 96;
    // The lobe is clamped to 1 and its peak on the normal is 1 / (4 pi m^2): about 0.88 at 0.3,
    // but above 1 for a roughness under about 0.28. A smaller roughness here would cut the peak
    // and the integral would fall short.
    for (const double roughness : {0.3, 0.5, 0.8}) {
        Case lobe{"cookLobe", {}, nullptr};
        Case complete{"cookSpecularDGF", {}, nullptr};
        for (int i = 0; i < kBins; ++i) {
            const double nh = std::cos((i + 0.5) * std::numbers::pi / 2 / kBins);
            lobe.rows.push_back({{1, 1, nh, 0.5}, {roughness}});
            // The V.H of 0.001 makes the geometry term 2 N.H / V.H large, so that it is clamped to
            // 1 even in the last bin, where N.H is about 0.008. The f0 of 1 makes the Fresnel term
            // 1 for any angle. Only the distribution is left.
            complete.rows.push_back({{1, 1, nh, 0.001}, {roughness}, {1}, {1, 1, 1}});
        }
        std::vector<double> fromLobe, fromComplete;
        for (const Result& r : Run(lobe)) {
            // N.V is 1 in each row, so four times the lobe is the distribution itself.
            fromLobe.push_back(4 * r[0]);
        }
        for (const Result& r : Run(complete)) {
            fromComplete.push_back(4 * r[0]);
        }
        EXPECT_NEAR(ProjectedIntegral(fromLobe), 1.0, 1e-3) << "cookLobe, roughness " << roughness;
        EXPECT_NEAR(ProjectedIntegral(fromComplete), 1.0, 2e-3) << "cookSpecularDGF, roughness " << roughness;
    }
}

/// The packed cosines, the tangent-frame half vector and the world vectors of a light and a viewer, for a
/// normal +z, a tangent +x and a bitangent +y.
Args Geometry(const V3& l, const V3& v) {
    const V3 h = Normalize({l[0] + v[0], l[1] + v[1], l[2] + v[2]});
    // Entries 0 to 4 are the cosines, the half vector along tangent and bitangent, the normal, the
    // light and the viewer. The lambdas of the reciprocity test pick theirs by these indices.
    return {Cosines(l, v), {h[0], h[1]}, {0, 0, 1}, {l[0], l[1], l[2]}, {v[0], v[1], v[2]}};
}

struct ReciprocalCase {
    const char* fragment;
    /// The row of inputs from the geometry.
    std::function<Args(const Args&)> row;
};

// Exchanging the light and the viewer leaves a reflectance unchanged: the lobe over N.L, which every
// lobe here carries as a factor, or which the surface applies (the Cook-Torrance terms have it through D/(4
// N.L N.V)).
TEST_F(SurfaceRows, TheLobesAreReciprocal) {
    const ReciprocalCase lobes[] = {
        {"cookLobe",
         [](const Args& g) {
             return Args{g[0], {0.5}};
         }},
        {"cookSpecularDGF",
         [](const Args& g) {
             return Args{g[0], {0.5}, {0.3}, {1, 1, 1}};
         }},
        {"wardLobeIso",
         [](const Args& g) {
             return Args{g[0], {0.3}};
         }},
        {"wardLobeAniso",
         [](const Args& g) {
             return Args{g[0], g[1], {0.4}, {0.6}};
         }},
        {"ashikhminLobeIso",
         [](const Args& g) {
             return Args{g[0], {20}};
         }},
        {"ashikhminLobeAniso",
         [](const Args& g) {
             return Args{g[0], g[1], {20}, {0.6}};
         }},
        {"orenNayarDiffuse",
         [](const Args& g) {
             return Args{g[0], g[2], g[3], g[4], {0.8, 0.3}, {1, 1, 1}, {1}};
         }},
    };
    std::vector<std::pair<V3, V3>> pairs;
    for (int i = 0; i < 12; ++i) {
        // The light sinks from 0.15 to 1.25 radians while the viewer rises from 1.2 to 0.32, with
        // changing azimuths. All stay above the horizon, so the division by the cosine further
        // down has no 0 in it.
        pairs.push_back({Direction(0.15 + 0.1 * i, 0.4 * i), Direction(1.2 - 0.08 * i, 2.5 - 0.7 * i)});
    }
    for (const ReciprocalCase& lobe : lobes) {
        Case c{lobe.fragment, {}, nullptr};
        for (const auto& [l, v] : pairs) {
            // Row 2k has the pair as it is and row 2k + 1 has it exchanged; the comparison relies
            // on this order.
            c.rows.push_back(lobe.row(Geometry(l, v)));
            c.rows.push_back(lobe.row(Geometry(v, l)));
        }
        const std::vector<Result> got = Run(c);
        int compared = 0;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            // A lobe clamped to 1 has lost the law.
            if (std::max(got[2 * k][0], got[2 * k + 1][0]) >= 1.0) {
                continue;
            }
            ++compared;
            // Each value is divided by the cosine of its own light, which is the second vector of
            // the pair in the exchanged row. cookLobe carries 1 / N.V, so this gives D / (4 N.L
            // N.V), the same both ways.
            const double forward = got[2 * k][0] / pairs[k].first[2];
            const double backward = got[2 * k + 1][0] / pairs[k].second[2];
            EXPECT_NEAR(forward, backward, 1e-4 * std::max(1.0, std::abs(forward)))
                << lobe.fragment << ", pair " << k;
        }
        // Without a minimum the test would pass for a lobe that is clamped in every pair and
        // compared in none.
        EXPECT_GE(compared, 8) << lobe.fragment;
    }
}

// With the bitangent's spread equal to the tangent's, the anisotropic Ward lobe depends on the half vector's
// angle to the normal only, not on its azimuth.
TEST_F(SurfaceRows, AnisotropicWardAtEqualSpreadsIsIsotropic) {
    Case c{"wardLobeAniso", {}, nullptr};
    constexpr double kEqual = 0.05; // 1.05 - anisotropy = 1
    for (const double theta : {0.1, 0.3, 0.6}) {
        for (int k = 0; k < 8; ++k) {
            const V3 h = Direction(theta, 0.8 * k);
            // The half vector's parts and its N.H come from the same direction, since the lobe
            // depends on the slope formed from both. Eight azimuths, from 0 to 5.6, follow one
            // another for each polar angle.
            c.rows.push_back({{0.7, 0.6, h[2], 0.9}, {h[0], h[1]}, {0.5}, {kEqual}});
        }
    }
    const std::vector<Result> got = Run(c);
    for (std::size_t row = 0; row < got.size(); ++row) {
        // row - row % 8 is the first azimuth at the same polar angle: row 13 is compared with row
        // 8.
        EXPECT_NEAR(got[row][0], got[row - row % 8][0], 1e-5 * std::max(1.0, got[row][0])) << "row " << row;
    }
}

// A clear layer of thickness 1 and absorption 1 passes (1 - 0.04)^2 exp(-2) of light along the normal; a
// light below the surface passes nothing, and a light at a grazing 70 degrees still passes some.
TEST_F(SurfaceRows, ATransparentLayerTransmitsWhatComesFromAbove) {
    const auto record = [](const V3& l, const V3& v) {
        // A record with nothing gathered yet and full transmission, so productT comes back as the
        // layer's own transmission.
        return Packed(Layer{{1, 1, 1}, {1, 1, 1}, {0, 0, 1}, l, v, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}});
    };
    // In the fragment's order: no diffuse or specular light, index 1.5, thickness 1 and absorption
    // 1.
    const Values defaults[] = {{0, 0, 0}, {0, 0, 0}, {1.5}, {1}, {1, 1, 1}};
    const V3 up = {0, 0, 1}, behind = Normalize({0.3, 0, -0.95}),
             grazing = Direction(70 * std::numbers::pi / 180, 1);
    Case c{"endTransparentLayer", {}, nullptr, "productT"};
    for (const auto& [l, v] :
         {std::pair{up, up}, std::pair{behind, up}, std::pair{grazing, up}, std::pair{grazing, grazing}}) {
        Args row = {record(l, v)};
        row.insert(row.end(), std::begin(defaults), std::end(defaults));
        c.rows.push_back(row);
    }
    const std::vector<Result> got = Run(c);
    // The light enters and leaves with 1 - 0.04 each and crosses the layer twice. The next line
    // holds the rounded figure to this product.
    const double alongNormal = 0.96 * 0.96 * std::exp(-2.0);
    EXPECT_NEAR(alongNormal, 0.1247, 5e-5);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[0][i], alongNormal, 1e-6);
        // Exactly 0, because the clamp acts on a clearly negative transmission.
        EXPECT_EQ(got[1][i], 0.0);
        EXPECT_GT(got[2][i], 0.01);
        // The light at 70 degrees leaves about 0.082; with the viewer there as well both crossings
        // are slanted and both surfaces reflect more, so about 0.054 remains.
        EXPECT_GT(got[3][i], 0.001);
        EXPECT_LT(got[3][i], got[2][i]);
    }
}

// Over a map that holds depth 0.5 everywhere: a receiver on the stored surface is lit, one behind it is
// shadowed and one in front of it is lit. The soft filter compares the receiver's depth less its bias, so
// that a lit surface is no blocker of itself.
TEST_F(SurfaceRows, TheShadowFiltersCompareTheReceiverWithTheStoredDepth) {
    const Image map(4, 4, std::vector<Color>(16, Color(0.5f, 0.5f, 0.5f, 1.0f)));
    const std::vector<Args> receivers = {{{}, {}, {0.1, -0.2, 0.5, 1}, {0.00005}},
                                         {{}, {}, {0.1, -0.2, 0.8, 1}, {0.00005}},
                                         {{}, {}, {0.1, -0.2, 0.3, 1}, {0.00005}},
                                         {{}, {}, {1.5, -0.2, 0.8, 1}, {0.00005}},
                                         // On the map's border, which lies outside it.
                                         {{}, {}, {-1.0, -0.2, 0.8, 1}, {0.00005}},
                                         {{}, {}, {1.0, -0.2, 0.8, 1}, {0.00005}},
                                         {{}, {}, {0.1, -1.0, 0.8, 1}, {0.00005}},
                                         {{}, {}, {0.1, 1.0, 0.8, 1}, {0.00005}}};
    const Formula lit = [](const Args& a) {
        // Outside the map, its border included, everything is lit: the fourth to eighth receivers
        // lie at depth 0.8 and would be shadowed inside.
        const bool outside = std::abs(a[2][0]) >= 1 || std::abs(a[2][1]) >= 1;
        return R1(outside || a[2][2] - a[3][0] <= 0.5 ? 1.0 : 0.0);
    };
    for (const char* filter : {"shadowPCF1", "shadowPCSS"}) {
        Case c{filter, receivers, lit, nullptr, 1e-6, &map};
        // The texture and its sampler are one argument in GLSL: the rows hold a value for the first only.
        for (Args& row : c.rows) {
            // Takes out the sampler's entry, so the later inputs move up by one. The formula still
            // counts with both entries, which is why the expected value comes from the untouched
            // receivers and not from c.rows.
            row.erase(row.begin() + 1);
        }
        const std::vector<Result> got = Run(c);
        for (std::size_t row = 0; row < got.size(); ++row) {
            // Exact, because every tap compares against the same depth and the filter can only
            // give all or nothing.
            EXPECT_EQ(got[row][0], lit(receivers[row])[0]) << filter << ", row " << row;
        }
    }
}

/// A map of four by four texels, each a different depth: the depth itself in red and its spread in green for
/// the depth and variance filters, or the exponential moments of the exponential variance filter.
struct ShadowMap {
    // The image and the formulas both draw on Moments, rounding to float included, so they cannot
    // drift apart.
    static constexpr int kSize = 4;
    static constexpr double kPositive = 0.4, kNegative = 0.3; ///< The exponents of the exponential moments.
    // Runs from 0.15 to 0.81. A whole column adds at most 0.15, less than the step of 0.17 between
    // columns, so all sixteen depths differ.
    static double Depth(int x, int y) { return 0.15 + 0.17 * x + 0.05 * y; }
    /// The variance grows along the rows.
    static double Spread(int y) { return 0.002 * (y + 1); }
    static Color Moments(int x, int y, bool exponential) {
        const double d = Depth(x, y);
        if (!exponential) {
            // The second moment is the squared depth plus the spread, so the variance that a
            // filter recovers from a single texel is the spread.
            return Color(static_cast<float>(d), static_cast<float>(d * d + Spread(y)), 0.0f, 1.0f);
        }
        // The negative moment is minus an exponential and so grows with the depth like the
        // positive one. The same comparison then serves for both.
        const double p = std::exp(kPositive * d), n = -std::exp(-kNegative * d);
        return Color(static_cast<float>(p), static_cast<float>(p * p + Spread(y)), static_cast<float>(n),
                     static_cast<float>(n * n + Spread(y)));
    }
    static Image Make(bool exponential) {
        return Image(kSize, kSize, [=](int x, int y) { return Moments(x, y, exponential); });
    }

    /// The four texels about a receiver, in the order of the taps (GLSL addresses row 0 at v = 0), and the
    /// weights between them.
    struct Taps {
        // The order is (u, v), (u + t, v), (u, v + t), (u + t, v + t), with t one texel; Blend
        // relies on it.
        int x[4], y[4];
        double fx, fy;
    };
    static Taps About(double ndcX, double ndcY) {
        const double t = 1.0 / kSize;
        // Moving back by half a texel makes the whole part of the coordinate the lower texel and
        // the fraction the weight of the upper. The place 0.1 gives u 0.425, that is 1.7 texels:
        // columns 1 and 2 with weight 0.7.
        const double u = 0.5 * ndcX + 0.5 - 0.5 * t, v = 0.5 * ndcY + 0.5 - 0.5 * t;
        const auto texel = [](double c) { return std::clamp(int(std::floor(c * kSize)), 0, kSize - 1); };
        return {{texel(u), texel(u + t), texel(u), texel(u + t)},
                {texel(v), texel(v), texel(v + t), texel(v + t)},
                kSize * u - std::floor(kSize * u),
                kSize * v - std::floor(kSize * v)};
    }
    /// What the taps yield through `tap`, blended bilinearly.
    template <class Tap>
    static auto Blend(const Taps& s, Tap tap) {
        // Needs only a sum, a difference and a product with a number, so it blends lit fractions
        // as well as the four moments of a texel.
        const auto lerp = [](auto p, auto q, double f) { return p + (q - p) * f; };
        return lerp(lerp(tap(s.x[0], s.y[0]), tap(s.x[1], s.y[1]), s.fx),
                    lerp(tap(s.x[2], s.y[2]), tap(s.x[3], s.y[3]), s.fx), s.fy);
    }
};

// The upper bound on the lit share for a receiver at t, given the mean m1 and the mean square m2.
// A receiver no deeper than the mean is fully lit; beyond it the bound falls with the squared
// distance. With a mean of 0.5 and a variance of 0.004 a receiver at 0.6 gets 0.004 / 0.014, about
// 0.29. The minimum keeps the quotient defined for a flat map.
double Chebyshev(double t, double m1, double m2, double minimum) {
    const double p = t <= m1 ? 1 : 0;
    const double variance = std::max(m2 - m1 * m1, minimum);
    return std::max(p, variance / (variance + (t - m1) * (t - m1)));
}

// Cuts off the faint light below the threshold and stretches the rest back to 1: with 0.2, a light
// of 0.6 becomes 0.5. The threshold must be below 1.
double ReduceBleeding(double light, double threshold) {
    return Sat((light - threshold) / (1 - threshold));
}

// The four-tap filters over a map whose texels all differ: each tap must read its own texel and the blend
// weights must follow the receiver's place between the texel centres. Each receiver lies amid the depths of
// its own texels, so that a tap read elsewhere changes the result.
TEST_F(SurfaceRows, TheFourTapFiltersBlendTheirOwnTexels) {
    const Image depths = ShadowMap::Make(false), exponentials = ShadowMap::Make(true);
    // The four channels of a texel in double precision, with just the operations that
    // ShadowMap::Blend asks for.
    struct Moments {
        double m[4];
        Moments operator+(const Moments& o) const {
            return {{m[0] + o.m[0], m[1] + o.m[1], m[2] + o.m[2], m[3] + o.m[3]}};
        }
        Moments operator-(const Moments& o) const {
            return {{m[0] - o.m[0], m[1] - o.m[1], m[2] - o.m[2], m[3] - o.m[3]}};
        }
        Moments operator*(double f) const { return {{m[0] * f, m[1] * f, m[2] * f, m[3] * f}}; }
    };
    const auto moments = [](bool exponential) {
        return [=](int x, int y) {
            const Color c = ShadowMap::Moments(x, y, exponential);
            return Moments{{c[0], c[1], c[2], c[3]}};
        };
    };
    // The third place has w 2, so a filter that leaves out this division would read other texels.
    const auto taps = [](const Args& a) { return ShadowMap::About(a[1][0] / a[1][3], a[1][1] / a[1][3]); };
    const std::vector<Values> places = {{0.1, -0.3, 1}, {-0.4, 0.35, 1}, {0.6, 0.2, 2}, {-0.05, -0.55, 1}};
    const int size = ShadowMap::kSize;
    const double threshold = 0.2;

    Case pcf4{"shadowPCF4",
              {},
              [&](const Args& a) {
                  const double z = Sat(a[1][2] / a[1][3]);
                  // Compares each tap first and blends the answers. The moment filters below do it
                  // the other way round, blending the moments and comparing once.
                  return R1(ShadowMap::Blend(
                      taps(a), [&](int x, int y) { return ShadowMap::Depth(x, y) >= z ? 1.0 : 0.0; }));
              },
              nullptr,
              1e-5,
              &depths};
    Case variance{"varianceShadow",
                  {},
                  [&](const Args& a) {
                      const Moments m = ShadowMap::Blend(taps(a), moments(false));
                      return R1(ReduceBleeding(Chebyshev(a[2][0], m.m[0], m.m[1], 1e-6), a[5][0]));
                  },
                  nullptr,
                  1e-4,
                  &depths};
    Case exponential{"expVarianceShadow",
                     {},
                     [&](const Args& a) {
                         const double dl = a[2][0];
                         const Moments m = ShadowMap::Blend(taps(a), moments(true));
                         const double tp = std::exp(a[5][0] * dl), tn = -std::exp(-a[5][1] * dl);
                         // The smaller of the two bounds counts. The floor for the positive moment
                         // grows with the square of the warped depth, as the moment's own scale
                         // does; the negative one has a fixed floor.
                         const double light = std::min(Chebyshev(tn, m.m[2], m.m[3], 1e-6),
                                                       Chebyshev(tp, m.m[0], m.m[1], 0.001 * tp * tp));
                         return R1(ReduceBleeding(light, a[6][0]));
                     },
                     nullptr,
                     1e-4,
                     &exponentials};
    for (const Values& place : places) {
        const double w = place[2];
        const ShadowMap::Taps s = ShadowMap::About(place[0] / w, place[1] / w);
        double lowest = 1, highest = 0;
        for (int k = 0; k < 4; ++k) {
            lowest = std::min(lowest, ShadowMap::Depth(s.x[k], s.y[k]));
            highest = std::max(highest, ShadowMap::Depth(s.x[k], s.y[k]));
        }
        // Between the texels' depths for the comparison; a little behind their mean for the moments.
        const double between = 0.5 * (lowest + highest) + 0.001;
        const double mean = ShadowMap::Blend(s, [](int x, int y) { return ShadowMap::Depth(x, y); });
        // Depth and position are multiplied by w, so that the division gives back the intended
        // place.
        const Values pl = {place[0], place[1], between * w, w};
        // The four depths are d, d + 0.05, d + 0.17 and d + 0.22, and the receiver is at d +
        // 0.111. Both left taps are in shadow and both right ones lit, so the expected value is
        // the horizontal weight, 0.7 for the first place.
        pcf4.rows.push_back({{}, pl, {double(size)}});
        variance.rows.push_back({{}, pl, {mean + 0.03}, {double(size)}, {0.0}, {threshold}});
        exponential.rows.push_back({{},
                                    pl,
                                    {mean + 0.2},
                                    {double(size)},
                                    {0.0},
                                    {ShadowMap::kPositive, ShadowMap::kNegative},
                                    {threshold}});
    }
    for (const Case& c : {pcf4, variance, exponential}) {
        const std::vector<Result> got = Run(c);
        for (std::size_t row = 0; row < got.size(); ++row) {
            EXPECT_NEAR(got[row][0], c.formula(c.rows[row])[0], c.tolerance) << c.fragment << ", row " << row;
        }
    }
}

// The soft filter over a map whose depths differ: the penumbra, and with it the radius of the filter, follows
// the mean depth of the blockers that the search finds. The disk, the light's size and its near plane are the
// filter's own constants. No tap lies near a texel's edge, where the device's rounding could move it.
TEST_F(SurfaceRows, TheSoftFilterWidensWithTheBlockersMeanDepth) {
    const Image depths = ShadowMap::Make(false);
    static constexpr double kDisk[16][2] = {
        {-0.94201624, -0.39906216}, {0.94558609, -0.76890725},  {-0.094184101, -0.92938870},
        {0.34495938, 0.29387760},   {-0.91588581, 0.45771432},  {-0.81544232, -0.87912464},
        {-0.38277543, 0.27676845},  {0.97484398, 0.75648379},   {0.44323325, -0.97511554},
        {0.53742981, -0.47373420},  {-0.26496911, -0.41893023}, {0.79197514, 0.19090188},
        {-0.24188840, 0.99706507},  {-0.81409955, 0.91437590},  {0.19984126, 0.78641367},
        {0.14383161, -0.14100790}};
    const double lightUV = 0.5 / 3.75, nearPlane = 9.5;
    const int size = ShadowMap::kSize;
    // The least distance of any tap from a texel's edge, in texels. The reads of the formula lower
    // it as a side effect, so it means something only after the expected values have been
    // computed.
    double margin = 1;
    // The stored depth under uv + disk * radius, clamped to the map as the sampler does.
    const auto read = [&](double u, double v, int i, double radius) {
        const auto texel = [&](double c) {
            const double t = c * size;
            // Coordinates outside the map are clamped to the border texel, where rounding cannot
            // change the result, so they do not count.
            if (t > 0 && t < size) {
                margin = std::min(margin, std::abs(t - std::round(t)));
            }
            return std::clamp(int(std::floor(t)), 0, size - 1);
        };
        return ShadowMap::Depth(texel(u + kDisk[i][0] * radius), texel(v + kDisk[i][1] * radius));
    };
    const Formula soft = [&](const Args& a) {
        const double x = a[1][0] / a[1][3], y = a[1][1] / a[1][3], z = a[1][2] / a[1][3];
        const double u = 0.5 * x + 0.5, v = 0.5 * y + 0.5, receiver = z - a[2][0];
        const double search = lightUV * (z - nearPlane) / z;
        double sum = 0, blockers = 0;
        for (int i = 0; i < 16; ++i) {
            const double d = read(u, v, i, search);
            if (d < receiver) {
                sum += d;
                blockers += 1;
            }
        }
        // No blocker means full light, and the division by their number below must not be reached.
        if (blockers == 0) {
            return R1(1);
        }
        const double mean = sum / blockers;
        // The filter widens with the gap between the receiver and the mean blocker, so a wrong
        // mean from the search shows as a different set of taps here.
        const double radius = (z - mean) / mean * lightUV * nearPlane / z;
        double occluded = 0;
        for (int j = 0; j < 16; ++j) {
            occluded += read(u, v, j, radius) < receiver ? 1 : 0;
        }
        return R1(1 - occluded / 16);
    };
    Case c{"shadowPCSS", {}, soft, nullptr, 1e-6, &depths};
    for (const Values& pl : {Values{-0.3, -0.6, 0.8, 1}, Values{0.8, 0.4, 0.4, 1},
                             Values{-0.4, 0.35, 0.71, 1}, Values{-0.4, -0.2, 1.2, 2}}) {
        c.rows.push_back({{}, pl, {0.0005}});
    }
    const std::vector<Result> got = Run(c);
    for (std::size_t row = 0; row < got.size(); ++row) {
        const double expected = c.formula(c.rows[row])[0];
        // A result of 0 or 1 would come out for many radii. Only a partly shadowed receiver tells
        // whether the radius is right.
        EXPECT_GT(expected, 0.0) << "row " << row;
        EXPECT_LT(expected, 1.0) << "row " << row;
        EXPECT_NEAR(got[row][0], expected, 1e-6) << "row " << row;
    }
    // Has to stay last, after the loop has run the formula for every row. It confirms that no tap
    // came so near an edge that the device could have read the neighbour.
    EXPECT_GT(margin, 1e-3);
}

// The cascaded filter picks its cascade by the view depth, takes that cascade's matrix and reads its quarter
// of the atlas: 0 and 1 in the upper half of a map drawn into a target, whose rows run upwards, 2 and 3 in
// the lower half. Each receiver lies amid the depths of its own four texels, far from those of the others.
TEST_F(SurfaceRows, TheCascadedFilterReadsTheQuarterOfItsCascade) {
    constexpr int kAtlas = 8;
    // Different for each of the 64 texels, from 0.05 to 0.855, so a read in the wrong quarter
    // gives a wrong depth.
    const auto depth = [](int x, int y) { return 0.05 + 0.06 * x + 0.055 * y; };
    const Image map(kAtlas, kAtlas,
                    [&](int x, int y) { return Color(static_cast<float>(depth(x, y)), 0.0f, 0.0f, 1.0f); });
    // Cascade k scales x and y by 1 + 0.1 k and moves them by (0.05 k, -0.03 k).
    Values matrices;
    // Each matrix differs from the others in scale and offset, so taking the wrong one moves the
    // point. They are laid end to end, and cascade k starts at number 16 k.
    for (int k = 0; k < 4; ++k) {
        const double s = 1 + 0.1 * k;
        const Values m = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, 0.05 * k, -0.03 * k, 0, 1};
        matrices.insert(matrices.end(), m.begin(), m.end());
    }
    const double t = 1.0 / kAtlas;
    // The four stored depths about a point of cascade `index`, and the weights between them.
    struct Taps {
        double a, b, c, d, fx, fy;
    };
    const auto taps = [&](int index, double x, double y) {
        // A quarter spans half the atlas, so -1 to 1 is scaled by 0.25 about the quarter's centre:
        // even cascades on the left, odd ones on the right. The first receiver, at 0.13 in cascade
        // 0, gives u 0.22, that is 1.76 texels: columns 1 and 2 with weight 0.76.
        const double u = 0.25 * x + (index % 2 == 0 ? 0.25 : 0.75) - 0.5 * t;
        const double v = 0.25 * y + (index < 2 ? 0.75 : 0.25) - 0.5 * t;
        const auto at = [&](double tu, double tv) {
            const auto texel = [&](double c) {
                return std::clamp(int(std::floor(c * kAtlas)), 0, kAtlas - 1);
            };
            return depth(texel(tu), texel(tv));
        };
        return Taps{at(u, v),
                    at(u + t, v),
                    at(u, v + t),
                    at(u + t, v + t),
                    kAtlas * u - std::floor(kAtlas * u),
                    kAtlas * v - std::floor(kAtlas * v)};
    };
    const auto place = [&](int index, const Values& pw) {
        const double* m = &matrices[16 * index];
        // The matrices only scale and move, so the diagonal and the last row are enough.
        return std::pair{pw[0] * m[0] + m[12], pw[1] * m[5] + m[13]};
    };
    const Formula shadowed = [&](const Args& a) {
        // The sense turns a view depth that counts downwards into a positive one: -1.5 with sense
        // -1 is 1.5 and lies in cascade 1.
        const double viewDepth = a[1][2] * a[6][0];
        int index = 0;
        for (int c = 0; c < 4; ++c) {
            // Counts the splits that the depth has passed: 2.5 passes 1 and 2 and gives cascade 2.
            // A depth of 6 passes all four and is held at the last cascade below.
            index += viewDepth > a[3][c] ? 1 : 0;
        }
        index = std::min(index, 3);
        const auto [x, y] = place(index, a[0]);
        const double z = a[0][2];
        // Tested after the cascade's matrix has been applied. A point at 0.97 lies inside as
        // given, but cascade 3 moves it to about 1.41, and it counts as lit.
        if (std::abs(x) > 1 || std::abs(y) > 1 || std::abs(z) > 1) {
            return R1(1);
        }
        const Taps s = taps(index, x, y);
        const auto lit = [&](double stored) { return stored >= z ? 1.0 : 0.0; };
        return R1(Lerp(Lerp(lit(s.a), lit(s.b), s.fx), Lerp(lit(s.c), lit(s.d), s.fx), s.fy));
    };
    Case c{"shadowCSM4", {}, shadowed, nullptr, 1e-5, &map};
    const Values splits = {1, 2, 3, 4};
    for (const auto& [xy, viewDepth, sense, index] :
         {std::tuple{Values{0.13, -0.21}, 0.5, 1.0, 0}, std::tuple{Values{-0.37, 0.29}, 1.5, 1.0, 1},
          std::tuple{Values{0.41, 0.07}, 2.5, 1.0, 2}, std::tuple{Values{-0.19, -0.43}, 3.5, 1.0, 3},
          std::tuple{Values{0.23, 0.33}, 6.0, 1.0, 3}, std::tuple{Values{0.31, -0.11}, -1.5, -1.0, 1}}) {
        // Between the lowest and the highest of the four depths.
        const auto [x, y] = place(index, xy);
        const Taps s = taps(index, x, y);
        // The receiver's depth is set from the four depths of the expected cascade. It lies above
        // the two left ones and below the two right ones, so the expected value is the horizontal
        // weight.
        const double z = 0.5 * (std::min({s.a, s.b, s.c, s.d}) + std::max({s.a, s.b, s.c, s.d})) + 0.001;
        c.rows.push_back(
            {{xy[0], xy[1], z}, {0, 0, viewDepth}, {}, splits, matrices, {double(kAtlas)}, {sense}});
    }
    // Outside the cascade's map, beside it and behind it.
    c.rows.push_back({{0.97, 0.1, 0.5}, {0, 0, 3.5}, {}, splits, matrices, {double(kAtlas)}, {1}});
    // Inside the map sideways but at depth 1.2, which the test on z has to let through as lit.
    c.rows.push_back({{0.1, 0.1, 1.2}, {0, 0, 0.5}, {}, splits, matrices, {double(kAtlas)}, {1}});
    const std::vector<Result> got = Run(c);
    for (std::size_t row = 0; row < got.size(); ++row) {
        EXPECT_NEAR(got[row][0], shadowed(c.rows[row])[0], 1e-5) << "row " << row;
    }
}

// The point-light filters over a cube map that holds one depth everywhere, with its moments: each compares
// the receiver's distance from the light, normalised over the light's range, with what is stored.
TEST_F(SurfaceRows, ThePointLightFiltersCompareTheNormalisedDistance) {
    constexpr double kStored = 0.5, kSpread = 0.004, kPositive = 0.4, kNegative = 0.3, kThreshold = 0.2;
    // The moments of the one stored depth, warped as the exponential filter warps the receiver's.
    const double p = std::exp(kPositive * kStored), n = -std::exp(-kNegative * kStored);
    const Color depths(static_cast<float>(kStored), static_cast<float>(kStored * kStored + kSpread), 0.0f,
                       1.0f);
    const Color exponentials(static_cast<float>(p), static_cast<float>(p * p + kSpread),
                             static_cast<float>(n), static_cast<float>(n * n + kSpread));
    const auto distance = [](const Args& a) {
        const V3 d = Sub(Xyz(a[1]), Xyz(a[2]));
        // The range's first number is the near distance, its second the far one. With 1 and 9 the
        // five points below lie at about 0.18, 0.5, 0.61, 0.88 and, clamped, 1.
        return Sat((std::sqrt(Dot(d, d)) - a[3][0]) / (a[3][1] - a[3][0]));
    };
    Case omni{"shadowOmni",
              {},
              [&](const Args& a) { return R1(kStored >= distance(a) ? 1.0 : 0.0); },
              nullptr,
              1e-6};
    // Set by name, since map comes before it in the aggregate. The colour is a local of this test
    // and outlives the runs below.
    omni.cube = &depths;
    Case variance{"varianceShadowCube",
                  {},
                  [&](const Args& a) {
                      const double light = Chebyshev(distance(a), kStored, kStored * kStored + kSpread, 1e-6);
                      return R1(ReduceBleeding(light, a[5][0]));
                  },
                  nullptr,
                  1e-4};
    variance.cube = &depths;
    Case exponential{"expVarianceShadowCube",
                     {},
                     [&](const Args& a) {
                         const double d = distance(a), tp = std::exp(a[6][0] * d),
                                      tn = -std::exp(-a[6][1] * d);
                         const double light = std::min(Chebyshev(tn, n, n * n + kSpread, 1e-6),
                                                       Chebyshev(tp, p, p * p + kSpread, 0.001 * tp * tp));
                         return R1(ReduceBleeding(light, a[7][0]));
                     },
                     nullptr,
                     1e-4};
    exponential.cube = &exponentials;
    const Values light = {1, -2, 0.5}, range = {1, 9};
    // Nearer than the stored depth, on it, a little and far behind it, and beyond the range.
    for (const Values& pw : {Values{3, -1, 1.5}, Values{-4, -2, 0.5}, Values{1, 3.5, 2.5}, Values{7, 2, -3},
                             Values{1, -2, 12}}) {
        // The three filters share the first five inputs. After them the formulas read the
        // threshold at 5 for the variance filter, but the exponents at 6 and the threshold at 7
        // for the exponential one.
        omni.rows.push_back({{}, pw, light, range, {512}});
        variance.rows.push_back({{}, pw, light, range, {512}, {kThreshold}});
        exponential.rows.push_back({{}, pw, light, range, {512}, {0}, {kPositive, kNegative}, {kThreshold}});
    }
    for (const Case& c : {omni, variance, exponential}) {
        const std::vector<Result> got = Run(c);
        for (std::size_t row = 0; row < got.size(); ++row) {
            EXPECT_NEAR(got[row][0], c.formula(c.rows[row])[0], c.tolerance) << c.fragment << ", row " << row;
        }
    }
}

// The gobo tints the light with the texel that the point projects onto, by its density; outside the light's
// projection the record passes unchanged.
TEST_F(SurfaceRows, TheGoboTintsTheLightWithItsTexel) {
    const Image map = ShadowMap::Make(false);
    const Values incoming = {1, 0.5, 0.25, 0.2, 0.4, 0.6, 0, 0.6, 0.8, 0.7, 0.3, 0.3, 0.3, 0.9, 0.9, 0.9};
    const auto expected = [](int first) {
        // The index is copied into the inner lambda, which is used after the outer call has ended.
        return [=](const Args& a) {
            const V3 light = {a[0][first], a[0][first + 1], a[0][first + 2]};
            const double w = a[2][3], x = a[2][0] / w, y = a[2][1] / w, z = a[2][2] / w;
            // All bounds are strict, so a point on the border of the projection is outside and
            // keeps its light.
            if (!(std::abs(x) < 1 && std::abs(y) < 1 && z > 0 && z < 1)) {
                return R3(light);
            }
            const auto texel = [](double c) {
                return std::clamp(int(std::floor(c * ShadowMap::kSize)), 0, ShadowMap::kSize - 1);
            };
            const Color c = ShadowMap::Moments(texel(0.5 * x + 0.5), texel(0.5 * y + 0.5), false);
            const double density = a[3][0];
            // The density blends from the light to the texel's colour: 1 replaces the light, 0
            // keeps it. The second row projects to texel (1, 3) with depth 0.47 and density 0.4,
            // so the red of the diffuse light goes from 1 to 0.788.
            return R3({Lerp(light[0], c[0], density), Lerp(light[1], c[1], density),
                       Lerp(light[2], c[2], density)});
        };
    };
    const std::vector<Args> rows = {{incoming, {}, {0.1, -0.3, 0.5, 1}, {1}},
                                    {incoming, {}, {-0.9, 1.3, 1, 2}, {0.4}},
                                    {incoming, {}, {0.6, 0.2, 0.5, 1}, {0}},
                                    {incoming, {}, {1.2, 0.2, 0.5, 1}, {1}},
                                    {incoming, {}, {0.2, 0.2, 1.5, 1}, {1}}};
    // The number is where the member starts in the flat record, which the formula needs because it
    // sees only the numbers.
    for (const auto& [member, first] : {std::pair{"diffuseI", 0}, std::pair{"specularI", 3}}) {
        Case c{"gobo1", rows, expected(first), member, 1e-6, &map};
        const std::vector<Result> got = Run(c);
        for (std::size_t row = 0; row < got.size(); ++row) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(got[row][i], c.formula(c.rows[row])[i], 1e-6) << member << ", row " << row;
            }
        }
    }
}

} // namespace
} // namespace Vyr::Test
