#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/Flags.h"
#include "vyr/objects/List.h"

#include <atomic>
#include <cstdint>

namespace Vyr::Graphics {
class ConsolidationItem;
}

namespace Vyr::Devices {

class ADrawContext;
class EffectInstance;
class IRenderGeom;
class IRenderItem;
class ItemMatrices;
class ShaderStageSet;

using DrawMethod = void (*)(ADrawContext& context);
using DrawPassMethod = void (*)(ADrawContext& context, const EffectInstance& instance);

/// The signed number by which a host sorts its items. The library uses bits 45 to 60 and bit 62; the others
/// are the host's. A key of 0 is one that has not been made yet.
class VYR_DEVICES_API AItemKey {
public:
    static constexpr int BitCount() { return 64; }

    /// A field is at most 32 bits wide.
    void SetBits(int start, int width, std::uint32_t value);
    std::uint32_t GetBits(int start, int width) const;

    int ShaderID() const { return static_cast<int>(GetBits(kShaderStart, kShaderWidth)); }
    void ShaderID(int id) { SetBits(kShaderStart, kShaderWidth, static_cast<std::uint32_t>(id)); }
    bool IsTransparent() const { return GetBits(kTransparentBit, 1) != 0; }
    void IsTransparent(bool transparent) { SetBits(kTransparentBit, 1, transparent); }

    bool IsValid() const { return mKey != 0; }
    /// False clears the key; true changes nothing.
    void IsValid(bool valid) { mKey = valid ? mKey : 0; }

    bool LessThan(AItemKey other) const { return mKey < other.mKey; }

    /// Starts afresh with a shader id that brings the items of one effect instance together.
    void MakeSortKey(const IRenderItem* item);

private:
    static constexpr int kShaderStart = 45;
    static constexpr int kShaderWidth = 16;
    static constexpr int kTransparentBit = 62;

    std::int64_t mKey = 0;
};

/// A geometry, the effect instance that shades it, and where it stands. The setters take null, and hold
/// whatever is counted. One thread sets an item up before any draws it.
class VYR_DEVICES_API IRenderItem : public ARefCounted,
                                    public AAttachable,
                                    public IClone,
                                    public NetObjectCountImpl<IRenderItem> {
public:
    VYR_INTERFACE(IRenderItem, ARefCounted, L"Vyr.Devices.IRenderItem")
    VYR_COUNTED(IRenderItem)

    /// Runs the context's active draw method, clipped by the item's planes too. Without `makeActive` the
    /// caller has made this the context's active item.
    virtual void Draw(ADrawContext& context, bool makeActive) = 0;
    /// Becomes the active item and draws within a pass of the instance's effect that the caller has
    /// activated.
    virtual void DrawPass(ADrawContext& context, const EffectInstance& instance) = 0;

    /// Readies the item for another use; its object id, sub-render index and attachments stay.
    virtual void Reset() = 0;
    /// Made on demand.
    virtual AItemKey& SortKey() = 0;

    virtual IRenderGeom* RenderGeometry() const = 0;
    virtual void RenderGeometry(IRenderGeom* geometry) = 0;
    virtual EffectInstance* EffectInst() const = 0;
    virtual void EffectInst(EffectInstance* instance) = 0;
    virtual SharedMatrix* WorldMatrix() const = 0;
    virtual void WorldMatrix(SharedMatrix* world) = 0;
    virtual SharedMatrix* TextureMatrix() const { return nullptr; }
    virtual void TextureMatrix(SharedMatrix*) {}
    virtual APlaneSetBase* ClippingPlanes() const = 0;
    virtual void ClippingPlanes(APlaneSetBase* planes) = 0;
    /// Whether the item's own planes replace the draw context's instead of joining them.
    virtual bool IgnoreDCClippingPlanes() const = 0;
    virtual void IgnoreDCClippingPlanes(bool ignore) = 0;
    virtual ShaderStageSet* LocalShaderStageSet() const { return nullptr; }
    virtual void LocalShaderStageSet(ShaderStageSet*) {}

    /// Null restores the draw manager's standard callback.
    virtual DrawMethod DrawMethodCB() const = 0;
    virtual void DrawMethodCB(DrawMethod method) = 0;
    virtual DrawPassMethod DrawPassCB() const = 0;
    virtual void DrawPassCB(DrawPassMethod method) = 0;

    /// Whether the geometry has yet to be checked for the vertex data that the effect needs.
    virtual bool NeedsMissingChannels() const { return true; }
    virtual void ValidateMissingChannels() {}

    /// Where a draw context keeps what it derives from the world for the item's next draw; null keeps
    /// nothing. Made on demand.
    virtual ItemMatrices* KeptMatrices() { return nullptr; }

    /// @name What the layer above keeps with an item
    /// @{
    virtual int ObjectID() const = 0;
    virtual void ObjectID(int id) = 0;
    virtual std::uint8_t StyleID() const = 0;
    virtual void StyleID(std::uint8_t id) = 0;
    virtual std::uint16_t SubMaterialID() const = 0;
    virtual void SubMaterialID(std::uint16_t id) = 0;
    virtual std::int16_t SubRenderIndex() const = 0;
    virtual void SubRenderIndex(std::int16_t index) = 0;
    /// Not held.
    virtual Graphics::ConsolidationItem* ConsolidatedGeom() const = 0;
    virtual void ConsolidatedGeom(Graphics::ConsolidationItem* item) = 0;
    virtual bool IgnoreParentTransform() const { return false; }
    virtual void IgnoreParentTransform(bool) {}
    virtual bool RenderHidden() const { return false; }
    virtual void RenderHidden(bool) {}
    virtual bool Unselectable() const { return false; }
    virtual void Unselectable(bool) {}
    /// @}
};

/// The ordinary item. A new one has an identity world matrix of its own and a new object id.
class VYR_DEVICES_API RenderItem : public IRenderItem, public NetObjectCountImpl<RenderItem> {
public:
    VYR_OBJECT(RenderItem, IRenderItem, L"RenderItem")

