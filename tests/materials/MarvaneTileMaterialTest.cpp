// The tile material: its editing and lifecycle, and a brick layout converted on the recording device (as the
// Direct3D 11 back-end) into one layered instance, whose tile instances receive the tiling values worked out
// by hand.

#include "materials/TileTexturesSupport.h"
#include "support/SystemFixture.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/builtin/LayeredEffect.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneTileMaterial.h"
#include "vyr/objects/UString.h"
#include "vyr/states/DeviceState.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/DiagnosticDevice.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/TextureInstance.h"

#include <cmath>
#include <numbers>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Tile = MarvaneTileMaterial;

UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

// Spans x from 1 to 3 and y from 0.5 to 1.5, so it measures 2 by 1 with its low corner away from
// the origin. An error in shifting the outline to the origin therefore shows in the tests that use
// it.
const Point2DList kBrick = Outline({{1, 0.5f}, {1, 1.5f}, {3, 1.5f}, {3, 0.5f}}); // clockwise

class TileMaterial : public SystemTest {
protected:
    // The class name decides what a conversion does: a device named "VirtualDeviceDx12" gets no
    // instance, as OnlyTheDirect3D11DeviceConverts checks.
    TileMaterial() : mDevice(CreateDiagDevice(DiagnosticSetup{.className = N("VirtualDeviceDx11")})) {}

    /// The instance of a Marvane material whose tiling is switched on.
    AutoPtr<EffectInstance> TileInstance(bool roundCorner, bool random, TextureInstance* albedo = nullptr) {
        // The material dies at the end of this function, so the instance returned has to stand
        // without it.
        MarvaneMaterial material;
        material.TilingSubMaterial(true, roundCorner, random);
        if (albedo) {
            material.SurfaceAlbedo(ColorSource(albedo));
        }
        return AutoPtr<EffectInstance>(material.ToEffectInstance(*mDevice));
    }

    // Gives a negative index for a name that the effect does not declare. The readers below rely
    // on that to tell a missing parameter from one at index 0.
    static int IndexOf(const EffectInstance& instance, const char* name) {
        return instance.Effect()->Parameters().IndexOfName(N(name));
    }
    static vec4<float> Float4(const EffectInstance& instance, const char* name) {
        const int index = IndexOf(instance, name);
        // An ASSERT cannot leave a function that returns a value, so a missing parameter is
        // recorded as a failure here and the next line answers a default value instead of reading
        // at a negative index.
        EXPECT_GE(index, 0) << name;
        return index >= 0 ? instance.Values().AsFloat4(index) : vec4<float>();
    }
    static vec2<float> Float2(const EffectInstance& instance, const char* name) {
        const int index = IndexOf(instance, name);
        EXPECT_GE(index, 0) << name;
        return index >= 0 ? instance.Values().AsFloat2(index) : vec2<float>();
    }
    static mat4<float> Matrix(const EffectInstance& instance, const char* name) {
        const int index = IndexOf(instance, name);
        EXPECT_GE(index, 0) << name;
        return index >= 0 ? instance.Values().AsMatrix(index) : mat4<float>();
    }
    static std::vector<EffectInstance*> Layers(const EffectInstance& layered) {
        // A layered instance keeps its layers as an array in parameter 0, with the grout first and
        // the tiles after it in the order they were added. The pointers handed back hold no
        // reference, so they are good for comparing identity while the instances are held
        // elsewhere.
        const EffectInstanceArray& list = layered.Values().AsEffectInstanceArray(0);
        std::vector<EffectInstance*> layers;
        for (int i = 0; i < list.Count(); ++i) {
            layers.push_back(list[i]);
        }
        return layers;
    }
    AutoPtr<EffectInstance> Convert(Tile& material) {
        return AutoPtr<EffectInstance>(material.ToEffectInstance(*mDevice));
    }

    AVirtualDevice* mDevice;
};

/// A texture with a raster, so that it counts as present, and this texture matrix.
AutoPtr<TextureInstance> MappedTexture(AVirtualDevice& device, const mat4<float>& transform) {
    AutoPtr<ASimpleTexture> raster;
    const std::uint8_t texel[4] = {1, 2, 3, 4};
    // One texel is enough, because the tests look at whether a raster exists and at the matrix,
    // not at the picture.
    const TextureAttribute attribute{.width = 1, .height = 1, .format = EFORMAT_R8G8B8A8_UNORM};
    EXPECT_EQ(device.Caches().Textures().Acquire(attribute, texel, EResizeMethod::KeepSize, raster, nullptr,
                                                 &device),
              ETextureResult::Success);
    AutoPtr<TextureInstance> texture = new TextureInstance(raster.Get());
    texture->Transform(transform);
    return texture;
}

