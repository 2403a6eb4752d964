// The single-pass compiler's source generation for a Blinn surface under eight lights, against the driver's
// compile and link of the text it writes.

#include "Row.h"
#include "RunningSystem.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/compiler/FragmentCompiler.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace Vyr::Bench {
namespace {

using namespace Devices;

constexpr int kLights = 8;

/// A copy of `blinnDGFSurface` with a distant light in each of its eight light inputs, inside a graph of its
/// own; compiling changes it, so each compilation takes a new one.
class LitSurface {
public:
    LitSurface() : mGraph(new FragmentGraph) {
        AutoPtr<AFragment> surface = Copy(L"blinnDGFSurface");
        mGraph->AddFragment(surface);
        for (int k = 0; k < kLights; ++k) {
            AutoPtr<AFragment> light = Copy(L"distantLight");
            light->Name(Intern(L"light" + std::to_wstring(k)));
            mGraph->AddFragment(light);
            FragmentGraph::Connect(light->Output(0), surface->Input(Intern(L"light" + std::to_wstring(k))));
        }
        mRoot = surface->Output(0);
        mGraph->SetRoot(mRoot, true, false);
    }
    ~LitSurface() {
        for (AFragment* member : mGraph->Fragments()) {
            for (int i = 0; i < member->OutputCount(); ++i) {
                FragmentGraph::Disconnect(member->Output(i));
            }
        }
        mGraph->Clear();
    }
    OutParameter* Root() const { return mRoot; }

private:
    static AutoPtr<AFragment> Copy(const wchar_t* name) {
        AutoPtr<AFragment> copy = ObjModel::Factory().CreateAs<AFragment>(Intern(name));
        if (!copy) {
            throw std::runtime_error("no library fragment to measure");
        }
        return copy;
    }

    AutoPtr<FragmentGraph> mGraph;
    OutParameter* mRoot = nullptr;
};

std::string Generate(AVirtualDevice& device, LitSurface& surface) {
    FragmentCompiler compiler(device);
    if (!compiler.CompileShader(EShaderType::Pixel, true, InternA("blinn8"), surface.Root()) ||
        compiler.Errors(FragmentCompiler::kAllTypes).Length() > 0) {
        throw std::runtime_error("the measured graph does not compile");
    }
    return std::string(compiler.FxFullSource().View());
}

void GenerateSource(benchmark::State& state) {
    const RunningSystem system(DeviceNames::GLCore());
    for (auto _ : state) {
        // The graph is the caller's, made before and taken apart after: only the compilation is measured.
        state.PauseTiming();
        auto surface = std::make_unique<LitSurface>();
        state.ResumeTiming();
        benchmark::DoNotOptimize(Generate(system.Device(), *surface));
        state.PauseTiming();
        surface.reset();
        state.ResumeTiming();
    }
}

/// The driver's part: the same text made into a program. A comment that changes every time keeps the effect
/// cache from answering the effect it made before.
void CompileAndLink(benchmark::State& state) {
    const RunningSystem system(DeviceNames::GLCore());
    AVirtualDevice& device = system.Device();
    LitSurface surface;
    const std::string text = Generate(device, surface);
    int round = 0;
    for (auto _ : state) {
        const std::string source = text + "\r\n// " + std::to_string(round++) + "\r\n";
        IRenderEffect* effect = device.Caches().Effects().Acquire(source.data(), int(source.size()), nullptr,
                                                                  nullptr, 0, &device);
        if (!effect) {
            state.SkipWithError("the driver does not make the effect");
            return;
        }
        benchmark::DoNotOptimize(effect);
        state.PauseTiming();
        device.ClearFXCaches();
        state.ResumeTiming();
    }
}

const Row kSinglePass("compile.single_pass", 0.2, GenerateSource, CompileAndLink);

} // namespace
} // namespace Vyr::Bench
