/*
 * Holds 16 or 32 bit indices and sees to it that they are placed where the requested state wants
 * them. Creation first fixes format, count and capacity in Describe, then places the data,
 * converting it beforehand if its width differs from the format. Mapping and updating are passed
 * on to the Impl methods, which work on the same capacity and count. Activation readies the device
 * buffer first and only then sets the index buffer on the device.
 */
#include "vyr/buffers/IndexBuffer.h"

#include "buffers/CreationCheck.h"
#include "system/DeviceOfContext.h"
#include "vyr/buffers/DeviceBuffer.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"

#include <algorithm>
#include <climits>

namespace Vyr::Devices {

AIndexBuffer::AIndexBuffer(AVirtualDevice* device, bool dualBuffer) : BufferImp(device, dualBuffer) {}

AIndexBuffer::AIndexBuffer(int count, EElementFormat format, bool dataIsShort, const void* data,
                           EResourceUsage usage, EAccessFlags access, EBufferState state,
                           AVirtualDevice* device, bool dualBuffer)
    : AIndexBuffer(device, dualBuffer) {
    Initialize(count, format, dataIsShort, data, usage, access, state);
}

AIndexBuffer::AIndexBuffer(int count, EElementFormat format, const PageHandle& page, EResourceUsage usage,
                           EAccessFlags access, EBufferState state, AVirtualDevice* device, bool dualBuffer)
    : AIndexBuffer(device, dualBuffer) {
    // A page without a file or without bytes leaves the buffer with no size and no placed data.
    if (page.FileID() == PageHandle::UNSET || page.Size() <= 0) {
        return;
    }
    MarkUpdated();
    if (Describe(count, format, usage, access)) {
        PlaceInitialPage(state, page);
    }
}

AIndexBuffer::AIndexBuffer(AIndexBuffer* source, EResourceUsage usage, EAccessFlags access,
                           EBufferState state, AVirtualDevice* device, bool dualBuffer)
    : AIndexBuffer(device, dualBuffer) {
    if (!source) {
        return;
    }
    // The mapping lasts until the constructor ends, so the data pointer stays good while
    // Initialize reads from it.
    const MappedIndices indices(source);
    Initialize(indices.Count(), source->ElementFormat(), indices.IsShort(), indices.Data(), usage, access,
               state);
    CloneAttachmentsOf(*source);
}

AIndexBuffer::~AIndexBuffer() {
    ClearAttachments();
    DisposeResource();
}

void AIndexBuffer::Initialize(int count, EElementFormat format, bool dataIsShort, const void* data,
                              EResourceUsage usage, EAccessFlags access, EBufferState state) {
    MarkUpdated();
    // A client buffer takes no count, format or data here; SetClientData supplies them later.
    if (state == EBufferState::Client) {
        InitializeAsClient(access);
        return;
    }
    if (!Describe(count, format, usage, access)) {
        return;
    }
    // Null data has no width to convert. Otherwise a mismatch, such as 32 bit input for an Index16
    // buffer, is converted into the system copy, and that copy is placed instead of the caller's
    // data.
    if (!data || dataIsShort == HasShortIndex()) {
        PlaceInitialData(state, data);
    } else if (CreateSystemIndexBuffer(data, dataIsShort, count)) {
        PlaceInitialData(state, mSystemCopy);
    }
}

// Refuses a count below 1, a format beyond Index32 or too large a size before it changes any
// member.
bool AIndexBuffer::Describe(int count, EElementFormat format, EResourceUsage usage, EAccessFlags access) {
    if (count < 1 || format > EElementFormat::Index32 || !SetSize(count, format)) {
        return false;
    }
    State(EResourceState::Valid);
    mUsage = usage;
    mAccess = access;
    return true;
}

bool AIndexBuffer::SetSize(int count, EElementFormat format) {
    // The product is taken in 64 bits so that the limit test can see an overflow. For example,
    // 600,000,000 indices need 1,200,000,000 bytes at 16 bits and fit, but 2,400,000,000 bytes at
    // 32 bits, which is more than INT_MAX.
    const std::int64_t bytes = std::int64_t(count) * (format == EElementFormat::Index16 ? 2 : 4);
    if (bytes < 0 || bytes > INT_MAX) {
        return false;
    }
    mFormat = format;
    mCount = count;
    mCapacityInBytes = int(bytes);
    return true;
}

/// Makes the system copy from indices of the other width.
bool AIndexBuffer::CreateSystemIndexBuffer(const void* data, bool dataIsShort, int count) {
    if (!AllocateSystemCopy(nullptr, 0)) {
        return false;
    }
    // Initialize comes here only when the widths differ, so the width of the data alone tells the
    // width of the target. Narrowing keeps the low 16 bits: 65,537 would become 1.
    if (dataIsShort) {
        std::copy_n(static_cast<const std::uint16_t*>(data), count,
                    reinterpret_cast<std::uint32_t*>(mSystemCopy));
    } else {
        std::copy_n(static_cast<const std::uint32_t*>(data), count,
                    reinterpret_cast<std::uint16_t*>(mSystemCopy));
    }
    return true;
}

AIndexBuffer* AIndexBuffer::Clone() {
    std::unique_ptr<AIndexBuffer> clone(
        new AIndexBuffer(this, Usage(), Access(), StateForClone(), VirtualDevice(), true));
    // A clone fails if it found no room, or if it ended up without indices although the source has
    // some. A client source is exempt from the second test.
    if (!clone || FoundNoRoom(*clone, StateForClone()) ||
        (clone->mCount == 0 && mCount > 0 && BufferState() != EBufferState::Client)) {
        return nullptr;
    }
    // The clone joins the cache only after the checks, so a rejected one is deleted without having
    // been added.
    if (auto* owner = static_cast<BufferCache*>(clone->Owner())) {
        owner->Add(clone.get());
    }
    return clone.release();
}

// Changes the count within the existing capacity and ignores other values. A capacity of 12 bytes
// allows up to 6 short or 3 wide indices.
void AIndexBuffer::ElementCount(int count) {
    if (count >= 0 && count <= mCapacityInBytes / ElementSizeBytes()) {
        mCount = count;
    }
}

// An offset equal to the count is accepted; anything beyond it is ignored.
void AIndexBuffer::StartOffset(int offset) {
    if (offset >= 0 && offset <= mCount) {
        mStartOffset = offset;
    }
}

// The count outgrows the capacity when the format is widened afterwards.
unsigned AIndexBuffer::MappableCount() const {
    // Eight short indices fill 16 bytes; once the format is 32 bit, only 4 of them can be mapped.
    return unsigned(std::min(mCount, mCapacityInBytes / ElementSizeBytes()));
}

void* AIndexBuffer::Map(EAccessFlags access, unsigned first, unsigned count, EBufferState state) {
    return MapImpl(access, first, count, state);
}

void AIndexBuffer::UnMap(unsigned first, unsigned count) {
    UnMapImpl(first, count);
}

bool AIndexBuffer::Update(int first, int count, const void* data, bool hint) {
    return UpdateImpl(first, count, data, hint);
}

void AIndexBuffer::SetClientData(EElementFormat format, int count, const void* data) {
    // SetSize stands last because it changes the members when it succeeds. Null data may come with
    // a count of 0, but real data needs at least one index.
    if (!mDeviceBuffer || (data && count < 1) || !SetSize(count, format)) {
        return;
    }
    MarkUpdated();
    mDeviceBuffer->SetClientObject(data);
}

ADeviceBuffer* AIndexBuffer::NewDeviceBuffer(const void* data) {
    // A client buffer asks for a short index object whatever its format is.
    const bool isShort = HasShortIndex() || BufferState() == EBufferState::Client;
    return VirtualDevice()->CreateIndexBufferObject(this, isShort, data);
}

// The device buffer must exist already, as it is not tested here.
void AIndexBuffer::RefillDeviceBuffer(const void* data) {
    mDeviceBuffer->Initialize(HasShortIndex(), data);
}

bool AIndexBuffer::Activate(ADrawContext& context) {
    if (!ActivateDeviceBuffer(context)) {
        return false;
    }
    DeviceOf(context).SetIndexBuffer(this);
    return true;
}

// With `bind` false the device buffer is made ready, but the device's current index buffer stays
// as it is.
bool AIndexBuffer::ActivateOwn(ADrawContext& context, bool bind) {
    if (!ActivateOwnDeviceBuffer(context)) {
        return false;
    }
    if (bind) {
        DeviceOf(context).SetIndexBuffer(this);
    }
    return true;
}

ReturnPtr<AIndexBuffer> AIndexBuffer::ToDeviceBuffer(AVirtualDevice* device) {
    return MoveToDevice(device) ? this : nullptr;
}

// The frame is stamped even if there is no device buffer and the result is null.
void* AIndexBuffer::AsDeviceTexture() {
    StampFrame();
    return mDeviceBuffer ? mDeviceBuffer->AsDeviceTexture() : nullptr;
}

void* AIndexBuffer::AsDeviceTarget() {
    StampFrame();
    return mDeviceBuffer ? mDeviceBuffer->AsDeviceTarget() : nullptr;
}

void AIndexBuffer::InitializeDeviceBufferImp(AVirtualDevice*, int, EElementFormat, bool, const void*,
                                             EResourceUsage, EAccessFlags) {
    ObjModel::Warning(L"Not used anymore.");
}

} // namespace Vyr::Devices
