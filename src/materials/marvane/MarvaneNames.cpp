// The one table of the Marvane names, filled once per process.

#include "vyr/materials/MarvaneNames.h"

#include "fragments/UniformName.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/UString.h"

#include <mutex>

namespace Vyr::Devices {

namespace {

// Holds the process-wide table of interned names and, for each channel, a record of the value,
// texture and bump names derived from it. InitializeMarvaneMaterialNames fills it under a once
// flag, names first and records after; from then on MarvaneNames() and Record() only read it.
MarvaneNameTable gTable;

MarvaneTextureNames TextureOf(const UString* channel) {
    return {FragmentInputUniformName(channel, L"map"), FragmentInputUniformName(channel, L"samp"),
            FragmentInputUniformName(channel, L"texTransform"), FragmentInputUniformName(channel, L"texTint"),
            FragmentInputUniformName(channel, L"texInvert")};
}

// Gives no tint or invert name; those two fields keep their defaults.
MarvaneTextureNames TilingTextureOf(const UString* channel) {
    return {FragmentInputUniformName(channel, L"map"), FragmentInputUniformName(channel, L"samp"),
            FragmentInputUniformName(channel, L"texTransform")};
}

MarvaneBumpNames BumpOf(const UString* channel) {
    return {FragmentInputUniformName(channel, L"map"), FragmentInputUniformName(channel, L"samp"),
            FragmentInputUniformName(channel, L"texTransform"),
            FragmentInputUniformName(channel, L"bumpScale")};
}

// Reads the entries of the table as they stand, so each of them must be interned before this runs.
void FillRecords(MarvaneNameTable& t) {
    const auto textured = [&](UString* channel, std::vector<UString*> values) {
        t.records.push_back({channel, std::move(values), TextureOf(channel), {}});
    };
    textured(t.SurfaceNDF, {t.SurfaceNDF_value});
    // The microfacet type is a plain choice without a map, so the texture names that `textured`
    // has just derived are cleared again. This edits the last record and must directly follow its
    // push.
    t.records.back().texture = {};
    textured(t.SurfaceAlbedo, {t.SurfaceAlbedo_value});
    textured(t.SurfaceRough, {t.SurfaceRough_value});
    textured(t.SurfaceAniso, {t.SurfaceAniso_value});
    textured(t.SurfaceRotation, {t.SurfaceRotation_value});
    t.records.push_back({t.Bump, {}, {}, BumpOf(t.Bump)});
    textured(t.SurfaceCutout, {t.SurfaceCutout});
    textured(t.SurfaceDiffuse, {t.SurfaceDiffuse_value});
    textured(t.SurfaceReflect, {t.SurfaceReflect_value});
    // Depth and weight share one record, under the weight's channel; there is no record for the
    // depth alone.
    textured(t.TranslucentWeight, {t.TranslucentDepth_value, t.TranslucentWeight_value});
    textured(t.EmissiveWeight, {t.EmissveLuminance_value, t.EmissiveWeight_value});
    textured(t.SurfaceReflect, {t.SurfaceReflect_value});
    textured(t.SurfaceDiffuse, {t.SurfaceDiffuse_value});
    textured(t.LayeredFraction, {t.LayeredFraction_value});
    textured(t.BottomNDF, {t.BottomNDF_value});
    t.records.back().texture = {};
    textured(t.BottomReflect, {t.BottomReflect_value});
    textured(t.BottomRough, {t.BottomRough_value});
    textured(t.BottomAniso, {t.BottomAniso_value});
    textured(t.BottomRotation, {t.BottomRotation_value});
    t.records.push_back({t.Bump2, {}, {}, BumpOf(t.Bump2)});
    textured(t.IORToReflectance, {t.IORToReflectance_ior});
    textured(t.TransparentAbsorptionColor, {t.TransparentAbsorptionColor});
    // The macro adds one push_back for each entry of the wood name list, so the curly scale and
    // the whole list end up in a single record under WoodCurlyPattern.
    std::vector<UString*> wood = {t.WoodCurlyScale};
#define VYR_MARVANE_WOOD_VALUE(entry, text) wood.push_back(t.entry);
    VYR_MARVANE_WOOD_VALUE_NAMES(VYR_MARVANE_WOOD_VALUE)
#undef VYR_MARVANE_WOOD_VALUE
    textured(t.WoodCurlyPattern, std::move(wood));
    textured(t.GlazingTransmissionColor, {t.GlazingTransmissionColor_value});
    textured(t.GlazingTransmissionRoughness, {t.GlazingTransmissionRoughness_value});
    for (UString* tiling : {t.TilingMap, t.TilingNormalDistort, t.TilingRandomness}) {
        t.records.push_back({tiling, {}, TilingTextureOf(tiling), {}});
    }
}

void Fill(MarvaneNameTable& t) {
    t.guard = Intern(L"marvane material");
#define VYR_MARVANE_FILL(entry, text) t.entry = Intern(L##text);
    VYR_MARVANE_NAMES(VYR_MARVANE_FILL)
#undef VYR_MARVANE_FILL
    FillRecords(t);
}

} // namespace

// Compares pointers and not text, so the caller must pass the interned name. The search runs in
// order and the first match wins. The result points into `records` and holds only while that
// vector is unchanged.
const MarvaneChannelRecord* MarvaneNameTable::Record(const UString* channel) const {
    for (const MarvaneChannelRecord& record : records) {
        if (record.channel == channel) {
            return &record;
        }
    }
    return nullptr;
}

void InitializeMarvaneMaterialNames() {
    // Readers wait for the whole table, not only for its guard.
    static std::once_flag filled;
    // Threads that arrive during the fill block until it ends. If Fill throws, the flag stays
    // unset and the next call runs it again.
    std::call_once(filled, [] { Fill(gTable); });
}

// Neither fills the table nor waits for it: before initialization the caller sees no records, and
// Record() gives null for each channel.
const MarvaneNameTable& MarvaneNames() {
    return gTable;
}

} // namespace Vyr::Devices
