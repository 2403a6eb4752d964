#pragma once

#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/Annotations.h"

namespace Vyr::Devices {

/// An effect that a back-end compiled from effect source.
///
/// The back-end's subclass adds a parameter for each uniform, fills in the techniques with their formats and
/// annotations, calls `InitializeTextureIndexMap`, and implements activation and passes.
class VYR_DEVICES_API AFXEffect : public ARenderEffect, public NetObjectCountImpl<AFXEffect> {
public:
    VYR_OBJECT(AFXEffect, ARenderEffect, L"Vyr.Devices.AFXEffect")

    using AnnotationsList = _ArrayList<Annotations*, NoLifetime>;

    ~AFXEffect() override;

    void Activate(ADrawContext& context, bool nested) override = 0;
    /// The active technique's format, or the default format when it has none.
    AVertexFormat& RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet* stages) override;
    AVertexFormat& StreamOutFormat(const EffectInstance* instance) override;
    /// This effect for its own device, and null for any other.
    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

    /// The techniques' names in the order of the source.
    virtual const ListOfPUStrings& Techniques() const { return mTechniques; }
    /// -1 until one is set.
    virtual int GetActiveTechnique() const { return mActiveTechnique; }
    /// Abstract, with a body that records the technique.
    virtual void SetTechnique(int technique) = 0;
    /// One entry per technique.
    virtual const AnnotationsList& TechniqueAnnotations() const { return mTechniqueAnnotations; }
    /// Per technique, one entry per pass.
    virtual const _ArrayList<AnnotationsList*, NoLifetime>& PassAnnotations() const {
        return mPassAnnotations;
    }
    /// The array size of the parameter with the semantic "LightArray"; 0 without one.
    int LightArraySize() const { return mLightArraySize; }

    /// @name For back-ends that need them
    /// @{
    virtual void SetInputSignature(AVirtualDevice*) {}
    virtual void UpdatePass(AVirtualDevice*, int /*pass*/) {}
    virtual void* DeviceObject() { return nullptr; }
    /// @}

protected:
    explicit AFXEffect(AVirtualDevice& device);

    /// Files the parameter under its activation group; false, with a warning, for an unknown group.
    bool AddParameter(AParameter& parameter);

    ListOfPUStrings mTechniques;
    /// By technique; an entry may be null or missing. The subclass keeps the formats alive.
    std::vector<AVertexFormat*> mRequiredVertexFormats;
    std::vector<AVertexFormat*> mStreamOutFormats;
    /// The effect deletes the entries of both, and the lists of the second.
    AnnotationsList mTechniqueAnnotations;
    _ArrayList<AnnotationsList*, NoLifetime> mPassAnnotations;

private:
    AVertexFormat& FormatOfActiveTechnique(const std::vector<AVertexFormat*>& formats) const;

    int mActiveTechnique = -1;
    int mLightArraySize = 0;
};

} // namespace Vyr::Devices
