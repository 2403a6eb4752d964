#pragma once

#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/objects/PrimitiveType.h"
#include "vyr/objects/Threads.h"
#include "vyr/system/DeviceResource.h"
#include "vyr/textures/TextureInstance.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace halvex::platform::assets {
class IAssetInstance;
}

namespace Vyr::Devices {

class AVertexFormat;
class IEffectData;
class ABuiltInEffectInstance;
class IRenderEffect;
class OverrideDeviceState;
class ShaderStageSet;

/// One use of an effect: its parameter values, what drawing must know about it, and the device states that it
/// overrides. Drawing threads may share an instance as long as none of them changes it.
class VYR_DEVICES_API EffectInstance : public ITextures,
                                       public IValueEquals<EffectInstance>,
                                       public IClone,
                                       public IDeviceResource,
                                       public NetObjectCountImpl<EffectInstance> {
public:
    VYR_OBJECT(EffectInstance, IDeviceResource, L"EffectInstance")

    /// The instance's part in voxel cone tracing.
    enum class EVoxelConeTracingStage : int { None = 0, Voxelization = 1, ConeTracing = 2 };

    /// Holds `effect` unless `id` is 0, the id of the default instance, which the effect holds.
    EffectInstance(IRenderEffect& effect, unsigned id);
    /// A copy has a new id, values and overrides of its own, and the same instanced variant.
    EffectInstance(const EffectInstance& other);
    /// Takes the other's contents under a new id and serial; every value then reads as changed.
    EffectInstance& operator=(const EffectInstance& other);
    ~EffectInstance() override;
    IClone* Clone() const override;

    /// Compares the effect, the values, the overrides and the three visibility flags.
    bool ValueEquals(const EffectInstance* other) const override;

    AResourceCache* Owner() const override;
    UString* Name() const override { return mName; }
    /// Ignored while a cache holds the instance.
    void Name(UString* name) override;
    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    bool OnDeviceLost() override { return false; }
    bool OnDeviceDispose() override { return false; }
    bool OnDeviceRestored() override { return false; }
    void DisposeResource() override {}

    using IDeviceResource::ID;
    /// Unique among the instances of one effect.
    unsigned InstanceID() const { return mID; }
    /// Null only for an instance that stands for other instances; it has no values either.
    IRenderEffect* Effect() const { return mEffect; }
    /// The effect that draws this instance on `device`; null when that device cannot have one.
    IRenderEffect* Effect(AVirtualDevice& device) const {
        return &device == VirtualDevice() ? mEffect : EffectFromCache(device, device);
    }
    ParameterValues& Values() const { return *mValues; }

    int TextureCount() const override;
    TextureInstance* Texture(int texture) const override;
    virtual AVertexFormat& RequiredVertexFormat(ShaderStageSet* stages) const;
    /// This instance if a built-in effect made it, else null. Cheaper than a `dynamic_cast` on every draw.
    virtual const ABuiltInEffectInstance* AsBuiltIn() const { return nullptr; }
    virtual EPrimitiveType RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) const;

    /// @name Drawing
    /// @{
    /// Makes this the effect's active instance, binds the overriding states and updates the effect.
    virtual void Apply(ADrawContext& context) const;
    /// Only updates the effect.
    virtual void Update(ADrawContext& context) const;
    /// Puts back the states that `Apply` overrode; the effect calls it when it moves on.
    virtual void Finish(AVirtualDevice& device) const;
    /// The instance that a draw at the shader level of detail `lod` takes in this one's place: this one,
    /// unless it only stands for others. Null when there is none to draw.
    virtual const EffectInstance* InstanceForDraw(int /*lod*/) const { return this; }
    /// True when this instance drew the context's active geometry with rounds of its own; false leaves the
    /// draw to the passes of its effect.
    virtual bool DrawOwnRounds(ADrawContext& /*context*/) const { return false; }
    /// Null until `OverrideState` was called.
    OverrideDeviceState* HasOverrideState() const { return mOverrideState.get(); }
    OverrideDeviceState& OverrideState();
    /// @}

