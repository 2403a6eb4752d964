// The lookup tables of the wood shader's gradient noise, one set of textures for each root device.

#include "vyr/materials/NoiseTextureSet.h"

#include "vyr/objects/AutoPtr.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/TextureTypes.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

namespace Vyr::Devices {
namespace {

// Ken Perlin, "Improving Noise", SIGGRAPH 2002: the permutation of the reference implementation.
constexpr std::array<std::uint8_t, 256> kPermutation = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,
    69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,
    94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136,
    171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122,
    60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161,
    1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196, 135, 130, 116, 188, 159, 86,
    164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124, 123, 5,   202, 38,  147, 118, 126,
    255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189, 28,  42,  223, 183, 170, 213,
    119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,   129, 22,  39,  253,
    19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,  242, 193,
    238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,
    222, 114, 67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// With 256 entries and 256 possible values, having no repeat is enough to prove that each value
// occurs once.
constexpr bool IsPermutation(const std::array<std::uint8_t, 256>& values) {
    std::array<bool, 256> seen{};
    for (const std::uint8_t value : values) {
        if (seen[value]) {
            return false;
        }
        seen[value] = true;
    }
    return true;
}
// A mistyped or dropped entry stops the build. A dropped one would leave a trailing 0, which
// repeats the 0 already in the list.
static_assert(IsPermutation(kPermutation));

// The bounds of the generated gradients; the four fixed ones lie between them as well.
constexpr float kLowestGradient = -0.9908f;
constexpr float kHighestGradient = 0.9909f;

// The first gradients are fixed values; the rest come from a fixed linear congruential sequence (the
// constants of Numerical Recipes), so that every set and every run holds the same table.
constexpr std::array<float, 256> MakeGradients1D() {
    // The entries after the first four start at zero and are filled by the loop, which therefore
    // begins at 4.
    std::array<float, 256> gradients{0.76617f, -0.69170f, -0.04479f, 0.81431f};
    std::uint32_t state = 0x2545F491u;
    for (std::size_t i = 4; i < gradients.size(); ++i) {
        // Unsigned arithmetic wraps modulo 2^32, which is well defined and so permitted in a
        // constant expression.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits are used because the low bits of such a sequence repeat after short
        // periods. The quotient is at least 0 and below 1.
        const double unit = static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
        // Maps the quotient onto the range of the bounds: 0.5 gives -0.9908 + 0.5 * 1.9817, about
        // 0.00005.
        gradients[i] = static_cast<float>(kLowestGradient + unit * (kHighestGradient - kLowestGradient));
    }
    return gradients;
}
// Computed at compile time, so the table is ready before any dynamic initialisation runs.
constexpr std::array<float, 256> kGradients1D = MakeGradients1D();

// The twelve edge directions of the cube, and four of them again to make sixteen, in the order of the
// improved noise's hash.
constexpr std::uint8_t kMinus = 0, kZero = 127, kPlus = 255;
// The shader decodes a byte b as 2b / 255 - 1: 0 is -1, 255 is 1, and 127 is about -0.004, since
// no byte falls exactly on zero. The last four rows repeat rows 0, 9, 1 and 11. With sixteen rows
// a hash can be reduced by % 16 without favouring any row.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kGradients3D = {{
    {kPlus, kPlus, kZero},
    {kMinus, kPlus, kZero},
    {kPlus, kMinus, kZero},
    {kMinus, kMinus, kZero},
    {kPlus, kZero, kPlus},
    {kMinus, kZero, kPlus},
    {kPlus, kZero, kMinus},
    {kMinus, kZero, kMinus},
    {kZero, kPlus, kPlus},
    {kZero, kMinus, kPlus},
    {kZero, kPlus, kMinus},
    {kZero, kMinus, kMinus},
    {kPlus, kPlus, kZero},
    {kZero, kMinus, kPlus},
    {kMinus, kPlus, kZero},
    {kZero, kMinus, kMinus},
}};

// The width of all four textures. The shader texts have the same size written into them as & 255
// and 1.0 / 256.0, so it cannot be changed here alone.
constexpr int kSide = 256;
// Must agree with the 4 bytes per texel that TablesOf gives for the two RGBA tables.
constexpr std::size_t kRgbaBytes = 4;

std::uint8_t P(int index) {
    // The mask lets callers pass sums of a hash and a coordinate without reducing them: 255 + 255
    // + 1 = 511 reads entry 255.
    return kPermutation[static_cast<std::size_t>(index) & 255u];
}

/// What one texture is made of.
struct TableTexture {
    NoiseTextureSet::ETable table;
    ETextureType type;
    // 1 for the one-dimensional tables.
    int height;
    // The format asked for; the device may answer with another of the same texel size.
    EFormat format;
    int bytesPerTexel;
    // Used twice: for the first contents, and again when the device has been restored.
    ASimpleTexture::RestoreCallback fill;
};

