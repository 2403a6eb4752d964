// The system parameters that carry the voxel cone tracing setting of the active graphic scheme, which the
// lights area keeps.

#include "effects/parameters/SystemParameterRows.h"
#include "vyr/buffers/Buffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/VoxelClipRegions.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {
namespace {

using Target = IParameterActivationTarget;
using G = EParameterActivationGroup;

/// Sends what `Read` makes of the scheme's setting; nothing without one.
template <auto Read>
void FromSetting(ADrawContext& context, const AParameter& parameter, Target& target) {
    // The scheme is asked again at each activation and the setting is used only inside this call,
    // so no row keeps a pointer to a setting that the scheme may replace.
    if (const VoxelConeTracingSetting* setting = context.ActiveGraphicScheme().VoxelConeTracing()) {
        Read(*setting, parameter, target);
    }
}

// Since `Read` is a template argument, the lambda captures nothing and the row can be a
// compile-time constant. The parameter and the target are dereferenced untested, so whoever runs a
// row must pass both; the parameter values and the index are ignored.
template <auto Read>
constexpr SystemParameterRow SettingRow(std::wstring_view semantic, G group) {
    return {semantic, group,
            [](ADrawContext& context, const AParameter*& parameter, const ParameterValues*, int,
               Target* target) { FromSetting<Read>(context, *parameter, *target); }};
}

// A missing instance gives a null raster, which the texture rows still send.
IBaseRaster* RasterOf(const TextureInstance* texture) {
    return texture ? texture->TheTexture() : nullptr;
}

// The same for samplers, so a texture row and its sampler row both send null when the setting
// lacks the texture.
ASamplerState* SamplerOf(const TextureInstance* texture) {
    return texture ? texture->SamplerState() : nullptr;
}

using Setting = const VoxelConeTracingSetting&;
using Parameter = const AParameter&;

constexpr SystemParameterRow kRows[] = {
    SettingRow<[](Setting v, Parameter p, Target& t) {
        // The voxel texture alone passes true for the first flag. Its sampler has a row of its
        // own, and both must read the same instance.
        t.ActivateTexture(p, RasterOf(v.Voxels()), true, false);
    }>(L"VCTVoxelsTexture", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) {
        t.ActivateTexture(p, RasterOf(v.DitherTable()), false, false);
    }>(L"VCTDitherTexture", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) {
        // Without a sky map this sends a null texture; "EnableVCTEnvTexture" tests the same
        // pointer and sends false then.
        t.ActivateTexture(p, RasterOf(v.SkyMap()), false, false);
    }>(L"VCTEnvTexture", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) { t.ActivateBool(p, v.SkyMap() != nullptr); }>(
        L"EnableVCTEnvTexture", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) { t.ActivateSampler(p, SamplerOf(v.Voxels())); }>(
        L"VCTVoxelsSampler", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) { t.ActivateSampler(p, SamplerOf(v.DitherTable())); }>(
        L"VCTDitherSampler", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) {
        // The count is fixed, so the setting must supply at least three matrices.
        t.ActivateMatrixArray(p, v.VoxelizationWVPMatrices(), 3);
    }>(L"VoxelizationWVPMatrices", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) { t.ActivateInt(p, v.CurClipLevel()); }>(
        L"VoxelizationClipLevel", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) { t.ActivateFloat3(p, v.VoxelWorldSize()); }>(
        L"VoxelizationVoxelWorldSize", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) {
        // Without a clip region manager the centre is not sent at all, rather than sent as zero.
        if (const Utilities::ClipRegionManager* clipMap = v.GetClipRegionManager()) {
            t.ActivateFloat3(p, clipMap->ClipCenterPosition());
        }
    }>(L"ClipmapCenterWorld", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) {
        // Both tests are needed: the manager may be absent, and `front()` on an empty list is
        // undefined. The first region supplies the size for level 0.
        const Utilities::ClipRegionManager* clipMap = v.GetClipRegionManager();
        if (clipMap && !clipMap->CoordRegions().empty()) {
            t.ActivateFloat(p, clipMap->CoordRegions().front().voxelSize);
        }
    }>(L"Level0VoxelSize", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) { t.ActivateBufferUAV(p, v.VoxelsBuffer()); }>(
        L"VCTVoxelsBuffer", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) {
        // The diagonal is the longest straight path inside the box: one from (0, 0, 0) to (3, 4,
        // 12) gives 13.
        const Box3& box = v.VoxelizationWorldBox();
        t.ActivateFloat(p, Length(box.max - box.min));
    }>(L"MaxTraceDistance", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) { t.ActivateFloat(p, v.MinSpecularCone()); }>(
        L"MinSpecularCone", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) { t.ActivateFloat(p, v.VoxelColorMultiplier()); }>(
        L"VoxelColorMultiplier", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) {
        // The setting's count is squared before it is sent, so a count of 4 arrives as 16.0.
        const int samples = v.VoxelizationMultiSampleCount();
        t.ActivateFloat(p, static_cast<float>(samples * samples));
    }>(L"VoxelMultiSample", G::Item),
    SettingRow<[](Setting v, Parameter p, Target& t) { t.ActivateFloat3(p, v.SkyColor()); }>(L"SkyColor",
                                                                                             G::Lighting),
};

} // namespace

// The span refers to a constant table with static storage, so it stays valid and callers need not
// copy the rows.
std::span<const SystemParameterRow> ConeTracingParameterRows() {
    return kRows;
}

} // namespace Vyr::Devices
