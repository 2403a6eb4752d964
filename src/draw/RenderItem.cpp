/*
 * Holds what one draw needs: geometry, effect instance, world matrix, clipping planes and the two
 * callbacks that do the drawing. The sort key is built from the effect instance only when asked
 * for, and a change of instance makes it stale. Changing the geometry or the instance also
 * withdraws the flag that its channels were validated. The texture matrix is kept as an
 * attachment, with a flag that tells whether it counts. Derived matrices live in a block that the
 * item owns and makes on first use.
 */
#include "vyr/draw/RenderItem.h"

#include "draw/ItemMatrices.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/DrawManager.h"
#include "vyr/draw/RenderGeom.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/objects/math/Plane.h"

namespace Vyr::Devices {

namespace {

// The width must stay below 64, since a shift by the full width of the type is undefined; width 8
// gives 0xff.
constexpr std::uint64_t LowBits(int width) {
    return (std::uint64_t{1} << width) - 1;
}

UString* TextureMatrixAttachment() {
    return ARefCounted::InterfaceID();
}

} // namespace

void AItemKey::SetBits(int start, int width, std::uint32_t value) {
    // The mask wraps the start into the key, which works as a remainder while `BitCount` is a
    // power of two. Surplus bits of the value are dropped to spare the neighbours: 0x1F at start 8
    // with width 4 stores 0xF in bits 8 to 11.
    const int shift = start & (BitCount() - 1);
    const std::uint64_t others = static_cast<std::uint64_t>(mKey) & ~(LowBits(width) << shift);
    mKey = static_cast<std::int64_t>(others | (value & LowBits(width)) << shift);
}

std::uint32_t AItemKey::GetBits(int start, int width) const {
    // The shift of a signed key may bring in copies of its sign bit, which the mask removes.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(mKey >> (start & (BitCount() - 1))) &
                                      LowBits(width));
}

// Items with the same effect instance get equal keys and so sort together. The key uses only the
// low bits of the instance's address, so different instances may share one, and the order can
// change from run to run.
void AItemKey::MakeSortKey(const IRenderItem* item) {
    if (item) {
        mKey = 0;
        ShaderID(
            static_cast<int>(reinterpret_cast<std::uintptr_t>(item->EffectInst()) & LowBits(kShaderWidth)));
    }
}

std::atomic<int> RenderItem::msNextUniqueID = 1;

RenderItem::RenderItem()
    : mWorldMatrix(new SharedMatrix),
      mDrawMethod(DrawManager::StdDraw),
      mObjectID(msNextUniqueID.fetch_add(1, std::memory_order_relaxed)),
      mDrawPassMethod(DrawManager::StdDrawPass) {}

// The kept matrices are not copied, so that no two items delete the same block.
RenderItem::RenderItem(const RenderItem& other) : IRenderItem(other), NetObjectCountImpl<RenderItem>(other) {
    *this = other;
}

// Takes the consolidated geometry as well, which `Copy`, and therefore `Clone`, leaves out.
RenderItem& RenderItem::operator=(const RenderItem& other) {
    Copy(other);
    mConsolidatedGeom = other.mConsolidatedGeom;
    return *this;
}

RenderItem::~RenderItem() {
    delete mKeptMatrices.load(std::memory_order_acquire);
}

// Several threads may get here at once: one publishes its block, and the others delete theirs and
// take the published one, which the failed exchange has put in `kept`. If memory runs out the
// answer is null, and the next call tries again.
ItemMatrices* RenderItem::KeptMatrices() {
    ItemMatrices* kept = mKeptMatrices.load(std::memory_order_acquire);
    if (!kept) [[unlikely]] {
        auto* made = new (std::nothrow) ItemMatrices;
        if (mKeptMatrices.compare_exchange_strong(kept, made, std::memory_order_acq_rel)) {
            kept = made;
        } else {
            delete made;
        }
    }
    return kept;
}