// Scales x and y and leaves z alone. The tiling takes its 2 by 2 part from elements 0, 1, 4 and 5,
// and any shift would sit in elements 12 and 13.
mat4<float> Scale(float s) {
    return {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Compares with an absolute tolerance, since a quarter turn in floats leaves a cosine slightly off
// 0. Pairs are checked by padding both sides with zeros.
void ExpectNear(const vec4<float>& got, const vec4<float>& expected) {
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(got[k], expected[k], 1e-6) << k;
    }
}

// ---- editing and lifecycle --------------------------------------------------------------------------------

TEST_F(TileMaterial, TilesAreNumberedFromOneAfterTheGrout) {
    // The count covers every tile material alive in the process, so the test compares with the
    // value at its start rather than with 0.
    const int before = Tile::NetObjectCount();
    {
        Tile material;
        EXPECT_EQ(Tile::NetObjectCount(), before + 1);
        // The grout takes index 0 of Tiles(), so the first added tile is 1. The texturalizer's
        // list leaves the grout out: tile 2 is its entry 1.
        EXPECT_EQ(material.AddTile(kBrick, nullptr, false), 1u);
        EXPECT_EQ(material.AddTile(kBrick, nullptr, true), 2u);
        ASSERT_EQ(material.Tiles().Count(), 3);
        EXPECT_EQ(material.Texturalizer().tiles.Count(), 2);
        EXPECT_TRUE(material.Texturalizer().tiles[1].randomised);
        material.TileRotation(2, 0.5f);
        material.TileRandomness(2, Tile::RandomFull);
        // With three entries the valid indices are 0 to 2. Index 5 lies well outside and index 3
        // just past the end; both calls must be ignored and leave the tiles as they were.
        material.TileRotation(5, 1.0f);
        material.TileRandomness(3, Tile::RandomFitted);
        EXPECT_EQ(material.Tiles()[2].rotation, 0.5f);
        EXPECT_EQ(material.Tiles()[2].randomness, Tile::RandomFull);
        EXPECT_EQ(material.Tiles()[1].rotation, 0.0f);
        EXPECT_EQ(material.Tiles()[1].randomness, Tile::RandomNone);
    }
    EXPECT_EQ(Tile::NetObjectCount(), before);
}

TEST_F(TileMaterial, TheCornerRoundingAngleIsClampedToARightAngle) {
    // 1.5707964f is pi / 2 as a float, the upper bound, so 3 comes back as that and -1 as 0. A NaN
    // compares false with both bounds, hence its own row.
    const std::pair<float, float> rows[] = {
        {-1.0f, 0.0f}, {3.0f, 1.5707964f}, {0.5f, 0.5f}, {std::nanf(""), 0.0f}};
    for (const auto& [given, stored] : rows) {
        Tile material;
        material.CornerRoundingAngle(given);
        EXPECT_EQ(material.Texturalizer().cornerRoundingAngle, stored) << given;
    }
    // One message for four rows: clamping -1 and 3 is silent, and the NaN alone is reported.
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::EndsWith("kept: CornerRoundingAngle")))
        << "a NaN is refused aloud, and the angle keeps its 0";
}

