/*
 * Extends the base effect with techniques, their annotations and their vertex formats. Parameters
 * are sorted into the base class's sets by activation group as they are added. The active
 * technique then serves as the index by which both format queries choose their answer, with the
 * default vertex format as the fallback.
 */
#include "vyr/effects/FXEffect.h"

#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/system/ShadingTarget.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {
namespace {

void DeleteEntries(const AFXEffect::AnnotationsList& list) {
    for (const Annotations* annotations : list) {
        delete annotations;
    }
}

} // namespace

AFXEffect::AFXEffect(AVirtualDevice& device) : ARenderEffect(device) {}

AFXEffect::~AFXEffect() {
    DeleteEntries(mTechniqueAnnotations);
    // Each pass list is itself on the heap, so its annotations go first and then the list.
    for (const AnnotationsList* passes : mPassAnnotations) {
        DeleteEntries(*passes);
        delete passes;
    }
}

void AFXEffect::Activate(ADrawContext& context, bool nested) {
    ARenderEffect::Activate(context, nested);
}

// The index is stored unchecked; the format lookup does its own range test.
void AFXEffect::SetTechnique(int technique) {
    mActiveTechnique = technique;
}

bool AFXEffect::AddParameter(AParameter& parameter) {
    const EParameterActivationGroup group = parameter.ActivationGroup();
    // The set is created on first use, so null means that the group has no slot. The parameter is
    // then left out.
    AParameterSet* set = ParametersOf(group);
    if (!set) {
        ObjModel::Warning(L"Unrecognized shader parameter group.");
        return false;
    }
    set->Add(&parameter);
    if (group == EParameterActivationGroup::LightingLocale &&
        EqualsNoCase(ViewOf(parameter.Semantic()), L"LightArray")) {
        // The semantic matches in any case, and a later match replaces the size.
        mLightArraySize = parameter.ArraySize();
    }
    return true;
}

AVertexFormat& AFXEffect::RequiredVertexFormat(const EffectInstance*, ShaderStageSet*) {
    return FormatOfActiveTechnique(mRequiredVertexFormats);
}

AVertexFormat& AFXEffect::StreamOutFormat(const EffectInstance*) {
    return FormatOfActiveTechnique(mStreamOutFormats);
}

AVertexFormat& AFXEffect::FormatOfActiveTechnique(const std::vector<AVertexFormat*>& formats) const {
    // A Direct3D 12 effect is built from single stages, and may have formats without a list of techniques.
    const bool known = mActiveTechnique < mTechniques.Count() ||
                       ShadingTarget::Of(VirtualDevice()->ClassName()).dialect == EShaderDialect::Direct3D12;
    // A negative technique becomes a huge index here and so falls back to the default format, as
    // does technique 2 in a list of two formats.
    const auto technique = static_cast<std::size_t>(mActiveTechnique);
    return known && technique < formats.size() && formats[technique] ? *formats[technique]
                                                                     : DefaultVertexFormat();
}

IRenderEffect* AFXEffect::CloneEffect(AVirtualDevice& device) {
    return &device == VirtualDevice() ? this : nullptr;
}

} // namespace Vyr::Devices
