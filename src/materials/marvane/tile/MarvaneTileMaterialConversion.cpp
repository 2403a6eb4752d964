// From a tile material to one layered instance: each tile's instance receives the transforms between tile
// and texture space, its repeat range, its shape textures and its random shift, and becomes one layer.

#include "fragments/UniformName.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/materials/MarvaneNames.h"
#include "vyr/materials/MarvaneTileMaterial.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/UString.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/textures/TextureInstance.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

namespace Vyr::Devices {

namespace {

/// The first two components of (x, y, 0, w) times the matrix, rows applied to a row vector.
vec2<float> Apply(const mat4<float>& m, float x, float y, float w) {
    // A w of 1 adds the translation held in m[12] and m[13], as a point needs; a w of 0 leaves it
    // out, as a direction needs.
    return {x * m[0] + y * m[4] + w * m[12], x * m[1] + y * m[5] + w * m[13]};
}

mat4<float> RotationAboutZ(float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    // With row vectors a positive angle turns counter-clockwise: a quarter turn takes (1, 0) to
    // (0, 1).
    return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

bool IsPresent(const TextureInstance* texture) {
    // Bind returns a texture instance even when no texture could be made, so the inner texture
    // must be tested too.
    return texture && texture->TheTexture();
}

/// The values that one tile's instance receives.
struct TilingValues {
    // This and the next member are references, so the struct must not outlive the pattern and the
    // material; ToEffectInstance keeps it for one pass of its loop.
    const TilePattern& pattern;
    const mat4<float>& overall;
    // Lowest lattice index along axis A, lowest along B, highest along A, highest along B, as
    // ComputeLatticeBounds returns them.
    vec4<float> repeatRange;
    mat4<float> rotation;
    vec2<float> randomAxisA, randomAxisB, randomOffset;
};

/// A texture group's map, sampler and transform. A group whose map the effect declares must have a texture.
bool WriteGroup(const AParameterSet& parameters, ParameterValues& values, const MarvaneTextureNames& names,
                TextureInstance* texture, bool required) {
    // An optional group that the effect does not declare counts as written. A required one skips
    // this lookup and goes straight to the texture test.
    if (!required && parameters.IndexOfName(names.map) < 0) {
        return true;
    }
    if (!IsPresent(texture)) {
        return false;
    }
    SetMapParameterValues(parameters, values, texture, names.map, names.samp, names.texTransform, nullptr,
                          nullptr);
    return true;
}

/// Writes in a fixed order and stops at the first value that the instance must have and cannot get; what
/// was written before stays.
bool UpdateTilingValues(const AParameterSet& parameters, ParameterValues& values, const TilingValues& v) {
    const MarvaneNameTable& n = MarvaneNames();
    const auto index = [&](UString* name) { return parameters.IndexOfName(name); };
    const vec2<float> a = v.pattern.axisA, b = v.pattern.axisB;
    // Not finite when the axes span no area: the host must set the offset vectors.
    const float det = a.x * b.y - b.x * a.y;
    // The inverse of the 2 by 2 matrix with rows a and b, which is sent as tile2uv. For a = (2, 0)
    // and b = (0, 4), det is 8 and the result is (0.5, 0, 0, 0.25).
    const vec4<float> uv2tile(b.y / det, -a.y / det, -b.x / det, a.x / det);
    const struct {
        UString* name;
        vec4<float> value;
    } required[] = {
        {n.tilingRepeatRange, v.repeatRange}, {n.tile2uv, {a.x, a.y, b.x, b.y}}, {n.uv2tile, uv2tile}};

    const int overall = index(n.tilingOverallTransform);
    // A negative index means the effect has no such parameter. This is the first write, so an
    // effect without tiling inputs is turned down before its instance changes.
    if (overall < 0) {
        return false;
    }
    values.AsMatrix(overall, v.overall);
    for (const auto& row : required) {
        const int at = index(row.name);
        if (at < 0) {
            return false;
        }
        values.AsFloat4(at, row.value);
    }
    const auto group = [&](UString* fragment) { return MarvaneNames().Record(fragment)->texture; };
    // The tiling map is required. The normal map exists only when both the rounding angle and the
    // rounding size are above 0, so an effect that declares that group fails here without
    // rounding.
    if (!WriteGroup(parameters, values, group(n.TilingMap), v.pattern.tilingMap, true) ||
        !WriteGroup(parameters, values, group(n.TilingNormalDistort), v.pattern.normalDistortMap, false)) {
        return false;
    }
    if (const int at = index(n.tilingUVTransform); at >= 0) {
        values.AsMatrix(at, v.rotation);
    }
    if (const int at = index(n.tilingUVAlignmentOffset); at >= 0) {
        // The negated low corner of the tile's box, the same shift that BuildTileTextures applies
        // to the pattern's outline.
        values.AsFloat2(at, v.pattern.alignmentOffset);
    }
    // Only tiles added as random have this texture; an effect that declares the group fails for
    // other tiles.
    if (!WriteGroup(parameters, values, group(n.TilingRandomness), v.pattern.randomnessMap, false)) {
        return false;
    }
    if (const int at = index(n.tilingRandomAxis); at >= 0) {
        values.AsFloat4(at, {v.randomAxisA.x, v.randomAxisA.y, v.randomAxisB.x, v.randomAxisB.y});
    }
    if (const int at = index(n.tilingRandomAlignmentOffset); at >= 0) {
        values.AsFloat2(at, v.randomOffset);
    }
    return true;
}

} // namespace

EffectInstance* MarvaneTileMaterial::ToEffectInstance(AVirtualDevice& device) {
    static UString* const direct3D11 = DeviceNames::Dx11();
    static UString* const layeredName = Intern(L"Stock_Layered");
    // Compares pointers, not text, which relies on both names being interned.
    if (device.ClassName() != direct3D11) {
        // Said at the first such conversion, not at each, which a host may make every frame.
        if (!std::exchange(mToldNoInstance, true)) {
            ObjModel::Warning(
                L"Marvane tile material: only the Direct3D 11 device converts it, and this "
                L"device gives no instance of it:",
                device.ClassName() ? device.ClassName()->Text() : nullptr);
        }
        return nullptr;
    }
    // Has to come before the loop, where UpdateTilingValues looks up its parameter names in the
    // Marvane table.
    InitializeMarvaneMaterialNames();
    if (mDirty) {
        ClearPatterns();
        // One more than the outlines, because BuildTileTextures puts a null pattern first for the
        // grout.
        mPatterns.SetCapacity(mTexturalizer->tiles.Count() + 1);
        mTexturalizer->BuildTileTextures(device, mPatterns);
        mDirty = false;
    }
    IRenderEffect* layeredEffect =
        device.HasCaches() ? device.Caches().Effects().Acquire(layeredName) : nullptr;
    if (!layeredEffect) {
        return nullptr;
    }
    EffectInstance* layered = layeredEffect->NewInstance();
    // Nobody else holds the new instance: a failure lets it go.
    const auto discard = [&] {
        const AutoPtr<EffectInstance> last(layered);
        return nullptr;
    };
    if (!layered) {
        return nullptr;
    }
    // The loop uses one index for both lists, so a difference in length would pair tiles with the
    // wrong patterns or read past the end.
    if (mPatterns.Count() != mTiles.Count()) {
        return discard();
    }
    for (int i = 0; i < mTiles.Count(); ++i) {
        const TileMaterial& tile = mTiles[i];
        EffectInstance* instance = tile.instance;
        if (!instance) {
            // An entry without an instance adds no layer and does not fail the conversion; a
            // material with no grout instance simply starts with its first tile.
            continue;
        }
        // The grout's pattern is null, so its instance becomes a layer without receiving any
        // tiling values.
        if (const TilePattern* pattern = mPatterns[i].Get()) {
            TilingValues values{*pattern, mOverallTransform, {}, RotationAboutZ(tile.rotation), {}, {}, {}};
            // The outline passed here is already shifted so that its box starts at the origin,
            // which makes the random values relative to that corner.
            ComputeRandomnessParameters(tile.randomness, instance, pattern->outline, values.rotation,
                                        values.randomAxisA, values.randomAxisB, values.randomOffset);
            const std::array<int, 4>& range = pattern->repeatRange;
            values.repeatRange = {float(range[0]), float(range[1]), float(range[2]), float(range[3])};
            // The values go into the instance the host gave for this tile, not into a copy. When a
            // later tile fails, the layered instance is dropped but the earlier tiles' instances
            // keep what was written.
            if (!UpdateTilingValues(instance->Effect()->Parameters(), instance->Values(), values)) {
                return discard();
            }
        }
        // Layers are added in index order, the grout before the tiles.
        layered->Values().AddEffectInstance(0, instance);
    }
    return layered;
}

// Maps the outline into texture space, measures its box there, and carries unit steps and the
// box's low corner back through the inverse transpose. RandomFitted also shrinks the axes by the
// room the box leaves.
void MarvaneTileMaterial::ComputeRandomnessParameters(RandomMode mode, EffectInstance* instance,
                                                      const Point2DList& outline, const mat4<float>& rotation,
                                                      vec2<float>& axisA, vec2<float>& axisB,
                                                      vec2<float>& offset) const {
    // Neutral values, which are also the whole result for RandomNone. They are set before the
    // return because the caller writes them to the instance in every mode.
    axisA = {1, 0};
    axisB = {0, 1};
    offset = {0, 0};
    if (mode == RandomNone) {
        return;
    }
    mat4<float> texture = ExtractTextureTransformByPriority(instance);
    if (mFlipRandomOffsetV) {
        // (u, v) to (u, 1 - v), after the material's own transform.
        const mat4<float> flip = BuildTextureTransform(vec2<float>(0, 1), vec3<float>(0, 0, 0),
                                                       vec2<float>(1, -1), vec3<float>(0, 0, 0));
        texture = Multiply(flip, texture);
    }
    // Includes the tile's rotation, so the box below is measured on the tile as it is turned in
    // the texture.
    const mat4<float> m = Multiply(texture, rotation);
    const mat4<float> n = InverseTranspose(m);
    // Starts inverted, beyond ordinary coordinates, so that the first finite point sets all four
    // limits.
    float minU = 2e30f, minV = 2e30f, maxU = -2e30f, maxV = -2e30f;
    for (int i = 0; i < outline.Count(); ++i) {
        const vec2<float> uv = Apply(m, outline[i].x, outline[i].y, 1);
        // Not a number changes nothing: every comparison with it is false.
        if (uv.x < minU) {
            minU = uv.x;
        }
        if (uv.y < minV) {
            minV = uv.y;
        }
        if (uv.x > maxU) {
            maxU = uv.x;
        }
        if (uv.y > maxV) {
            maxV = uv.y;
        }
    }
    // The w of 0 keeps this a direction. If m only scales by 0.5, its inverse transpose scales by
    // 2 and axisA is (2, 0).
    axisA = Apply(n, 1, 0, 0);
    axisB = Apply(n, 0, 1, 0);
    offset = Apply(n, -minU, -minV, 0);
    if (mode == RandomFitted) {
        // Scales by the part of the unit texture that the outline leaves free. An outline 0.25
        // wide in u keeps 0.75 of axisA, and one exactly 1 wide keeps none, so it cannot shift
        // along u.
        axisA = axisA * (1 - (maxU - minU));
        axisB = axisB * (1 - (maxV - minV));
    }
}

// Returns the transform of the first base in the list that has both a texture and a transform
// parameter. The order of kBases is therefore the priority, and reordering it changes which map
// steers the random shift.
mat4<float> MarvaneTileMaterial::ExtractTextureTransformByPriority(EffectInstance* instance) {
    struct Names {
        std::array<UString*, 8> maps;
        std::array<UString*, 8> transforms;
    };
    // Built once, at the first call, and shared by all materials. Both arrays must have as many
    // elements as kBases, and a map and its transform share an index.
    static const Names names = [] {
        constexpr const wchar_t* kBases[] = {L"SurfaceDiffuse", L"SurfaceReflect", L"BottomReflect",
                                             L"SurfaceRough",   L"Bump",           L"SurfaceAlbedo",
                                             L"SurfaceAniso",   L"SurfaceCutout"};
        Names made{};
        for (std::size_t i = 0; i < std::size(kBases); ++i) {
            made.maps[i] = FragmentInputUniformName(kBases[i], L"map");
            made.transforms[i] = FragmentInputUniformName(kBases[i], L"texTransform");
        }
        return made;
    }();
    if (!instance || !instance->Effect()) {
        return Identity();
    }
    const AParameterSet& parameters = instance->Effect()->Parameters();
    const ParameterValues& values = instance->Values();
    for (std::size_t i = 0; i < names.maps.size(); ++i) {
        const int map = parameters.IndexOfName(names.maps[i]);
        // The index test comes first so that AsTexture is never asked for a negative index. A map
        // that is declared but has no texture is passed over.
        if (map < 0 || !IsPresent(values.AsTexture(map))) {
            continue;
        }
        // A texture without a transform parameter does not end the search; the next base is tried.
        if (const int transform = parameters.IndexOfName(names.transforms[i]); transform >= 0) {
            return values.AsMatrix(transform);
        }
    }
    // With no usable map, tile coordinates serve directly as texture coordinates.
    return Identity();
}

} // namespace Vyr::Devices