// The object ID is copied too, so a clone answers to the same ID as its source. The target's kept
// matrices may stay, as they are checked against the world's elements before use.
void RenderItem::Copy(const RenderItem& other) {
    if (this == &other) {
        return;
    }
    mSortKey = other.mSortKey;
    mWorldMatrix = other.mWorldMatrix;
    mGeometry = other.RenderGeometry();
    mEffectInstance = other.EffectInst();
    mClippingPlanes = other.ClippingPlanes();
    mDrawMethod = other.mDrawMethod;
    mDrawPassMethod = other.mDrawPassMethod;
    mObjectID = other.mObjectID;
    mFlags = other.mFlags;
    mStyleID = other.mStyleID;
    mSubMaterialID = other.mSubMaterialID;
    mSubRenderIndex = other.mSubRenderIndex;
    CloneAttachments(other);
}

RenderItem* RenderItem::Clone() const {
    auto* clone = new RenderItem;
    clone->Copy(*this);
    return clone;
}

void RenderItem::DrawPass(ADrawContext& context, const EffectInstance& instance) {
    // The item is made known before the callback, which receives only the context and the
    // instance.
    context.ActiveItem(this);
    mDrawPassMethod(context, instance);
}

// Points to the identity instead of overwriting the old matrix, which others may still hold. An
// item without a world matrix stays without one.
void RenderItem::Reset() {
    if (mWorldMatrix) {
        mWorldMatrix = SharedMatrix::Identity();
    }
    ClippingPlanes(nullptr);
    mSortKey.IsValid(false);
    mGeometry.Reset();
    mEffectInstance.Reset();
    mSubMaterialID = NO_SUB_MATERIAL;
    mDrawMethod = DrawManager::StdDraw;
    mDrawPassMethod = DrawManager::StdDrawPass;
    mFlags.Flags(0);
    mStyleID = 0;
}

// Fields that a caller sets through the reference last until the key is next rebuilt, which starts
// from zero.
AItemKey& RenderItem::SortKey() {
    if (!mSortKey.IsValid()) {
        mSortKey.MakeSortKey(this);
    }
    return mSortKey;
}

// The sort key stays valid, as it does not depend on the geometry.
void RenderItem::RenderGeometry(IRenderGeom* geometry) {
    mGeometry = geometry;
    mFlags.SetFlags(EFlag::ChannelsValidated, false);
}

void RenderItem::EffectInst(EffectInstance* instance) {
    mEffectInstance = instance;
    mFlags.SetFlags(EFlag::ChannelsValidated, false);
    mSortKey.IsValid(false);
}

void RenderItem::WorldMatrix(SharedMatrix* world) {
    mWorldMatrix = world;
}

void RenderItem::ClippingPlanes(APlaneSetBase* planes) {
    mClippingPlanes = planes;
}

void RenderItem::DrawMethodCB(DrawMethod method) {
    // Null brings back the standard method, so the pointer can be called without a check.
    mDrawMethod = method ? method : DrawManager::StdDraw;
}

void RenderItem::DrawPassCB(DrawPassMethod method) {
    mDrawPassMethod = method ? method : DrawManager::StdDrawPass;
}

SharedMatrix* RenderItem::TextureMatrix() const {
    return static_cast<SharedMatrix*>(Attached(EFlag::HasTextureMatrix, TextureMatrixAttachment()));
}

void RenderItem::TextureMatrix(SharedMatrix* matrix) {
    Attach(EFlag::HasTextureMatrix, TextureMatrixAttachment(), matrix);
}

ARefCounted* RenderItem::Attached(EFlag flag, UString* name) const {
    return mFlags.TestFlag(flag) ? GetAttachmentRefCountedData(name) : nullptr;
}

// An attachment may be there although its flag is clear: `Reset` clears only the flags.
void RenderItem::Attach(EFlag flag, UString* name, ARefCounted* object) {
    if (!object) {
        RemoveAttachment(name);
    }
    // Setting is tried first, for an object already there under the name, and adding only if that
    // fails. The flag goes up only if one of them succeeds.
    mFlags.SetFlags(
        flag, object && (SetRefCountedAttachment(name, object) || AddRefCountedAttachment(name, object)));
}

} // namespace Vyr::Devices