TEST_F(TileMaterial, ResetLeavesOnlyTheEmptyGrout) {
    const AutoPtr<EffectInstance> tile = TileInstance(false, false);
    Tile material;
    material.GroutRenderEffectInstance(tile);
    // Setting the same instance again must not gather a second reference: the count of 2 is the
    // local pointer and the grout.
    material.GroutRenderEffectInstance(tile);
    EXPECT_EQ(tile->RefCount(), 2);
    material.AddTile(kBrick, tile, true);
    material.OffsetVector({2, 0}, {1, 1});
    material.InsetSize(0.1f);
    material.CornerRoundingAngle(0.5f);
    material.CornerRoundingSize(0.2f);
    material.OverallTransform(Scale(3));
    material.FlipRandomOffsetV(true);
    // The layered instance is a temporary that dies with this statement, so it adds nothing to the
    // reference count read after the reset. Converting also clears the dirty flag, which lets the
    // last check show that Reset sets it again.
    EXPECT_TRUE(Convert(material));
    EXPECT_FALSE(material.IsDirty());
    material.Reset();
    // Both the grout's and tile 1's references are gone, leaving the local pointer.
    EXPECT_EQ(tile->RefCount(), 1);
    ASSERT_EQ(material.Tiles().Count(), 1);
    EXPECT_EQ(material.Tiles()[0].instance.Get(), nullptr);
    EXPECT_EQ(material.Patterns().Count(), 0);
    const TileTexturalizer& t = material.Texturalizer();
    EXPECT_EQ(t.tiles.Count(), 0);
    EXPECT_EQ(t.offsetU, vec2<float>());
    EXPECT_EQ(t.offsetV, vec2<float>());
    // All three were set to positive values above, so one left behind would show in the sum.
    EXPECT_EQ(t.insetSize + t.cornerRoundingAngle + t.cornerRoundingSize, 0);
    EXPECT_EQ(material.OverallTransform(), Identity());
    EXPECT_TRUE(material.IsDirty());
}

// ---- conversion -------------------------------------------------------------------------------------------

TEST_F(TileMaterial, OnlyTheDirect3D11DeviceConverts) {
    AVirtualDevice* other = CreateDiagDevice(DiagnosticSetup{.className = N("VirtualDeviceDx12")});
    Tile material;
    material.GroutRenderEffectInstance(TileInstance(false, false));
    EXPECT_EQ(material.ToEffectInstance(*other), nullptr);
    // A refused conversion must not mark the material clean.
    EXPECT_TRUE(material.IsDirty());
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::EndsWith("no instance of it: VirtualDeviceDx12")));
}

TEST_F(TileMaterial, AGroutAloneIsOneLayerWithoutTilingValues) {
    const AutoPtr<EffectInstance> grout = TileInstance(false, false);
    Tile material;
    material.GroutRenderEffectInstance(grout);
    const AutoPtr<EffectInstance> layered = Convert(material);
    ASSERT_TRUE(dynamic_cast<LayeredEffectInstance*>(layered.Get()));
    // The layer is the very instance that was handed in, not a copy, which is why the tests can
    // read the written values from their own pointer.
    EXPECT_EQ(Layers(*layered), std::vector<EffectInstance*>{grout.Get()});
    EXPECT_EQ(Float4(*grout, "tile2uv"), vec4<float>(1, 0, 0, 1));
    EXPECT_EQ(Float4(*grout, "tilingRepeatRange"), vec4<float>(0, 0, 1, 1));
}

