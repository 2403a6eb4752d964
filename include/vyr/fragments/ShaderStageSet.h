#pragma once

#include "vyr/fragments/FragmentInstance.h"
#include "vyr/objects/Flags.h"
#include "vyr/system/DeviceResource.h"

namespace Vyr::Devices {

class FragmentList;

/// The flags of a `ShaderStageSet`: which of its instances count.
enum class EStageFlags : std::uint32_t {
    None = 0,
    UseVertexShader = 1,
    UseGeometryShader = 2,
    UseTessellationShader = 4, ///< Hull and domain.
    UsePositionShader = 8,
};
VYR_FLAGS(EStageFlags)

/// Places one shade fragment in one stage of the pipeline.
class VYR_DEVICES_API ShaderStageInstance : public AFragmentInstance,
                                            public NetObjectCountImpl<ShaderStageInstance> {
public:
    VYR_OBJECT(ShaderStageInstance, AFragmentInstance, L"ShaderStageInstance")

    explicit ShaderStageInstance(EShaderType stageType = EShaderType::Unknown) : mStageType(stageType) {}
    ShaderStageInstance* Clone() const override { return new ShaderStageInstance(*this); }
    UString* SuperClass() const override { return VYR_NAME(L"ShaderStage"); }

    EShaderType StageType() const { return mStageType; }
    void StageType(EShaderType type) { mStageType = type; }

    /// Adds a copy of the fragment to the material's graph, feeding the input that `scratch` holds as
    /// "GPUStage", and leaves the copy's own input of that name there for the next instance. Connects nothing
    /// when the material is no graph or there is no such input. Always true.
    bool ConnectToGraph(AFragment*& root, MaterialInstance* material, AAttachable& scratch,
                        _ArrayList<InParameter*>& connectedInputs, UString** names,
                        const GraphicScheme& scheme) override;

private:
    EShaderType mStageType;
};

/// The work that is added to a material in stages other than the pixel stage. An instance counts only while
/// the set's flags (`EStageFlags`) enable its stage. The composite key names the set for the effect cache.
class VYR_DEVICES_API ShaderStageSet : public IPlugInObject,
                                       public AFlags,
                                       public IDeviceResource,
                                       public NetObjectCountImpl<ShaderStageSet> {
public:
    VYR_OBJECT(ShaderStageSet, ARefCounted, L"ShaderStageSet")

    ShaderStageSet() = default;
    /// The copy has the flags, the key and clones of the instances, but no name. An assignment shares them.
    ShaderStageSet(const ShaderStageSet& other);
    ShaderStageSet& operator=(const ShaderStageSet& other) = default;
    ShaderStageSet* Clone() const override { return new ShaderStageSet(*this); }
    UString* SuperClass() const override { return InterfaceID(); }

    /// False for null and for an instance that is there already.
    bool AddInstance(AFragmentInstance* instance);
    bool RemoveInstance(AFragmentInstance* instance);
    void RemoveAllInstances();

    /// Append the instances of one stage, or their fragments, provided that the stage is enabled.
    void GetStageInstances(EShaderType type, FragmentInstanceList& instances) const;
    void GetStageFragments(EShaderType type, FragmentList& fragments) const;

    /// A new instance on the library's tangent-frame (vertex) or PN-triangle (hull, domain) fragment, without
    /// a fragment if the class factory lacks it. Null for any other stage.
    static ShaderStageInstance* CreateDefaultFragmentInstance(EShaderType type);
    /// Replaces the vertex, hull and domain instances by the default ones of the enabled stages.
    void SetupDefaultInstances();

    /// Rebuilds the key if `stamp`, the device's scene stamp, has advanced and anything behind it changed.
    void UpdateCompositeKey(std::int64_t stamp);
    /// The empty text while no instance counts.
    UString* CompositeKey() const { return mCompositeKey; }

    /// Chains the first instance of each enabled stage to the "GPUStage" input of the material's fragment,
    /// and answers that fragment. Appends the inputs that it fed, for `DisconnectFragments` to cut.
    AFragment* ConnectFragments(MaterialInstance* material, _ArrayList<InParameter*>& fedInputs) const;
    void DisconnectFragments(AFragment* fragment, const _ArrayList<InParameter*>& fedInputs) const;

    UString* Name() const override { return IPlugInObject::Name(); }
    void Name(UString* name) override { IPlugInObject::Name(name); }
    AResourceCache* Owner() const override;
    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    bool OnDeviceLost() override { return true; }
    bool OnDeviceDispose() override { return true; }
    bool OnDeviceRestored() override { return true; }
    void DisposeResource() override {}

protected:
    static EStageFlags ShaderTypeToFlag(EShaderType type);

private:
    bool IsEnabled(EShaderType type) const { return TestFlag(ShaderTypeToFlag(type)); }
    bool KeyIsStale() const;
    UString* BuildCompositeKey(std::int64_t stamp) const;

    FragmentInstanceList mInstances;
    UString* mCompositeKey = VYR_NAME(L"");
    std::int64_t mKeyStamp = -1;
    bool mChanged = false;
    std::uint32_t mKeyFlags = 0;
};

} // namespace Vyr::Devices
