/*
 * Supplies effects that have parameters and techniques but run no shader, and queries that finish
 * at once. An effect's values flow from the base class into its `TracingTarget`, while passes and
 * queries report to the device's `Trace`. `BeginCompiling` gives the log its chance to refuse an
 * effect, and `MakeEffect` builds one from a description that has already been read.
 */
#include "common/effects/DescribedEffect.h"
#include "common/memory/MemoryDevice.h"
#include "common/memory/TracingTarget.h"
#include "vyr/system/DeviceQuery.h"

#include <cstring>

namespace Vyr::Devices {
namespace {

/// Has all that its text declares, and runs no shader.
class MemoryEffect final : public DescribedEffect {
public:
    MemoryEffect(MemoryDevice& device, EffectDescriptionPtr description)
        : DescribedEffect(device, std::move(description)), mOwner(device), mTarget(device) {}

    void ActivatePass(ADrawContext& context, int pass) override {
        DescribedEffect::ActivatePass(context, pass);
        // Traced after the base class has activated the pass. The index needs no test, because
        // `SetTechnique` ignores a technique that the effect does not have.
        mOwner.Trace("BeginPass", mTechniques[GetActiveTechnique()], pass);
    }

private:
    IParameterActivationTarget& ActivationTarget() override { return mTarget; }

    DescribedEffect* NewSibling(AVirtualDevice& device) const override {
        // The cast relies on the rule that a sibling's device has the same root, and so is a
        // memory device too. The description is shared, not read again.
        return new MemoryEffect(static_cast<MemoryDevice&>(device), SharedDescription());
    }

    const MemoryDevice& mOwner;
    TracingTarget mTarget;
};

/// Ready as soon as it has ended. Nothing is drawn, so it always counts 0.
class SimulatedQuery final : public ADeviceQuery {
public:
    explicit SimulatedQuery(MemoryDevice& device) : ADeviceQuery(&device), mOwner(device) {}

    bool Begin() override {
        // A restarted query has no result until it ends again, so the old one cannot be taken for
        // the new.
        mEnded = false;
        return mOwner.Trace("BeginQuery");
    }

    bool End() override {
        // When the log refuses the end, the query stays unfinished and `Result` answers false.
        mEnded = mOwner.Trace("EndQuery");
        return mEnded;
    }

    bool Result(void* result, int size, bool) override {
        if (mEnded && result && size > 0) {
            // Clears the whole buffer, so a counter reads 0 whether it has 4 bytes or 8.
            std::memset(result, 0, size);
        }
        return mEnded;
    }

    // There is no native object to lose or rebuild, so these steps succeed without doing anything.
    bool OnDeviceLost() override { return true; }
    bool OnDeviceDispose() override { return true; }
    bool OnDeviceRestored() override { return true; }
    void DisposeResource() override {}

private:
    const MemoryDevice& mOwner;
    bool mEnded = false;
};

} // namespace

bool MemoryDevice::BeginCompiling(std::string_view sourceName, std::span<const ShaderMacro> macros) {
    std::vector<std::string> definitions;
    for (const ShaderMacro& macro : macros) {
        if (macro.Name) {
            // A macro `A` defined as `2` is logged as `A=2`, and one without a definition as plain
            // `A`.
            const KStringA text =
                macro.Definition ? *macro.Name + '=' + macro.Definition->View() : *macro.Name;
            definitions.emplace_back(text.View());
        }
    }
    // Each definition becomes an argument of its own after the source name.
    return Trace("NewFXEffect", sourceName, std::span(definitions));
}

// Leaves the error text untouched, as there is no compiler that could report one.
AFXEffect* MemoryDevice::MakeEffect(EffectDescriptionPtr description, std::string&) {
    return new MemoryEffect(*this, std::move(description));
}

ADeviceQuery* MemoryDevice::CreateQuery(EQueryType type) {
    return Trace("CreateQuery", type) ? new SimulatedQuery(*this) : nullptr;
}

} // namespace Vyr::Devices