std::size_t ByteCount(const TableTexture& texture) {
    // The first factor is widened so that the whole product is computed as size_t. The 2-D
    // permutation takes 256 * 256 * 4 = 262144 bytes, the 1-D gradients 1024.
    return static_cast<std::size_t>(kSide) * texture.height * texture.bytesPerTexel;
}

// The array's size is the number of tables, so a new table needs a row here; a missing row would
// be left with a null fill function.
std::array<TableTexture, NoiseTextureSet::kTableCount> TablesOf(const AVirtualDevice& device) {
    // The Direct3D 9 device has no RGBA byte format; its shaders read these texels in BGRA order.
    const EFormat rgba = device.ClassName() == DeviceNames::Dx9() ? EFORMAT_B8G8R8A8 : EFORMAT_R8G8B8A8_UNORM;
    using enum NoiseTextureSet::ETable;
    using enum ETextureType;
    // Each row names its own slot, so the order of the rows does not decide where a texture is
    // stored.
    return {{
        {Permutation, Texture1D, 1, EFORMAT_R8_UNORM, 1, &NoiseTextureSet::FillPermutation},
        {Gradient, Texture1D, 1, EFORMAT_R32_FLOAT, 4, &NoiseTextureSet::FillGradient},
        {Permutation2D, Texture2D, kSide, rgba, 4, &NoiseTextureSet::FillPermutation2D},
        {Gradient3D, Texture1D, 1, rgba, 4, &NoiseTextureSet::FillGradient3D},
    }};
}

/// Makes one texture with its contents, or answers null.
AutoPtr<ASimpleTexture> MakeTexture(AVirtualDevice& device, const TableTexture& table) {
    const EFormat format = device.Caps()->GetCompatibleFormat(table.format, ERasterUsage::Texture, 1, 0);
    // The contents keep their layout whatever the device answers, so a format of another texel size would
    // read past them.
    if (format == EFORMAT_UNKNOWN || AFormatConvertor::BytesPerPixel(format) != table.bytesPerTexel) {
        return nullptr;
    }
    std::vector<std::byte> contents(ByteCount(table));
    // The result can be ignored because the buffer has exactly the size computed from the same
    // row. The fill functions do not look at the texture, which does not exist yet.
    table.fill(nullptr, contents.size(), contents.data());
    // There is one mip level because the texels are hashes and table entries; an average of
    // neighbours would mean nothing to the shader.
    const TextureAttribute attribute{
        .width = kSide, .height = table.height, .format = format, .mipLevels = 1, .type = table.type};
    AutoPtr<ASimpleTexture> texture;
    // The size has to be kept, since the shaders address exactly 256 texels a side. A success
    // without a texture counts as a failure too.
    if (device.Caches().Textures().Acquire(attribute, contents.data(), EResizeMethod::KeepSize, texture,
                                           nullptr, &device) != ETextureResult::Success ||
        !texture) {
        return nullptr;
    }
    // The function that filled the buffer also refills the texture after a device restore, so the
    // table comes back unchanged.
    texture->DeviceRestoredCallback(table.fill);
    return texture;
}

/// Writes the table through `write(destination)` when the byte count is the table's size.
template <class Write>
bool FillTable(std::uint64_t byteCount, std::uint64_t tableBytes, void* data, Write write) {
    // Nothing is written unless the size matches exactly, so the writers below can fill the whole
    // table without checks of their own.
    if (byteCount != tableBytes || !data) {
        return false;
    }
    write(static_cast<std::uint8_t*>(data));
    return true;
}

// The list grows only at its head, under the mutex, and only with complete nodes, so a search without the
// lock sees either the old head or a finished new one.
std::atomic<NoiseTextureSet*> gHead{nullptr};
// Held by Acquire from its second search until the new set is published, so two threads cannot
// both build a set for one device.
std::mutex gInsertion;

} // namespace

const std::array<std::uint8_t, 256>& NoiseTextureSet::Permutation() {
    return kPermutation;
}

const std::array<float, 256>& NoiseTextureSet::Gradients1D() {
    return kGradients1D;
}

const std::array<std::array<std::uint8_t, 3>, 16>& NoiseTextureSet::Gradients3D() {
    return kGradients3D;
}

bool NoiseTextureSet::FillPermutation(ASimpleTexture*, std::uint64_t byteCount, void* data) {
    return FillTable(byteCount, kSide, data,
                     [](std::uint8_t* out) { std::copy(kPermutation.begin(), kPermutation.end(), out); });
}

bool NoiseTextureSet::FillGradient(ASimpleTexture*, std::uint64_t byteCount, void* data) {
    // The floats are copied as raw bytes because the destination is a byte pointer of unknown
    // alignment.
    return FillTable(byteCount, sizeof kGradients1D, data,
                     [](std::uint8_t* out) { std::memcpy(out, kGradients1D.data(), sizeof kGradients1D); });
}

