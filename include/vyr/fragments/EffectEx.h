#pragma once

#include "vyr/foundation/Object.h"

#include <vector>

namespace Vyr::Devices {

class ADrawContext;
class AFragment;
class AFragmentInstanceBase;
class AVirtualDevice;
class EffectInstance;
class ParameterValues;

/// The bridge from fragment instances to the effect that was compiled from their fragments.
///
/// Each instance says once, under its unique name, which of its parameters feed which of the effect's; at
/// each draw the values that changed are then copied into the effect instance. It belongs to the drawing
/// thread.
class VYR_DEVICES_API EffectEx : public ARefCounted, public NetObjectCountImpl<EffectEx> {
public:
    VYR_COUNTED_OBJECT(EffectEx)

    /// The device is not held.
    explicit EffectEx(AVirtualDevice* device);
    /// The copy shares the effect instance and has no definitions; an assignment takes those too.
    EffectEx(const EffectEx& other);
    EffectEx& operator=(const EffectEx& other);
    ~EffectEx() override;
    virtual EffectEx* Clone() const { return new EffectEx(*this); }

    virtual EffectInstance* RenderEffect() const { return mRenderEffect; }
    /// Forgets all definitions, which belong to one compiled effect.
    virtual void RenderEffect(EffectInstance* instance);
    virtual UString* MaterialKey() const { return mMaterialKey; }
    virtual void MaterialKey(UString* key) {
        mMaterialKey = key;
        ++mWrites;
    }
    virtual UString* SchemeKey() const { return mSchemeKey; }
    virtual void SchemeKey(UString* key) {
        mSchemeKey = key;
        ++mWrites;
    }

    /// Binds those inputs of `fragment` that are in the instance's parameter set `block` to the effect's
    /// parameters of the same names; an input that is not sharable goes by "<prefix>_<name>". Inputs that the
    /// effect lacks are left out.
    virtual void DefineCBs(AFragmentInstanceBase* instance, UString* name, const AFragment& fragment,
                           UString* prefix, int block);

    /// Copies what changed, or with `force` everything, that is defined under `name`: from `values` if they
    /// are given, else from the instance's parameters, converting those that depend on a locale to the
    /// context's.
    virtual void UpdateCBs(ADrawContext& context, AFragmentInstanceBase* instance, UString* name,
                           const ParameterValues* values, bool force);

    /// A hook for derived classes.
    virtual void Activate(ADrawContext&) {}

    /// Counts the changes of the effect instance, the keys, the definitions and what was last copied: while
    /// it stands still, nobody has written into the effect instance's values through this record.
    unsigned Writes() const { return mWrites; }

private:
    struct SParamDesc;
    struct ConstantBlockDesc;
    struct InstanceDesc;
    using InstanceList = std::vector<InstanceDesc>;

    InstanceDesc* Find(UString* name);
    ConstantBlockDesc& BlockOf(UString* name, int block);

    InstanceList mInstances;
    AutoPtr<EffectInstance> mRenderEffect;
    UString* mMaterialKey = nullptr;
    UString* mSchemeKey = nullptr;
    AVirtualDevice* mDevice;
    unsigned mWrites = 0;
};

} // namespace Vyr::Devices
