#pragma once

#include "vyr/effects/EffectInstance.h"

#include <array>

namespace Vyr::Devices {

/// An effect instance, which it holds, and the level of detail that it is meant for.
class VYR_DEVICES_API LODEffectInstanceItem : public ARefCounted,
                                              public NetObjectCountImpl<LODEffectInstanceItem> {
public:
    VYR_OBJECT(LODEffectInstanceItem, ARefCounted, L"LODEffectInstanceItem")

    LODEffectInstanceItem(EffectInstance* instance, int lod) : mInstance(instance), mLOD(lod) {}

    virtual EffectInstance* EffectInst() const { return mInstance; }
    virtual int LODValue() const { return mLOD; }

private:
    AutoPtr<EffectInstance> mInstance;
    int mLOD;
};

/// Stands for up to sixteen instances, of which a draw takes the one nearest to the context's
/// `ActiveShaderLOD`. It has no effect and no values of its own: every other question goes to the *best*
/// instance, the one for the highest level. Copies share the items.
class VYR_DEVICES_API LODEffectInstance : public EffectInstance,
                                          public NetObjectCountImpl<LODEffectInstance> {
public:
    VYR_OBJECT(LODEffectInstance, EffectInstance, L"LODEffectInstance")

    static constexpr int LEVEL_COUNT = 16;

    explicit LODEffectInstance(AVirtualDevice& device);
    LODEffectInstance(const LODEffectInstance& other);
    LODEffectInstance& operator=(const LODEffectInstance& other);
    ~LODEffectInstance() override;
    LODEffectInstance* Clone() const override;

    /// False for a level that is out of range or taken.
    bool AddEffectInstance(int lod, EffectInstance* instance);
    /// Both answer whether anything was removed.
    bool RemoveEffectInstance(int lod);
    bool RemoveEffectInstance(EffectInstance* instance);

    /// The items stand in the order of their adding; the index is not checked.
    int EffectInstanceCount() const { return mItems.Count(); }
    LODEffectInstanceItem* operator[](int index) const { return mItems[index]; }

    /// Of two that are equally near, the one added first. Null without items, and for a level out of range.
    virtual EffectInstance* EffectInstanceByLOD(int lod) const;
    EffectInstance* BestEffectInstance() const { return EffectInstanceByLOD(LEVEL_COUNT - 1); }

    void Apply(ADrawContext& context) const override;
    /// The item for `lod`, as `EffectInstanceByLOD`.
    const EffectInstance* InstanceForDraw(int lod) const override { return EffectInstanceByLOD(lod); }
    /// Compares item by item, in order.
    bool ValueEquals(const EffectInstance* other) const override;
    std::uint64_t SizeInMemory(EMemoryScope scope) const override;

    /// @name The best instance's answers
    /// Without one, counts and sizes are -1, the feature level is `Null`, the format is empty, and setters do
    /// nothing. Only `Values` needs one.
    /// @{
    int TextureCount() const override;
    TextureInstance* Texture(int texture) const override;
    void IsTransparent(bool transparent) override;
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;
    vec2<int> MarginSize(const vec2<int>& viewportSize) const override;
    virtual AVertexFormat& RequiredVertexFormat() const { return RequiredVertexFormat(nullptr); }
    AVertexFormat& RequiredVertexFormat(ShaderStageSet* stages) const override;
    EPrimitiveType RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) const override;

    unsigned InstanceID() const;
    IRenderEffect* Effect() const;
    IRenderEffect* Effect(AVirtualDevice& device) const;
    ParameterValues& Values() const { return BestEffectInstance()->Values(); }
    IEffectData* EffectData() const;
    void EffectData(IEffectData* data);
    EFeatureLevel RequiredFeatureLevel() const;
    void RequiredFeatureLevel(EFeatureLevel level);
    /// @}

private:
    static bool IsLevel(int lod) { return lod >= 0 && lod < LEVEL_COUNT; }

    template <class Predicate>
    bool RemoveItems(Predicate matches);
    void MapLevels();

    _ArrayList<LODEffectInstanceItem*, RefCountedLifetime> mItems;
    /// For each level the nearest item; null while there is none.
    std::array<const LODEffectInstanceItem*, LEVEL_COUNT> mNearest = {};
    mutable AutoPtr<AVertexFormat> mEmptyFormat;
};

} // namespace Vyr::Devices
