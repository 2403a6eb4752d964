#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/lights/IESData.h"
#include "vyr/lights/LightDesc.h"
#include "vyr/objects/AutoPtr.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/math/Matrix.h"
#include "vyr/system/DeviceResource.h"
#include "vyr/textures/Texture.h"

#include <atomic>
#include <memory>

namespace Vyr::OS {
struct FileStatus;
} // namespace Vyr::OS

namespace Vyr::Devices {

class AVirtualDevice;

/// How a photometric light spreads its intensity over directions.
enum class ELightingMode : int { Isotropic = 0, Diffuse = 1, Spot = 2, IES = 3 };

inline constexpr int kLightingModeCount = 4;

/// "Isotropic", "Diffuse", "Spot" and "IES", indexed by `ELightingMode`.
VYR_DEVICES_API const KString* LightingModeNames();

/// A distribution of intensity: it converts between lumens and candela, writes its parameters into a light's
/// description and orients itself along the light.
class VYR_DEVICES_API ALightingMode : public ARefCounted,
                                      public IClone,
                                      public NetObjectCountImpl<ALightingMode> {
public:
    VYR_OBJECT(ALightingMode, ARefCounted, L"ALightingMode")

    ALightingMode* Clone() const override = 0;

    virtual ELightingMode Mode() const = 0;
    virtual double LumensToCandelas(double lumens) const = 0;
    virtual double CandelasToLumens(double candelas) const = 0;
    /// Writes the mode's fields of the record, and for a web its texture.
    virtual void SetValues(SLightDesc& description) const = 0;
    /// The light's frame: maps the local y axis to the direction. A direction along `up` takes another axis
    /// as up; a zero direction gives the identity.
    virtual mat4<float> RotationMatrix(const vec3<float>& direction, const vec3<float>& up) const;

    /// `efficacy` in lumens per watt.
    double CandelasToWatts(double candelas, double efficacy) const;
    double WattsToCandelas(double watts, double efficacy) const;
};

/// The whole sphere alike.
class VYR_DEVICES_API IsotropicLightingMode : public ALightingMode,
                                              public NetObjectCountImpl<IsotropicLightingMode> {
public:
    VYR_OBJECT(IsotropicLightingMode, ALightingMode, L"IsotropicLightingMode")

    IsotropicLightingMode* Clone() const override { return new IsotropicLightingMode(*this); }
    ELightingMode Mode() const override { return ELightingMode::Isotropic; }
    double LumensToCandelas(double lumens) const override;
    double CandelasToLumens(double candelas) const override;
    void SetValues(SLightDesc& description) const override;
};

/// A cosine lobe over a hemisphere.
class VYR_DEVICES_API DiffuseLightingMode : public ALightingMode,
                                            public NetObjectCountImpl<DiffuseLightingMode> {
public:
    VYR_OBJECT(DiffuseLightingMode, ALightingMode, L"DiffuseLightingMode")

    DiffuseLightingMode* Clone() const override { return new DiffuseLightingMode(*this); }
    ELightingMode Mode() const override { return ELightingMode::Diffuse; }
    double LumensToCandelas(double lumens) const override;
    double CandelasToLumens(double candelas) const override;
    void SetValues(SLightDesc& description) const override;
};

/// A cone. Angles are full cone angles in radians.
class VYR_DEVICES_API SpotLightingMode : public ALightingMode, public NetObjectCountImpl<SpotLightingMode> {
public:
    VYR_OBJECT(SpotLightingMode, ALightingMode, L"SpotLightingMode")

    SpotLightingMode() = default;
    SpotLightingMode(float inner, float outer, float fallOff, const vec3<float>& attenuation)
        : mInnerAngle(inner), mOuterAngle(outer), mFallOff(fallOff), mAttenuation(attenuation) {}

    SpotLightingMode* Clone() const override { return new SpotLightingMode(*this); }
    ELightingMode Mode() const override { return ELightingMode::Spot; }
    double LumensToCandelas(double lumens) const override;
    double CandelasToLumens(double candelas) const override;
    void SetValues(SLightDesc& description) const override;

