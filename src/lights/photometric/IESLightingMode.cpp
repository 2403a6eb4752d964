// The IES lighting mode: loading a file, choosing its symmetry, converting units and orienting the web.

#include "foundation/NewOrNull.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/objects/OS.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/UString.h"
#include "vyr/system/Sys.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/IESCache.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Vyr::Devices {

namespace {

constexpr double kEpsilon = 1e-6;
constexpr double kQuarter = 90;

bool Near(double a, double b) {
    return b - kEpsilon <= a && a <= b + kEpsilon;
}

constexpr const wchar_t* kLoadFailed = L"Load IES file fail.";

} // namespace

KString IESLightingMode::VersionOf(const OS::FileStatus& status) {
    return KString().Add(status.modificationNanoseconds, L" ", status.changeTime, L".",
                         status.changeNanoseconds, L" ", status.size, L" ", status.device, L":",
                         status.fileNumber);
}

KString IESLightingMode::FileState(UString* fileName) {
    OS::FileStatus status;
    if (!fileName || !OS::wstat(ViewOf(fileName), status)) {
        return KString(L"missing");
    }
    KString state(OS::wctime(status.modificationTime));
    state.Add(VersionOf(status));
    return state;
}

IESLightingMode::IESLightingMode(UString* fileName) {
    LoadFile(fileName);
}

IESLightingMode::IESLightingMode(const IESLightingMode& other)
    : AWebLightingMode(other),
      NetObjectCountImpl<IESLightingMode>(other),
      mFileName(other.mFileName),
      mSymmetry(other.mSymmetry) {
    LoadFile();
}

IESLightingMode& IESLightingMode::operator=(const IESLightingMode& other) {
    if (this != &other) {
        AWebLightingMode::operator=(other);
        mFileName = other.mFileName;
        mSymmetry = other.mSymmetry;
        LoadFile();
    }
    return *this;
}

IESLightingMode::~IESLightingMode() = default;

bool IESLightingMode::LoadFile(UString* fileName) {
    mFileName = fileName;
    return LoadFile();
}

bool IESLightingMode::LoadFile() {
    mData.reset();
    if (!mFileName) {
        return false;
    }
    mData = MakeUnique<IESData>();
    // Always from the file's start: an earlier read has left the stream at its end, and the file may have
    // changed since. Each step that fails has said why.
    bool loaded = OpenFile() && mData->Read(&mStream);
    if (loaded && !SetSymmetryMode()) {
        ObjModel::Warning(kLoadFailed, mFileName->Text(),
                          L"Its angles are not a grid that a web is made of.");
        loaded = false;
    }
    mFingerprint = loaded ? mStream.Fingerprint() : 0;
    loaded = loaded && GetTextureKey();
    mStream.Close();
    if (!loaded) {
        mData.reset();
        mFailedLoad = FileState(mFileName);
    } else {
        mFailedLoad = KString();
    }
    return loaded;
}

bool IESLightingMode::OpenFile() {
    if (mStream.Open(mFileName)) {
        return true;
    }
    OS::FileStatus status;
    const wchar_t* why = L"It cannot be read.";
    if (!OS::wstat(ViewOf(mFileName), status)) {
        why = L"There is no such file.";
    } else if (!status.isRegularFile) {
        why = L"It is not a regular file.";
    } else if (static_cast<std::uint64_t>(status.size) > IESFiler::FileStream::kMaxFileSize) {
        why = L"It is larger than 16 MiB (16777216 bytes).";
    } else if (status.size == 0) {
        why = L"It is empty.";
    }
    ObjModel::Warning(kLoadFailed, mFileName->Text(), why);
    return false;
}

