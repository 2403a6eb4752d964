#include "Row.h"
#include "RunningSystem.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace Vyr::Devices {

/// The graph building that the conversion to an instance runs on a cache miss.
struct MarvaneMaterialAccess {
    static bool Graphs(MarvaneMaterial& material, MarvaneGraphSlots& slots) {
        material.UpdateComputeFlags();
        return material.CreateGraphs(slots, material.CreateKey());
    }
};

} // namespace Vyr::Devices

namespace Vyr::Bench {
namespace {

using namespace Devices;

/// The graphs of a new layered material, lit by one distant light as a scheme's light would light it, and the
/// effect text that the stage compiler writes from them.
std::string ColdSource(AVirtualDevice& device) {
    MarvaneMaterial material;
    material.MaterialType(MarvaneMaterial::Layered);
    MarvaneGraphSlots slots{};
    {
        const MarvaneGraphScope scope;
        if (!MarvaneMaterialAccess::Graphs(material, slots)) {
            throw std::runtime_error("no Marvane graph");
        }
    }
    auto* main = dynamic_cast<FragmentGraph*>(slots[0]);
    FragmentGraph* holder = main;
    while (holder && !holder->Contains(VYR_NAME(L"lightSelector8"))) {
        holder = holder->FragmentCount() == 1 ? dynamic_cast<FragmentGraph*>(holder->Fragment(0)) : nullptr;
    }
    if (!holder) {
        throw std::runtime_error("no light selector");
    }
    const AutoPtr<AFragment> light = ObjModel::Factory().CreateAs<AFragment>(VYR_NAME(L"distantLight"));
    holder->AddFragment(light);
    FragmentGraph::Connect(light->Output(0),
                           holder->Fragment(VYR_NAME(L"lightSelector8"))->Input(VYR_NAME(L"light0")));
    main->RescanInputs(false, true);
    std::string text;
    {
        ShaderStageCompiler compiler(device);
        if (compiler.SetupShaderStages(main->Output(0), nullptr, InternA("marvane")) && compiler.Compile()) {
            text = std::string(compiler.FxFullSource().View());
        }
    }
    for (AFragment* fragment : slots) {
        if (fragment) {
            fragment->ReleaseRef();
        }
    }
    return text;
}

/// What both sides share from the first turn to the last: the system with its OpenGL device, and the text.
struct Turns {
    static std::optional<Turns>& Shared() {
        static std::optional<Turns> shared;
        if (!shared) {
            shared.emplace();
        }
        return shared;
    }

    const RunningSystem system{DeviceNames::GLCore()};
    const std::string source = ColdSource(system.Device());
    int turn = 0;
};

void ColdGraphAndSource(benchmark::State& state) {
    AVirtualDevice& device = Turns::Shared()->system.Device();
    for (auto _ : state) {
        const std::string text = ColdSource(device);
        if (text.empty()) {
            return state.SkipWithError("the stage compiler wrote nothing");
        }
        benchmark::DoNotOptimize(text.data());
    }
}

/// The text with a comment of its own in each stage, so that no cache of the driver knows it.
std::string Unique(std::string text, int turn) {
    const std::string comment = "\r\n// turn " + std::to_string(turn) + "\r\n";
    for (std::size_t at = text.find("GLSLShader"); at != std::string::npos;
         at = text.find("GLSLShader", at + 1)) {
        text.insert(text.find('{', at) + 1, comment);
    }
    return text;
}

void DriverCompileAndLink(benchmark::State& state) {
    std::optional<Turns>& turns = Turns::Shared();
    AVirtualDevice& device = turns->system.Device();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string text = Unique(turns->source, ++turns->turn);
        state.ResumeTiming();
        const AutoPtr<IRenderEffect> effect = device.Caches().Effects().Acquire(
            text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0, &device);
        if (!effect) {
            return state.SkipWithError("the driver refused the text");
        }
    }
    // The reference has the last turn.
    if (AlternatingRow::LastTurn(state)) {
        turns.reset();
    }
}

const AlternatingRow kMarvaneCold("materials.marvane_cold", 0.2, 20, ColdGraphAndSource,
                                  DriverCompileAndLink);

} // namespace
} // namespace Vyr::Bench