bool NoiseTextureSet::FillPermutation2D(ASimpleTexture*, std::uint64_t byteCount, void* data) {
    return FillTable(byteCount, std::uint64_t{kSide} * kSide * kRgbaBytes, data, [](std::uint8_t* out) {
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x, out += kRgbaBytes) {
                // Two steps of the hash chain are done ahead of time: a belongs to column x and b
                // to column x + 1. With P(x) = 200 and y = 100, a is 300 and P reads entry 44. The
                // shader texts rely on this order of the four bytes.
                const int a = P(x) + y, b = P(x + 1) + y;
                out[0] = P(a);
                out[1] = P(a + 1);
                out[2] = P(b);
                out[3] = P(b + 1);
            }
        }
    });
}

bool NoiseTextureSet::FillGradient3D(ASimpleTexture*, std::uint64_t byteCount, void* data) {
    return FillTable(byteCount, std::uint64_t{kSide} * kRgbaBytes, data, [](std::uint8_t* out) {
        for (int i = 0; i < kSide; ++i, out += kRgbaBytes) {
            // The texel index is a corner's hash plus z. The last permutation step is folded in
            // here, so the shader gets the gradient without another lookup.
            const std::array<std::uint8_t, 3>& gradient = kGradients3D[P(i) % 16];
            std::copy(gradient.begin(), gradient.end(), out);
            // Padding: the shaders read three channels of this texture.
            out[3] = 0;
        }
    });
}

NoiseTextureSet* NoiseTextureSet::Find(AVirtualDevice* key) {
    // The acquire load pairs with the release store in Acquire, so a set that is found here is
    // seen with its textures and its link in place.
    for (NoiseTextureSet* set = gHead.load(std::memory_order_acquire); set; set = set->mNext) {
        if (set->mDevice == key) {
            return set;
        }
    }
    return nullptr;
}

NoiseTextureSet* NoiseTextureSet::Acquire(AVirtualDevice* device) {
    if (!device) {
        return nullptr;
    }
    // Sets are kept per root device, so devices that share a root share the textures. Find
    // compares pointers and must be given this key.
    AVirtualDevice* key = device->VyrDevice();
    if (NoiseTextureSet* set = Find(key)) {
        return set;
    }
    const std::lock_guard guard(gInsertion);
    // Searched again under the lock, because another thread may have added the set while this one
    // was waiting.
    if (NoiseTextureSet* set = Find(key)) {
        return set;
    }
    std::unique_ptr<NoiseTextureSet> set(new (std::nothrow) NoiseTextureSet(key));
    // On failure the unique_ptr destroys the set along with the textures it already holds. Nothing
    // is remembered, so a later call tries again.
    if (!Create(key, *set)) {
        return nullptr;
    }
    // The link is written before the set becomes reachable. Relaxed order is enough for this load,
    // because the mutex already orders the threads that insert.
    set->mNext = gHead.load(std::memory_order_relaxed);
    gHead.store(set.get(), std::memory_order_release);
    // The list owns the set from here on and ReleaseAll deletes it; callers receive a borrowed
    // pointer.
    return set.release();
}

bool NoiseTextureSet::Create(AVirtualDevice* device, NoiseTextureSet& set) {
    if (!device || !device->Caps() || !device->HasCaches()) {
        return false;
    }
    // Point filtering keeps neighbouring hashes from blending, and the Direct3D 9 texts need
    // wrapping for coordinates above 1.
    ASamplerState* pointWrap =
        device->Caches().SamplerStates().Acquire(ETextureFilter::Point, ETextureAddress::Wrap);
    for (const TableTexture& table : TablesOf(*device)) {
        const AutoPtr<ASimpleTexture> texture = MakeTexture(*device, table);
        if (!texture) {
            // Tables stored before the failure stay in the set, which the caller then discards as
            // a whole.
            return false;
        }
        auto* instance = new TextureInstance(texture);
        instance->SamplerState(pointWrap);
        set.Store(table.table, instance);
    }
    return true;
}

void NoiseTextureSet::Store(ETable table, TextureInstance* texture) {
    // The reference is taken before the exchange, so the slot owns the texture from the moment
    // other threads can read it.
    texture->AddRef();
    if (TextureInstance* previous = mTextures[Index(table)].exchange(texture)) {
        previous->ReleaseRef();
    }
}

NoiseTextureSet::~NoiseTextureSet() {
    // Each slot is emptied as it is read, so its reference is given back once; slots that were not
    // reached by a failed Create are null and are skipped.
    for (std::atomic<TextureInstance*>& slot : mTextures) {
        if (TextureInstance* texture = slot.exchange(nullptr)) {
            texture->ReleaseRef();
        }
    }
}

void NoiseTextureSet::ReleaseAll() {
    while (NoiseTextureSet* set = gHead.load(std::memory_order_acquire)) {
        // The head moves on before the delete, because the link lies inside the set being deleted.
        // No lock is taken, so no other thread may be searching or inserting, and pointers handed
        // out by Acquire are invalid afterwards.
        gHead.store(set->mNext, std::memory_order_release);
        delete set;
    }
}

} // namespace Vyr::Devices
