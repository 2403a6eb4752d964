// The textures, targets and swap chains of the null and the diagnostic device.

#include "common/memory/MemoryDevice.h"
#include "common/memory/SurfaceStore.h"
#include "common/textures/BackEndTarget.h"
#include "common/textures/BackEndTexture.h"
#include "vyr/textures/FormatConvertor.h"

#include <bit>
#include <cstring>
#include <optional>

namespace Vyr::Devices {
namespace {

/// What a copy needs of a raster of these devices.
class IMemoryRaster {
public:
    /// Brings paged pixels back first; null when that fails.
    virtual SurfaceStore* Pixels() = 0;

protected:
    // Not virtual and protected, so that no one can delete a raster through this interface, which
    // merely lends its pixels.
    ~IMemoryRaster() = default;
};

// Null also for a null raster and for one of a class without memory storage, so callers need a
// single check. The cast is dynamic because IBaseRaster and IMemoryRaster are unrelated bases that
// meet in the raster's own class.
SurfaceStore* PixelsOf(IBaseRaster* raster) {
    auto* inMemory = dynamic_cast<IMemoryRaster*>(raster);
    return inMemory ? inMemory->Pixels() : nullptr;
}

/// Gives a back-end raster its storage in system memory.
template <class Base>
class InMemory : public Base, public IMemoryRaster {
public:
    // Makes no storage yet. CreateStorage is virtual and traces through mDevice, which is set
    // after the base is built, so it has to wait until the whole object exists.
    template <class... Arguments>
    explicit InMemory(MemoryDevice* device, const Arguments&... arguments)
        : Base(device, arguments...), mDevice(device) {}

    // The first argument asks DeviceObject to activate the raster before it answers. The cast back
    // from void is sound because NativeObject hands out the address of exactly this type.
    SurfaceStore* Pixels() override {
        return static_cast<SurfaceStore*>(this->DeviceObject(true, false, false));
    }

protected:
    // Both bases call this with an empty store, so a Trace that answers false leaves it empty and
    // the creation fails. Layout is read here, which means size and format must be set before.
    bool CreateStorage() override {
        if (Trace("CreateStorage")) {
            mStore.emplace(this->Layout());
        }
        return mStore.has_value();
    }
    // The answer of Trace is ignored here, unlike in CreateStorage: the pixels are freed in either
    // case.
    void ReleaseStorage() override {
        Trace("ReleaseStorage");
        mStore.reset();
    }
    // Needs a filled store, since an empty optional must not be dereferenced. DeviceObject keeps
    // to this by asking for mHasStorage first.
    void* NativeObject() override { return &*mStore; }

    // The cast passes the address of the IBaseRaster part, the same pointer type that CopyRaster
    // traces for its rasters.
    bool Trace(std::string_view operation) const {
        return mDevice->Trace(operation, static_cast<const IBaseRaster*>(this));
    }

    // Filled between CreateStorage and ReleaseStorage, in step with the mHasStorage flag of the
    // base.
    std::optional<SurfaceStore> mStore;

private:
    AutoPtr<MemoryDevice> mDevice; ///< The maker, which a lent texture's own device is not.
};

class MemoryTexture : public InMemory<BackEndTexture> {
public:
    using InMemory::InMemory;

    // The order matters: Pixels activates the texture and proves that there is storage, and mStore
    // may be used only after that.
    bool GenerateMipMaps() override {
        return Trace("GenerateMipMaps") && Pixels() && mStore->GenerateMipMaps();
    }

    // Relies on the caller for storage and a good index: Map asks for DeviceObject first, and
    // FaceRaster refuses bad indices. When the trace answers false, data stays as it was and Map
    // gives null.
    bool ReadSubTexture(int index, void* data) override {
        const bool allowed = Trace("ReadSubTexture");
        if (allowed) {
            mStore->Read(index, static_cast<std::byte*>(data));
        }
        return allowed;
    }

    // Expects a whole surface without gaps between rows. Surface gives it memory on the first
    // write and answers null for a bad index or when memory runs out, which becomes false here.
    bool WriteSubTexture(int index, const void* data) override {
        std::byte* surface = Trace("WriteSubTexture") ? mStore->Surface(index) : nullptr;
        if (surface) {
            std::memcpy(surface, data, Layout().SurfaceBytes(index));
        }
        return surface != nullptr;
    }

protected:
    // Takes over the mapped buffer in place of copying it, under the same traced name as a direct
    // write. If the trace answers false, the buffer is freed on return and the surface keeps its
    // old pixels.
    void WriteBack(int index, Bytes texels) override {
        if (Trace("WriteSubTexture")) {
            mStore->Adopt(index, std::move(texels));
        }
    }
};

using MemoryTarget = InMemory<BackEndTarget<ATarget>>;

class MemorySwapChain : public InMemory<BackEndSwapChain> {
public:
    using InMemory::InMemory;

