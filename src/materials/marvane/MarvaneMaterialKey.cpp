// The effect key of a Marvane material: what shapes its graph, in a fixed order. Two materials of one key
// share one effect; only their instance values differ.

#include "materials/EffectKeyTerms.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {

namespace {

using namespace EffectKeyTerms;

bool IsLiteral(const FloatSource& source) {
    return source.Source() == FloatSource::SourceLiteral;
}

} // namespace

UString* MarvaneMaterial::CreateKey() {
    StringBuilder key(256);
    key += L"MVME";
    if (mTiled && !mTilingLeftOut) {
        key += L"_Tiled";
        if (mRoundCorner) {
            key += L"_RoundCorner";
        }
        if (mRandom) {
            key += L"_Random";
        }
    }
    AddSurfaceTerms(key, *this, mBumpMapInUse);
    // A literal anisotropy keys whether it is zero, which decides the side graphs; the wood material has
    // none.
    if (IsLiteral(SurfaceAnisotropy())) {
        key += SurfaceAnisotropy().Literal() == 0.0f ? L"_anisoZeroLiterial" : L"_anisoNonZeroLiterial";
    } else {
        AddLevelTerm(key, L"_aniso", SurfaceAnisotropy());
    }
    AddRotationAndCutoutTerms(key, *this, mCutoutInUse);
    switch (mType) {
        case Opaque:
            key += L"_Opaque";
            AddLevelTerm(key, L"ref", mOpaqueReflectance);
            key += L"_diff";
            AddColorTerm(key, mOpaqueDiffuse);
            break;
        case Metal:
            key += L"_Metal_Ref";
            AddColorTerm(key, mMetalReflectance);
            break;
        case Layered:
            key += L"_Layered_diff";
            AddColorTerm(key, mTopDiffuse);
            AddLevelTerm(key, L"_ref", mTopReflectance);
            AddLevelTerm(key, L"_frac", mFraction);
            AddMicrofacetTerm(key, mBottomMicrofacetType);
            key += L"_ref";
            AddColorTerm(key, mBottomReflectance);
            AddLevelTerm(key, L"_rough", mBottomRoughness);
            AddLevelTerm(key, L"_aniso", mBottomAnisotropy);
            // The bottom side graphs depend on whether a literal anisotropy is zero under a varying rotation.
            if (IsLiteral(mBottomAnisotropy) && mBottomAnisotropy.Literal() != 0.0f &&
                !IsLiteral(mBottomRotation)) {
                key += L"_anisoNonZero";
            }
            AddLevelTerm(key, L"_rotat", mBottomRotation);
            if (mBottomBumpMapInUse) {
                key += mBottomBumpIsNormal ? L"_BotBumpNormal" : L"_BotBumpHeight";
            }
            break;
        case Transparent:
            key += L"_Transp_absor";
            AddColorTerm(key, mAbsorptionColor);
            AddLevelTerm(key, L"_ior", mIndexOfRefraction);
            break;
        case Glazing: {
            key += L"_Glazing";
            AddColorTerm(key, mGlazingReflectance);
            // Labelled, so that a mapped reflectance and a mapped transmission give different keys.
            StringBuilder transmission(64);
            AddColorTerm(transmission, mTransmissionColor);
            if (!transmission.View().empty()) {
                key += L"_trans";
                key += transmission.View();
            }
            AddLevelTerm(key, L"_Level", mTransmissionRoughness);
            break;
        }
        default: ObjModel::Error(L"Marvane material: Unknown material type."); break;
    }
    // Every type builds translucency and emission when their depth or luminance is positive.
    if (mTranslucencyInUse) {
        key += L"_transl";
        AddColorTerm(key, mTranslucentWeight);
    }
    if (mEmissionInUse) {
        key += L"_emiss";
        AddColorTerm(key, mEmissiveWeight);
    }
    if (DefaultEnvironmentShading() > 0) {
        key += L"_ambLit";
    }
    return Intern(key.View());
}

} // namespace Vyr::Devices
