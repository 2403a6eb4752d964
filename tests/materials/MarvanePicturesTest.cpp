// Spheres of the five Marvane types, drawn on the OpenGL device from their compiled graphs under one distant
// light, against the same shading computed here in double precision; and a white furnace of many lights in
// which the layered and metal types reflect no more than they receive.

#include "materials/LitGraphs.h"
#include "materials/MarvaneSupport.h"
#include "support/PictureTest.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace Vyr::Test {
namespace {

using namespace Devices;

// Drives one set of numbers along two paths and compares the results. Configure and Give put a
// Values into a material and its effect instance, which Sphere draws into a float target. Shade
// works out the same Values on the frame that FrameAt rebuilds for each pixel, and ExpectShading
// holds the two against each other. Configure has to run before the material is compiled or
// converted, because the graph takes its distributions from the material. The furnace test does
// not use Shade: it adds up many draws and only bounds the brightest component.
constexpr double kPi = 3.141592654; // as the texts write it

using V3 = std::array<double, 3>;

V3 operator+(const V3& a, const V3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
V3 operator-(const V3& a, const V3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
V3 operator*(const V3& a, const V3& b) {
    return {a[0] * b[0], a[1] * b[1], a[2] * b[2]};
}
V3 operator*(double s, const V3& a) {
    return {s * a[0], s * a[1], s * a[2]};
}
V3 Splat(double s) {
    return {s, s, s};
}
double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
V3 Cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// The vector must not be zero: the division would give an infinity and the products NaN.
V3 Normalize(const V3& a) {
    return (1.0 / std::sqrt(Dot(a, a))) * a;
}
// The weights add up to 1, so a grey keeps its own value; the compensation terms in Shade rely on
// this to vanish for grey colours.
double Luminance(const V3& c) {
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
}
double Fifth(double x) {
    return x * x * x * x * x;
}

// ---- the shading of the graphs, in double precision ------------------------------------------------------

/// The values that a test gives the compiled effect.
struct Values {
    MarvaneMaterial::MaterialTypeEnum type;
    // 0 selects the Beckmann branches of Distribution and Masking, any other value the GGX ones.
    // Configure casts the same number to the material's microfacet enum, so the two numberings
    // have to agree.
    int ndf = 1;
    V3 albedo{0.9, 0.8, 0.7};
    double roughness = 0.4;
    V3 diffuse{0.5, 0.3, 0.2};
    double reflect = 0.04;      ///< Opaque and layered top.
    V3 reflect3{0.9, 0.6, 0.3}; ///< Metal and glazing.
    // Share of the bottom lobe under the layered top; the rest, 1 - fraction, goes to the diffuse
    // colour.
    double fraction = 0.5;
    int bottomNdf = 0;
    V3 bottomReflect{0.9, 0.7, 0.5};
    double bottomRoughness = 0.3;
    double ior = 1.5;
    V3 absorption{0.8, 0.6, 0.4};
    V3 transmission{0.7, 0.8, 0.9};
    double transmissionRoughness = 0.2;
};

// Unit vectors in one common space: normal, tangent and binormal, then l towards the light and v
// towards the viewer, both pointing away from the surface.
struct Frame {
    V3 n, t, b, l, v;
};

// Returns the two alphas and, as third component, the larger of their squares, which is what
// Masking reads. Roughness 0.4 without anisotropy gives 0.16, 0.16 and 0.0256. The lower limit of
// 0.001 keeps the divisions in Distribution finite, and the upper limit is tighter for Beckmann.
V3 ToAlpha(int ndf, double roughness, double anisotropy) {
    const double limit = ndf == 0 ? 0.7 : 1.0, r = roughness * (1 - anisotropy);
    const double u = std::clamp(roughness * roughness, 0.001, limit), w = std::clamp(r * r, 0.001, limit);
    return {u, w, std::max(u * u, w * w)};
}

// h is the half vector in the tangent frame, with its cosine to the normal in h[2]. Beckmann
// divides by that cosine, so it must not be zero. Along the normal both branches come to 1 / (pi *
// alpha * alpha), about 12.4 for alpha 0.16.
double Distribution(int ndf, const V3& alpha, const V3& h) {
    if (ndf == 0) {
        const double inv = 1 / (h[2] * h[2]);
        const double e = -(h[0] * h[0] / (alpha[0] * alpha[0]) + h[1] * h[1] / (alpha[1] * alpha[1])) * inv;
        return inv * inv * std::exp(e) / (alpha[0] * alpha[1] * kPi);
    }
    const double xyz =
        h[0] * h[0] / (alpha[0] * alpha[0]) + h[1] * h[1] / (alpha[1] * alpha[1]) + h[2] * h[2];
    return 1 / (alpha[0] * alpha[1] * kPi * xyz * xyz);
}

// Masking for one direction; Lobe multiplies the results for light and viewer. a2 is the squared
// alpha times the squared tangent of the angle to the normal: with 0.0256 and a cosine of 0.5 it
// is 0.0256 * 3 = 0.0768, and the GGX branch gives about 0.98.
double Masking(int ndf, const V3& alpha, double cosine) {
    const double a2 = alpha[2] * (1 / (cosine * cosine) - 1);
    if (ndf != 0) {
        return 2 / (1 + std::sqrt(1 + a2));
    }
    // The Beckmann fit is used only from here up. At the limit s is 1.6 and the fraction below is
    // about 1.00006, so the two pieces meet without a visible step, and 1 / a2 never divides by
    // zero.
    if (a2 < 0.390625) {
        return 1;
    }
    const double i = 1 / a2, s = std::sqrt(i);
    return (3.535 * s + 2.181 * i) / (1 + 2.276 * s + 2.577 * i);
}

// Runs from f0 when looking straight on to 1 at grazing angles: f0 0.04 gives 0.04 at cosine 1,
// 0.07 at 0.5 and 1 at 0.
V3 Schlick(const V3& f0, double cosine) {
    return f0 + Fifth(1 - cosine) * (Splat(1) - f0);
}

// Schlick's curve with a lower end point for rough surfaces. From alpha 0.7 upwards t is 1 and the
// result stays at f0 for every angle; with alpha 0.16 and f0 0.04, t is about 0.23 and the grazing
// value about 0.78 in place of 1.
V3 RoughFresnel(const V3& f0, double cosine, const V3& alpha) {
    const double t = std::min(0.7, alpha[0]) / 0.7;
    const V3 largest = Splat(1) + t * (f0 - Splat(1));
    return f0 + Fifth(1 - cosine) * (largest - f0);
}

// Cosines between normal, light, viewer and half vector. vh serves for the light as well, since
// the half vector makes the same angle with both.
struct Cosines {
    double nl, nv, nh, vh;
};

/// D G F / (4 N.L N.V), isotropic and unrotated.
V3 Lobe(int ndf, double roughness, const V3& f0, const Frame& f, const Cosines& c) {
    const V3 h = Normalize(f.l + f.v);
    const V3 alpha = ToAlpha(ndf, roughness, 0);
    // The half vector is expressed in the tangent frame here, as Distribution expects; its third
    // component is the cosine already at hand.
    const double d = Distribution(ndf, alpha, {Dot(h, f.t), Dot(h, f.b), c.nh});
    const double g = Masking(ndf, alpha, c.nl) * Masking(ndf, alpha, c.nv);
    // Divides by both cosines, so the caller must have checked that they are positive; Shade does
    // so through lit.
    return (d * g / (4 * c.nl * c.nv)) * Schlick(f0, c.vh);
}

/// The colour and alpha of a pixel lit by one light of colour `light` with no environment light.
std::array<double, 4> Shade(const Values& m, const Frame& f, const V3& light) {
    // Light and viewer exactly opposite would make this vector NaN, but then N.L and N.V have
    // opposite signs or are zero, lit is false and nothing reads it.
    const V3 h = Normalize(f.l + f.v);
    const Cosines c{Dot(f.n, f.l), Dot(f.n, f.v), Dot(f.n, h), Dot(f.v, h)};
    // Both sides have to be above the surface. Otherwise the colour stays black, while the
    // transparent and glazing types still work out their opacity.
    const bool lit = c.nl > 0 && c.nv > 0;
    V3 brdf = Splat(0);
    double opacity = 1;
    switch (m.type) {
        case MarvaneMaterial::Opaque:
            if (lit) {
                // Despite its name, brdf already holds the light's colour and the cosine. The
                // albedo tints only the specular lobe, not the diffuse part.
                brdf = c.nl * light *
                       ((1 / kPi) * m.diffuse + Lobe(m.ndf, m.roughness, Splat(m.reflect), f, c) * m.albedo);
            }
            break;
        case MarvaneMaterial::Metal:
            if (lit) {
                brdf = c.nl * light * Lobe(m.ndf, m.roughness, m.reflect3, f, c) * m.albedo;
            }
            break;
        case MarvaneMaterial::Layered:
            if (lit) {
                const V3 top = Lobe(m.ndf, m.roughness, Splat(m.reflect), f, c);
                const V3 bottom = Lobe(m.bottomNdf, m.bottomRoughness, m.bottomReflect, f, c);
                // What the top lets through on the way in times what it lets through on the way
                // out. With f0 0.04 and both cosines 1 it is 0.96 * 0.96 = 0.9216. This keeps the
                // layers below from adding to energy that the top has already reflected.
                const V3 amount = (Splat(1) - Schlick(Splat(m.reflect), c.nl)) *
                                  (Splat(1) - Schlick(Splat(m.reflect), c.nv));
                const V3 under = (1 - m.fraction) * (c.nl * light * ((1 / kPi) * m.diffuse)) +
                                 m.fraction * (c.nl * light * bottom);
                brdf = c.nl * light * top * m.albedo + amount * under;
            }
            break;
        case MarvaneMaterial::Transparent: {
            const double illuminance = Luminance(m.absorption);
            // Reflectance at normal incidence from the index of refraction: 1.5 gives (-0.5 / 2.5)
            // squared, 0.04.
            const double r = std::pow((1 - m.ior) / (1 + m.ior), 2);
            if (lit) {
                // Only the tint's departure from its own luminance is added. For 0.8, 0.6, 0.4 the
                // luminance is 0.637, so red gains while green and blue go negative; the cut at
                // zero on output is there for such cases.
                const V3 compensation = (1 / kPi) * (m.absorption - Splat(illuminance));
                brdf = c.nl *
                       (light * compensation + light * Lobe(m.ndf, m.roughness, Splat(r), f, c) * m.albedo);
            }
            const V3 fresnel = RoughFresnel(Splat(r), c.nv, ToAlpha(m.ndf, m.roughness, 0));
            const double average = (fresnel[0] + fresnel[1] + fresnel[2]) / 3;
            // Seen straight on with the default values, this is 1 - 0.96 * 0.637, about 0.39.
            opacity = std::clamp(1 - (1 - average) * illuminance, 0.15, 0.95);
            break;
        }
        case MarvaneMaterial::Glazing: {
            V3 adjusted;
            for (int i = 0; i < 3; ++i) {
                // Caps transmission at what reflection leaves over: reflectances 0.08, 0.1, 0.12
                // turn 0.7, 0.8, 0.9 into 0.7, 0.8, 0.88. The tiny floor keeps the upper bound
                // above the lower one, as std::clamp requires, even for a reflectance of 1 or
                // more.
                adjusted[i] = std::clamp(m.transmission[i], 0.0, std::max(1 - m.reflect3[i], 0.00001));
            }
            const double illuminance = Luminance(adjusted);
            if (lit) {
                const V3 compensation = (1 / kPi) * (adjusted - Splat(illuminance));
                brdf = c.nl *
                       (Lobe(m.ndf, m.roughness, m.reflect3, f, c) * light * m.albedo + compensation * light);
            }
            // The opacity uses the transmission roughness, while the reflected lobe above uses the
            // surface roughness.
            const V3 alpha = ToAlpha(m.ndf, m.transmissionRoughness, 0);
            const V3 fresnel = RoughFresnel(m.reflect3, c.nv, alpha);
            // The extra term drops out for nearly smooth glass, below a transmission roughness of
            // 0.05. The default 0.2 gives alpha 0.04 and keeps it, so straight on the exponent is
            // -0.29 * 3.1415926 and surface about 0.40.
            const double e = alpha[0] < 0.0025 ? 0.0 : 0.25;
            const double surface = std::exp(-(alpha[0] + e) * c.nv * 3.1415926);
            const double through = (3 - fresnel[0] - fresnel[1] - fresnel[2]) / 3;
            opacity = std::clamp(1 - through * surface * illuminance, 0.01, 0.99);
            break;
        }
    }
    std::array<double, 4> out{};
    for (int i = 0; i < 3; ++i) {
        // Dividing by the opacity means that weighting the colour by alpha gives brdf back. The
        // lower clamps of 0.15 and 0.01 keep the divisor away from zero, and the other types
        // divide by 1.
        out[i] = std::max(brdf[i] / opacity, 0.0);
    }
    out[3] = opacity;
    return out;
}

// ---- the spheres ------------------------------------------------------------------------------------------

// The whole front half lies between the near and the far plane.
constexpr V3 kCentre{0, 0, 0.95};
// The pole nearest the camera is at z = 0.95 - 0.9 = 0.05 and the rim at 0.95.
constexpr double kRadius = 0.9;

/// The half of a sphere that faces the camera, with the normal and the tangent frame of each vertex.
/// Positions, normals, tangents and binormals.
std::array<std::vector<float>, 4> Hemisphere(int rings, int sectors) {
    std::vector<float> positions, normals, tangents, binormals;
    const auto vertex = [&](double theta, double phi) {
        // theta is measured from the pole that faces the camera, so theta 0 gives the normal (0,
        // 0, -1) and pi / 2 the rim.
        const V3 n{std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), -std::cos(theta)};
        const V3 t{-std::sin(phi), std::cos(phi), 0};
        // FrameAt builds its binormal with the same order of factors; change one and the other has
        // to follow.
        const V3 b = Cross(n, t);
        const V3 p = kCentre + kRadius * n;
        for (int i = 0; i < 3; ++i) {
            positions.push_back(static_cast<float>(p[i]));
            normals.push_back(static_cast<float>(n[i]));
            tangents.push_back(static_cast<float>(t[i]));
            binormals.push_back(static_cast<float>(b[i]));
        }
    };
    // Each cell becomes two triangles with unshared vertices, six per cell. In the first ring t0
    // is 0, so the second triangle collapses at the pole and covers nothing.
    for (int i = 0; i < rings; ++i) {
        const double t0 = std::numbers::pi / 2 * i / rings, t1 = std::numbers::pi / 2 * (i + 1) / rings;
        for (int j = 0; j < sectors; ++j) {
            const double p0 = 2 * std::numbers::pi * j / sectors,
                         p1 = 2 * std::numbers::pi * (j + 1) / sectors;
            vertex(t0, p0), vertex(t1, p0), vertex(t1, p1);
            vertex(t0, p0), vertex(t1, p1), vertex(t0, p1);
        }
    }
    return {positions, normals, tangents, binormals};
}

/// The frame of the sphere's point under a pixel, or nothing off the sphere and near its rim.
std::optional<Frame> FrameAt(double x, double y, const V3& l) {
    const double rr = x * x + y * y;
    // Leaves out the rim, where the normal turns fastest from pixel to pixel. The limit is 0.85 *
    // 0.81 = 0.6885, a radius of about 0.83 in picture coordinates.
    if (rr > 0.85 * kRadius * kRadius) {
        return std::nullopt;
    }
    const V3 n = Normalize({x, y, -std::sqrt(kRadius * kRadius - rr)});
    const double phi = std::atan2(y, x);
    const V3 t{-std::sin(phi), std::cos(phi), 0};
    // The view direction is the same for every pixel, which matches the local viewer being
    // switched off in the fixture.
    return Frame{n, t, Cross(n, t), l, {0, 0, -1}};
}

class MarvanePictures : public PictureTest {
protected:
    // With a local viewer the direction to the eye would change across the sphere, and FrameAt's
    // constant one would no longer fit.
    MarvanePictures() : PictureTest(40, 40) { mContext->LocalViewerEnabled(false); }

    /// The material's effect, compiled with one distant light in its selector.
    AutoPtr<IRenderEffect> Compile(MarvaneMaterial& material) {
        const MarvaneGraphs graphs(material);
        // An expectation and not an assertion, because GoogleTest's fatal assertions need a
        // function that returns void. The tests check the returned effect themselves.
        EXPECT_TRUE(graphs.built);
        return LitEffect(*mDevice, *graphs.Main(), "marvane");
    }

    static vec3<float> F3(const V3& v) {
        return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    }

    /// The test's values, as the material's own.
    static void Configure(MarvaneMaterial& material, const Values& m) {
        using Microfacet = MarvaneMaterialBase::MicrofacetTypeEnum;
        material.MaterialType(m.type);
        // The graph takes its distributions from the material, the alpha limits from the instance.
        material.SurfaceMicrofacetType(static_cast<Microfacet>(m.ndf));
        material.LayeredBottomMicrofacetType(static_cast<Microfacet>(m.bottomNdf));
        material.SurfaceAlbedo(ColorSource(F3(m.albedo)));
        material.SurfaceRoughness(FloatSource(static_cast<float>(m.roughness)));
        // Types with like inputs share one field of Values: opaque and layered share diffuse and
        // reflect, metal and glazing share reflect3. Shade reads the same fields, so both have to
        // change together.
        material.OpaqueDiffuseColor(ColorSource(F3(m.diffuse)));
        material.LayeredTopDiffuseColor(ColorSource(F3(m.diffuse)));
        material.OpaqueReflectance(FloatSource(static_cast<float>(m.reflect)));
        material.LayeredTopReflectance(FloatSource(static_cast<float>(m.reflect)));
        material.MetalReflectance(ColorSource(F3(m.reflect3)));
        material.GlazingReflectance(ColorSource(F3(m.reflect3)));
        material.LayeredFraction(FloatSource(static_cast<float>(m.fraction)));
        material.LayeredBottomReflectance(ColorSource(F3(m.bottomReflect)));
        material.LayeredBottomRoughness(FloatSource(static_cast<float>(m.bottomRoughness)));
        material.TransparentIndexOfRefraction(FloatSource(static_cast<float>(m.ior)));
        material.TransparentAbsorptionColor(ColorSource(F3(m.absorption)));
        material.GlazingTransmissionColor(ColorSource(F3(m.transmission)));
        material.GlazingTransmissionRoughness(FloatSource(static_cast<float>(m.transmissionRoughness)));
    }

    /// The material's values and, as a scheme would give them, one light and no environment light.
    static void Give(EffectInstance* instance, const MarvaneMaterial& material, const V3& direction,
                     const V3& light) {
        MarvaneMaterialAccess::WriteValues(material, instance->Effect()->Parameters(), instance->Values());
        // Shade knows no environment light, so any left here would show up as a difference in each
        // pixel.
        for (const char* none : {"IrradianceEnv", "SpecularEnv", "SpecularEnv1"}) {
            SetIf(instance, none, vec3<float>(0, 0, 0));
        }
        SetIf(instance, "ExtraOpacity", 1.0f);
        SetIf(instance, "distantLight_intensity", 1.0f);
        SetIf(instance, "distantLight_color", F3(light));
        SetIf(instance, "distantLight_specularColor", F3(light));
        SetIf(instance, "distantLight_direction", F3(direction));
    }

    /// The sphere in float RGBA.
    Image Sphere(EffectInstance* instance) {
        // Float components keep colours above 1 and the exact alpha, which an 8-bit target would
        // clip or round.
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, mDepthTarget, [&] {
            UseState("FillNoCull");
            Draw(mSphere, instance);
        });
        return ReadBack(target);
    }

    /// The sum of the sphere under each of the instances, added up in float RGBA.
    Image Summed(const std::vector<AutoPtr<EffectInstance>>& instances, SimpleMesh* sphere) {
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, mDepthTarget, [&] {
            UseState("FillNoCull");
            // Each instance draws the same mesh at the same depth. Less-or-equal lets the later
            // passes through, where a strict less would keep only the first.
            UseState("ZLessEqual");
            UseState("BlendAdd");
            for (EffectInstance* instance : instances) {
                Draw(sphere, instance);
            }
        });
        return ReadBack(target);
    }