// A brick of 2 by 1 in a running bond, given clockwise at (1, 0.5), inset by 0.1, rotated a quarter turn,
// with a fitted random offset and an albedo map scaled by a half.
TEST_F(TileMaterial, ABrickLayoutReceivesItsHandComputedTilingValues) {
    const AutoPtr<TextureInstance> albedo = MappedTexture(*mDevice, Scale(0.5f));
    const AutoPtr<EffectInstance> grout = TileInstance(false, false);
    const AutoPtr<EffectInstance> brick = TileInstance(false, true, albedo);
    Tile material;
    material.GroutRenderEffectInstance(grout);
    // The second vector moves one row up and half a brick's width across, which makes the running
    // bond.
    material.OffsetVector({2, 0}, {1, 1});
    material.InsetSize(0.1f);
    ASSERT_EQ(material.AddTile(kBrick, brick, true), 1u);
    const float quarter = std::numbers::pi_v<float> / 2;
    // Rotation and randomness come after AddTile because a setter for an index that does not exist
    // yet is ignored.
    material.TileRotation(1, quarter);
    material.TileRandomness(1, Tile::RandomFitted);
    material.OverallTransform(Scale(3));
    const AutoPtr<EffectInstance> layered = Convert(material);
    ASSERT_TRUE(layered);
    EXPECT_EQ(Layers(*layered), (std::vector<EffectInstance*>{grout.Get(), brick.Get()}));

    EXPECT_EQ(Matrix(*brick, "tilingOverallTransform"), Scale(3));
    // a = (x - y) / 2 and b = y over the brick's corners give the lattice range.
    EXPECT_EQ(Float4(*brick, "tilingRepeatRange"), vec4<float>(-2, -1, 2, 2));
    EXPECT_EQ(Float4(*brick, "tile2uv"), vec4<float>(2, 0, 1, 1));
    // The inverse of rows (2, 0) and (1, 1): the determinant is 2, so the rows are (1, 0) / 2 and
    // (-1, 2) / 2.
    EXPECT_EQ(Float4(*brick, "uv2tile"), vec4<float>(0.5f, 0, -0.5f, 1));
    // The outline's low corner (1, 0.5) negated, which moves the brick to [0, 2] x [0, 1].
    EXPECT_EQ(Float2(*brick, "tilingUVAlignmentOffset"), vec2<float>(-1, -0.5f));
    const mat4<float> rotation = Matrix(*brick, "tilingUVTransform");
    ExpectNear({rotation[0], rotation[1], rotation[4], rotation[5]}, {0, 1, -1, 0});
    // The brick [0, 2] x [0, 1] turned and halved spans u in [-0.5, 0] and v in [0, 1]; the inverse transpose
    // of the half turn has rows (0, 2) and (-2, 0), and fitting shrinks them by 1 - 0.5 and 1 - 1.
    ExpectNear(Float4(*brick, "tilingRandomAxis"), {0, 1, 0, 0});
    // The low corner (-0.5, 0) of the turned and halved brick, negated and multiplied by the rows
    // before fitting: 0.5 * (0, 2) = (0, 1).
    const vec2<float> offset = Float2(*brick, "tilingRandomAlignmentOffset");
    ExpectNear({offset.x, offset.y, 0, 0}, {0, 1, 0, 0});

    // The distance texture: 16 texels a side, a tile point to its texel's centre, and the brick's distance
    // shrunk by the inset in the median of the texels near its top edge.
    const TilePattern& pattern = *material.Patterns()[1].Get();
    // Patterns are numbered like tiles, with the grout at 0, so the brick's is entry 1.
    TextureInstance* map = brick->Values().AsTexture(IndexOf(*brick, "TilingMap_map"));
    ASSERT_EQ(map, pattern.tilingMap.Get());
    const mat4<float> texel = Matrix(*brick, "TilingMap_texTransform");
    // The outline fills 14 of the 16 texels and leaves a margin of one on each side. In u, x = 1
    // gives 14/32 - 0.375 = 1/16 and x = 3 gives 15/16; in v, y = 0.5 and y = 1.5 give the same
    // two values.
    ExpectNear({texel[0], texel[5], texel[12], texel[13]}, {14.0f / 32, 14.0f / 16, -0.375f, -0.375f});
    EXPECT_EQ(brick->Values().AsSampler(IndexOf(*brick, "TilingMap_samp")),
              mDevice->Caches().SamplerStates().Acquire(N("LinearBorderWhite")));
    const TexelBytes texels = ReadTexels(map);
    ASSERT_EQ(texels.width, 16);
    // The distance is spread over three channels, and their median is the value to compare.
    const auto median = [&](int i, int j) {
        const Texel& t = texels.At(i, j);
        return std::max(std::min(t[0], t[1]), std::min(std::max(t[0], t[1]), t[2]));
    };
    // Rows 14 and 12 sample y = 1.464 and 1.321: (0.1 - 0.036) 7/3 + 0.5 and (0.1 - 0.179) 7/3 + 0.5.
    EXPECT_NEAR(median(8, 14), 165, 1);
    // Scaled to bytes, the two results are 0.65 * 255 = 165.75 and 0.317 * 255 = 80.75, so the
    // tolerance of 1 admits either rounding. Column 8 lies near x = 2.07, where the top edge is
    // the nearest one.
    EXPECT_NEAR(median(8, 12), 80, 1);
    TextureInstance* random = brick->Values().AsTexture(IndexOf(*brick, "TilingRandomness_map"));
    ASSERT_TRUE(random);
    EXPECT_EQ(random, pattern.randomnessMap.Get());
    EXPECT_FLOAT_EQ(Matrix(*brick, "TilingRandomness_texTransform")[0], 1.0f / 512);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(TileMaterial, RandomModesBoundTheRandomAxes) {
    const AutoPtr<TextureInstance> unmapped = new TextureInstance;
    struct Row {
        Tile::RandomMode mode;
        vec4<float> axis;
    };
    // An outline filling [0, 0.25] x [0, 0.5] under no texture transform.
    const Row rows[] = {{Tile::RandomNone, {1, 0, 0, 1}},
                        {Tile::RandomFitted, {0.75f, 0, 0, 0.5f}},
                        {Tile::RandomFull, {1, 0, 0, 1}},
                        {Tile::RandomMode(7), {1, 0, 0, 1}}};
    // A new instance for each row keeps the values written for one mode from passing for those of
    // the next. The fitted row is 1 - 0.25 and 1 - 0.5; the unknown mode 7 must not shrink the
    // axes.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const AutoPtr<EffectInstance> tile = TileInstance(false, true, unmapped);
        Tile material;
        material.OffsetVector({1, 0}, {0, 1});
        material.AddTile(Outline({{0, 0}, {0.25f, 0}, {0.25f, 0.5f}, {0, 0.5f}}), tile, true);
        material.TileRandomness(1, row.mode);
        ASSERT_TRUE(Convert(material));
        ExpectNear(Float4(*tile, "tilingRandomAxis"), row.axis);
        EXPECT_EQ(Float2(*tile, "tilingRandomAlignmentOffset"), vec2<float>(0, 0));
    }
}