    /// @name What sorting and culling ask
    /// @{
    virtual void IsTransparent(bool transparent) { mIsTransparent = transparent; }
    virtual bool IsTransparent(const ADrawContext&, const vec4<float>* /*color*/) const {
        return mIsTransparent;
    }
    virtual void IsTranslucent(bool translucent) { mIsTranslucent = translucent; }
    /// False whatever was stored: only instances whose shaders can be translucent say otherwise.
    virtual bool IsTranslucent(const ADrawContext&) const { return false; }
    virtual void IsInvisible(bool invisible) { mIsInvisible = invisible; }
    /// False whatever was stored, as `IsTranslucent`.
    virtual bool IsInvisible() const { return false; }
    virtual bool HasCutoutMap() const { return mHasCutoutMap; }
    /// By how many pixels the instance may draw beyond its geometry in a viewport of that size.
    virtual vec2<int> MarginSize(const vec2<int>& /*viewportSize*/) const { return vec2<int>(0, 0); }
    bool IsDecal() const { return mIsDecal; }
    void IsDecal(bool decal) { mIsDecal = decal; }
    EVoxelConeTracingStage VoxelConeTracingStage() const { return mVoxelConeTracingStage; }
    void VoxelConeTracingStage(EVoxelConeTracingStage stage) { mVoxelConeTracingStage = stage; }
    EFeatureLevel RequiredFeatureLevel() const { return mRequiredFeatureLevel; }
    void RequiredFeatureLevel(EFeatureLevel level) { mRequiredFeatureLevel = level; }
    /// @}

    /// @name Instanced drawing and multi-draw
    /// The flags' setters answer whether the instance can be drawn that way.
    /// @{
    virtual bool InstancedFlag(bool) { return false; }
    virtual bool InstancedFlag() const { return false; }
    /// The same material built for instanced drawing. It is held, unless it is this instance itself.
    virtual void InstancedEffectInst(EffectInstance* variant);
    virtual EffectInstance* InstancedEffectInst() const { return mInstancedVariant.load(); }
    virtual bool MultiDrawFlag(bool) { return false; }
    virtual bool MultiDrawFlag() const { return false; }
    virtual bool SupportsMultiDraw() const { return false; }
    /// @}

    /// @name What effects keep with the instance
    /// @{
    IEffectData* EffectData() const { return mEffectData.load(std::memory_order_acquire); }
    /// Takes `data` over and deletes what was there.
    void EffectData(IEffectData* data);
    /// Gives the instance an empty `NestedEffectData` unless it has effect data; safe on any thread.
    void InitNestedEffectData(IRenderEffect& effect) const;
    virtual void ClearThreadSpecificInstances();
    /// Drops what was compiled for this instance on `device`.
    virtual void ClearCachedEffect(AVirtualDevice* /*device*/) {}
    /// A pooled mutex that other instances may share; hold it only briefly.
    Threads::Mutex& SyncRoot() const;
    /// @}

    /// The material description that the instance was made from, where it has one.
    virtual halvex::platform::assets::IAssetInstance* Asset() const { return nullptr; }
    virtual void Asset(halvex::platform::assets::IAssetInstance*) {}

    /// The attachment name that is reserved for an instanced variant.
    static UString* const mpInstancedEffectInstTag;

protected:
    /// An instance without effect and values, which stands for other instances.
    EffectInstance(unsigned id, AVirtualDevice& device);

    /// What the effect cache of this instance's own device holds for its effect on `device`.
    IRenderEffect* GetContextEffect(AVirtualDevice& device) const;

    bool mIsTransparent = false;
    bool mIsTranslucent = false;
    bool mIsInvisible = false;
    bool mHasCutoutMap = false;

private:
    friend class ARenderEffect;
    friend class AFragmentEffect;

    IRenderEffect* EffectFromCache(AVirtualDevice& cacheOwner, AVirtualDevice& device) const;
    static std::uint64_t NextSerial();
    void CopyContents(const EffectInstance& other);
    void UpdateEffect(ADrawContext& context, IRenderEffect& effect) const;

    IRenderEffect* mEffect = nullptr;
    AutoPtr<IRenderEffect> mHeldEffect; ///< Declared before the values, which need the effect's set to die.
    unsigned mID = 0;
    /// Never the same for two instances, nor for one before and after it takes another's contents: an effect
    /// tells by it, from the instance it draws, whether that is the one it drew last.
    std::uint64_t mSerial = NextSerial();
    std::unique_ptr<ParameterValues> mValues;
    std::unique_ptr<OverrideDeviceState> mOverrideState;
    mutable std::atomic<IEffectData*> mEffectData = nullptr;
    std::atomic<EffectInstance*> mInstancedVariant = nullptr;
    /// Effects watch this to learn that the instance they drew last is gone.
    std::shared_ptr<const void> mLife = std::make_shared<char>();
    UString* mName = nullptr;
    EVoxelConeTracingStage mVoxelConeTracingStage = EVoxelConeTracingStage::None;
    EFeatureLevel mRequiredFeatureLevel = EFeatureLevel::Level2_0;
    bool mIsDecal = false;
};

/// The value of a parameter that lists effect instances; it holds each.
class VYR_DEVICES_API EffectInstanceArray : public _ArrayList<EffectInstance*, RefCountedLifetime> {
public:
    using _ArrayList::_ArrayList;

    static const EffectInstanceArray& Empty();
};

} // namespace Vyr::Devices