    float InnerAngle() const { return mInnerAngle; }
    void InnerAngle(float angle) { mInnerAngle = angle; }
    float OuterAngle() const { return mOuterAngle; }
    void OuterAngle(float angle) { mOuterAngle = angle; }
    float FallOff() const { return mFallOff; }
    void FallOff(float fallOff) { mFallOff = fallOff; }
    const vec3<float>& Attenuation() const { return mAttenuation; }
    void Attenuation(const vec3<float>& attenuation) { mAttenuation = attenuation; }

private:
    float mInnerAngle = 0;
    float mOuterAngle = 3.14159265358979323846f;
    float mFallOff = 1;
    vec3<float> mAttenuation{1, 0, 0};
};

/// A distribution baked into a texture of candela samples.
class VYR_DEVICES_API AWebLightingMode : public ALightingMode, public NetObjectCountImpl<AWebLightingMode> {
public:
    VYR_OBJECT(AWebLightingMode, ALightingMode, L"AWebLightingMode")

    AWebLightingMode();
    /// Shares the texture, its instance and the samples, which no mode changes once they are made.
    AWebLightingMode(const AWebLightingMode& other);
    AWebLightingMode& operator=(const AWebLightingMode& other);
    ~AWebLightingMode() override;

    /// Makes the samples and the texture on the device. False, with a warning, when it cannot.
    virtual bool GenerateTexture(AVirtualDevice* device) = 0;

    ARenderTexture* GetTexture() const;
    ASimpleTexture* SimpleTexture() const { return mTexture; }
    TextureInstance* GetTextureInstance() const { return mTextureInstance; }
    /// Texels of the samples; `SampleData` holds that many texels of the texture's format.
    int SampleCount() const { return mSampleCount; }
    const float* SampleData() const { return mSampleData.get(); }
    /// The floats of `SampleData`: the texel count times the texture's components.
    std::size_t SampleFloatCount() const { return mSampleFloats; }
    /// Names the web that the mode holds now, for what keeps something of it by the mode, such as the IES
    /// atlas: a number that no other web of the process has had, new with each mode and with each change
    /// of its web, so that a mode made where a freed one lay is never taken for it.
    std::uint64_t WebSerial() const { return mWebSerial; }

protected:
    void FreeSamples();
    void CopySamples(const AWebLightingMode& other);
    /// Gives the mode's web a new serial; called whenever the web or its samples change.
    void RenewWeb();

    AutoPtr<ASimpleTexture> mTexture;
    AutoPtr<TextureInstance> mTextureInstance;
    int mSampleCount = 0;
    std::size_t mSampleFloats = 0;
    /// Shared with the other modes of the same file and time, and with copies.
    std::shared_ptr<float[]> mSampleData;

private:
    std::uint64_t mWebSerial = 0;
};

/// A distribution measured by a photometer and read from an IES file.
///
/// The web texture is a W x H float texture whose rows are horizontal and columns vertical angles; it holds
/// absolute candela, and `SetValues` divides the light's intensity by the file's maximum to match.
class VYR_DEVICES_API IESLightingMode : public AWebLightingMode, public NetObjectCountImpl<IESLightingMode> {
public:
    VYR_OBJECT(IESLightingMode, AWebLightingMode, L"IESLightingMode")

    IESLightingMode() = default;
    /// Loads the file at once.
    explicit IESLightingMode(UString* fileName);
    /// Reads the source's file again.
    IESLightingMode(const IESLightingMode& other);
    IESLightingMode& operator=(const IESLightingMode& other);
    ~IESLightingMode() override;

    IESLightingMode* Clone() const override { return new IESLightingMode(*this); }
    ELightingMode Mode() const override { return ELightingMode::IES; }
    double LumensToCandelas(double lumens) const override;
    double CandelasToLumens(double candelas) const override;
    void SetValues(SLightDesc& description) const override;
    /// Maps the direction to the local z axis, turned for the file's goniometer type.
    mat4<float> RotationMatrix(const vec3<float>& direction, const vec3<float>& up) const override;
    bool GenerateTexture(AVirtualDevice* device) override;

