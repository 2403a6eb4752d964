// The values that a Marvane material writes into an instance of its effect, by the names that its graphs
// expose: a literal under the channel's value name, a map under the channel's texture names. Sources that the
// graph wires itself write nothing.

#include "materials/marvane/MarvaneValueWriter.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {

// Sends a material's current values to the instance through a MarvaneValueWriter: first the
// surface values that the family shares, then those of the one type that mType selects, then
// translucency, emission and the ambient factor where they are in use. The names come from
// MarvaneNames(), which does not fill the table, so InitializeMarvaneMaterialNames must have run
// before.
void MarvaneMaterial::WriteValues(const AParameterSet& parameters, ParameterValues& values) const {
    const MarvaneNameTable& n = MarvaneNames();
    MarvaneValueWriter w(parameters, values);
    w.Surface(*this, mCutoutInUse);
    switch (mType) {
        case Opaque:
            w.Channel(mOpaqueDiffuse, n.SurfaceDiffuse_value, n.SurfaceDiffuse);
            w.Channel(mOpaqueReflectance, n.SurfaceReflect_value, n.SurfaceReflect);
            break;
        case Metal: w.Channel(mMetalReflectance, n.SurfaceReflect_value, n.SurfaceReflect); break;
        case Layered:
            w.Value(n.BottomNDF_value, static_cast<int>(mBottomMicrofacetType));
            w.Bump(mBottomBumpMap.get(), n.Bump2, mBottomBumpIsNormal);
            w.Channel(mTopReflectance, n.SurfaceReflect_value, n.SurfaceReflect);
            w.Channel(mTopDiffuse, n.SurfaceDiffuse_value, n.SurfaceDiffuse);
            w.Channel(mFraction, n.LayeredFraction_value, n.LayeredFraction);
            w.Channel(mBottomReflectance, n.BottomReflect_value, n.BottomReflect);
            w.Channel(mBottomRoughness, n.BottomRough_value, n.BottomRough);
            w.Channel(mBottomAnisotropy, n.BottomAniso_value, n.BottomAniso);
            w.Channel(mBottomRotation, n.BottomRotation_value, n.BottomRotation);
            break;
        case Transparent:
            w.Channel(mIndexOfRefraction, n.IORToReflectance_ior, n.IORToReflectance);
            // This channel has no separate value name. One name serves both as the literal's
            // parameter and as the key under which the table finds the texture names.
            w.Channel(mAbsorptionColor, n.TransparentAbsorptionColor, n.TransparentAbsorptionColor);
            break;
        case Glazing:
            w.Channel(mGlazingReflectance, n.SurfaceReflect_value, n.SurfaceReflect);
            w.Channel(mTransmissionColor, n.GlazingTransmissionColor_value, n.GlazingTransmissionColor);
            w.Channel(mTransmissionRoughness, n.GlazingTransmissionRoughness_value,
                      n.GlazingTransmissionRoughness);
            break;
        // The surface values are already written here, and the case has no return of its own, so
        // the blocks after the switch apply to an unknown type as well.
        default: ObjModel::Error(L"Marvane material: Unknown material type."); break;
    }
    // The depth is a plain number without a map, so it goes through Value; only the weight can
    // come from a texture.
    if (mTranslucencyInUse) {
        w.Value(n.TranslucentDepth_value, mTranslucentDepth);
        w.Channel(mTranslucentWeight, n.TranslucentWeight_value, n.TranslucentWeight);
    }
    if (mEmissionInUse) {
        w.Value(n.EmissveLuminance_value, mEmissiveLuminance);
        w.Channel(mEmissiveWeight, n.EmissiveWeight_value, n.EmissiveWeight);
    }
    // At zero or below nothing is written, and the instance keeps the value it has.
    if (DefaultEnvironmentShading() > 0) {
        w.Value(n.ambientLitFactor, DefaultEnvironmentShading());
    }
}

} // namespace Vyr::Devices
