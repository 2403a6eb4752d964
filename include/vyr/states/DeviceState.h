#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Formats.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/states/StateTypes.h"
#include "vyr/system/DeviceResource.h"
#include "vyr/system/Types.h"

#include <array>
#include <bit>
#include <cstdint>

namespace Vyr::Devices {

class ADrawContext;
class DeviceObjectWrapper;

/// A device-independent description of fixed-function state.
///
/// States are shared by value through `RenderStateCache` and `SamplerStateCache`. A shared state is never
/// changed in place: change a clone, then acquire the instance that equals it.
class VYR_DEVICES_API IDeviceState : public IDeviceResource, public NetObjectCountImpl<IDeviceState> {
public:
    VYR_COUNTED_OBJECT(IDeviceState)

    explicit IDeviceState(AVirtualDevice* device = nullptr) : IDeviceResource(device) {}

    /// The render-state cache of this state's device, or the system's for a state without one. Null while the
    /// system is resetting.
    AResourceCache* Owner() const override;
    void Name(UString* name) override { mName = name; }
    UString* Name() const override { return mName; }
    bool OnDeviceLost() override { return true; }
    bool OnDeviceDispose() override { return true; }
    bool OnDeviceRestored() override { return true; }

    virtual bool Initialize() = 0;
    virtual EDeviceStateType DeviceStateType() const = 0;
    /// Binds the state on the context's device. `force` is the flag of the device's state setters.
    virtual void Activate(ADrawContext& context, bool force) = 0;

private:
    UString* mName = nullptr;
};

/// A state on which a back-end hangs its native object when it first binds it. The native object stays with
/// its state: a copy has none, and the target of an assignment keeps its own.
class VYR_DEVICES_API ARealizableState : public IDeviceState {
public:
    ~ARealizableState() override;

    /// Takes the wrapper over, after releasing the one held before.
    virtual void DeviceObject(DeviceObjectWrapper* wrapper);
    /// The native object, or null when there is none yet or it has been disposed of.
    virtual void* DeviceObject() const;
    bool IsDeviceObjectRealized() const { return mDeviceObject != nullptr; }

    /// A new, unreferenced object of the plain state class (`ABlendState`, ...) with this one's values, name
    /// and device; null when memory runs out.
    virtual void* Clone() const = 0;

    bool Initialize() override { return true; }
    void DisposeResource() override;

protected:
    explicit ARealizableState(AVirtualDevice* device) : IDeviceState(device) {}
    ARealizableState(const ARealizableState& other) : IDeviceState(other) {}
    ARealizableState& operator=(const ARealizableState& other);

private:
    DeviceObjectWrapper* mDeviceObject = nullptr;
};

/// A state whose fields can be marked, by the last argument of their setters, as replacing those of another.
class VYR_DEVICES_API AOverridableState : public ARealizableState {
public:
    bool HasOverride() const { return mOverrideMask != 0; }
    /// The marked fields, as bits of the derived class's `OverrideFlag`.
    std::uint16_t OverrideMask() const { return mOverrideMask; }

protected:
    explicit AOverridableState(AVirtualDevice* device) : ARealizableState(device) {}

    template <class Flag>
    void SetOverride(Flag flag) {
        mOverrideMask |= static_cast<std::uint16_t>(flag);
    }

    template <class Flag>
    bool CheckOverride(Flag flag) const {
        return (mOverrideMask & static_cast<std::uint16_t>(flag)) != 0;
    }

    template <class Value, class Flag>
    void Store(Value& field, const Value& value, Flag flag, bool isOverride) {
        field = value;
        if (isOverride) {
            SetOverride(flag);
        }
    }

    /// Whether resolving replaces the field of this flag by the one of `overrides`.
    template <class Flag>
    bool YieldsTo(const AOverridableState& overrides, Flag flag) const {
        return !CheckOverride(flag) && overrides.CheckOverride(flag);
    }

    /// Whether `other` can stand in for this state as far as its device and its marks go.
    bool SameDeviceAndMask(const AOverridableState& other) const;

