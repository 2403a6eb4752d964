#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/states/DeviceState.h"

#include <cstdint>

namespace Vyr::Devices {

/// Changes single fields of the states bound on a device, and puts the previous states back afterwards.
///
/// Changes are made on clones, which `CommitNewStates` exchanges for the shared instances. A setter that is
/// kept between frames binds those again without redoing the changes:
///
///     if (!setter.CommitIfValid(false)) {
///         setter.CullMode(ECull::Front);
///         setter.CommitNewStates();
///     }
///     ...draw...
///     setter.RestorePreviousState();
///
/// A setter without a device does nothing. It belongs to one thread at a time.
class VYR_DEVICES_API StateSetter : public NetObjectCountImpl<StateSetter> {
public:
    VYR_COUNTED(StateSetter)

    explicit StateSetter(AVirtualDevice* device = nullptr);
    StateSetter(const StateSetter& other);
    StateSetter& operator=(const StateSetter& other);
    /// Binds nothing: call `RestorePreviousState` first to have the old states back.
    virtual ~StateSetter();

    /// Moves the setter to another device; the states it holds stay.
    virtual void Initialization(AVirtualDevice& device);

    /// When the device still has the three saved states bound and `force` is false, binds the states made
    /// earlier and answers true. Otherwise saves the bound states that differ, forgets what was made from
    /// their predecessors and answers false; changes to the kinds that did not differ are then ignored.
    virtual bool CommitIfValid(bool force);
    /// Exchanges the changed states for their shared instances and binds them.
    void CommitNewStates();
    /// Binds the three saved states; a kind that was never saved binds null.
    virtual void RestorePreviousState();

    /// Hands in a whole state, or null. A `shared` state is cloned before it is changed and is bound as it is
    /// otherwise; any other is the setter's to change.
    void SetRasterizeState(ARasterizerState* state, bool shared);
    void SetDepthStencilState(ADepthStencilState* state, bool shared);
    void SetBlendState(ABlendState* state, bool shared);

    void FillMode(EFillMode value);
    void CullMode(ECull value);
    void ColorInterpolationEnable(bool value);
    void DepthBias(float value);
    void DepthBiasBits(int value);
    void DepthBiasClamp(float value);
    void SlopeScaledDepthBias(float value);
    void DepthClipEnable(bool value);
    void ScissorEnable(bool value);
    void MultisampleEnable(bool value);
    void AntialiasedLineEnable(bool value);
    void PointSize(float value);

    void DepthEnable(bool value);
    void DepthWriteEnable(bool value);
    void DepthFunction(ECompare value);
    void StencilEnable(bool value);
    void StencilReadMask(std::uint8_t value);
    void StencilWriteMask(std::uint8_t value);
    void ReferenceStencil(int value);
    void StencilFrontFaceOp(const _SStencilOperation* value);
    void StencilBackFaceOp(const _SStencilOperation* value);

    void IndependentBlendEnable(bool value);
    void AlphaToCoverageEnable(bool value);
    void BlendFactor(const vec4<float>& value);
    void MultiSampleMask(std::uint32_t value);
    void SetBlendEnable(int target, bool value);
    void SourceBlend(int target, EBlend value);
    void DestinationBlend(int target, EBlend value);
    void BlendOperation(int target, EBlendOperation value);
    void AlphaSourceBlend(int target, EBlend value);
    void AlphaDestinationBlend(int target, EBlend value);
    void AlphaBlendOperation(int target, EBlendOperation value);
    void SetWriteMask(int target, EColorWriteEnable value);

protected:
    /// Binds the pending states.
    virtual void Commit();

    /// The pending state of one kind, made private so that it can be changed; null when changes to that kind
    /// are being ignored.
    ARasterizerState* AllocOrCloneRastStateIfNeeded();
    ADepthStencilState* AllocOrCloneDepthStencilStateIfNeeded();
    ABlendState* AllocOrCloneBlendStateIfNeeded();

    AutoPtr<AVirtualDevice> mDevice;

private:
    /// The change to one kind of state.
    template <class State>
    struct Change {
        AutoPtr<State> saved;
        AutoPtr<State> pending;
        bool stillBound = false; ///< The device had `saved` bound at the last check.
        bool shared = false;     ///< Others may hold `pending`.

        void HandIn(State* state, bool isShared);
        State* Writable(AVirtualDevice* device);
        void Share(AVirtualDevice& device);
        void Refresh(AVirtualDevice& device);
        void BindPending(AVirtualDevice& device) const;
        void BindSaved(AVirtualDevice& device) const;
    };

    template <class Visitor>
    void ForEachChange(Visitor visit);

    Change<ARasterizerState> mRasterizer;
    Change<ADepthStencilState> mDepthStencil;
    Change<ABlendState> mBlend;
};

/// A state setter that also changes the alpha test, which a draw context holds in place of a state object.
class VYR_DEVICES_API ExtendedStateSetter : public StateSetter,
                                            public NetObjectCountImpl<ExtendedStateSetter> {
public:
    VYR_COUNTED(ExtendedStateSetter)

    explicit ExtendedStateSetter(ADrawContext* context = nullptr);
    ExtendedStateSetter(const ExtendedStateSetter& other);
    ExtendedStateSetter& operator=(const ExtendedStateSetter& other);
    ~ExtendedStateSetter() override;

    using StateSetter::Initialization;
    /// Moves the setter to another draw context and its device.
    void Initialization(ADrawContext* context);

    /// As in the base class, with the context's alpha test as a fourth saved state. The argument is ignored.
    bool CommitIfValid(bool force) override;
    void RestorePreviousState() override;

    void AlphaTestEnabled(bool value);
    void AlphaTestFunction(ECompare value);
    /// A value outside 0 to 1 leaves the reference as it was.
    void AlphaTestReference(float value);

protected:
    void Commit() override;

private:
    struct AlphaTest {
        bool enabled = false;
        ECompare function = ECompare::Always;
        float reference = 0.0f;

        static AlphaTest Of(const ADrawContext& context);
        void ApplyTo(ADrawContext& context) const;
        bool operator==(const AlphaTest&) const = default;
    };

    AutoPtr<ADrawContext> mContext;
    AlphaTest mSavedAlphaTest;
    AlphaTest mNewAlphaTest;
    bool mAlphaTestChanged = false;
    bool mFirstUse = true;
};

} // namespace Vyr::Devices