    // Shows nothing in the window; the answer tells whether the trace agreed and the back buffer
    // has storage.
    bool Present() override { return Trace("Present") && mStore; }
};

// The bytes past the word stay zero, so a block used as a mask leaves them alone. On a
// little-endian machine the word's low byte comes first, which is where a pixel has its low bits.
template <class Word>
SurfaceStore::Block ToBlock(Word word) {
    SurfaceStore::Block block{};
    std::memcpy(block.data(), &word, sizeof word);
    return block;
}

/// A format that cannot be packed is cleared to zero.
void ClearColor(SurfaceStore& pixels, const vec4<float>& color) {
    SurfaceStore::Block value{}, everything;
    // Every bit is set, so that Fill replaces whole pixels and keeps nothing of the old color.
    everything.fill(~std::byte{});
    if (const EFormat format = pixels.Layout().format; AFormatConvertor::CanPackFormat(format)) {
        AFormatConvertor::FloatToFormat(color, format, reinterpret_cast<char*>(value.data()), sizeof value);
    }
    pixels.Fill(value, everything);
}

/// Depth lies in the low bits of a pixel, stencil above it.
void ClearDepthStencil(SurfaceStore& pixels, EClearFlags what, float depth, std::uint8_t stencil) {
    const FormatDesc& format = AFormatConvertor::GetFormatDesc(pixels.Layout().format);
    // A depth format's description counts its depth bits as red and its stencil bits as green.
    const int depthBits = format.mRedBits;
    // A float format stores the bits of the number itself, so a depth of 1.0 becomes 0x3F800000.
    // Other formats store an unsigned integer of as many bits as the depth has.
    const std::uint64_t depthValue = format.mKind == EComponentKind::Float
                                         ? std::bit_cast<std::uint32_t>(depth)
                                         : AFormatConvertor::FloatToUInt(depth, format.mRedBits);
    // The count must stay below 64, the width of the shifted word. For 24 bits this gives
    // 0xFFFFFF.
    const auto ones = [](int count) { return (std::uint64_t{1} << count) - 1; };
    // Keeps the part that is not being cleared. With 24 depth and 8 stencil bits, clearing stencil
    // alone gives the mask 0xFF000000, and a stencil of 5 is written as 0x05000000. With neither
    // flag the mask is 0 and no pixel changes.
    const std::uint64_t mask =
        (HasAny(what, EClearFlags::Depth) ? ones(depthBits) : 0) |
        (HasAny(what, EClearFlags::Stencil) ? ones(format.mGreenBits) << depthBits : 0);
    pixels.Fill(ToBlock(depthValue | std::uint64_t{stencil} << depthBits), ToBlock(mask));
}

} // namespace

ETextureResult MemoryDevice::CreateTexture(const TextureAttribute& attribute, const void* data,
                                           EResizeMethod resize, AutoPtr<ASimpleTexture>& texture) {
    // What Trace answers decides whether the call goes on; each creation method here turns false
    // into its own kind of failure before anything is made.
    if (!Trace("CreateTexture", attribute.width, attribute.height, attribute.depth, attribute.format,
               attribute.mipLevels, attribute.arraySize, attribute.usage, attribute.access, attribute.type,
               data, resize)) {
        return ETextureResult::OutOfMemory;
    }
    return BackEndTexture::Create<MemoryTexture>(*this, attribute, data, resize, texture);
}

ETextureResult MemoryDevice::CreateTextureFromFile(const KString& path, const TextureAttribute& request,
                                                   EResizeMethod resize, AutoPtr<ASimpleTexture>& texture) {
    if (!Trace("CreateTextureFromFile", path, request.width, request.height, request.depth, request.format,
               request.mipLevels, resize, request.usage, request.access)) {
        return ETextureResult::OutOfMemory;
    }
    return BackEndTexture::CreateFromFile<MemoryTexture>(*this, path, request, texture);
}

ATarget* MemoryDevice::CreateRenderTarget(int width, int height, ETextureType type, EFormat format,
                                          int arraySize, ETargetFlags flags, EAccessFlags access,
                                          EMultiSampleType samples, int quality,
                                          const vec4<float>& clearColor) {
    if (!Trace("CreateRenderTarget", width, height, type, format, arraySize, flags, access, samples, quality,
               clearColor)) {
        return nullptr;
    }
    // The values follow the order of the description's fields, not that of the parameters: samples
    // and quality come before arraySize. Paging keeps its default, false.
    const TargetDescription description{width, height, format, samples, quality, arraySize, flags, access};
    // Null therefore stands for a trace that answered false. Whether the storage was made has to
    // be read from the target's state.
    return WithStorage(new MemoryTarget(this, description));
}

ATarget* MemoryDevice::CreateDepthStencilTarget(int width, int height, EFormat format,
                                                EMultiSampleType samples, int quality, int arraySize,
                                                ETargetFlags flags, EAccessFlags access, bool paging,
                                                float clearDepth, std::uint8_t clearStencil) {
    if (!Trace("CreateDepthStencilTarget", width, height, format, samples, quality, arraySize, flags, access,
               paging, clearDepth, clearStencil)) {
        return nullptr;
    }
    // Same field order as for a render target, with paging added at the end.
    const TargetDescription description{width,     height, format, samples, quality,
                                        arraySize, flags,  access, paging};
    return WithStorage(new MemoryTarget(this, description));
}

ASwapChain* MemoryDevice::CreateSwapChain(ACreationParameters* parameters) {
    // The null test has to come first, because the arguments of the trace already read the
    // parameters.
    if (!parameters || !Trace("CreateSwapChain", parameters->Window(), parameters->Width(),
                              parameters->Height(), parameters->BackBufferFormat(),
                              parameters->MultiSampleCount(), parameters->MultiSampleQuality())) {
        return nullptr;
    }
    return WithStorage(new MemorySwapChain(this, *parameters));
}

ASwapChain* MemoryDevice::CreateSwapChain(void* window, int width, int height, EFormat format,
                                          EMultiSampleType samples, int quality) {
    ACreationParameters parameters =
        BackEndSwapChain::ParametersFor(*this, window, width, height, format, samples, quality);
    // Passing the address of a local is fine, since the swap chain stores its own copy of the
    // parameters. The trace is left to the other overload, so one creation is traced once.
    return CreateSwapChain(&parameters);
}

void MemoryDevice::ClearTargets(EClearFlags what, const vec4<float>& color, float depth,
                                std::uint8_t stencil) {
    if (!Trace("ClearTargets", what, color, depth, stencil)) {
        return;
    }
    // The flag is part of the loop condition, so without Color no target is looked up at all.
    // Slots that yield no pixels are passed over.
    for (int i = 0; HasAny(what, EClearFlags::Color) && i < TargetCount(); ++i) {
        if (SurfaceStore* pixels = PixelsOf(Target(i))) {
            ClearColor(*pixels, color);
        }
    }
    // Runs whatever the flags are; ClearDepthStencil builds an empty mask when neither depth nor
    // stencil is asked for.
    if (SurfaceStore* pixels = PixelsOf(DepthTarget())) {
        ClearDepthStencil(*pixels, what, depth, stencil);
    }
}

bool MemoryDevice::CopyRaster(IBaseRaster* source, IBaseRaster* destination) {
    if (!Trace("CopyRaster", source, destination)) {
        return false;
    }
    SurfaceStore *from = PixelsOf(source), *to = PixelsOf(destination);
    // The formats are read last, when both stores are known to exist and so neither raster can be
    // null.
    if (!from || !to || from->Layout().size != to->Layout().size ||
        !ValidateTargetFormats(source->Format(), destination->Format())) {
        return false;
    }

    const TextureLayout &in = from->Layout(), &out = to->Layout();
    // Copies the slices and levels that both rasters have. The surface index depends on each
    // side's own level count: with 4 levels in the source and 1 in the destination, the top of
    // slice 2 is surface 8 there and surface 2 here.
    for (int slice = 0; slice < Min(in.slices, out.slices); ++slice) {
        for (int mip = 0; mip < Min(in.mipLevels, out.mipLevels); ++mip) {
            if (!to->CopyFrom(*from, ASimpleTexture::SubTextureIndex(mip, slice, in.mipLevels), {},
                              in.SurfaceSize(mip), ASimpleTexture::SubTextureIndex(mip, slice, out.mipLevels),
                              {})) {
                // Surfaces copied before the failure keep their new pixels.
                return false;
            }
        }
    }
    return true;
}

bool MemoryDevice::CopyRasterRegion(IBaseRaster* source, int sourceSubresource, const vec3<int>& sourceMin,
                                    const vec3<int>& sourceMax, IBaseRaster* destination,
                                    int destinationSubresource, const vec3<int>& destinationMin) {
    // The base class must agree as well before PixelsOf activates either raster. The box and both
    // surface indices are checked again in CopyFrom.
    if (!Trace("CopyRasterRegion", source, sourceSubresource, sourceMin, sourceMax, destination,
               destinationSubresource, destinationMin) ||
        !AVirtualDevice::CopyRasterRegion(source, sourceSubresource, sourceMin, sourceMax, destination,
                                          destinationSubresource, destinationMin)) {
        return false;
    }
    SurfaceStore *from = PixelsOf(source), *to = PixelsOf(destination);
    return from && to &&
           to->CopyFrom(*from, sourceSubresource, sourceMin, sourceMax, destinationSubresource,
                        destinationMin);
}

} // namespace Vyr::Devices