TEST_F(TileMaterial, TheFirstMappedChannelByPriorityGivesTheTextureTransform) {
    MarvaneMaterial shading;
    shading.TilingSubMaterial(true, false, true);
    // The three scales differ so that the result names its source: 8 would give an axis of 0.125,
    // the albedo's 0.5 would give 2, and the reflectance's 0.25 gives 4.
    const AutoPtr<TextureInstance> diffuse = new TextureInstance; // no raster: not present
    diffuse->Transform(Scale(8));
    shading.OpaqueDiffuseColor(ColorSource(diffuse.Get()));
    const AutoPtr<TextureInstance> reflect = MappedTexture(*mDevice, Scale(0.25f));
    const AutoPtr<TextureInstance> albedo = MappedTexture(*mDevice, Scale(0.5f));
    shading.OpaqueReflectance(FloatSource(reflect.Get()));
    shading.SurfaceAlbedo(ColorSource(albedo.Get()));
    const AutoPtr<EffectInstance> tile(shading.ToEffectInstance(*mDevice));
    ASSERT_TRUE(tile);
    // Both maps are parameters of the effect, so the diffuse one is passed over for its missing
    // raster and not because the graph lacks it.
    ASSERT_GE(IndexOf(*tile, "SurfaceDiffuse_map"), 0);
    ASSERT_GE(IndexOf(*tile, "SurfaceReflect_map"), 0);
    Tile material;
    material.OffsetVector({1, 0}, {0, 1});
    material.AddTile(Outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), tile, true);
    material.TileRandomness(1, Tile::RandomFull);
    ASSERT_TRUE(Convert(material));
    // The reflectance's quarter scale, inverted and transposed.
    ExpectNear(Float4(*tile, "tilingRandomAxis"), {4, 0, 0, 4});
    // Mirrored in v after it, v = 1 - y / 4 runs from 0.75 to 1: the offset is (0, -0.75) times the inverse.
    material.FlipRandomOffsetV(true);
    ASSERT_TRUE(Convert(material));
    ExpectNear(Float4(*tile, "tilingRandomAxis"), {4, 0, 0, -4});
    // The low corner (0, 0.75) negated, times the mirrored scale: -0.75 * -4 = 3.
    const vec2<float> offset = Float2(*tile, "tilingRandomAlignmentOffset");
    ExpectNear({offset.x, offset.y, 0, 0}, {0, 3, 0, 0});
}

TEST_F(TileMaterial, MissingTilingValuesFailTheConversion) {
    struct Row {
        const char* what;
        bool roundCorner, randomGraph, randomTile, tiled;
        float rounding;
    };
    // Each of the first three rows lacks one thing that the graph or the tile needs. The rounding
    // is above 0 in the last row alone, so the check below also uses it as the expected outcome.
    const Row rows[] = {
        {"random graph, tile added without the random flag", false, true, false, true, 0},
        {"rounded graph, no corner rounding", true, false, false, true, 0},
        {"a tile instance without tiling", false, false, false, false, 0},
        {"all there", true, true, true, true, 0.3f},
    };
    const AutoPtr<TextureInstance> unmapped = new TextureInstance;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        MarvaneMaterial shading;
        shading.TilingSubMaterial(row.tiled, row.roundCorner, row.randomGraph);
        shading.SurfaceAlbedo(ColorSource(unmapped.Get()));
        const AutoPtr<EffectInstance> tile(shading.ToEffectInstance(*mDevice));
        Tile material;
        material.OffsetVector({1, 0}, {0, 1});
        material.CornerRoundingAngle(row.rounding);
        material.CornerRoundingSize(row.rounding);
        material.AddTile(Outline({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), tile, row.randomTile);
        EXPECT_EQ(Convert(material) != nullptr, row.rounding > 0);
    }
}

