// Wood drawn on the OpenGL device through the material's own instances: a block whose rings, read back from
// the picture, lie where the ring formulas put them on each face; and a positions-only mesh, completed by the
// mesh supplement, that draws as the mesh that carries all its fields.

#include "materials/WoodMaterialSupport.h"
#include "support/PictureTest.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Scope.h"

#include <array>
#include <cmath>
#include <optional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Wood = MarvaneWoodMaterial;
using V3 = std::array<double, 3>;

V3 Add(const V3& a, const V3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
V3 Scale(double s, const V3& a) {
    return {s * a[0], s * a[1], s * a[2]};
}
double Dot(const V3& a, const V3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
V3 Cross(const V3& a, const V3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
V3 Normalize(const V3& a) {
    return Scale(1 / std::sqrt(Dot(a, a)), a);
}

/// The earlywood ratio at a distance from the trunk axis, by the ring formulas in double precision.
double EarlywoodRatio(double radius, double thickness, double latewood, double earlySharpness,
                      double lateSharpness) {
    const double e = 1 - latewood, flat = earlySharpness * e, lateRamp = lateSharpness * latewood;
    const double rise = e + lateRamp, fall = e - flat, riseLength = latewood - lateRamp;
    const double f = std::fmod(radius, thickness) / thickness;
    if (f <= flat) {
        return 1;
    }
    if (f <= e) {
        return 1 - (f - flat) / fall;
    }
    if (f <= rise) {
        return 0;
    }
    return (f - rise) / riseLength;
}

/// A cube turned to show three faces to the camera, which looks along +z.
struct Block {
    V3 centre{0.1, 0.05, 0.5};
    double half = 0.25;
    std::array<V3, 3> axes; ///< The cube's own axes, in the scene.

    Block() {
        const double a = 0.6, b = 0.45; // about y, then about x
        const V3 x{std::cos(a), 0, std::sin(a)}, z{-std::sin(a), 0, std::cos(a)}, y{0, 1, 0};
        const auto aboutX = [&](const V3& v) {
            return V3{v[0], v[1] * std::cos(b) - v[2] * std::sin(b), v[1] * std::sin(b) + v[2] * std::cos(b)};
        };
        axes = {aboutX(x), aboutX(y), aboutX(z)};
    }

    V3 Point(double u, double v, double w) const {
        return Add(centre, Add(Scale(u, axes[0]), Add(Scale(v, axes[1]), Scale(w, axes[2]))));
    }

    /// The first point where the ray from (x, y, 0) along +z meets the cube, and the face's axis there.
    std::optional<std::pair<V3, int>> Hit(double x, double y) const {
        const V3 o{x - centre[0], y - centre[1], -centre[2]}, d{0, 0, 1};
        double enter = -1e9, leave = 1e9;
        int face = -1;
        for (int i = 0; i < 3; ++i) {
            const double p = Dot(o, axes[i]), q = Dot(d, axes[i]);
            double t0 = (-half - p) / q, t1 = (half - p) / q;
            if (t0 > t1) {
                std::swap(t0, t1);
            }
            if (t0 > enter) {
                enter = t0, face = i;
            }
            leave = std::min(leave, t1);
        }
        if (enter > leave) {
            return std::nullopt;
        }
        return std::pair{V3{x, y, enter}, face};
    }

    /// Triangles of positions, face normals, tangents and bitangents.
    std::array<std::vector<float>, 4> Mesh() const {
        std::vector<float> positions, normals, tangents, bitangents;
        for (int axis = 0; axis < 3; ++axis) {
            for (const double side : {-1.0, 1.0}) {
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                const auto corner = [&](double a, double b) {
                    std::array<double, 3> local{};
                    local[axis] = side * half, local[u] = a * half, local[v] = b * half;
                    return Point(local[0], local[1], local[2]);
                };
                const std::array<V3, 6> corners = {corner(-1, -1), corner(1, -1), corner(1, 1),
                                                   corner(-1, -1), corner(1, 1),  corner(-1, 1)};
                const V3 n = Scale(side, axes[axis]), t = axes[u], b = Cross(n, t);
                for (const V3& p : corners) {
                    for (int i = 0; i < 3; ++i) {
                        positions.push_back(static_cast<float>(p[i]));
                        normals.push_back(static_cast<float>(n[i]));
                        tangents.push_back(static_cast<float>(t[i]));
                        bitangents.push_back(static_cast<float>(b[i]));
                    }
                }
            }
        }
        return {positions, normals, tangents, bitangents};
    }
};

class WoodPictures : public PictureTest {
protected:
    WoodPictures() : PictureTest(72, 72) {
        mContext->LocalViewerEnabled(false);
        const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
        BasicLightValues values;
        values.type = ELightType::Directional;
        values.color = values.specularColor = vec3<float>(0.9f, 0.85f, 0.8f);
        values.direction = vec3<float>(0.25f, -0.3f, 1.0f);
        scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
        mContext->LocalGraphicScheme(scheme);
    }
    ~WoodPictures() override { mContext->LocalGraphicScheme(nullptr); }

    /// The material's own instance, with no environment light.
    AutoPtr<EffectInstance> InstanceOf(Wood& material) {
        AutoPtr<EffectInstance> instance = material.ToEffectInstance(*mDevice);
        EXPECT_TRUE(instance);
        if (!instance) {
            return instance;
        }
        for (const char* none : {"IrradianceEnv", "SpecularEnv"}) {
            const int index = instance->Values().Parameters().IndexOfName(Intern(ToWide(none)));
            if (index >= 0) {
                instance->Values().Value(index, vec3<float>(0, 0, 0));
            }
        }
        return instance;
    }

    /// The mesh in float RGBA.
    Image Picture(SimpleMesh* mesh, EffectInstance* instance) {
        const AutoPtr<ATarget> target = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);
        RenderInto({target}, mDepthTarget, [&] {
            UseState("FillNoCull");
            Draw(mesh, instance);
        });
        return ReadBack(target);
    }

    /// The picture of a plane that carries its whole frame, and that of the same plane completed by the
    /// supplement from its positions alone, are the same.
    void ExpectPositionsOnlyMeshDrawsAsTheFullMesh();

    double PixelX(int x) const { return -1 + (2 * x + 1.0) / mWidth; }
    double PixelY(int y) const { return 1 - (2 * y + 1.0) / mHeight; }
};

// The colour is linear in the diffuse albedo, W early + (1 - W) late, wherever the rest of the shading is:
// pictures with early and late white and black give the earlywood ratio W of each pixel.
TEST_F(WoodPictures, ABlocksRingsContinueAcrossItsFacesAsTheFormulasPutThem) {
    constexpr double kThickness = 0.12, kLatewood = 0.4, kEarlySharpness = 0.5, kLateSharpness = 0.5;
    const Block block;
    const auto [positions, normals, tangents, bitangents] = block.Mesh();
    using U = EVertexFieldUsage;
    using T = EVertexFieldType;
    const AutoPtr<SimpleMesh> mesh =
        MeshOf(EPrimitiveType::TriangleList, {{U::Position, T::Float3, positions},
                                              {U::Normal, T::Float3, normals},
                                              {U::Tangent, T::Float3, tangents},
                                              {U::Binormal, T::Float3, bitangents}});
    Wood material;
    material.PoreMode(Wood::PoreModeNone);
    material.RingThickness(kThickness);
    material.LatewoodRatio(kLatewood);
    material.EarlywoodSharpness(kEarlySharpness);
    material.LatewoodSharpness(kLateSharpness);
    material.UseManualLatewoodColor(true);
    const auto pictureOf = [&](float early, float late) {
        material.EarlywoodColor(vec3<float>(early));
        material.LatewoodColor(vec3<float>(late));
        const AutoPtr<EffectInstance> instance = InstanceOf(material);
        return Picture(mesh, instance);
    };
    const Image ring = pictureOf(1, 0), dark = pictureOf(0, 0), light = pictureOf(1, 1);

    std::array<int, 3> perFace{};
    int earlywood = 0, latewood = 0;
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            const auto hit = block.Hit(PixelX(x), PixelY(y));
            const double range = light.At(x, y)[1] - dark.At(x, y)[1];
            // Off the block, and on pixels of its outline that the rasterizer leaves out.
            if (!hit || range < 0.02) {
                continue;
            }
            const auto& [point, face] = *hit;
            const double expected = EarlywoodRatio(std::hypot(point[0], point[1]), kThickness, kLatewood,
                                                   kEarlySharpness, kLateSharpness);
            const double got = (ring.At(x, y)[1] - dark.At(x, y)[1]) / range;
            EXPECT_NEAR(got, expected, 0.02) << "pixel " << x << ", " << y << " on face " << face;
            ++perFace[face];
            earlywood += expected == 1;
            latewood += expected == 0;
        }
    }
    for (const int count : perFace) {
        EXPECT_GT(count, 100);
    }
    EXPECT_GT(earlywood, 100);
    EXPECT_GT(latewood, 100);
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// Under either winding of front faces: the supplement's normals face the front, as the full mesh's do.
TEST_F(WoodPictures, APositionsOnlyMeshDrawsAsTheFullMesh) {
    for (const bool counterClockwise : {false, true}) {
        SCOPED_TRACE(counterClockwise ? "counter-clockwise" : "clockwise");
        const ScopedValue winding(ObjModel::mFrontIsCCW, counterClockwise);
        ExpectPositionsOnlyMeshDrawsAsTheFullMesh();
    }
}

void WoodPictures::ExpectPositionsOnlyMeshDrawsAsTheFullMesh() {
    // A plane tilted towards the camera, in a grid of quads, wound as the fixture's quads.
    constexpr int kCells = 8;
    const V3 normal = Normalize({0, 0.3, -1});
    const V3 tangent{1, 0, 0};
    const V3 bitangent{0, normal[2], -normal[1]}; // normal x tangent
    std::vector<float> positions, normals, tangents, bitangents, coordinates;
    const auto vertex = [&](double u, double v) {
        const double x = -0.8 + 1.6 * u, y = 0.8 - 1.6 * v;
        const V3 p{x, y, 0.5 + 0.3 * y};
        for (int i = 0; i < 3; ++i) {
            positions.push_back(static_cast<float>(p[i]));
            normals.push_back(static_cast<float>(normal[i]));
            tangents.push_back(static_cast<float>(tangent[i]));
            bitangents.push_back(static_cast<float>(bitangent[i]));
        }
        // Planar along x and z, as the supplement projects a mesh that is flat along no axis.
        coordinates.push_back(static_cast<float>(u));
        coordinates.push_back(static_cast<float>((p[2] - 0.26) / 0.48));
    };
    // Each triangle starts at the top left of its cell and turns as the front faces do.
    const auto triangle = [&](double u0, double v0, double u1, double v1, double u2, double v2) {
        const bool turned = Sys::FrontIsCounterClockwise();
        vertex(u0, v0);
        vertex(turned ? u2 : u1, turned ? v2 : v1);
        vertex(turned ? u1 : u2, turned ? v1 : v2);
    };
    for (int j = 0; j < kCells; ++j) {
        for (int i = 0; i < kCells; ++i) {
            const double u0 = double(i) / kCells, u1 = double(i + 1) / kCells;
            const double v0 = double(j) / kCells, v1 = double(j + 1) / kCells;
            triangle(u0, v0, u1, v0, u1, v1);
            triangle(u0, v0, u1, v1, u0, v1);
        }
    }
    using U = EVertexFieldUsage;
    using T = EVertexFieldType;
    const AutoPtr<SimpleMesh> full =
        MeshOf(EPrimitiveType::TriangleList, {{U::Position, T::Float3, positions},
                                              {U::Normal, T::Float3, normals},
                                              {U::Tangent, T::Float3, tangents},
                                              {U::Binormal, T::Float3, bitangents},
                                              {U::TexCoord, T::Float2, coordinates}});
    const AutoPtr<SimpleMesh> bare =
        MeshOf(EPrimitiveType::TriangleList, {{U::Position, T::Float3, positions}});

    // The default wood: pores in colour and in relief, which reads the normal, the tangent and the bitangent.
    Wood material;
    material.RingThickness(0.15f);
    material.PoreCellSize(0.06f);
    material.PoreRadius(0.02f);
    const AutoPtr<EffectInstance> instance = InstanceOf(material);
    const Image expected = Picture(full, instance);
    ASSERT_TRUE(bare->ComputeMissingVertexData(&instance->RequiredVertexFormat(nullptr), 0));
    const Image got = Picture(bare, instance);
    double darkest = 1, lightest = 0;
    for (int y = 0; y < mHeight; ++y) {
        for (int x = 0; x < mWidth; ++x) {
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(got.At(x, y)[i], expected.At(x, y)[i], 2e-3)
                    << "pixel " << x << ", " << y << ", component " << i;
            }
            if (expected.At(x, y)[3] > 0) {
                darkest = std::min(darkest, double(expected.At(x, y)[0]));
                lightest = std::max(lightest, double(expected.At(x, y)[0]));
            }
        }
    }
    EXPECT_GT(lightest - darkest, 0.05) << "the wood shows its figure";
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

} // namespace
} // namespace Vyr::Test
