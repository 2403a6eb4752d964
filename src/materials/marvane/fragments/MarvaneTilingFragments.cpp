// The tiling of a Marvane material: the surface's texture coordinates carried into the tile layout, the
// nearest tile found from the tile's distance texture, the tile border anti-aliased, and the coordinates
// moved, rotated and randomly shifted per tile. Direct3D only: these fragments carry no GLSL.
//
// 2x2 matrices travel as float4 row by row, (m00, m01, m10, m11), and multiply row vectors.

#include "fragments/library/TextureDialect.h"
#include "materials/marvane/fragments/MarvaneFamily.h"
#include "shaders/TilingMapText.h"
#include "vyr/materials/MarvaneFragments.h"

namespace Vyr::Devices {

using namespace MarvaneFragments;

namespace {

// A fragment of this family gets feature level 2.0 unless it calls Level itself. A fragment with a
// text per form must supply one for each of the two forms listed here.
FragmentLibrary::FamilyDefaults TilingDefaults() {
    return {EFeatureLevel::Level2_0, "utility", EFragmentType::Plumbing, {EForm::H9, EForm::H10}};
}

// The tiling works on x and y. The fragments here that shift by an offset hand z on unchanged,
// while those that multiply by a 4x4 matrix may change it.
constexpr Param kTilingUV = In("tilingUV", EType::Float3).Default(0.0f, 0.0f, 0.0f);
// x and y hold the tile's coordinate in the layout. The shader texts written out in this file read
// nothing else of it.
constexpr Param kTileInfo = In("tileInfo", EType::Float4);
// The default is the identity, so one step in tile coordinates is then one step in texture
// coordinates.
constexpr Param kTile2uv = In("tile2uv", EType::Float4).Default(1.0f, 0.0f, 0.0f, 1.0f);
constexpr Param kMap = In("map", EType::Texture2).Own();
constexpr Param kSamp = In("samp", EType::Sampler).Own();
constexpr Param kTransform = In("texTransform", EType::Float4x4).Own();

// Direct3D 9 bends by the texel as it is; Direct3D 10 takes a flat texel (0.5, 0.5, 1) as no bend. The line
// that differs is the distortion.
constexpr const char* kNormalOffset = R"(
float3 tilingNormalOffset(float3 uv, TEX2(normalMap, normalSampler), float4x4 transf, float3 Tw, float3 Bw,
                          float3 Nw) {
    float4 t = SAMPLE2(normalMap, normalSampler, mul(float4(uv, 1.0), transf).xy);
    float3 distort = $DISTORT;
    return normalize(Nw + mul(distort, float3x3(Tw, Bw, Nw)));
})";

constexpr const char* kRandom = R"(
float3 tilingRandom(float3 uv, float4 tileInfo, TEX2(randomMap, randomSampler), float4x4 transf,
                    float4 tileTextureAxis, float2 tile2TextureOffset) {
    float4 shift = SAMPLE2(randomMap, randomSampler, mul(float4(tileInfo.xy, 0.0, 1.0), transf).xy);
    float2 randomOffset = float2(shift.z * tileTextureAxis.x + shift.w * tileTextureAxis.z,
                                 shift.z * tileTextureAxis.y + shift.w * tileTextureAxis.w) +
                          tile2TextureOffset;
    return uv + float3(randomOffset, 0.0);
})";

// The result still holds the TEX2 and SAMPLE2 markers, so it has to go through ExpandTextures
// before it can serve as shader code.
std::string WithDistortion(const char* distortion) {
    return FillWords(kNormalOffset, {{"$DISTORT", distortion}});
}

/// One text for both forms, each sampling its own way.
void SampledPerForm(FragmentLibrary::Definition& definition, std::string_view body) {
    // These are the same forms as in TilingDefaults; a form added there needs its text here too.
    for (const EForm form : {EForm::H9, EForm::H10}) {
        definition.Code(form, FragmentLibrary::ExpandTextures(body, form));
    }
}

} // namespace

