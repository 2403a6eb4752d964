#pragma once

#include "vyr/effects/EffectKeys.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/objects/PrimitiveType.h"
#include "vyr/states/StateTypes.h"
#include "vyr/system/DeviceResource.h"
#include "vyr/system/Sys.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace Vyr::Devices {

class AConstantBuffer;
class AVertexFormat;
class IEffectScheme;
class LightSet;
class LightSetList;
class ShaderStageSet;

/// One shading program with its parameters. Per-use values live in the `EffectInstance`s that it makes.
///
/// A draw calls `Activate`, the instance's `Apply` (which calls `Update`), then `ActivatePass` and the
/// geometry's draw for each pass, and `PassesFinished`. The effect stays active until the device activates
/// another or the scene ends. One effect draws on one thread at a time: a thread with a device of its own
/// gets its own effect from `EffectInstance::Effect`.
class VYR_DEVICES_API IRenderEffect : public IDeviceResource {
public:
    VYR_INTERFACE(IRenderEffect, IDeviceResource, L"Vyr.Devices.IRenderEffect")

    /// What `GetActivePass` answers between draws.
    static constexpr int NO_PASS = -1;

    IRenderEffect(const IRenderEffect&) = delete;
    IRenderEffect& operator=(const IRenderEffect&) = delete;

    /// The parameters for which instances carry values.
    virtual AParameterSet& Parameters() const = 0;
    /// The number of texture parameters, and the parameter index of each; -1 out of range.
    virtual int TextureCount() const = 0;
    virtual int TextureIndex(int texture) const = 0;

    /// Has id 0, belongs to the effect and does not keep it alive.
    virtual const EffectInstance& DefaultInstance() = 0;
    /// The new instance holds the effect and has no reference yet.
    virtual EffectInstance* NewInstance() = 0;
    virtual unsigned GetNextInstanceID() = 0;
    /// Finishes the instance that was active and holds the new one, which may be null.
    virtual void ActiveInstance(const EffectInstance* instance) = 0;

    /// Both arguments may be null.
    virtual AVertexFormat& RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet* stages) = 0;
    virtual AVertexFormat& StreamOutFormat(const EffectInstance* instance) = 0;
    /// The topology in which geometry of `type` has to be drawn; none when it cannot be.
    virtual EPrimitiveType RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) = 0;

    /// Terminates the device's active effect and takes its place. A `nested` activation, by an effect that
    /// draws through this one, leaves the device's active effect alone. Does nothing while active.
    virtual void Activate(ADrawContext& context, bool nested) = 0;
    /// Activates again, with the instance that was drawn last, after the device dropped its active effect.
    virtual void Restore(ADrawContext& context, bool nested) = 0;
    virtual void Terminate() = 0;
    /// Sends the device what changed since the last update.
    virtual void Update(ADrawContext& context, const EffectInstance& instance) = 0;
    virtual int GetPassCount(ADrawContext& context) const = 0;
    virtual void ActivatePass(ADrawContext& context, int pass) = 0;
    virtual int GetActivePass(ADrawContext& context) const = 0;
    virtual void PassesFinished(ADrawContext&) {}

    /// The split of a scheme's lights into passes; null when one pass draws them all.
    virtual LightSetList* CreateLightSets(GraphicScheme* scheme) = 0;

    /// The keys under which the effect cache keeps this effect; empty until it does.
    virtual void SetHashKey(const EffectHashKey& key) = 0;
    virtual const EffectHashKey& GetHashKey() const = 0;
    virtual void SetBufferHashKey(const EffectBufferHashKey& key) = 0;
    virtual const EffectBufferHashKey& GetBufferHashKey() const = 0;

    /// An effect of the same kind for `device`, possibly this one; null when there is none.
    virtual IRenderEffect* CloneEffect(AVirtualDevice& device) = 0;

    /// Equal for draws that use the same program.
    virtual std::uint64_t SortKey() const { return reinterpret_cast<std::uintptr_t>(this); }

protected:
    explicit IRenderEffect(AVirtualDevice& device) : IDeviceResource(&device) {}
};

/// The base of every effect: parameters by activation group, and the record of what the device has been sent.
///
/// `Activate`, `Update` and `ActivatePass` are abstract but have bodies, which overriders call.
class VYR_DEVICES_API ARenderEffect : public IRenderEffect, public NetObjectCountImpl<ARenderEffect> {
public:
    VYR_OBJECT(ARenderEffect, IRenderEffect, L"Vyr.Devices.ARenderEffect")

    ~ARenderEffect() override;

