// Runs the texture family's lookups on the OpenGL device over a small float texture read with point sampling,
// one row of arguments per pixel, and compares each pixel with the lookup computed in double precision.

#include "fragments/library/LookupSupport.h"
#include "support/FragmentSweep.h"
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

namespace Vyr::Test {
namespace {

using namespace Devices;

using Result = std::array<double, 4>;
constexpr int kWidth = 8;
constexpr int kHeight = 4;

/// Every texel differs from its neighbours in every channel.
Result Texel(int x, int y, int height = kHeight) {
    return {(x + 0.5) / kWidth + 0.02 * y, (y + 0.5) / height, 0.1 + 0.05 * x + 0.1 * y,
            0.25 + 0.0625 * x + 0.1 * y};
}

/// The texel that point sampling reads at (u, v), v = 0 being the texture's first row.
Result Sample(double u, double v, int height = kHeight) {
    const int x = std::clamp(static_cast<int>(std::floor(u * kWidth)), 0, kWidth - 1);
    const int y = std::clamp(static_cast<int>(std::floor(v * height)), 0, height - 1);
    return Texel(x, y, height);
}

// Scales by (0.5, 0.25), swaps nothing, and offsets by (0.25, 0.5): a translation that directions ignore.
constexpr Matrix kScaleOffset = {0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 1, 0, 0.25, 0.5, 0, 1};

V3 Direction(const V3& d, const Matrix& m) {
    const auto p = Transform(d, 0, m);
    return {p[0], p[1], p[2]};
}

struct Row {
    std::string arguments; ///< After the sampler.
    Result expected;
};

struct Lookup {
    const char* fragment;
    std::vector<Row> rows;
    float glslVersion = 3.0f;
    bool samplerLast = false; ///< The texture is the last argument rather than the first.
    bool cube = false;        ///< Reads the cube map rather than the 2-D texture.
    int height = kHeight;     ///< Of the 2-D texture.
};

Result Rgb(const Result& c, double scale = 1) {
    return {c[0] * scale, c[1] * scale, c[2] * scale, 0};
}

/// The cube map holds 2x2 texels a face, each texel its own direction: the major axis and half the signs of
/// the other two. Point sampling along d therefore reads the texel that this gives.
V3 CubeTexel(const V3& d) {
    int major = 0;
    for (int i = 1; i < 3; ++i) {
        major = std::abs(d[i]) > std::abs(d[major]) ? i : major;
    }
    V3 texel{};
    for (int i = 0; i < 3; ++i) {
        texel[i] = (d[i] < 0 ? -1 : 1) * (i == major ? 1.0 : 0.5);
    }
    return texel;
}

/// A LogLuv texel decoded, negative channels clamped to 0.
V3 LogLuv(const V3& rgb, double a) {
    const double y = std::exp2((rgb[2] * 255 + a - 127) / 2), z = y / rgb[1], x = rgb[0] * z;
    const V3 out = Add(Add(Scale({6.0014, -2.7008, -1.7996}, x), Scale({-1.3320, 3.1029, -5.7721}, y)),
                       Scale({0.3008, -1.0882, 5.6268}, z));
    return {std::max(out[0], 0.0), std::max(out[1], 0.0), std::max(out[2], 0.0)};
}

std::vector<Lookup> Lookups() {
    std::vector<Lookup> lookups;

    Lookup transform{"texture2Transform", {}};
    struct TransformRow {
        V3 uv;
        Matrix m;
        V3 tint;
        bool invert;
    };
    const TransformRow transformRows[] = {
        {{0.3, 0.6, 0}, kIdentity, {1, 1, 1}, false},
        {{0.8, 0.1, 7}, kIdentity, {1, 1, 1}, true}, // z plays no part with the identity
        {{0.3, 0.6, 0}, kScaleOffset, {0.5, 2, 1}, false},
        {{1.1, 0.7, 0}, kScaleOffset, {0.25, 1, 3}, true},
    };
    for (const TransformRow& row : transformRows) {
        const auto st = Transform(row.uv, 1, row.m);
        Result c = Sample(st[0], st[1]);
        for (int i = 0; i < 3; ++i) {
            c[i] *= row.tint[i];
            c[i] = row.invert ? 1 - c[i] : c[i];
        }
        transform.rows.push_back(
            {Vec(row.uv) + ", " + Mat(row.m) + ", " + Vec(row.tint) + ", " + (row.invert ? "true" : "false"),
             c});
    }
    lookups.push_back(transform);
    // The GLSL 2.0 text can linearise; a call with the fragment's five arguments keeps the texel as it is.
    transform.glslVersion = 2.0f;
    lookups.push_back(transform);

    Lookup texture2{"texture2", {}};
    for (const V3& uv : {V3{0.3, 0.6, 0}, V3{0.95, 0.05, 9}}) {
        texture2.rows.push_back({Vec(uv), Sample(uv[0], uv[1])});
    }
    lookups.push_back(texture2);

    // Parallax: the red (or alpha) texel is the height; the result is the shifted coordinate.
    for (const auto& [name, channel] :
         {std::pair{"parallaxTransform", 0}, std::pair{"parallaxTransformw", 3}}) {
        Lookup parallax{name, {}};
        for (const Matrix& m : {kIdentity, kScaleOffset}) {
            const V3 uv = {0.7, 0.4, 0}, vt = {0.3, -0.5, 0.8};
            const double scale = 0.04, bias = -0.02;
            const auto st = Transform(uv, 1, m);
            const double h = scale * Sample(st[0], st[1])[channel] + bias;
            parallax.rows.push_back({Vec(uv) + ", " + Mat(m) + ", " + Vec(vt) + ", " + Vec2(scale, bias),
                                     {vt[0] * h + st[0], vt[1] * h + st[1], vt[2] * h, 0}});
        }
        lookups.push_back(parallax);
    }

    Lookup normalMap{"normalMapTransform", {}};
    for (const double bumpScale : {1.0, 0.5}) {
        const V3 uv = {0.45, 0.8, 0}, t = {1, 0, 0}, b = {0, 0, 1}, n = {0, 2, 0};
        const Result c = Sample(uv[0], uv[1]);
        const V3 m = {2 * c[0] - 1, 2 * c[1] - 1, 2 * c[2] - 1};
        const V3 expected =
            Normalize(Add(Scale(Add(Scale(t, m[0]), Scale(b, m[1])), bumpScale), Scale(n, m[2])));
        normalMap.rows.push_back({Vec(uv) + ", " + Mat(kIdentity) + ", " + Number(bumpScale) + ", " + Vec(t) +
                                      ", " + Vec(b) + ", " + Vec(n),
                                  Rgb({expected[0], expected[1], expected[2], 0})});
    }
    lookups.push_back(normalMap);

    // The bump texel offsets the normal as it stands, without remapping to -1..1.
    Lookup bumpMap{"bumpMapTransform", {}};
    for (const auto& [bumpScale, m] : {std::pair{1.0, kIdentity}, std::pair{0.5, kScaleOffset}}) {
        const V3 uv = {0.45, 0.8, 0}, t = {1, 0, 0}, b = {0, 0, 1}, n = {0, 2, 0};
        const auto st = Transform(uv, 1, m);
        const Result c = Sample(st[0], st[1]);
        const V3 expected = Normalize(Add(n, Add(Scale(t, bumpScale * c[0]), Scale(b, bumpScale * c[1]))));
        bumpMap.rows.push_back({Vec(uv) + ", " + Mat(m) + ", " + Number(bumpScale) + ", " + Vec(t) + ", " +
                                    Vec(b) + ", " + Vec(n),
                                Rgb({expected[0], expected[1], expected[2], 0})});
    }
    lookups.push_back(bumpMap);
    // The height map steps by the offset, as wide as a texel here (the coordinates do not vary over the quad,
    // so the offset is the given one), and tilts the normal along the frame that the transform turns.
    Lookup heightMap{"heightMapTransform", {}};
    for (const auto& [bumpScale, m] : {std::pair{1.0, kIdentity}, std::pair{0.5, kScaleOffset}}) {
        const V3 uv = {0.45, 0.3, 0}, t = {1, 0, 0}, b = {0, 0, 1}, n = {0, 2, 0};
        const double ox = 1.0 / kWidth, oy = 1.0 / kHeight;
        const auto st = Transform(uv, 1, m);
        const auto height = [](const Result& c) { return (c[0] + c[1] + c[2]) / 3; };
        const double h0 = height(Sample(st[0], st[1]));
        const double dx = (h0 - height(Sample(st[0] + ox, st[1]))) / ox;
        const double dy = (h0 - height(Sample(st[0], st[1] + oy))) / oy;
        const auto frame = [&, &m = m](const V3& axis) {
            const V3 a = Direction(axis, m);
            return Normalize(Add(Add(Scale(t, a[0]), Scale(b, a[1])), Scale(n, a[2])));
        };
        const V3 expected = Normalize(
            Add(n, Scale(Add(Scale(frame({1, 0, 0}), dx), Scale(frame({0, 1, 0}), dy)), bumpScale)));
        heightMap.rows.push_back({Vec(uv) + ", " + Mat(m) + ", " + Number(bumpScale) + ", " + Vec2(ox, oy) +
                                      ", " + Vec(t) + ", " + Vec(b) + ", " + Vec(n),
                                  Rgb({expected[0], expected[1], expected[2], 0})});
    }
    lookups.push_back(heightMap);

    // Lat-long lookups at directions a little off the centres of texels, through a turn and a translation.
    const std::array<double, 2> centres[] = {
        {0.5625, 0.375}, {0.8125, 0.625}, {0.0625, 0.125}, {0.3125, 0.875}};
    Lookup normal{"sampleLatLongNormal", {}}, view{"sampleLatLongView", {}},
        reflect{"sampleLatLongReflect", {}};
    for (const auto& [u, v] : centres) {
        const V3 environment = FromLatLong(u + 0.01, v - 0.02);
        for (const Matrix& m : {kIdentity, kTurn}) {
            // The world direction that the transform carries onto `environment`: its transpose is its
            // inverse.
            const Matrix& t = m;
            const V3 world = {Dot(environment, {t[0], t[1], t[2]}), Dot(environment, {t[4], t[5], t[6]}),
                              Dot(environment, {t[8], t[9], t[10]})};
            const auto uv = LatLong(Normalize(Direction(Scale(world, 3), m)));
            normal.rows.push_back(
                {Mat(m) + ", " + Vec(Scale(world, 3)), Rgb(Sample(uv[0], std::clamp(uv[1], 0.01, 0.99)))});
            view.rows.push_back({Mat(m) + ", " + Vec(Scale(world, -1)), Rgb(Sample(uv[0], uv[1]))});
            // The view reflected about the normal: with Vw = Nw the reflection is Nw itself.
            const V3 n = Normalize({0.2, 0.9, -0.3});
            const V3 vw = Reflected(world, n);
            const auto r = LatLong(Direction(Reflected(vw, n), m));
            reflect.rows.push_back(
                {Mat(m) + ", 0.75, " + Vec(vw) + ", " + Vec(n), Rgb(Sample(r[0], r[1]), 0.75)});
        }
    }
    // Near straight up the clamping lookups read v = 0.01 and the plain one v about 0.
    const V3 up = Normalize({0, 1, -0.001});
    normal.rows.push_back({Mat(kIdentity) + ", " + Vec(up), Rgb(Sample(0.5, 0.01))});
    reflect.rows.push_back(
        {Mat(kIdentity) + ", 1.0, " + Vec(up) + ", " + Vec(up), Rgb(Sample(0.5, LatLong(up)[1]))});
    lookups.push_back(normal);
    lookups.push_back(view);
    lookups.push_back(reflect);
    // On a texture of many rows the clamped lookups stay a hundredth of the height off either pole, along the
    // normal and against the view.
    constexpr int kTall = 256;
    Lookup normalPoles{"sampleLatLongNormal", {}}, viewPoles{"sampleLatLongView", {}};
    for (const V3& d : {up, V3{0.001, -1, 0.002}}) {
        const auto uv = LatLong(Normalize(d));
        const double v = std::clamp(uv[1], 0.01, 0.99);
        normalPoles.rows.push_back({Mat(kIdentity) + ", " + Vec(d), Rgb(Sample(uv[0], v, kTall))});
        viewPoles.rows.push_back({Mat(kIdentity) + ", " + Vec(Scale(d, -1)), Rgb(Sample(uv[0], v, kTall))});
    }
    for (Lookup* lookup : {&normalPoles, &viewPoles}) {
        lookup->height = kTall;
        lookups.push_back(*lookup);
    }

    Lookup hemisphere{"sampleHemisphereNormal", {}};
    for (const V3& d : {V3{0.3, 0.8, -0.5}, V3{-0.6, 0.2, 0.7}, V3{0.2, -0.1, 0.9}}) {
        const double u = std::atan2(d[2], d[0]) / 3.1415926 * 0.5 + 0.5;
        const double v = 1 - std::atan2(d[1], std::hypot(d[0], d[2])) / (3.1415926 / 2);
        hemisphere.rows.push_back({Vec(d), d[1] < 0 ? Result{} : Rgb(Sample(u, v))});
    }
    lookups.push_back(hemisphere);
    // Along the view the hemisphere is read through the opposite direction.
    Lookup hemisphereView{"sampleHemisphereView", {}};
    for (const V3& d : {V3{0.3, 0.8, -0.5}, V3{-0.6, 0.2, 0.7}, V3{0.2, -0.1, 0.9}}) {
        const V3 o = Scale(d, -1);
        const double u = std::atan2(o[2], o[0]) / 3.1415926 * 0.5 + 0.5;
        const double v = 1 - std::atan2(o[1], std::hypot(o[0], o[2])) / (3.1415926 / 2);
        hemisphereView.rows.push_back({Vec(d), o[1] < 0 ? Result{} : Rgb(Sample(u, v))});
    }
    lookups.push_back(hemisphereView);

    // Cube lookups along the reflection, the normal and the view, through a turn and a translation; the GLSL
    // texts carry a direction as the HLSL ones do. The reflections are kept well inside their texels, so that
    // the glossy taps, spread by at most 0.1, read the texel of the centre tap.
    Lookup cubeReflect{"sampleCubeReflect", {}}, fresnel{"reflectFresnelSharp", {}},
        gloss{"reflectGloss", {}}, cubeNormal{"sampleCubeNormal", {}}, cubeView{"sampleCubeView", {}};
    for (const V3& toward : {V3{0.8, 0.3, -0.45}, V3{-0.35, -0.9, 0.3}, V3{0.25, 0.4, 0.85}}) {
        const V3 n = Normalize({0.3, 0.8, -0.5});
        const V3 vw = Normalize(Reflected(toward, n));
        const double c = Dot(vw, n);
        for (const Matrix& m : {kIdentity, kTurn}) {
            const V3 reflected = CubeTexel(Direction(Reflected(vw, n), m));
            const std::string frame = Mat(m) + ", 0.75, ";
            cubeReflect.rows.push_back({frame + Vec(vw) + ", " + Vec(n) + ", false",
                                        Rgb({reflected[0], reflected[1], reflected[2], 0}, 0.75)});
            const V3 decoded = LogLuv(reflected, 1);
            cubeReflect.rows.push_back({frame + Vec(vw) + ", " + Vec(n) + ", true",
                                        Rgb({decoded[0], decoded[1], decoded[2], 0}, 0.75)});
            const double f0 = 0.3, f = f0 + (1 - f0) * std::pow(c, 5);
            fresnel.rows.push_back({frame + Number(f0) + ", " + Vec(vw) + ", " + Vec(n),
                                    Rgb({reflected[0], reflected[1], reflected[2], 0}, 0.75 * f)});
            for (const double g : {1.0, 0.6}) {
                gloss.rows.push_back({frame + Number(g) + ", " + Vec(vw) + ", " + Vec(n),
                                      Rgb({reflected[0], reflected[1], reflected[2], 0}, 0.75)});
            }
            const V3 normal = CubeTexel(Direction(Scale(toward, 2), m));
            cubeNormal.rows.push_back({Mat(m) + ", " + Vec(Scale(toward, 2)) + ", false",
                                       Rgb({normal[0], normal[1], normal[2], 0})});
            const V3 normalDecoded = LogLuv(normal, 1);
            cubeNormal.rows.push_back({Mat(m) + ", " + Vec(Scale(toward, 2)) + ", true",
                                       Rgb({normalDecoded[0], normalDecoded[1], normalDecoded[2], 0})});
            const V3 through = CubeTexel(Direction(Scale(toward, -1), m));
            cubeView.rows.push_back(
                {Mat(m) + ", " + Vec(toward), Rgb({through[0], through[1], through[2], 0})});
        }
    }
    // The plain cube lookup reads along its coordinates as they are.
    Lookup cube{"textureCube", {}};
    for (const V3& d : {V3{0.8, 0.3, -0.45}, V3{-0.35, -0.9, 0.3}, V3{0.25, 0.4, -0.85}}) {
        const V3 texel = CubeTexel(d);
        cube.rows.push_back({Vec(d), Rgb({texel[0], texel[1], texel[2], 0})});
    }
    // Without mip levels the bias changes nothing.
    Lookup cubeBias{"textureCubeBias", {}};
    for (const V3& d : {V3{0.8, 0.3, -0.45}, V3{-0.35, -0.9, 0.3}}) {
        const V3 texel = CubeTexel(d);
        for (const char* bias : {"0.0", "2.0"}) {
            cubeBias.rows.push_back({Vec(d) + ", " + bias, Rgb({texel[0], texel[1], texel[2], 0})});
        }
    }
    for (Lookup* lookup : {&cubeReflect, &fresnel, &gloss, &cubeNormal, &cubeView, &cube, &cubeBias}) {
        lookup->cube = true;
        lookups.push_back(*lookup);
    }

    // Peeling keeps what lies behind the previous layer's depth, read where the fragment lands. GLSL targets
    // count rows upwards, as clip space does, so the row is read as it is.
    for (const auto& [name, premultiplied] :
         {std::pair{"depthPeelingPeel", true}, std::pair{"depthPeelingPeelSupportLayeredEffect", false}}) {
        Lookup peel{name, {}};
        peel.samplerLast = true;
        const Result c = {0.2, 0.4, 0.8, 0.5};
        const Result kept = premultiplied ? Result{0.1, 0.2, 0.4, 0.5} : c;
        for (const auto& [x, y] : {std::pair{1, 0}, std::pair{6, 3}, std::pair{3, 1}}) {
            const double u = (x + 0.5) / kWidth, v = (y + 0.5) / kHeight;
            const double front = Sample(u, v)[0];
            for (const double dz : {0.005, 0.0, -0.005}) {
                const std::string pos = "vec4(" + Number(2 * u - 1) + ", " + Number(2 * v - 1) + ", " +
                                        Number(front + dz) + ", 1.0)";
                peel.rows.push_back({"vec4(0.2, 0.4, 0.8, 0.5), " + pos + ", vec2(8.0, 4.0)",
                                     dz > 0 ? kept : Result{-5, -5, -5, -5}});
            }
        }
        // The test is widened by 1e-7 behind the stored depth: a fragment 0.5e-7 behind it is still
        // discarded, one 1.6e-7 behind is kept. The first texel's depth is small, so that both steps are
        // many float steps apart.
        const double u0 = 0.5 / kWidth, v0 = 0.5 / kHeight, front0 = Sample(u0, v0)[0];
        for (const double dz : {0.5e-7, 1.6e-7}) {
            peel.rows.push_back({"vec4(0.2, 0.4, 0.8, 0.5), vec4(" + Number(2 * u0 - 1) + ", " +
                                     Number(2 * v0 - 1) + ", " + Number(front0 + dz) +
                                     ", 1.0), vec2(8.0, 4.0)",
                                 dz > 1e-7 ? kept : Result{-5, -5, -5, -5}});
        }
        lookups.push_back(peel);
    }
    return lookups;
}

class TextureLookups : public PictureTest {
protected:
    TextureLookups() { mBackground = Color(-5, -5, -5, -5); }