void CreateMarvaneTilingFragments() {
    Library lib(TilingDefaults());
    // CreateMarvaneFragments tests for this name to see whether the tiling fragments exist, so it
    // must stay the first one registered. The w of 1 lets the translation of the matrix take
    // effect.
    lib.Fragment("TilingOverallTransf", L"Apply tiling overall transform to input uv")
        .Level(EFeatureLevel::Level3_0)
        .Out(EType::Float3)
        .In(FragmentLibrary::kU0, In("tilingOverallTransform", EType::Float4x4).Identity())
        .Function("tilingTransform")
        .Code(R"(
float3 tilingTransform(float3 uv, float4x4 transform) {
    return mul(float4(uv, 1.0), transform).xyz;
})");
    {
        // Kept in a variable because SampledPerForm adds the two texts after the inputs are set.
        // The map and samp inputs together fill the one TEX2 parameter, so they stay adjacent and
        // in this order.
        FragmentLibrary::Definition map = lib.Fragment("TilingMap", L"Tiled sample tiling texture");
        map.Out(EType::Float4)
            .In(kMap, kSamp, kTransform, kTilingUV,
                In("uv2tile", EType::Float4).Default(1.0f, 0.0f, 0.0f, 1.0f), kTile2uv,
                In("tilingRepeatRange", EType::Float4).Default(0.0f, 0.0f, 1.0f, 1.0f))
            .Function("tilingMap");
        SampledPerForm(map, kTilingMapText);
    }
    {
        FragmentLibrary::Definition distort =
            lib.Fragment("TilingNormalDistort", L"offset normal on tiling corner");
        distort.Out(EType::Float3)
            .In(kTilingUV, kMap, kSamp, kTransform, In("Tw", EType::Float3).Var(),
                In("Bw", EType::Float3).Var(), In("Nw", EType::Float3).Var())
            .Function("tilingNormalOffset");
        // A flat texel gives (0, 0, 1) here, which adds a second Nw and leaves the direction alone
        // after normalizing. A texel of (0.75, 0.5, 1) gives 2 Nw + 0.5 Tw, a slope of 0.25.
        distort.Code(EForm::H9,
                     FragmentLibrary::ExpandTextures(WithDistortion("t.xyz * 2.0 - 1.0"), EForm::H9));
        // With the extra Nw removed, the same texel gives Nw + 0.5 Tw, a slope of 0.5: the bend is
        // twice that of the Direct3D 9 text.
        distort.Code(EForm::H10,
                     FragmentLibrary::ExpandTextures(
                         WithDistortion("t.xyz * 2.0 - 1.0 - float3(0.0, 0.0, 1.0)"), EForm::H10));
    }
    // The result is Nw alone; tileInfo is accepted but has no influence on it.
    lib.Fragment("TilingNormalPassThrough", L"pass through normal")
        .Out(EType::Float3)
        .In(kTileInfo, In("Nw", EType::Float3).Var())
        .Function("tilingNormalPassThrough")
        .Code("float3 tilingNormalPassThrough(float4 tileInfo, float3 Nw) { return Nw; }");
    // The tile coordinate is multiplied as a row vector by tile2uv. Tile (2, 3) with (0.5, 0, 0,
    // 0.25) moves the coordinates by (1, 0.75); with the default matrix it moves them by (2, 3).
    lib.Fragment("TilingSubMaterialRelocate", L"Randomly transform uv by tile coordinate")
        .Out(EType::Float3)
        .In(kTilingUV, kTileInfo, kTile2uv)
        .Function("tilingSubMaterialRelocate")
        .Code(R"(
float3 tilingSubMaterialRelocate(float3 uv, float4 tileInfo, float4 tile2uv) {
    float2 offset = float2(tileInfo.x * tile2uv.x + tileInfo.y * tile2uv.z,
                           tileInfo.x * tile2uv.y + tileInfo.y * tile2uv.w);
    return float3(uv.xy + offset, uv.z);
})");
    lib.Fragment("TilingAlignTexture", L"align origin of texture to left-bottom corner of tile")
        .Out(EType::Float3)
        .In(kTilingUV, In("tilingUVAlignmentOffset", EType::Float2))
        .Function("tilingAlignTexture")
        .Code("float3 tilingAlignTexture(float3 uv, float2 offset) { return float3(uv.xy + offset, uv.z); }");
    // The matrix is a full 4x4 applied to a point, so it can also carry the translation that a
    // rotation about a centre other than the origin needs.
    lib.Fragment("TilingTextureRotation", L"rotate uv for each tile")
        .Out(EType::Float3)
        .In(kTilingUV, In("tilingUVTransform", EType::Float4x4))
        .Function("tilingTextureRotation")
        .Code(R"(
float3 tilingTextureRotation(float3 uv, float4x4 transf) {
    return mul(float4(uv, 1.0), transf).xyz;
})");
    {
        // tilingRandomAxis arrives as tileTextureAxis and tilingRandomAlignmentOffset as
        // tile2TextureOffset, so the order of the inputs has to follow the parameters in kRandom.
        FragmentLibrary::Definition random =
            lib.Fragment("TilingRandomness", L"tiling texture random offset");
        random.Out(EType::Float3)
            .In(kTilingUV, kTileInfo, kMap, kSamp, kTransform, In("tilingRandomAxis", EType::Float4),
                In("tilingRandomAlignmentOffset", EType::Float2))
            .Function("tilingRandom");
        SampledPerForm(random, kRandom);
    }
    // Only alpha is scaled, which suits a colour that is not premultiplied: alpha 0.8 with a
    // factor of 0.5 becomes 0.4. The default factor of 1 changes nothing.
    lib.Fragment("TilingAntiAlias", L"Apply alpha blend factor for tiling AA")
        .Out(EType::Float4)
        .In(In("value", EType::Float4).Own(), In("tilingAAFactor", EType::Float).Default(1.0f))
        .Function("tilingAA")
        .Code("float4 tilingAA(float4 color, float factor) { return float4(color.rgb, color.a * factor); }");
}

} // namespace Vyr::Devices