    static constexpr std::uint16_t NO_SUB_MATERIAL = 0xFFFF;

    /// The object id of the next new item.
    static std::atomic<int> msNextUniqueID;

    RenderItem();
    /// Copies share the world matrix and have the source's object id.
    RenderItem(const RenderItem& other);
    RenderItem& operator=(const RenderItem& other);
    ~RenderItem() override;

    /// `Copy` and `Clone` leave out the consolidated geometry.
    void Copy(const RenderItem& other);
    RenderItem* Clone() const override;

    void Draw(ADrawContext& context, bool makeActive) override;
    void DrawPass(ADrawContext& context, const EffectInstance& instance) override;
    void Reset() override;
    AItemKey& SortKey() override;

    IRenderGeom* RenderGeometry() const override { return mGeometry; }
    void RenderGeometry(IRenderGeom* geometry) override;
    EffectInstance* EffectInst() const override { return mEffectInstance; }
    void EffectInst(EffectInstance* instance) override;
    SharedMatrix* WorldMatrix() const override { return mWorldMatrix; }
    void WorldMatrix(SharedMatrix* world) override;
    SharedMatrix* TextureMatrix() const override;
    void TextureMatrix(SharedMatrix* matrix) override;
    APlaneSetBase* ClippingPlanes() const override { return mClippingPlanes; }
    void ClippingPlanes(APlaneSetBase* planes) override;
    bool IgnoreDCClippingPlanes() const override { return mFlags.TestFlag(EFlag::IgnoreContextPlanes); }
    void IgnoreDCClippingPlanes(bool ignore) override { mFlags.SetFlags(EFlag::IgnoreContextPlanes, ignore); }
    ShaderStageSet* LocalShaderStageSet() const override;
    void LocalShaderStageSet(ShaderStageSet* stages) override;