    Image Pixels(const Lookup& lookup) {
        const AutoPtr<ShadeFragment> fragment =
            ObjModel::Factory().CreateAs<ShadeFragment>(Intern(ToWide(lookup.fragment)));
        EXPECT_TRUE(fragment) << lookup.fragment;
        if (!fragment) {
            return {};
        }
        const auto* form = dynamic_cast<SourceImplementation*>(
            fragment->Implementation(Intern(L"VyrRenderer"), Intern(L"GLSL"), lookup.glslVersion, 0.0f));
        const std::vector<FragmentText> texts = TextsOf(*fragment, *form);
        std::string selection;
        for (std::size_t i = 0; i < lookup.rows.size(); ++i) {
            const std::string& arguments = lookup.rows[i].arguments;
            const std::string call = texts.front().function + "(" +
                                     (lookup.samplerLast ? arguments + ", Map" : "Map, " + arguments) + ")";
            selection +=
                std::string(i ? "    else if" : "    if") + " (row == " + std::to_string(i) +
                ") {\n        ColorOut = " + AsFloat4(call, texts.front().resultType, nullptr, false) +
                ";\n    }\n";
        }
        const std::string kind = lookup.cube ? "Cube" : "2D";
        const std::string effect = "uniform texture" + kind +
                                   " MapTexture;\n"
                                   "uniform sampler" +
                                   kind +
                                   " Map = sampler_state { Texture = <MapTexture>; };\n"
                                   "attribute vertexInS { vec3 position : POSITION; }\n"
                                   "attribute varyings { vec4 unused; }\n"
                                   "attribute fragOutS { vec4 ColorOut; }\n"
                                   "GLSLShader VS { void main() { unused = vec4(0.0); gl_Position = "
                                   "vec4(position, 1.0); } }\n"
                                   "GLSLShader PS {\n" +
                                   texts.front().functions +
                                   "void main() {\n    int row = int(gl_FragCoord.x);\n" + selection +
                                   "}\n}\n"
                                   "technique Main { pass P0 {\n"
                                   "    VertexShader (in vertexInS, out varyings) = VS;\n"
                                   "    PixelShader (in varyings, out fragOutS) = PS;\n"
                                   "} }\n";
        const AutoPtr<EffectInstance> instance = MakeInstance(effect);
        const Image texels(kWidth, lookup.height, [&](int x, int y) {
            const Result t = Texel(x, y, lookup.height);
            return Color(static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2]),
                         static_cast<float>(t[3]));
        });
        const AutoPtr<ASimpleTexture> texture =
            lookup.cube ? MakeCube() : MakeTexture(texels, EFORMAT_R32G32B32A32_FLOAT);
        SetTexture(instance, "MapTexture", texture);
        SetSampler(instance, "Map", "PointClamp");
        const int rows = static_cast<int>(lookup.rows.size());
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT, 1, rows, 1);
        RenderInto({target}, nullptr, [&] { Draw(MakeQuad(), instance); });
        return ReadBack(target);
    }

    AutoPtr<ASimpleTexture> MakeCube() {
        // The faces in the order +x, -x, +y, -y, +z, -z, each row by row from its top left.
        std::vector<Color> texels;
        for (int face = 0; face < 6; ++face) {
            for (const auto& [u, v] : {std::pair(-0.5f, 0.5f), {0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}}) {
                const vec3<float> directions[] = {{1, v, -u}, {-1, v, u}, {u, 1, -v},
                                                  {u, -1, v}, {u, v, 1},  {-u, v, -1}};
                texels.emplace_back(directions[face], 1);
            }
        }
        AutoPtr<ASimpleTexture> texture;
        EXPECT_EQ(
            mDevice->Caches().Textures().Acquire(
                {.width = 2, .height = 2, .format = EFORMAT_R32G32B32A32_FLOAT, .type = ETextureType::Cube},
                texels.data(), EResizeMethod::Default, texture),
            ETextureResult::Success);
        return texture;
    }
};