    // Centre of a pixel in picture coordinates from -1 to 1: with 40 pixels, column 0 is at
    // -0.975. Rows count downwards, so row 0 is at +0.975. The sphere's x and y are in the same
    // coordinates.
    double PixelX(int x) const { return -1 + (2 * x + 1.0) / mWidth; }
    double PixelY(int y) const { return 1 - (2 * y + 1.0) / mHeight; }

    /// Each pixel of the sphere against the material's shading for the light from `l`, where more than half
    /// of the picture is the sphere.
    void ExpectShading(const Image& picture, const Values& m, const V3& l, const V3& light) const {
        int compared = 0;
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                const std::optional<Frame> frame = FrameAt(PixelX(x), PixelY(y), l);
                if (!frame) {
                    continue;
                }
                const std::array<double, 4> expected = Shade(m, *frame, light);
                const Color& got = picture.At(x, y);
                for (int i = 0; i < 4; ++i) {
                    // What is left is the mesh's: the normals are interpolated across its facets.
                    EXPECT_NEAR(got[i], expected[i], 5e-3 * std::max(1.0, std::abs(expected[i])))
                        << "pixel " << x << ", " << y << ", component " << i;
                }
                ++compared;
            }
        }
        // Guards against a comparison that skips nearly everything. The disc FrameAt accepts
        // covers pi * 0.6885 / 4, about 54 percent of the picture, so there is little room to
        // shrink the sphere or the limit.
        EXPECT_GT(compared, mWidth * mHeight / 2);
    }

    AutoPtr<SimpleMesh> MakeSphere(int rings, int sectors) {
        const auto [positions, normals, tangents, binormals] = Hemisphere(rings, sectors);
        using U = EVertexFieldUsage;
        using T = EVertexFieldType;
        return MeshOf(EPrimitiveType::TriangleList, {{U::Position, T::Float3, positions},
                                                     {U::Normal, T::Float3, normals},
                                                     {U::Tangent, T::Float3, tangents},
                                                     {U::Binormal, T::Float3, binormals}});
    }

    // 96 rings of 192 sectors make 110592 vertices. A coarser mesh interpolates its normals less
    // exactly and eats into the tolerance of ExpectShading.
    const AutoPtr<SimpleMesh> mSphere = MakeSphere(96, 192);
};