    AResourceCache* Owner() const override;
    UString* Name() const override { return mName; }
    void Name(UString* name) override { mName = name; }
    std::uint64_t SizeInMemory(EMemoryScope) const override { return 0; }
    /// Has every parameter sent again at the next draw.
    bool OnDeviceLost() override;
    bool OnDeviceDispose() override { return false; }
    bool OnDeviceRestored() override { return false; }
    void DisposeResource() override {}
    bool DisposeOld(int frameStamp, int ageLimit, float systemPressure, float devicePressure) override;

    AParameterSet& Parameters() const override { return *mParameters; }
    int TextureCount() const override { return static_cast<int>(mTextureIndices.size()); }
    int TextureIndex(int texture) const override;
    const EffectInstance& DefaultInstance() override;
    EffectInstance* NewInstance() override;
    unsigned GetNextInstanceID() override { return mNextInstanceID.fetch_add(1, std::memory_order_relaxed); }
    void ActiveInstance(const EffectInstance* instance) override;
    AVertexFormat& StreamOutFormat(const EffectInstance*) override { return DefaultVertexFormat(); }
    /// Keeps plain topologies, turns patches of up to three points into lists, and refuses the rest.
    EPrimitiveType RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) override;

    void Activate(ADrawContext& context, bool nested) override = 0;
    void Restore(ADrawContext& context, bool nested) override;
    void Terminate() override;
    /// Stamps the effect with the current frame.
    void Update(ADrawContext& context, const EffectInstance& instance) override = 0;
    int GetPassCount(ADrawContext&) const override { return mPassCount; }
    /// Records the pass.
    void ActivatePass(ADrawContext& context, int pass) override = 0;
    int GetActivePass(ADrawContext&) const override { return mActivePass; }
    void PassesFinished(ADrawContext&) override { mActivePass = NO_PASS; }
    LightSetList* CreateLightSets(GraphicScheme*) override { return nullptr; }

    void SetHashKey(const EffectHashKey& key) override { mHashKey = key; }
    const EffectHashKey& GetHashKey() const override { return mHashKey; }
    void SetBufferHashKey(const EffectBufferHashKey& key) override { mBufferHashKey = key; }
    const EffectBufferHashKey& GetBufferHashKey() const override { return mBufferHashKey; }

    /// @name The parameters whose values the system supplies
    /// Null for a group without any.
    /// @{
    AParameterSet* ParametersFrame() const { return Group(EParameterActivationGroup::Frame); }
    AParameterSet* ParametersLighting() const { return Group(EParameterActivationGroup::Lighting); }
    AParameterSet* ParametersItem() const { return Group(EParameterActivationGroup::Item); }
    AParameterSet* ParametersClipping() const { return Group(EParameterActivationGroup::Clipping); }
    AParameterSet* ParametersAlphaTest() const { return Group(EParameterActivationGroup::AlphaTest); }
    AParameterSet* ParametersFrameLocale() const { return Group(EParameterActivationGroup::FrameLocale); }
    AParameterSet* ParametersLightingLocale() const {
        return Group(EParameterActivationGroup::LightingLocale);
    }
    /// @}

protected:
    explicit ARenderEffect(AVirtualDevice& device);

    /// Hands `target` every group that is due and the instance values that changed, and clears their dirty
    /// marks. True when a group or the instance was due; rebinding a reloaded texture does not count.
    bool ActivateParameters(ADrawContext& context, const EffectInstance& instance,
                            IParameterActivationTarget* target);

    /// The set of a group, made on first use; null for a value that names no group.
    AParameterSet* ParametersOf(EParameterActivationGroup group);
    /// The device's shared buffer of that name, held until the effect dies; null for a name without a marker.
    AConstantBuffer* GetConstantBuffer(const char* name);
    /// Records where the texture parameters are, unless that was done; call it once they are all added.
    void InitializeTextureIndexMap();
    void ReInitializeTextureIndexMap();
    /// A format without fields.
    AVertexFormat& DefaultVertexFormat() const { return *mDefaultVertexFormat; }

    bool IsActive() const { return mActive; }
    bool IsNested() const { return mNested; }
    void PassCount(int count) { mPassCount = count; }
    /// Expires when `instance` is destroyed or takes another's contents.
    static std::weak_ptr<const void> LifeOf(const EffectInstance& instance);

    /// Made on the first request; an override of `DefaultInstance` puts its own here.
    AutoPtr<EffectInstance> mDefaultInstance;

