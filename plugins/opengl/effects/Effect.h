#pragma once

#include "common/effects/DescribedEffect.h"
#include "opengl/effects/EffectPass.h"

namespace Vyr::Devices::OpenGL {

class Device;

/// A ".vyrfx" effect with a linked program for every pass of every technique.
class Effect final : public DescribedEffect {
public:
    /// Null, with the reason in `error`, for a text that is not GLSL or that the driver refuses.
    static Effect* Create(Device& device, EffectDescriptionPtr description, std::string& error);

    void Update(ADrawContext& context, const EffectInstance& instance) override;
    /// The device draws with the pass until another is activated or the effect is terminated.
    void ActivatePass(ADrawContext& context, int pass) override;
    void Terminate() override;

    /// Takes patches if the active technique tessellates.
    EPrimitiveType RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) override;

    /// The program of the active technique's first pass.
    void* DeviceObject() override;

private:
    Effect(Device& device, EffectDescriptionPtr description);
    ~Effect() override;

    bool Build(std::string& error);
    Device& OwnDevice() const;
    void Withdraw();

    IParameterActivationTarget& ActivationTarget() override { return mStore; }
    DescribedEffect* NewSibling(AVirtualDevice& device) const override;

    /// The passes of one technique. Their count is kept beside them, so that a draw tells a pass by its
    /// number without a division by the size of a pass.
    struct TechniquePasses {
        std::vector<EffectPass> passes;
        std::size_t count = 0;
    };

    ParameterStore mStore;
    std::vector<TechniquePasses> mPasses; // by technique
    EffectPass* mLastActivated = nullptr;
};

} // namespace Vyr::Devices::OpenGL