    std::uint16_t mOverrideMask = 0;
};

/// How primitives are filled, culled and biased.
class VYR_DEVICES_API ARasterizerState : public AOverridableState,
                                         public IValueEquals<ARasterizerState>,
                                         public NetObjectCountImpl<ARasterizerState> {
public:
    VYR_COUNTED(ARasterizerState)

    enum class OverrideFlag : std::uint16_t {
        FillMode = 0x1,
        CullMode = 0x2,
        ColorInterpolationEnable = 0x4,
        DepthBias = 0x8,
        DepthBiasClamp = 0x10,
        SlopeScaledDepthBias = 0x20,
        DepthClipEnable = 0x40,
        ScissorEnable = 0x80,
        MultisampleEnable = 0x100,
        AntialiasedLineEnable = 0x200,
        PointSize = 0x400,
    };

    explicit ARasterizerState(AVirtualDevice* device = nullptr) : AOverridableState(device) {}
    ARasterizerState(const ARasterizerState&) = default;
    /// Unlike the other states, the target keeps its name, and its device unless the source has one.
    ARasterizerState& operator=(const ARasterizerState& other);

    EFillMode FillMode() const { return mValues.fillMode; }
    void FillMode(EFillMode value, bool isOverride = false) {
        Store(mValues.fillMode, value, OverrideFlag::FillMode, isOverride);
    }
    ECull CullMode() const { return mValues.cullMode; }
    void CullMode(ECull value, bool isOverride = false) {
        Store(mValues.cullMode, value, OverrideFlag::CullMode, isOverride);
    }

    /// False shades each primitive in one flat colour.
    bool ColorInterpolationEnable() const { return mValues.colorInterpolationEnable; }
    void ColorInterpolationEnable(bool value, bool isOverride = false) {
        Store(mValues.colorInterpolationEnable, value, OverrideFlag::ColorInterpolationEnable, isOverride);
    }

    /// The depth bias is either a float or a whole number of depth-buffer steps; the getter of the form that
    /// is not held answers 0.
    bool FloatDepthBias() const { return mValues.depthBias.isFloat; }
    float DepthBias() const { return FloatDepthBias() ? std::bit_cast<float>(mValues.depthBias.bits) : 0.0f; }
    void DepthBias(float value, bool isOverride = false) {
        Store(mValues.depthBias, Bias{true, std::bit_cast<int>(value)}, OverrideFlag::DepthBias, isOverride);
    }
    int DepthBiasBits() const { return FloatDepthBias() ? 0 : mValues.depthBias.bits; }
    void DepthBiasBits(int value, bool isOverride = false) {
        Store(mValues.depthBias, Bias{false, value}, OverrideFlag::DepthBias, isOverride);
    }
    float DepthBiasClamp() const { return mValues.depthBiasClamp; }
    void DepthBiasClamp(float value, bool isOverride = false) {
        Store(mValues.depthBiasClamp, value, OverrideFlag::DepthBiasClamp, isOverride);
    }
    float SlopeScaledDepthBias() const { return mValues.slopeScaledDepthBias; }
    void SlopeScaledDepthBias(float value, bool isOverride = false) {
        Store(mValues.slopeScaledDepthBias, value, OverrideFlag::SlopeScaledDepthBias, isOverride);
    }

    bool DepthClipEnable() const { return mValues.depthClipEnable; }
    void DepthClipEnable(bool value, bool isOverride = false) {
        Store(mValues.depthClipEnable, value, OverrideFlag::DepthClipEnable, isOverride);
    }
    bool ScissorEnable() const { return mValues.scissorEnable; }
    void ScissorEnable(bool value, bool isOverride = false) {
        Store(mValues.scissorEnable, value, OverrideFlag::ScissorEnable, isOverride);
    }
    bool MultisampleEnable() const { return mValues.multisampleEnable; }
    void MultisampleEnable(bool value, bool isOverride = false) {
        Store(mValues.multisampleEnable, value, OverrideFlag::MultisampleEnable, isOverride);
    }
    bool AntialiasedLineEnable() const { return mValues.antialiasedLineEnable; }
    void AntialiasedLineEnable(bool value, bool isOverride = false) {
        Store(mValues.antialiasedLineEnable, value, OverrideFlag::AntialiasedLineEnable, isOverride);
    }
    float PointSize() const { return mValues.pointSize; }
    void PointSize(float value, bool isOverride = false) {
        Store(mValues.pointSize, value, OverrideFlag::PointSize, isOverride);
    }

    /// The state to bind when `overrides` is laid over this one: this state itself when nothing is marked,
    /// else the instance that the device's cache shares for the merged values. A field that this state marks
    /// itself is never replaced. The caller is given no reference.
    ARasterizerState* Resolve(AVirtualDevice& device, const ARasterizerState& overrides);

    bool ValueEquals(const ARasterizerState* other) const override;
    EDeviceStateType DeviceStateType() const override { return EDeviceStateType::Rasterizer; }
    void Activate(ADrawContext& context, bool force) override;
    std::uint64_t SizeInMemory(EMemoryScope) const override { return sizeof(ARasterizerState); }
    void* Clone() const override;

private:
    struct Bias {
        bool isFloat;
        int bits;

        bool operator==(const Bias&) const = default;
    };

    struct Values {
        EFillMode fillMode = EFillMode::Solid;
        ECull cullMode = ECull::Back;
        bool colorInterpolationEnable = true;
        Bias depthBias = {false, 0};
        float depthBiasClamp = 0.0f;
        float slopeScaledDepthBias = 0.0f;
        bool depthClipEnable = true;
        bool scissorEnable = false;
        bool multisampleEnable = false;
        bool antialiasedLineEnable = false;
        float pointSize = 1.0f;

        bool operator==(const Values&) const = default;
    };

    Values mValues;
};

/// The depth test and the stencil test.
class VYR_DEVICES_API ADepthStencilState : public AOverridableState,
                                           public IValueEquals<ADepthStencilState>,
                                           public NetObjectCountImpl<ADepthStencilState> {
public:
    VYR_COUNTED(ADepthStencilState)

    enum class OverrideFlag : std::uint16_t {
        DepthEnable = 0x1,
        DepthWriteEnable = 0x2,
        DepthFunction = 0x4,
        StencilEnable = 0x8,
        StencilReadMask = 0x10,
        StencilWriteMask = 0x20,
        ReferenceStencil = 0x40,
        StencilFrontFaceOp = 0x80,
        StencilBackFaceOp = 0x100,
    };

    explicit ADepthStencilState(AVirtualDevice* device = nullptr) : AOverridableState(device) {}

    bool DepthEnable() const { return mValues.depthEnable; }
    void DepthEnable(bool value, bool isOverride = false) {
        Store(mValues.depthEnable, value, OverrideFlag::DepthEnable, isOverride);
    }
    bool DepthWriteEnable() const { return mValues.depthWriteEnable; }
    void DepthWriteEnable(bool value, bool isOverride = false) {
        Store(mValues.depthWriteEnable, value, OverrideFlag::DepthWriteEnable, isOverride);
    }
    ECompare DepthFunction() const { return mValues.depthFunction; }
    void DepthFunction(ECompare value, bool isOverride = false) {
        Store(mValues.depthFunction, value, OverrideFlag::DepthFunction, isOverride);
    }

    bool StencilEnable() const { return mValues.stencilEnable; }
    void StencilEnable(bool value, bool isOverride = false) {
        Store(mValues.stencilEnable, value, OverrideFlag::StencilEnable, isOverride);
    }
    std::uint8_t StencilReadMask() const { return mValues.stencilReadMask; }
    void StencilReadMask(std::uint8_t value, bool isOverride = false) {
        Store(mValues.stencilReadMask, value, OverrideFlag::StencilReadMask, isOverride);
    }
    std::uint8_t StencilWriteMask() const { return mValues.stencilWriteMask; }
    void StencilWriteMask(std::uint8_t value, bool isOverride = false) {
        Store(mValues.stencilWriteMask, value, OverrideFlag::StencilWriteMask, isOverride);
    }
    int ReferenceStencil() const { return mValues.referenceStencil; }
    void ReferenceStencil(int value, bool isOverride = false) {
        Store(mValues.referenceStencil, value, OverrideFlag::ReferenceStencil, isOverride);
    }
    const _SStencilOperation* StencilFrontFaceOp() const { return &mValues.frontFace; }
    void StencilFrontFaceOp(const _SStencilOperation* value, bool isOverride = false) {
        Store(mValues.frontFace, *value, OverrideFlag::StencilFrontFaceOp, isOverride);
    }
    const _SStencilOperation* StencilBackFaceOp() const { return &mValues.backFace; }
    void StencilBackFaceOp(const _SStencilOperation* value, bool isOverride = false) {
        Store(mValues.backFace, *value, OverrideFlag::StencilBackFaceOp, isOverride);
    }

    /// The state to bind when `overrides` is laid over this one: this state itself when nothing is marked,
    /// else the instance that the device's cache shares for the merged values. A field that this state marks
    /// itself is never replaced. The caller is given no reference.
    ADepthStencilState* Resolve(AVirtualDevice& device, const ADepthStencilState& overrides);

    bool ValueEquals(const ADepthStencilState* other) const override;
    EDeviceStateType DeviceStateType() const override { return EDeviceStateType::DepthStencil; }
    void Activate(ADrawContext& context, bool force) override;
    std::uint64_t SizeInMemory(EMemoryScope) const override { return sizeof(ADepthStencilState); }
    void* Clone() const override;

private:
    struct Values {
        bool depthEnable = true;
        bool depthWriteEnable = true;
        ECompare depthFunction = ECompare::Less;
        bool stencilEnable = false;
        std::uint8_t stencilReadMask = 0xFF;
        std::uint8_t stencilWriteMask = 0xFF;
        _SStencilOperation frontFace;
        _SStencilOperation backFace;
        int referenceStencil = 0;

        bool operator==(const Values&) const = default;
    };

    Values mValues;
};

/// How shaded colours are combined with the render targets. A `target` argument lies in 0 to 7 and is not
/// checked; without independent blending, target 0 speaks for all.
class VYR_DEVICES_API ABlendState : public AOverridableState,
                                    public IValueEquals<ABlendState>,
                                    public NetObjectCountImpl<ABlendState> {
public:
    VYR_COUNTED(ABlendState)

    static constexpr int MAX_RENDER_TARGETS = 8;

    /// The flag of a per-target field stands for that field of all eight targets.
    enum class OverrideFlag : std::uint16_t {
        IndependentBlendEnable = 0x1,
        BlendEnable = 0x2,
        SourceBlend = 0x4,
        DestinationBlend = 0x8,
        BlendOperation = 0x10,
        AlphaSourceBlend = 0x20,
        AlphaDestinationBlend = 0x40,
        AlphaBlendOperation = 0x80,
        BlendFactor = 0x100,
        WriteMask = 0x200,
        AlphaToCoverageEnable = 0x400,
        MultiSampleMask = 0x800,
    };

    explicit ABlendState(AVirtualDevice* device = nullptr) : AOverridableState(device) {}

    bool AlphaToCoverageEnable() const { return mAlphaToCoverageEnable; }
    void AlphaToCoverageEnable(bool value, bool isOverride = false) {
        Store(mAlphaToCoverageEnable, value, OverrideFlag::AlphaToCoverageEnable, isOverride);
    }
    bool IndependentBlendEnable() const { return mIndependentBlendEnable; }
    void IndependentBlendEnable(bool value, bool isOverride = false) {
        Store(mIndependentBlendEnable, value, OverrideFlag::IndependentBlendEnable, isOverride);
    }
    const vec4<float>& BlendFactor() const { return mBlendFactor; }
    void BlendFactor(const vec4<float>& value, bool isOverride = false) {
        Store(mBlendFactor, value, OverrideFlag::BlendFactor, isOverride);
    }
    std::uint32_t MultiSampleMask() const { return mMultiSampleMask; }
    void MultiSampleMask(std::uint32_t value, bool isOverride = false) {
        Store(mMultiSampleMask, value, OverrideFlag::MultiSampleMask, isOverride);
    }

    bool BlendEnable(int target) const { return mTargets[target].blendEnable; }
    void SetBlendEnable(int target, bool value, bool isOverride = false) {
        Store(mTargets[target].blendEnable, value, OverrideFlag::BlendEnable, isOverride);
    }
    EBlend SourceBlend(int target) const { return mTargets[target].sourceBlend; }
    void SourceBlend(int target, EBlend value, bool isOverride = false) {
        Store(mTargets[target].sourceBlend, value, OverrideFlag::SourceBlend, isOverride);
    }
    EBlend DestinationBlend(int target) const { return mTargets[target].destinationBlend; }
    void DestinationBlend(int target, EBlend value, bool isOverride = false) {
        Store(mTargets[target].destinationBlend, value, OverrideFlag::DestinationBlend, isOverride);
    }
    EBlendOperation BlendOperation(int target) const { return mTargets[target].blendOperation; }
    void BlendOperation(int target, EBlendOperation value, bool isOverride = false) {
        Store(mTargets[target].blendOperation, value, OverrideFlag::BlendOperation, isOverride);
    }
    EColorWriteEnable WriteMask(int target) const { return mTargets[target].writeMask; }
    void SetWriteMask(int target, EColorWriteEnable value, bool isOverride = false) {
        Store(mTargets[target].writeMask, value, OverrideFlag::WriteMask, isOverride);
    }

    /// On a device that cannot blend alpha separately, the two alpha factors read as the colour factors.
    EBlend AlphaSourceBlend(int target) const;
    void AlphaSourceBlend(int target, EBlend value, bool isOverride = false) {
        Store(mTargets[target].alphaSourceBlend, value, OverrideFlag::AlphaSourceBlend, isOverride);
    }
    EBlend AlphaDestinationBlend(int target) const;
    void AlphaDestinationBlend(int target, EBlend value, bool isOverride = false) {
        Store(mTargets[target].alphaDestinationBlend, value, OverrideFlag::AlphaDestinationBlend, isOverride);
    }
    EBlendOperation AlphaBlendOperation(int target) const { return mTargets[target].alphaBlendOperation; }
    void AlphaBlendOperation(int target, EBlendOperation value, bool isOverride = false) {
        Store(mTargets[target].alphaBlendOperation, value, OverrideFlag::AlphaBlendOperation, isOverride);
    }

    /// The state to bind when `overrides` is laid over this one: this state itself when nothing is marked,
    /// else the instance that the device's cache shares for the merged values. A field that this state marks
    /// itself is never replaced. The caller is given no reference.
    ABlendState* Resolve(AVirtualDevice& device, const ABlendState& overrides);

    bool ValueEquals(const ABlendState* other) const override;
    EDeviceStateType DeviceStateType() const override { return EDeviceStateType::Blend; }
    void Activate(ADrawContext& context, bool force) override;
    std::uint64_t SizeInMemory(EMemoryScope) const override { return sizeof(ABlendState); }
    void* Clone() const override;

private:
    struct TargetBlend {
        bool blendEnable = false;
        EBlend sourceBlend = EBlend::One;
        EBlend destinationBlend = EBlend::Zero;
        EBlendOperation blendOperation = EBlendOperation::Add;
        EBlend alphaSourceBlend = EBlend::One;
        EBlend alphaDestinationBlend = EBlend::Zero;
        EBlendOperation alphaBlendOperation = EBlendOperation::Add;
        EColorWriteEnable writeMask = EColorWriteEnable::RedGreenBlueAlpha;

        bool operator==(const TargetBlend&) const = default;
    };

    bool BlendsAlphaSeparately() const;

    bool mAlphaToCoverageEnable = false;
    bool mIndependentBlendEnable = false;
    vec4<float> mBlendFactor{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t mMultiSampleMask = 0xFFFFFFFF;
    std::array<TargetBlend, MAX_RENDER_TARGETS> mTargets;
};

/// How a texture is filtered and addressed.
class VYR_DEVICES_API ASamplerState : public ARealizableState,
                                      public IValueEquals<ASamplerState>,
                                      public NetObjectCountImpl<ASamplerState> {
public:
    VYR_INTERFACE(ASamplerState, IDeviceResource, L"ASamplerState")
    VYR_COUNTED(ASamplerState)

    explicit ASamplerState(AVirtualDevice* device = nullptr) : ARealizableState(device) {}

    ETextureFilter Filters() const { return mValues.filters; }
    void Filters(ETextureFilter value) { mValues.filters = value; }
    ETextureAddress AddressU() const { return mValues.addressU; }
    void AddressU(ETextureAddress value) { mValues.addressU = value; }
    ETextureAddress AddressV() const { return mValues.addressV; }
    void AddressV(ETextureAddress value) { mValues.addressV = value; }
    ETextureAddress AddressW() const { return mValues.addressW; }
    void AddressW(ETextureAddress value) { mValues.addressW = value; }
    void AddressUVW(ETextureAddress value) { mValues.addressU = mValues.addressV = mValues.addressW = value; }
    const vec4<float>& BorderColor() const { return mValues.borderColor; }
    void BorderColor(const vec4<float>& value) { mValues.borderColor = value; }

    float LODBias() const { return mValues.lodBias; }
    void LODBias(float value) { mValues.lodBias = value; }
    float MinLOD() const { return mValues.minLOD; }
    void MinLOD(float value) { mValues.minLOD = value; }
    float MaxLOD() const { return mValues.maxLOD; }
    void MaxLOD(float value) { mValues.maxLOD = value; }
    int MaxAnisotropy() const { return mValues.maxAnisotropy; }
    void MaxAnisotropy(int value) { mValues.maxAnisotropy = value; }

    bool LinearizeSRGB() const { return mValues.linearizeSRGB; }
    void LinearizeSRGB(bool value) { mValues.linearizeSRGB = value; }
    /// Whether the texture that is read is multisampled.
    bool MultiSampled() const { return mValues.multiSampled; }
    void MultiSampled(bool value) { mValues.multiSampled = value; }
    int ElementIndex() const { return mValues.elementIndex; }
    void ElementIndex(int value) { mValues.elementIndex = value; }
    int TextureCoordCount() const { return mValues.textureCoordCount; }
    void TextureCoordCount(int value) { mValues.textureCoordCount = value; }

    /// Puts every value back to its default. The name and the native object stay.
    virtual void SetDefault() { mValues = {}; }

    /// Binds the sampler to one unit of one shader stage.
    virtual void Activate(ADrawContext& context, EShaderType stage, int unit, bool force);
    /// A sampler cannot be bound without a stage and a unit: this form only reports an error.
    void Activate(ADrawContext& context, bool force) override;

    /// Compares the values alone: samplers of different devices can be equal.
    bool ValueEquals(const ASamplerState* other) const override;
    AResourceCache* Owner() const override;
    EDeviceStateType DeviceStateType() const override { return EDeviceStateType::Sampler; }
    std::uint64_t SizeInMemory(EMemoryScope) const override { return sizeof(ASamplerState); }
    void* Clone() const override;

private:
    struct Values {
        ETextureFilter filters = ETextureFilter::Linear;
        ETextureAddress addressU = ETextureAddress::Wrap;
        ETextureAddress addressV = ETextureAddress::Wrap;
        ETextureAddress addressW = ETextureAddress::Wrap;
        float lodBias = 0.0f;
        int maxAnisotropy = 1;
        vec4<float> borderColor{0.0f, 0.0f, 0.0f, 0.0f};
        float minLOD = 0.0f;
        float maxLOD = 16.0f;
        bool linearizeSRGB = false;
        bool multiSampled = false;
        int elementIndex = 0;
        int textureCoordCount = 2;

        bool operator==(const Values&) const = default;
    };

    Values mValues;
};

} // namespace Vyr::Devices