    UString* FileName() const { return mFileName; }
    /// Reads the file from its start, whether or not it was read before. False, with no data kept and one
    /// warning that names the file and what failed, when it cannot be read or its grid is unusable.
    bool LoadFile(UString* fileName);
    bool LoadFile();
    /// Null until a file is loaded.
    const IESData* Data() const { return mData.get(); }
    void ClearIESData() { mData.reset(); }
    double GetMaximumIntensity() const;
    Devices::Symmetry Symmetry() const { return mSymmetry; }
    /// The file name, its modification time, its `VersionOf` and the `ContentFingerprint`; empty until a
    /// file is loaded.
    const KString& TextureKey() const { return mTextureKey; }
    /// The digest of the bytes that the last load read (`IESFiler::FileStream::Fingerprint`); 0 before one.
    std::uint64_t ContentFingerprint() const { return mFingerprint; }
    /// What a rewrite of a file changes beyond the second of its modification time: that time and the time
    /// of its last change to the nanosecond, its size and its number in its file system, as text.
    static KString VersionOf(const OS::FileStatus& status);

    /// The longest side and the most samples of a web. Measured profiles need a few hundred samples a side
    /// and under a million in all; a finer grid than these allow would cost seconds and gigabytes, here and
    /// in the atlas page that the side sets, and is refused.
    static constexpr int kMaxWebSide = 4096;
    static constexpr int kMaxWebSamples = 1 << 22;

    /// The texture of W x H samples that `GenerateTexture` makes for the loaded grid; false without one, or
    /// when it would be larger than `kMaxWebSide` or `kMaxWebSamples` allow.
    bool WebTextureSize(int& width, int& height) const;

    /// The bytes of samples that modes hold, counted once for the modes of one file and time that share
    /// them. Samples live as long as a mode holds them: when the last mode of a file goes, so do its
    /// samples. The IES cache holds its modes until `ClearResourceCaches` (its crawl drops none), so the
    /// samples of a file that no light uses any more go then. Any thread may call.
    static std::size_t SharedSampleBytes();

private:
    bool SetSymmetryMode();
    bool GetTextureKey();
    /// Opens the file into the stream, or warns why it cannot.
    bool OpenFile();
    /// The size and modification time of the file, or that it is missing.
    static KString FileState(UString* fileName);
    bool GetCachedSampleData(int width, int height, int components, EFormat format, AVirtualDevice* device);
    bool CacheSampleData(int width, int height, int components, EFormat format, AVirtualDevice* device);
    bool Sample(int width, int height, int components);
    /// "Generate IES web texture fail.", with the file and why.
    void WarnOfNoWeb(const KString& why) const;

    UString* mFileName = nullptr;
    KString mTextureKey;
    IESFiler::FileStream mStream;
    std::unique_ptr<IESData> mData;
    std::uint64_t mFingerprint = 0;
    Devices::Symmetry mSymmetry = Symmetry::NoSymmetry;
    /// The size and time of the file at the last load that failed, whose warning has been given; empty
    /// after a load that succeeded. `GenerateTexture` reads an unchanged file no second time.
    KString mFailedLoad;
};

/// An IES profile as a device resource, so that the device's IES cache can share it between lights.
class VYR_DEVICES_API IESLightingModeItem : public IDeviceResource,
                                            public NetObjectCountImpl<IESLightingModeItem> {
public:
    VYR_OBJECT(IESLightingModeItem, IDeviceResource, L"IESLightingModeItem")

    /// Holds a new empty profile.
    explicit IESLightingModeItem(AVirtualDevice* device);
    /// Shares the profile.
    IESLightingModeItem(const IESLightingModeItem& other);
    IESLightingModeItem& operator=(const IESLightingModeItem& other);
    ~IESLightingModeItem() override;

    IESLightingMode* Mode() const { return mMode; }

    /// Ignored once the item is in a cache.
    void Name(UString* name) override;
    UString* Name() const override { return mName; }
    /// The profile object's own size, without its samples and texture, for the first two scopes.
    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    /// The IES cache of the device's caches.
    AResourceCache* Owner() const override;
    bool OnDeviceLost() override { return false; }
    bool OnDeviceDispose() override { return false; }
    bool OnDeviceRestored() override { return false; }
    void DisposeResource() override {}

    /// The same profile object and the same name.
    bool ValueEquals(const IESLightingModeItem* other) const;

private:
    friend class IESCache;

    AutoPtr<IESLightingMode> mMode;
    UString* mName = nullptr;
    /// The IES cache's: a newer version of the file has been loaded since (under the cache's lock), and
    /// the file's last change lay so far back at a look that a rewrite since would show in its status.
    bool mSuperseded = false;
    std::atomic<bool> mSettled = false;
};

} // namespace Vyr::Devices
