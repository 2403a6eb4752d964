/*
 * Builds a complete effect from a parsed description, all in the constructor: first the
 * parameters, then the techniques with their annotations and vertex formats, and last the choice
 * of the first technique. The technique lists grow together, so one number indexes them all and
 * the techniques of the description too. The parameters point back into the description as their
 * activation context, so `mDescription` must stay in place while they are used.
 */
#include "common/effects/DescribedEffect.h"

#include "common/effect_text/VertexSemantics.h"
#include "common/effects/DeclaredParameter.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/objects/Text.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheAccess.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

bool IsLightCount(std::string_view semantic) {
    return EqualsNoCase(semantic, "DirLightCount") || EqualsNoCase(semantic, "PointLightCount") ||
           EqualsNoCase(semantic, "SpotLightCount");
}

/// 0 without a light array.
int DeclaredLightCount(const EffectText::EffectDescription& effect) {
    // If several parameters have this semantic, the first one counts.
    const auto lights = std::ranges::find_if(effect.parameters, [](const EffectText::Parameter& parameter) {
        return EqualsNoCase(parameter.semantic, "LightArray");
    });
    return lights != effect.parameters.end() ? lights->arraySize : 0;
}

EVertexFieldType FieldTypeOf(const EffectText::Type& type) {
    const bool real = type.base == EffectText::EBaseType::Float || type.base == EffectText::EBaseType::Double;
    const EVertexFieldType scalar = real ? EVertexFieldType::Float1 : EVertexFieldType::Int1;
    // Relies on the field types for 1 to 4 components being consecutive: a `float3` gives `Float1`
    // + 2.
    return static_cast<EVertexFieldType>(ToBits(scalar) + type.columns - 1);
}

void AddInput(AVertexFormat& format, const EffectText::Variable& input) {
    const EVertexFieldUsage usage = EffectText::UsageOfSemantic(input.semantic);
    if (usage != EVertexFieldUsage::Named) {
        // The first declaration of a usage decides its type. Later passes that read the same usage
        // add nothing.
        if (!format.Contains(usage)) {
            format.AddField(VertexField(usage, FieldTypeOf(input.type)));
        }
    } else if (UString* name = Intern(ToWide(input.semantic)); !format.Contains(name)) {
        // A semantic without a usage of its own is told apart by its name instead.
        format.AddField(VertexField(name, FieldTypeOf(input.type)));
    }
}

/// What any pass of the technique reads; empty when none reads anything.
AutoPtr<AVertexFormat> RequiredFormatOf(const EffectText::Technique& technique, AVirtualDevice& device) {
    const AutoPtr<AVertexFormat> format = new VertexFormat;
    for (const EffectText::Pass& pass : technique.passes) {
        for (const EffectText::Variable& input : pass.vertexInputs) {
            AddInput(*format, input);
        }
    }
    // The null is still stored in the format lists, so their numbering stays in step with the
    // techniques.
    if (format->FieldCount() == 0) {
        return nullptr;
    }
    // Sorting has to come before the offsets, which depend on the order of the fields.
    format->SortFields(EVtxFieldSupport::Full);
    format->SetStdOffsets();
    return AcquireFormat(&device, format);
}

} // namespace

DescribedEffect::DescribedEffect(AVirtualDevice& device, EffectDescriptionPtr description)
    : AFXEffect(device), mDescription(std::move(description)) {
    AddParameters();
    InitializeTextureIndexMap();
    for (const EffectText::Technique& technique : mDescription->techniques) {
        AddTechnique(technique);
    }
    // Comes after the loop, because a number without a technique is ignored. A description with no
    // techniques therefore leaves none selected.
    DescribedEffect::SetTechnique(0);
}

DescribedEffect::~DescribedEffect() = default;

void DescribedEffect::AddParameters() {
    for (const EffectText::Parameter& declared : mDescription->parameters) {
        const AutoPtr<AParameter> parameter = MakeDeclaredParameter(declared);
        if (IsLightCount(declared.semantic)) {
            // A light count can't usefully exceed the array it counts: with a light array of 8 the
            // maximum is 8.
            parameter->MaxLightCount(DeclaredLightCount(*mDescription));
        }
        if (AddParameter(*parameter)) {
            // The position within its activation group. It is the last one only right after the
            // parameter was added, so nothing may be added in between.
            parameter->Index(ParametersOf(parameter->ActivationGroup())->Count() - 1);
            mDeclared.push_back(parameter);
        } else {
            // The empty entry keeps `mDeclared` in step with the parameters of the description.
            mDeclared.emplace_back();
        }
    }
}

void DescribedEffect::AddTechnique(const EffectText::Technique& technique) {
    mTechniques.Add(Intern(ToWide(technique.name)));
    mTechniqueAnnotations.Add(NewAnnotations(technique.annotations));
    // One entry per pass, in the order of the description, so a pass number finds its annotations.
    auto* passes = new AnnotationsList;
    for (const EffectText::Pass& pass : technique.passes) {
        passes->Add(NewAnnotations(pass.annotations));
    }
    mPassAnnotations.Add(passes);

    // What is streamed out is drawn again later, so it has the format of the input.
    AVertexFormat* format = mHeldFormats.emplace_back(RequiredFormatOf(technique, *VirtualDevice()));
    // Both lists get the plain pointer, while `mHeldFormats` keeps the reference to the format.
    mRequiredVertexFormats.push_back(format);
    mStreamOutFormats.push_back(format);
}

void DescribedEffect::SetTechnique(int technique) {
    // A number out of range leaves the current technique and its pass count unchanged.
    if (technique >= 0 && technique < mTechniques.Count()) {
        AFXEffect::SetTechnique(technique);
        PassCount(static_cast<int>(mDescription->techniques[technique].passes.size()));
    }
}

void DescribedEffect::Activate(ADrawContext& context, bool nested) {
    AFXEffect::Activate(context, nested);
}

void DescribedEffect::Update(ADrawContext& context, const EffectInstance& instance) {
    UpdateWith(context, instance, ActivationTarget());
}

IRenderEffect* DescribedEffect::CloneEffect(AVirtualDevice& device) {
    // A different virtual device on the same underlying device gets a sibling. The same virtual
    // device, or one on another underlying device, goes through the general cloning.
    if (&device != VirtualDevice() && device.VyrDevice() == VirtualDevice()->VyrDevice()) {
        return NewSibling(device);
    }
    return AFXEffect::CloneEffect(device);
}

} // namespace Vyr::Devices
