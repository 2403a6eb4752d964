/*
 * Turns an effect description into one linked program per pass and tells the device which pass to
 * draw with. Create constructs the effect and builds all its passes before handing it out.
 * ActivatePass lends the device a plain pointer into mPasses, which Terminate or the destructor
 * withdraws. The passes share the parameter values in mStore.
 */
#include "opengl/effects/Effect.h"

#include "opengl/Device.h"
#include "opengl/native/Program.h"

#include <algorithm>

namespace Vyr::Devices::OpenGL {

Effect* Effect::Create(Device& device, EffectDescriptionPtr description, std::string& error) {
    if (description->language != EffectText::ELanguage::GLSL) {
        error = "the OpenGL device cannot compile HLSL";
        return nullptr;
    }
    auto* const effect = new Effect(device, std::move(description));
    if (effect && !effect->Build(error)) {
        delete effect;
        return nullptr;
    }
    return effect;
}

Effect::Effect(Device& device, EffectDescriptionPtr description)
    : DescribedEffect(device, std::move(description)), mStore(*this) {
    // Must come before Build, whose passes size their upload tables by the store's count.
    mStore.TakeParameters(DeclaredParameters());
}

Effect::~Effect() {
    Withdraw();
}

bool Effect::Build(std::string& error) {
    Driver& driver = OwnDevice().NativeDriver();
    const ResourceScope scope(driver);
    for (const EffectText::Technique& technique : Description().techniques) {
        // These vectors grow only during Build, so pointers to passes given out later stay valid.
        TechniquePasses& passes = mPasses.emplace_back();
        for (const EffectText::Pass& pass : technique.passes) {
            SharedObject program = BuildProgram(driver, pass, error);
            if (!program) {
                error = "technique " + technique.name + ", " + error;
                return false;
            }
            passes.passes.emplace_back(std::move(program), pass, Description(), mStore);
        }
        passes.count = passes.passes.size();
    }
    return true;
}

Device& Effect::OwnDevice() const {
    return static_cast<Device&>(*VirtualDevice());
}

void Effect::Update(ADrawContext& context, const EffectInstance& instance) {
    UpdateWith(context, instance, mStore);
}

void Effect::ActivatePass(ADrawContext& context, int pass) {
    DescribedEffect::ActivatePass(context, pass);
    TechniquePasses& passes = mPasses[GetActiveTechnique()];
    // The cast turns a negative number into a huge one, so a single comparison rejects both -1 and
    // a number past the end. The device is then given null.
    mLastActivated = static_cast<std::size_t>(pass) < passes.count ? &passes.passes[pass] : nullptr;
    OwnDevice().UsePass(mLastActivated);
}

void Effect::Terminate() {
    DescribedEffect::Terminate();
    Withdraw();
}

void Effect::Withdraw() {
    if (mLastActivated) {
        // Clears the pointer as it is passed on, so the destructor does nothing after Terminate.
        OwnDevice().ForgetPass(std::exchange(mLastActivated, nullptr));
    }
}

EPrimitiveType Effect::RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) {
    // One tessellating pass is enough for the whole technique to take patches.
    if (IsPatchList(type) &&
        std::ranges::any_of(mPasses[GetActiveTechnique()].passes, &EffectPass::Tessellates)) {
        return type;
    }
    return DescribedEffect::RequiredPrimitiveType(type, stages);
}

void* Effect::DeviceObject() {
    // Relies on the active technique having at least one pass.
    return mPasses[GetActiveTechnique()].passes.front().Program().Handle();
}

DescribedEffect* Effect::NewSibling(AVirtualDevice& device) const {
    std::string error;
    // The sibling shares the description but links its own programs. The error text is dropped, so
    // failure shows only as null.
    return Create(static_cast<Device&>(device), SharedDescription(), error);
}

} // namespace Vyr::Devices::OpenGL