    DrawMethod DrawMethodCB() const override { return mDrawMethod; }
    void DrawMethodCB(DrawMethod method) override;
    DrawPassMethod DrawPassCB() const override { return mDrawPassMethod; }
    void DrawPassCB(DrawPassMethod method) override;

    bool NeedsMissingChannels() const override { return !mFlags.TestFlag(EFlag::ChannelsValidated); }
    void ValidateMissingChannels() override { mFlags.SetFlags(EFlag::ChannelsValidated, true); }
    ItemMatrices* KeptMatrices() override;

    int ObjectID() const override { return mObjectID; }
    void ObjectID(int id) override { mObjectID = id; }
    std::uint8_t StyleID() const override { return mStyleID; }
    void StyleID(std::uint8_t id) override { mStyleID = id; }
    std::uint16_t SubMaterialID() const override { return mSubMaterialID; }
    void SubMaterialID(std::uint16_t id) override { mSubMaterialID = id; }
    std::int16_t SubRenderIndex() const override { return mSubRenderIndex; }
    void SubRenderIndex(std::int16_t index) override { mSubRenderIndex = index; }
    Graphics::ConsolidationItem* ConsolidatedGeom() const override { return mConsolidatedGeom; }
    void ConsolidatedGeom(Graphics::ConsolidationItem* item) override { mConsolidatedGeom = item; }
    bool IgnoreParentTransform() const override { return mFlags.TestFlag(EFlag::IgnoreParentTransform); }
    void IgnoreParentTransform(bool ignore) override {
        mFlags.SetFlags(EFlag::IgnoreParentTransform, ignore);
    }
    bool RenderHidden() const override { return mFlags.TestFlag(EFlag::RenderHidden); }
    void RenderHidden(bool hidden) override { mFlags.SetFlags(EFlag::RenderHidden, hidden); }
    bool Unselectable() const override { return mFlags.TestFlag(EFlag::Unselectable); }
    void Unselectable(bool unselectable) override { mFlags.SetFlags(EFlag::Unselectable, unselectable); }

private:
    enum class EFlag : std::uint32_t {
        IgnoreParentTransform = 1 << 0,
        ChannelsValidated = 1 << 1,
        IgnoreContextPlanes = 1 << 2,
        RenderHidden = 1 << 3,
        Unselectable = 1 << 4,
        // Few items have these two, so they are attachments, and the flags spare the search.
        HasStageSet = 1 << 5,
        HasTextureMatrix = 1 << 6,
    };

    /// The draw of an item that the steady way does not take: of a subclass, with planes, with another method
    /// (its own or the context's) or without being made active.
    void DrawGeneral(ADrawContext& context, bool makeActive);
    ARefCounted* Attached(EFlag flag, UString* name) const;
    void Attach(EFlag flag, UString* name, ARefCounted* object);

    // What a draw reads comes first, in the order it reads it, so that it spans as few cache lines as it can.
    /// Never copied: each item keeps its own.
    std::atomic<ItemMatrices*> mKeptMatrices = nullptr;
    AutoPtr<SharedMatrix, Atomic> mWorldMatrix;
    AutoPtr<APlaneSetBase, Atomic> mClippingPlanes;
    DrawMethod mDrawMethod;
    AutoPtr<IRenderGeom, Atomic> mGeometry;
    AutoPtr<EffectInstance, Atomic> mEffectInstance;
    AFlags mFlags;
    int mObjectID = 0;
    AItemKey mSortKey;
    Graphics::ConsolidationItem* mConsolidatedGeom = nullptr;
    DrawPassMethod mDrawPassMethod;
    std::uint8_t mStyleID = 0;
    std::uint16_t mSubMaterialID = NO_SUB_MATERIAL;
    std::int16_t mSubRenderIndex = 0;
};

/// Holds a reference on each item.
class VYR_DEVICES_API ListOfRenderables : public _ArrayList<IRenderItem*, RefCountedLifetime> {
public:
    using _ArrayList::_ArrayList;
};

} // namespace Vyr::Devices