private:
    struct AlphaTest {
        bool enabled = false;
        ECompare function = ECompare::Always;
        float reference = 0.0f;
    };

    /// What the values on the device were computed from.
    struct Sent {
        bool anything = false;
        bool clipping = false;
        std::int64_t sceneStamp = -1;
        const ALocale* worldLocale = nullptr;
        const IEffectScheme* scheme = nullptr;
        const LightSet* lightSet = nullptr;
        AlphaTest alphaTest;
        const EffectInstance* instance = nullptr;
        std::uint64_t instanceSerial = 0;
        std::weak_ptr<const void> instanceLife; ///< Expires when `instance` is destroyed.
        unsigned revision = 0;                  ///< Of the instance's values.
        int textureLOD = -1;
    };

    static constexpr int kSystemGroupCount = 7;

    /// The item group's rows, read once from its parameters so that every draw walks one short array. It
    /// holds while `AParameter::ActivationChanges` stands at `changes`; a larger group is walked in its set.
    /// A row that sends one of the item's commonest matrices names it, and a draw reads that matrix itself.
    struct ItemRows {
        static constexpr int kCapacity = 12;
        struct Row {
            ParameterActivationFunction activate;
            const AParameter* parameter;
            std::uint8_t matrix; ///< The row's matrix, or 0.
        };
        std::uint64_t changes = 0; ///< 0 while nothing was read.
        int count = 0;
        bool fits = false;
        std::array<Row, kCapacity> rows{};
    };

    /// The instance parameters that have a binding and a function, in their order, read as the item rows are.
    struct InstanceRow {
        ParameterActivationFunction activate;
        const AParameter* parameter;
        int index;
    };

    AParameterSet* Group(EParameterActivationGroup group) const {
        return mGroups[static_cast<int>(group) - 1];
    }
    static constexpr unsigned GroupBit(EParameterActivationGroup group) {
        return 1u << static_cast<int>(group);
    }
    const EffectInstance* LastInstance() const {
        return mSent.instanceLife.expired() ? nullptr : mSent.instance;
    }
    /// True when the item's rows are all that `ActivateParameters` has to send for `instance`.
    bool SendsItemRowsAlone(ADrawContext& context, const EffectInstance& instance) const;
    /// What `ActivateParameters` does when more than the item's rows may be due.
    bool ActivateDueParameters(ADrawContext& context, const EffectInstance& instance,
                               IParameterActivationTarget* target);
    bool ActivateSystemGroups(ADrawContext& context, IParameterActivationTarget* target);
    /// The groups before the item's that are due: those of the frame when `newScene` or `newLocale`, and
    /// those of the lighting when the lights changed too.
    bool ActivateFrameGroups(ADrawContext& context, IParameterActivationTarget* target, bool newScene,
                             bool newLocale);
    /// The groups after the item's that are due.
    bool ActivateDrawStateGroups(ADrawContext& context, IParameterActivationTarget* target);
    /// True when the effect has an item group.
    bool ActivateItemRows(ADrawContext& context, IParameterActivationTarget* target);
    /// Sends the rows as they were read.
    void SendItemRows(ADrawContext& context, IParameterActivationTarget* target);
    void ReadItemRows(const AParameterSet& group);
    bool LightingChanged(ADrawContext& context);
    bool ClippingDue(ADrawContext& context);
    bool AlphaTestDue(ADrawContext& context);
    bool ActivateInstanceValues(ADrawContext& context, const EffectInstance& instance, bool all,
                                IParameterActivationTarget* target);
    void RefreshTextures(ADrawContext& context, const ParameterValues& values,
                         IParameterActivationTarget* target);
    void SendAllValues(ADrawContext& context, const ParameterValues& values,
                       IParameterActivationTarget* target);

    AutoPtr<AParameterSet> mParameters;
    std::array<AutoPtr<AParameterSet>, kSystemGroupCount> mGroups;
    unsigned mGroupBits = 0; ///< The `GroupBit` of each group that has a set.
    std::vector<int> mTextureIndices;
    AutoPtr<const EffectInstance> mActiveInstance;
    bool mActive = false;
    bool mNested = false;
    int mPassCount = 0;
    int mActivePass = NO_PASS;
    Sent mSent;
    ItemRows mItemRows;
    std::uint64_t mInstanceRowsChanges = 0;
    std::vector<InstanceRow> mInstanceRows;
    std::atomic<unsigned> mNextInstanceID = 1;
    UString* mName = nullptr;
    EffectHashKey mHashKey;
    EffectBufferHashKey mBufferHashKey;
    std::vector<AutoPtr<AConstantBuffer>> mConstantBuffers;
    AutoPtr<AVertexFormat> mDefaultVertexFormat;
};

// Defined here, as every draw calls them through the overriders.
inline void ARenderEffect::Update(ADrawContext&, const EffectInstance&) {
    FrameStamp(Sys::FrameStamp());
}

inline void ARenderEffect::ActivatePass(ADrawContext&, int pass) {
    mActivePass = pass;
}

} // namespace Vyr::Devices