// The defaults of Values with a few changes by type. Metal here and the layered bottom, whose
// default is 0, are what take these pictures through the Beckmann branches.
Values ValuesOf(MarvaneMaterial::MaterialTypeEnum type) {
    Values m{type};
    if (type == MarvaneMaterial::Metal) {
        m.ndf = 0; // the Beckmann distribution
    }
    if (type == MarvaneMaterial::Glazing) {
        // The default 0.9, 0.6, 0.3 would cap transmission at 0.1, 0.4 and 0.7, so the glazing's
        // own transmission colour would not count in any channel.
        m.reflect3 = {0.08, 0.1, 0.12};
    }
    return m;
}

const MarvaneMaterial::MaterialTypeEnum kTypes[] = {MarvaneMaterial::Opaque, MarvaneMaterial::Metal,
                                                    MarvaneMaterial::Layered, MarvaneMaterial::Transparent,
                                                    MarvaneMaterial::Glazing};

TEST_F(MarvanePictures, EachTypeShadesASphereAsItsFormulas) {
    const V3 direction{0.4, -0.6, 0.6};
    const V3 light{0.8, 0.75, 0.7};
    // The light's direction is the way it travels, while the shading wants the unit vector towards
    // it: (0.4, -0.6, 0.6) becomes about (-0.43, 0.64, -0.64).
    const V3 l = Normalize(-1.0 * direction);
    for (const auto type : kTypes) {
        SCOPED_TRACE(type);
        MarvaneMaterial material;
        const Values m = ValuesOf(type);
        Configure(material, m);
        const AutoPtr<IRenderEffect> effect = Compile(material);
        ASSERT_TRUE(effect);
        const AutoPtr<EffectInstance> instance = effect->NewInstance();
        Give(instance, material, direction, light);
        const Image picture = Sphere(instance);
        ExpectShading(picture, m, l, light);
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// The whole road: the material's own instance, drawn in a scheme that holds one directional light.
TEST_F(MarvanePictures, InstancesFromTheMaterialDrawInTheLightOfTheScheme) {
    const V3 direction{0.4, -0.6, 0.6};
    const V3 light{0.8, 0.75, 0.7};
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    BasicLightValues values;
    values.type = ELightType::Directional;
    values.color = values.specularColor = F3(light);
    values.direction = F3(direction);
    scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
    mContext->LocalGraphicScheme(scheme);
    const V3 l = Normalize(-1.0 * direction);
    for (const auto type : kTypes) {
        SCOPED_TRACE(type);
        MarvaneMaterial material;
        const Values m = ValuesOf(type);
        Configure(material, m);
        // The material builds the effect and fills in its values here, so neither Compile nor Give
        // is used; only the environment terms are set by hand.
        const AutoPtr<EffectInstance> instance = material.ToEffectInstance(*mDevice);
        ASSERT_TRUE(instance);
        for (const char* none : {"IrradianceEnv", "SpecularEnv", "SpecularEnv1"}) {
            SetIf(instance.Get(), none, vec3<float>(0, 0, 0));
        }
        const Image picture = Sphere(instance);
        ExpectShading(picture, m, l, light);
    }
    // Takes the scheme off the context again, so that its light does not reach later drawing.
    mContext->LocalGraphicScheme(nullptr);
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// OpenGL has no text for the tiling fragments: a tiled material draws as the same material untiled, and its
// first such conversion says so, not every one, while a Direct3D 11 device keeps the tiling.
TEST_F(MarvanePictures, ATiledMaterialConvertsUntiledWithAWarningWhereTheDeviceLacksTiling) {
    const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    BasicLightValues values;
    values.color = values.specularColor = {0.8f, 0.75f, 0.7f};
    values.direction = {0.4f, -0.6f, 0.6f};
    scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
    mContext->LocalGraphicScheme(scheme);
    MarvaneMaterial plain;
    Configure(plain, ValuesOf(MarvaneMaterial::Opaque));
    const AutoPtr<EffectInstance> untiled = plain.ToEffectInstance(*mDevice);
    ASSERT_TRUE(untiled);
    const Image expected = Sphere(untiled);
    for (const auto& [roundCorner, random] : {std::pair{false, false}, {true, true}}) {
        MarvaneMaterial tiled(plain);
        tiled.TilingSubMaterial(true, roundCorner, random);
        // The second round shows that the warning is not repeated: nothing reads the messages
        // before the drawing there, so a second warning would fail the empty check at the end.
        for (int conversion = 0; conversion < 2; ++conversion) {
            const AutoPtr<EffectInstance> instance = tiled.ToEffectInstance(*mDevice);
            ASSERT_TRUE(instance);
            // The very same effect object is expected, not merely one that draws alike.
            EXPECT_EQ(instance->Effect(), untiled->Effect());
            if (conversion == 0) {
                // This check and the empty one below can both hold only because Messages hands
                // over what has gathered and clears it.
                EXPECT_THAT(Messages(), testing::ElementsAre(testing::HasSubstr("no tiling fragments")));
            }
            EXPECT_THAT(Sphere(instance), SamePixels(expected));
            EXPECT_THAT(Messages(), testing::IsEmpty()) << "conversion " << conversion;
        }
        AVirtualDevice* direct3D = CreateDiagDevice(DiagnosticSetup{.className = DeviceNames::Dx11()});
        const AutoPtr<EffectInstance> kept = tiled.ToEffectInstance(*direct3D);
        ASSERT_TRUE(kept);
        EXPECT_THAT(ToUtf8(kept->Effect()->Name()->View()), testing::HasSubstr("_Tiled"));
        EXPECT_THAT(Messages(), testing::IsEmpty());
    }
    mContext->LocalGraphicScheme(nullptr);
}

// A furnace of white light from every direction, made of many distant lights of equal share: a metal and a
// layered material of white reflectances reflect at most what they receive, at every angle of view.
TEST_F(MarvanePictures, LayeredAndMetalReflectAtMostWhatAWhiteFurnaceGives) {
    // A lobe much narrower than the spacing of the lights would be summed unevenly, so the roughnesses stay
    // above that.
    constexpr int kLights = 1024;
    // 6912 vertices in place of 110592, because each picture draws the mesh 1024 times. A bound on
    // brightness does not need the finer normals.
    const AutoPtr<SimpleMesh> sphere = MakeSphere(24, 48);
    for (const auto type : {MarvaneMaterial::Metal, MarvaneMaterial::Layered}) {
        for (const double roughness : {0.4, 0.6, 0.9}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", roughness " << roughness);
            Values m = ValuesOf(type);
            m.ndf = m.bottomNdf = 1;
            // White everywhere, so that nothing is absorbed by a tint. The layered top keeps its
            // reflectance of 0.04, which makes the exchange between its layers count.
            m.albedo = m.reflect3 = m.diffuse = m.bottomReflect = Splat(1);
            m.roughness = m.bottomRoughness = roughness;
            MarvaneMaterial material;
            Configure(material, m);
            const AutoPtr<IRenderEffect> effect = Compile(material);
            ASSERT_TRUE(effect);
            std::vector<AutoPtr<EffectInstance>> instances;
            // Directions spread evenly over the sphere on a Fibonacci spiral, each its share of 4 pi.
            const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
            for (int k = 0; k < kLights; ++k) {
                // Equal steps in z cut the sphere into bands of equal area, so each light stands
                // for the same solid angle. Taking the middle of each step keeps z between about
                // -0.999 and 0.999, and r above zero.
                const double z = 1 - (2 * k + 1.0) / kLights, r = std::sqrt(1 - z * z);
                const V3 direction{r * std::cos(golden * k), r * std::sin(golden * k), z};
                instances.emplace_back(effect->NewInstance());
                // With 4 pi / 1024 per light the sum approximates the integral over all
                // directions: a plain diffuse white of 1 / pi would come to about 1, which is the
                // bound tested below.
                Give(instances.back(), material, direction, Splat(4 * std::numbers::pi / kLights));
            }
            const Image picture = Summed(instances, sphere);
            double brightest = 0;
            for (int y = 0; y < mHeight; ++y) {
                for (int x = 0; x < mWidth; ++x) {
                    // FrameAt serves only as a mask for the sphere here; the light direction
                    // passed to it plays no part.
                    if (FrameAt(PixelX(x), PixelY(y), {0, 0, -1})) {
                        for (int i = 0; i < 3; ++i) {
                            brightest = std::max(brightest, static_cast<double>(picture.At(x, y)[i]));
                        }
                    }
                }
            }
            EXPECT_LE(brightest, 1.0);
            // A black picture would pass the upper bound, so this lower one makes sure that the
            // lights were really added up.
            EXPECT_GT(brightest, 0.5) << "the furnace lights the sphere";
        }
    }
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Test