bool IESLightingMode::SetSymmetryMode() {
    GonioType type;
    int nv = 0, nh = 0;
    mData->GetPhotoData(type, nv, nh);
    const double a0 = mData->GetVertAngle(0), a1 = mData->GetVertAngle(nv - 1);
    const double b0 = mData->GetHorzAngle(0), b1 = mData->GetHorzAngle(nh - 1);
    if (!(a0 <= a1 + kEpsilon && a1 > a0 + kEpsilon) || (nh > 1 && !(b1 > b0 + kEpsilon))) {
        return false;
    }
    if (type == GonioType::TypeC) {
        const bool range =
            (Near(a0, 0) && (Near(a1, 90) || Near(a1, 180))) || (Near(a0, 90) && Near(a1, 180));
        if (!range) {
            return false;
        }
        const double span = b1 - b0;
        if (nh == 1 || (nh == 2 && Near(b0, 0) && Near(b1, 360))) {
            mSymmetry = Symmetry::AxisSymmetry;
        } else if (Near(span, 90)) {
            mSymmetry = Symmetry::DoubleSymmetry;
        } else if (Near(span, 180)) {
            mSymmetry = Symmetry::SingleSymmetry;
        } else {
            mSymmetry = Symmetry::NoSymmetry;
        }
        return true;
    }
    if (type == GonioType::TypeA || type == GonioType::TypeB) {
        const bool range = (Near(a0, -90) && (Near(a1, 0) || Near(a1, 90))) || (Near(a0, 0) && Near(a1, 90));
        if (!range || nh < 2) {
            return false;
        }
        const bool half = (Near(b0, -90) && Near(b1, 0)) || (Near(b0, 0) && Near(b1, 90));
        mSymmetry = half ? Symmetry::SingleSymmetry : Symmetry::NoSymmetry;
        return true;
    }
    return false;
}

bool IESLightingMode::GetTextureKey() {
    OS::FileStatus status;
    if (!OS::wstat(ViewOf(mFileName), status)) {
        ObjModel::Warning(L"fail to retrieve the ies file info", mFileName->Text());
        return false;
    }
    const std::wstring time = OS::wctime(status.modificationTime);
    if (time.empty()) {
        ObjModel::Warning(L"fail to retrieve the time stamp of the file", mFileName->Text());
        return false;
    }
    // A rewrite within the second of the time keeps the time's text: the finer parts and the content tell
    // it, so that the web of a changed file is never taken for its last one's.
    mTextureKey = KString(mFileName);
    mTextureKey.Add(std::wstring_view(time), VersionOf(status), L" ", mFingerprint);
    return true;
}

double IESLightingMode::GetMaximumIntensity() const {
    return mData ? mData->GetMaximumIntensity() : 0;
}

namespace {

/// The file's lamps: how many, and the lumens of each, which is not positive under absolute photometry.
struct Lamps {
    int count = 0;
    double lumens = 0;
};

Lamps LampsOf(const IESData& data) {
    Lamps lamps;
    double multiplier = 0;
    data.GetLamps(lamps.count, lamps.lumens, multiplier);
    return lamps;
}

} // namespace

double IESLightingMode::LumensToCandelas(double lumens) const {
    if (!mData) {
        return 0;
    }
    const Lamps lamps = LampsOf(*mData);
    if (lamps.lumens <= 0) {
        return lumens; // absolute photometry
    }
    return lumens * mData->GetMaximumIntensity() / (lamps.count * lamps.lumens);
}

double IESLightingMode::CandelasToLumens(double candelas) const {
    if (!mData) {
        return 0;
    }
    const Lamps lamps = LampsOf(*mData);
    if (lamps.lumens <= 0) {
        return candelas;
    }
    const double maximum = mData->GetMaximumIntensity();
    return maximum > 0 ? candelas / maximum * lamps.count * lamps.lumens : 0;
}

void IESLightingMode::SetValues(SLightDesc& description) const {
    if (mTextureInstance) {
        description.webTexture = mTextureInstance;
    }
    if (mData) {
        // The web holds absolute candela; a file that is dark everywhere gives a dark light. A maximum so
        // small that the quotient leaves float's range has texels that float holds as 0 or nearly so, and an
        // infinite intensity would make their product not-a-number in the shader: the quotient stops at
        // float's largest.
        constexpr double kLargest = std::numeric_limits<float>::max();
        const double maximum = mData->GetMaximumIntensity();
        float& intensity = description.raw->LightParam3.w;
        intensity =
            maximum > 0 ? static_cast<float>(std::clamp(intensity / maximum, -kLargest, kLargest)) : 0.0f;
    }
}