TEST_F(TextureLookups, MatchTheirFormulas) {
    for (const Lookup& lookup : Lookups()) {
        const Image pixels = Pixels(lookup);
        for (std::size_t row = 0; row < lookup.rows.size(); ++row) {
            const Color& got = pixels.At(static_cast<int>(row), 0);
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(got[i], lookup.rows[row].expected[i],
                            2e-6 * std::max(1.0, std::abs(lookup.rows[row].expected[i])))
                    << lookup.fragment << " in GLSL " << lookup.glslVersion << ", row " << row
                    << ", component " << i;
            }
        }
    }
}

using GlslTwoTexts = SystemTest;

// GLSL 2.0 has no overloaded lookups and no level in a pixel stage: its texts name the sampler's kind, where
// GLSL 3.0 may read a cube map with texture() and a level with the Lod lookups.
TEST_F(GlslTwoTexts, NameTheKindOfEachSampler) {
    const std::pair<const char*, const char*> lookups[] = {{"textureCube", "textureCube("},
                                                           {"sampleCubeReflect", "textureCube("},
                                                           {"sampleLatLongReflect", "texture2D("}};
    for (const auto& [name, lookup] : lookups) {
        const AutoPtr<ShadeFragment> fragment =
            ObjModel::Factory().CreateAs<ShadeFragment>(Intern(ToWide(name)));
        ASSERT_TRUE(fragment) << name;
        const auto* form = dynamic_cast<SourceImplementation*>(
            fragment->Implementation(Intern(L"VyrRenderer"), Intern(L"GLSL"), 2.0f, 0.0f));
        ASSERT_TRUE(form && form->LanguageVersion() == 2.0f) << name;
        const std::string text = TextsOf(*fragment, *form).front().functions;
        EXPECT_THAT(text, testing::HasSubstr(lookup)) << name;
        EXPECT_THAT(text, testing::Not(testing::HasSubstr("texture("))) << name;
        EXPECT_THAT(text, testing::Not(testing::HasSubstr("Lod("))) << name;
    }
}

} // namespace
} // namespace Vyr::Test