// OffsetVector is not called, so both vectors stay (0, 0) and the determinant is 0. The conversion
// still succeeds, and dividing by that 0 leaves an infinity or a NaN in the inverse.
TEST_F(TileMaterial, OffsetVectorsWithoutAreaGiveANonFiniteInverse) {
    const AutoPtr<EffectInstance> tile = TileInstance(false, false);
    Tile material;
    material.AddTile(kBrick, tile, false);
    ASSERT_TRUE(Convert(material));
    EXPECT_EQ(Float4(*tile, "tilingRepeatRange"), vec4<float>(0, 0, 0, 0));
    const vec4<float> inverse = Float4(*tile, "uv2tile");
    EXPECT_FALSE(std::isfinite(inverse.x));
}

TEST_F(TileMaterial, TilesWithoutPatternsGiveNoInstanceUntilReset) {
    const AutoPtr<EffectInstance> tile = TileInstance(false, false);
    Tile material;
    material.AddTile(kBrick, tile, false);
    // Drops the patterns but keeps the tiles, and converting does not build them again. Reset
    // followed by AddTile does.
    material.ClearGPUResources();
    EXPECT_EQ(Convert(material), nullptr);
    material.Reset();
    material.AddTile(kBrick, tile, false);
    EXPECT_TRUE(Convert(material));
}

TEST_F(TileMaterial, ACopyLeavesItsSourceAsItWas) {
    const AutoPtr<EffectInstance> tile = TileInstance(false, false);
    Tile source;
    source.OffsetVector({2, 0}, {1, 1});
    source.AddTile(kBrick, tile, false);
    // Converting first gives the source a built pattern and a clean flag; without them the checks
    // that a copy disturbs neither would have nothing to compare.
    ASSERT_TRUE(Convert(source));
    const TilePattern* built = source.Patterns()[1].Get();
    ASSERT_TRUE(built);
    const auto check = [&](const Tile& copy) {
        EXPECT_EQ(source.Patterns()[1].Get(), built);
        EXPECT_FALSE(source.IsDirty());
        EXPECT_TRUE(copy.IsDirty());
        EXPECT_EQ(copy.Texturalizer().tiles.Count(), 1);
        EXPECT_NE(&copy.Texturalizer(), &source.Texturalizer());
    };
    Tile copy(source);
    check(copy);
    Tile assigned;
    // The target starts with a tile of its own, so the count of 2 afterwards, grout and one tile,
    // shows that assignment replaces the list instead of adding to it.
    assigned.AddTile(kBrick, nullptr, false);
    assigned = source;
    check(assigned);
    EXPECT_EQ(assigned.Tiles().Count(), 2);
    // One reference each for the local pointer, the source, the copy and the assigned material:
    // copies share the tile instance.
    EXPECT_EQ(tile->RefCount(), 4);
    // The source still writes its values; the copy builds its own layout.
    const int index = IndexOf(*tile, "tile2uv");
    // The nines stand in for values written by someone else. The source is clean, yet its
    // conversion has to write its own values over them.
    tile->Values().AsFloat4(index, vec4<float>(9, 9, 9, 9));
    ASSERT_TRUE(Convert(source));
    EXPECT_EQ(Float4(*tile, "tile2uv"), vec4<float>(2, 0, 1, 1));
    copy.OffsetVector({4, 0}, {0, 4});
    ASSERT_TRUE(Convert(copy));
    // Source and copy write into the same shared instance, so it now holds the values of whichever
    // converted last, while the source's own offsets stay (2, 0) and (1, 1).
    EXPECT_EQ(Float4(*tile, "tile2uv"), vec4<float>(4, 0, 0, 4));
    EXPECT_EQ(source.Texturalizer().offsetU, vec2<float>(2, 0));
    EXPECT_NE(copy.Patterns()[1].Get(), built);
}

} // namespace
} // namespace Vyr::Test