mat4<float> IESLightingMode::RotationMatrix(const vec3<float>& d, const vec3<float>& /*up*/) const {
    // `toWeb` carries the light's direction to the web's axis (vertical angle 0) and turns the web for its
    // goniometer. The light's record wants the web's frame in the world, as every lighting mode gives it, so
    // that the inverse world matrix takes a point to the web: hence the inverse. Without it a light that
    // shines down would send its nadir upwards.
    const float s = d.z < 0 ? -1.0f : 1.0f;
    const float z = std::abs(d.z);
    const float k = 1 / (z + 1);
    const mat4<float> base({s * (z + k * d.y * d.y), -s * k * d.x * d.y, d.x, 0},
                           {-s * k * d.x * d.y, s * (z + k * d.x * d.x), d.y, 0}, {-d.x, -d.y, d.z, 0},
                           {0, 0, 0, 1});
    mat4<float> toWeb = base;
    if (mData) {
        GonioType type;
        int nv = 0, nh = 0;
        mData->GetPhotoData(type, nv, nh);
        constexpr float kPi = std::numbers::pi_v<float>;
        if (type == GonioType::TypeA) {
            toWeb = Multiply(RotationZ(kPi), base);
        } else if (type == GonioType::TypeB) {
            const float h0 = static_cast<float>(mData->GetHorzAngle(0) * std::numbers::pi / 180);
            toWeb = Multiply(RotationX(-kPi), Multiply(RotationY(-kPi), Multiply(RotationZ(h0), base)));
        }
    }
    return Inverse(toWeb);
}

bool IESLightingMode::WebTextureSize(int& width, int& height) const {
    if (!mData) {
        return false;
    }
    GonioType type;
    int nv = 0, nh = 0;
    mData->GetPhotoData(type, nv, nh);
    const double a0 = mData->GetVertAngle(0), a1 = mData->GetVertAngle(nv - 1);
    const double b0 = mData->GetHorzAngle(0), b1 = mData->GetHorzAngle(nh - 1);
    // Twice the grid's average density, over the whole circle. A span below a quarter circle counts as a
    // quarter: every layout of the format spans at least that, and a sliver of a grid would have its fine
    // spacing sampled all round the circle, which it does not cover, at a cost that grows with the spacing
    // and not with the file. So the web has at most 4 (nv - 1) + 1 by 8 (nh - 1) + 1 samples.
    const double w = nv == 1 ? 2.0 : 2 * std::trunc(180.0 * (nv - 1) / std::max(a1 - a0, kQuarter)) + 1;
    const int count = type == GonioType::TypeC && Near(b1, 360) ? nh - 1 : nh;
    const double h = count < 2 ? 2.0 : 2 * std::trunc(360.0 * (count - 1) / std::max(b1 - b0, kQuarter)) + 1;
    if (!(w >= 2 && w <= kMaxWebSide && h >= 2 && h <= kMaxWebSide && w * h <= kMaxWebSamples)) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

IESLightingModeItem::IESLightingModeItem(AVirtualDevice* device)
    : IDeviceResource(device), mMode(new IESLightingMode) {}

IESLightingModeItem::IESLightingModeItem(const IESLightingModeItem& other)
    : IDeviceResource(other),
      NetObjectCountImpl<IESLightingModeItem>(other),
      mMode(other.mMode),
      mName(other.mName) {}

IESLightingModeItem& IESLightingModeItem::operator=(const IESLightingModeItem& other) {
    IDeviceResource::operator=(other);
    mMode = other.mMode;
    mName = other.mName;
    return *this;
}

IESLightingModeItem::~IESLightingModeItem() = default;

void IESLightingModeItem::Name(UString* name) {
    if (CacheIndex() == kNotCached) {
        mName = name;
    }
}

std::uint64_t IESLightingModeItem::SizeInMemory(EMemoryScope scope) const {
    return scope == EMemoryScope::All || scope == EMemoryScope::System ? sizeof(IESLightingMode) : 0;
}

AResourceCache* IESLightingModeItem::Owner() const {
    DevCacheManager* caches = DeviceCaches();
    return caches ? &caches->IESLightingModes() : nullptr;
}

bool IESLightingModeItem::ValueEquals(const IESLightingModeItem* other) const {
    return other && other->mMode.Get() == mMode.Get() && other->mName == mName;
}

} // namespace Vyr::Devices
