// The draw context's bank of matrices: three are set, the others are derived on demand.

#include "draw/DrawContextDependents.h"
#include "draw/ItemMatrices.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"

#include <algorithm>
#include <cstring>

namespace Vyr::Devices {

namespace {

SharedMatrix* OrIdentity(SharedMatrix* matrix) {
    return matrix ? matrix : SharedMatrix::Identity();
}

std::optional<mat4<double>> CopyOf(const mat4<double>* matrix) {
    return matrix ? std::optional(*matrix) : std::nullopt;
}

/// Rounds a matrix that takes world points into one that takes those of a locale.
ADevMatrix InLocale(const mat4<double>& fromWorld, const ALocale* locale) {
    return locale ? locale->ToLocalView(fromWorld) : ADevMatrix(fromWorld);
}

/// Every epoch of every context is a new number, so a kept matrix never passes for another context's.
std::atomic<std::uint64_t> sLastEpoch = 0;

bool IsAffine(const ADevMatrix& world) {
    return world.M14 == 0 && world.M24 == 0 && world.M34 == 0 && world.M44 == 1;
}

/// The inverse transpose of an affine world, through its upper 3x3 block, still in double but with a quarter
/// of the work of a whole inverse.
mat4<float> AffineInverseTranspose(const ADevMatrix& matrix) {
    const mat4<float> world = matrix.ToMat4();
    const auto column = [&](int c) { return vec3<double>(world[4 * c], world[4 * c + 1], world[4 * c + 2]); };
    const vec3<double> c0 = column(0), c1 = column(1), c2 = column(2), offset = column(3);
    // The rows of the block's inverse are the cross products of its columns over its determinant. The
    // transpose of the whole inverse has them as its columns, each with its row's share of the offset.
    const vec3<double> r0 = Cross(c1, c2), r1 = Cross(c2, c0), r2 = Cross(c0, c1);
    const double scale = 1 / Dot(c0, r0);
    mat4<float> result;
    const vec3<double> rows[] = {r0 * scale, r1 * scale, r2 * scale};
    for (int k = 0; k < 12; k += 4) {
        const vec3<double>& row = rows[k / 4];
        result[k] = float(row.x);
        result[k + 1] = float(row.y);
        result[k + 2] = float(row.z);
        result[k + 3] = float(-Dot(row, offset));
    }
    return result;
}

} // namespace

// Setters

void ADrawContext::WorldMatrix(SharedMatrix* world) {
    ReleaseKept();
    Slot(ECached::World) = OrIdentity(world);
    Revalidate(Dependents::kOfWorld, Bit(ECached::World));
}

void ADrawContext::SetWorldMatrixWithOffset(const ADevMatrix* world, const vec3<float>& offset) {
    const int ownReferences = mOffsetWorld == Slot(ECached::World) ? 2 : 1;
    if (!mOffsetWorld || mOffsetWorld->RefCount() > ownReferences) {
        mOffsetWorld = new SharedMatrix;
    }
    SharedMatrix& matrix = *mOffsetWorld;
    matrix.Set(world ? *world : ADevMatrix::Identity());
    matrix.M13 = 0;
    matrix.M23 = 0;
    matrix.M33 = 1;
    matrix.M41 += offset.x;
    matrix.M42 += offset.y;
    matrix.M43 = offset.z;
    WorldMatrix(&matrix);
}

void ADrawContext::ViewMatrix(const mat4<double>& view, ALocaleStrategy* strategy) {
    ALocale* locale = strategy ? strategy->LocaleForTransform(Inverse(view)) : nullptr;
    ViewLocaleMatrix(new SharedMatrix(InLocale(view, locale)), locale, &view);
}

void ADrawContext::ViewLocaleMatrix(SharedMatrix* view, ALocale* locale, const mat4<double>* viewDouble) {
    Slot(ECached::ViewLocale) = OrIdentity(view);
    mViewLocale = locale;
    mViewLocaleDouble = CopyOf(viewDouble);
    Revalidate(Dependents::kOfViewLocale, Bit(ECached::ViewLocale));
    NewEpoch();
}

void ADrawContext::ProjMatrix(SharedMatrix* projection, const mat4<double>* projectionDouble) {
    Slot(ECached::Proj) = OrIdentity(projection);
    mProjDouble = CopyOf(projectionDouble);
    Revalidate(Dependents::kOfProjection, Bit(ECached::Proj));
    NewEpoch();
}

void ADrawContext::ProjMatrix(const mat4<double>& projection) {
    ProjMatrix(new SharedMatrix(projection), &projection);
}

void ADrawContext::WorldLocale(ALocale* locale) {
    if (locale != mWorldLocale) {
        mWorldLocale = locale;
        Clear(Dependents::kOfView);
        NewEpoch();
    }
}

void ADrawContext::CopyMatrices(const ADrawContext& other) {
    for (const ECached given : {ECached::World, ECached::ViewLocale, ECached::Proj}) {
        Slot(given) = other.Slot(given);
        if (other.IsValid(Bit(given))) {
            Validate(Bit(given));
        }
    }
    mWorldLocale = other.mWorldLocale;
    mViewLocale = other.mViewLocale;
    mViewLocaleDouble = other.mViewLocaleDouble;
    mProjDouble = other.mProjDouble;
    NewEpoch();
}

// Derivation

/// Has `compute` fill the matrix's slot. The lock is not recursive, so it must not ask for other matrices.
template <class Compute>
SharedMatrix* ADrawContext::Store(ECached matrix, Compute compute) const {
    // What depends on the active item belongs to the drawing thread.
    Threads::Lock<Threads::SpinMutex> lock;
    if ((Dependents::kOfItem & Bit(matrix)) == 0) {
        lock.Acquire(mMatrixLock);
    }
    AutoPtr<SharedMatrix>& slot = Slot(matrix);
    if (!IsValid(Bit(matrix))) {
        if (!slot) {
            slot = new SharedMatrix;
        }
        compute(static_cast<ADevMatrix&>(*slot));
        ValidateDerived(matrix);
        // Only what stays valid until the camera changes may serve the item's next draw.
        if ((Dependents::kKeptByItem & Bit(matrix)) != 0 && IsValid(Bit(matrix))) {
            Keep(matrix, *slot);
        }
    }
    return slot;
}

// What the items keep

void ADrawContext::NewEpoch() const {
    mEpoch = sLastEpoch.fetch_add(1, std::memory_order_relaxed) + 1;
}

/// Empties the block for the present world and epoch; answers its new version, or none when another context
/// writes it. Out of the steady draw's way.
[[gnu::noinline, gnu::cold]] std::optional<std::uint32_t> ADrawContext::RenewKept(
    ItemMatrices& kept, std::uint32_t version, const ADevMatrix& world) const {
    if (!kept.BeginWrite(version)) {
        return std::nullopt;
    }
    kept.Reset(mEpoch, world.m);
    return kept.EndWrite(version);
}

// Inlined into the steady draw's one call, `ApplyKept`.
[[gnu::always_inline]] inline ItemMatrices* ADrawContext::KeptMatrices() const {
    if (mKept && mKeptEpoch == mEpoch) {
        return mKept;
    }
    ItemMatrices* kept = mKept ? mKept : mActiveItem ? mActiveItem->KeptMatrices() : nullptr;
    if (!kept) {
        return nullptr;
    }
    // The world is compared element by element, for an item's matrix may be written in place.
    const ADevMatrix& world = IsValid(Bit(ECached::World)) ? *Slot(ECached::World) : *DeriveWorld();
    std::uint32_t version = kept->Version();
    if (!kept->StandsFor(mEpoch, world.m)) [[unlikely]] {
        const std::optional<std::uint32_t> renewed = RenewKept(*kept, version, world);
        if (!renewed) {
            return nullptr;
        }
        version = *renewed;
    }
    mKept = kept;
    mKeptEpoch = mEpoch;
    mKeptVersion = version;
    return kept;
}

[[gnu::noinline, gnu::cold]] void ADrawContext::MakeSlot(AutoPtr<SharedMatrix>& slot) {
    slot = new SharedMatrix;
}

// Inlined into its one caller, the derivation of the first kept matrix that a draw asks for.
[[gnu::always_inline]] inline bool ADrawContext::ApplyKept() const {
    const ItemMatrices* kept = KeptMatrices();
    if (!kept) {
        return false;
    }
    // What this context still holds stays as it is: a read that another context's write tears must not
    // reach a matrix whose bit is already set.
    const std::int64_t held = mItemBits.load(std::memory_order_relaxed);
    std::int64_t bits = 0;
    int index = 0;
    for (std::uint64_t kinds = kept->Kinds(); kinds != 0; kinds >>= 8, ++index) {
        const int kind = static_cast<int>(kinds & 0xff);
        // A kind that is no kept matrix's comes of another context's write, which the version then tells.
        if (kind >= static_cast<int>(ECached::Count) ||
            (Dependents::kKeptByItem & Bit(static_cast<ECached>(kind))) == 0) [[unlikely]] {
            return false;
        }
        if ((held & Bit(static_cast<ECached>(kind))) != 0) {
            continue;
        }
        AutoPtr<SharedMatrix>& slot = Slot(static_cast<ECached>(kind));
        if (!slot) [[unlikely]] {
            MakeSlot(slot);
        }
        kept->Read(index, slot->m);
        bits |= Bit(static_cast<ECached>(kind));
    }
    if (!kept->Unchanged(mKeptVersion)) [[unlikely]] {
        return false;
    }
    Validate(bits);
    return true;
}

// After the reading of what the items keep, which it takes in.
SharedMatrix* ADrawContext::Derive(ECached matrix) const {
    // Asked for at every item's draw, and derived from nothing else.
    if (matrix == ECached::World) {
        return DeriveWorld();
    }
    // The first of the item's matrices that a draw asks for brings all that the item kept.
    // Every kept matrix is the active item's, so its bit is among the item's.
    static_assert((Dependents::kKeptByItem & ~kItemBits) == 0);
    if ((Dependents::kKeptByItem & Bit(matrix)) != 0 && !(mKept && mKeptEpoch == mEpoch) && ApplyKept() &&
        (mItemBits.load(std::memory_order_relaxed) & Bit(matrix)) != 0) {
        return Slot(matrix);
    }
    using enum ECached;
    switch (matrix) {
        case ViewLocale: return ReportUnsetView(L"get view matrix without set");
        case Proj: return ReportUnsetProjection();
        case View: return DeriveView();
        case ViewProj: return DeriveViewProj(ViewProj, View, mWorldLocale);
        case ViewLocaleProj: return DeriveViewProj(ViewLocaleProj, ViewLocale, mViewLocale);
        case WorldView: return Product(WorldView, World, View);
        case WorldViewProj: return Product(WorldViewProj, World, ViewProj);
        case DeviceProj: return DeriveDeviceProj();
        case DeviceViewProj: return DeriveDeviceViewProj();
        case DeviceWorldViewProj: return Product(DeviceWorldViewProj, World, DeviceViewProj);
        case TextureAdjoint:
        case TextureInverseWorldAdjoint: return DeriveTextureAdjoint(matrix);
        case WorldNormal: return DeriveWorldNormal();
        default: return DeriveForm(matrix);
    }
}

void ADrawContext::Keep(ECached matrix, const ADevMatrix& value) const {
    ItemMatrices* kept = KeptMatrices();
    if (!kept || !kept->BeginWrite(mKeptVersion)) {
        return;
    }
    kept->Add(static_cast<int>(matrix), value.m);
    mKeptVersion = kept->EndWrite(mKeptVersion);
}

SharedMatrix* ADrawContext::Product(ECached result, ECached first, ECached second) const {
    const ADevMatrix& a = *Matrix(first);
    const ADevMatrix& b = *Matrix(second);
    return Store(result, [&](ADevMatrix& product) { product.SetMultiply(a, b); });
}

/// A transpose, an inverse or an adjoint.
SharedMatrix* ADrawContext::DeriveForm(ECached matrix) const {
    enum EForm { Plain, Transposed, Inverted, Adjoint, FormCount };
    const ECached firstPlain = matrix < ECached::ViewPlanes ? ECached::World : ECached::DeviceProj;
    const int form = (ToBits(matrix) - ToBits(firstPlain)) % FormCount;

    // The adjoint is the transpose of the inverse, which stands just before it.
    const ADevMatrix& source = *Matrix(static_cast<ECached>(ToBits(matrix) - (form == Adjoint ? 1 : form)));
    return Store(matrix, [&](ADevMatrix& result) {
        form == Inverted ? result.SetInverse(source) : result.SetTranspose(source);
    });
}

SharedMatrix* ADrawContext::DeriveWorld() const {
    SharedMatrix* world = OrIdentity(mActiveItem ? mActiveItem->WorldMatrix() : nullptr);
    // Items often share their world with the one drawn before.
    if (Slot(ECached::World).Get() != world) {
        Slot(ECached::World) = world;
    }
    if (mActiveItem) {
        Validate(Bit(ECached::World));
    }
    return Slot(ECached::World);
}

SharedMatrix* ADrawContext::DeriveView() const {
    const ADevMatrix& view = *ViewLocaleMatrix();
    return Store(ECached::View, [&](ADevMatrix& result) {
        result = mViewLocaleDouble && mWorldLocale
                     ? mWorldLocale->ToLocalView(*mViewLocaleDouble)
                     : ALocaleStrategy::CalculateViewTransform(mWorldLocale, view, mViewLocale);
    });
}

/// `view` is the form of the view that takes points of `locale`.
SharedMatrix* ADrawContext::DeriveViewProj(ECached result, ECached view, const ALocale* locale) const {
    if (!IsValid(Bit(ECached::ViewLocale) | Bit(ECached::Proj)) || !mViewLocaleDouble || !mProjDouble) {
        return Product(result, view, ECached::Proj);
    }
    return Store(result, [&](ADevMatrix& product) {
        product = InLocale(Multiply(*mProjDouble, *mViewLocaleDouble), locale);
    });
}

ADrawContext::EProjectionAdjustment ADrawContext::ProjectionAdjustment() const {
    if (!mDevice) {
        return EProjectionAdjustment::None;
    }
    const ADeviceCaps& caps = *mDevice->Caps();
    if (caps.PixelCenterOffset() == 0) {
        return EProjectionAdjustment::HalfPixel;
    }
    return caps.ClipDepthZeroToOne() ? EProjectionAdjustment::None : EProjectionAdjustment::DepthRange;
}

template <class T>
mat4<T> ADrawContext::AdjustedForDevice(mat4<T> projection) const {
    const EProjectionAdjustment adjustment = ProjectionAdjustment();
    if (adjustment == EProjectionAdjustment::HalfPixel) {
        // Clip space is two units wide, so this moves everything half a pixel left and up.
        const vec2<T> shift = T(1) / vec2<T>(ViewportSize());
        for (T* row = projection.m; row != std::end(projection.m); row += 4) {
            row[0] -= shift.x * row[3];
            row[1] += shift.y * row[3];
        }
    } else if (adjustment == EProjectionAdjustment::DepthRange) {
        for (T* row = projection.m; row != std::end(projection.m); row += 4) {
            row[2] = 2 * row[2] - row[3];
        }
    }
    return projection;
}

SharedMatrix* ADrawContext::DeriveDeviceProj() const {
    if (ProjectionAdjustment() == EProjectionAdjustment::None) {
        return ProjMatrix();
    }
    // Reads the slot, not the getter: a projection that was never set is no error here.
    const ADevMatrix adjusted = AdjustedForDevice(OrIdentity(Slot(ECached::Proj))->ToMat4());
    return Store(ECached::DeviceProj, [&](ADevMatrix& result) { result = adjusted; });
}

SharedMatrix* ADrawContext::DeriveDeviceViewProj() const {
    ProjMatrix(); // Reports a projection that was never set.
    if (!IsValid(Bit(ECached::ViewLocale)) || !mViewLocaleDouble || !mProjDouble) {
        return Product(ECached::DeviceViewProj, ECached::View, ECached::DeviceProj);
    }
    const mat4<double> product = Multiply(AdjustedForDevice(*mProjDouble), *mViewLocaleDouble);
    return Store(ECached::DeviceViewProj,
                 [&](ADevMatrix& result) { result = InLocale(product, mWorldLocale); });
}

SharedMatrix* ADrawContext::DeriveTextureAdjoint(ECached result) const {
    const SharedMatrix* texture = mActiveItem ? mActiveItem->TextureMatrix() : nullptr;
    if (!texture) {
        return SharedMatrix::Identity();
    }
    const SharedMatrix* worldInverse =
        result == ECached::TextureInverseWorldAdjoint ? WorldInverse() : nullptr;
    return Store(result, [&](ADevMatrix& adjoint) {
        worldInverse ? adjoint.SetMultiply(*worldInverse, *texture) : adjoint.SetInverse(*texture);
        adjoint.SetTranspose(adjoint);
    });
}

SharedMatrix* ADrawContext::DeriveWorldNormal() const {
    const ADevMatrix& world = *WorldMatrix();
    if (!IsAffine(world)) {
        return WorldAdjoint();
    }
    return Store(ECached::WorldNormal, [&](ADevMatrix& result) { result = AffineInverseTranspose(world); });
}

SharedMatrix* ADrawContext::ReportUnsetView(const wchar_t* message) const {
    ObjModel::Error(message);
    mViewLocale = nullptr;
    mViewLocaleDouble.reset();
    return Slot(ECached::ViewLocale) = SharedMatrix::Identity();
}

SharedMatrix* ADrawContext::ReportUnsetProjection() const {
    ObjModel::Error(L"get projection matrix without set");
    mProjDouble.reset();
    return Slot(ECached::Proj) = SharedMatrix::Identity();
}

// What is not kept in the bank

SharedMatrix* ADrawContext::TextureMatrix() const {
    return OrIdentity(mActiveItem ? mActiveItem->TextureMatrix() : nullptr);
}

ALocale* ADrawContext::ViewLocale() const {
    if (!IsValid(Bit(ECached::ViewLocale))) {
        ReportUnsetView(L"get view locale without set");
    }
    return mViewLocale;
}

void ADrawContext::ViewLocaleProjMatrix(ADevMatrix& result, const ALocale* locale) const {
    const ADevMatrix& view = *ViewLocaleMatrix();
    const ADevMatrix& projection = *ProjMatrix();
    result = mViewLocaleDouble && mProjDouble
                 ? InLocale(Multiply(*mProjDouble, *mViewLocaleDouble), locale)
                 : ALocaleStrategy::CalculateViewTransform(locale, view * projection, mViewLocale);
}

void ADrawContext::ViewLocaleProjInverse(ADevMatrix& result, const ALocale* locale) const {
    ViewLocaleProjMatrix(result, locale);
    result.SetInverse(result);
}

const vec3<float>& ADrawContext::ViewPosition() const {
    if (!IsValid(Bit(ECached::ViewPosition))) {
        mViewPosition = ViewInverse()->Row(3).xyz();
        ValidateDerived(ECached::ViewPosition);
    }
    return mViewPosition;
}

const vec3<float>& ADrawContext::ViewAxis(ECached axis, vec3<float>& cache, int column) const {
    if (!IsValid(Bit(axis))) {
        cache = Normalize(ViewLocaleMatrix()->Column(column).xyz());
        if (axis == ECached::ViewDirection && ProjZFlip()) {
            cache = -cache;
        }
        ValidateDerived(axis);
    }
    return cache;
}

const vec3<float>& ADrawContext::ViewRight() const {
    return ViewAxis(ECached::ViewRight, mViewRight, 0);
}

const vec3<float>& ADrawContext::ViewUp() const {
    return ViewAxis(ECached::ViewUp, mViewUp, 1);
}

const vec3<float>& ADrawContext::ViewDirection() const {
    return ViewAxis(ECached::ViewDirection, mViewDirection, 2);
}

bool ADrawContext::ProjZFlip() const {
    return ProjMatrix()->M33 < 0;
}

} // namespace Vyr::Devices
