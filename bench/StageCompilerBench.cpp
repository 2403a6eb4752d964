#include "Row.h"
#include "RunningSystem.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <string>

namespace Vyr::Bench {
namespace {

using namespace Devices;

/// A chain of diamonds: two copies of "saturateFloat3" read the value before, "lerpFloat3" joins them, so
/// that each fragment is reached along twice as many paths as the one after it.
class DiamondChain {
public:
    explicit DiamondChain(int diamonds) : mGraph(new FragmentGraph) {
        mGraph->Name(VYR_NAME(L"diamonds"));
        OutParameter* previous = nullptr;
        for (int k = 0; k < diamonds; ++k) {
            AFragment* left = Add(L"saturateFloat3");
            AFragment* right = Add(L"saturateFloat3");
            AFragment* join = Add(L"lerpFloat3");
            if (previous) {
                FragmentGraph::Connect(previous, left->Input(0));
                FragmentGraph::Connect(previous, right->Input(0));
            }
            FragmentGraph::Connect(left->Output(0), join->Input(0));
            FragmentGraph::Connect(right->Output(0), join->Input(1));
            previous = join->Output(0);
        }
        AFragment* opaque = Add(L"F3ToF4");
        FragmentGraph::Connect(previous, opaque->Input(0));
        mRoot = opaque->Output(0);
        mGraph->SetRoot(mRoot, true, false);
    }

    DiamondChain(const DiamondChain&) = delete;
    DiamondChain& operator=(const DiamondChain&) = delete;

    /// The connections hold the members alive otherwise.
    ~DiamondChain() {
        for (AFragment* member : mGraph->Fragments()) {
            for (int i = 0; i < member->OutputCount(); ++i) {
                FragmentGraph::Disconnect(member->Output(i));
            }
        }
        mGraph->Clear();
    }

    /// The effect text of the chain, as the device's compile path makes it.
    std::size_t Compile(AVirtualDevice& device) const {
        ShaderStageCompiler compiler(device);
        if (!compiler.SetupShaderStages(mRoot, nullptr, VYR_NAME_A("diamonds")) || !compiler.Compile()) {
            return 0;
        }
        return compiler.FxFullSource().View().size();
    }

private:
    AFragment* Add(const wchar_t* prototype) {
        AutoPtr<AFragment> copy = ObjModel::Factory().CreateAs<AFragment>(Intern(prototype));
        copy->Name(Intern(std::wstring(prototype) + std::to_wstring(mGraph->Fragments().Count())));
        mGraph->AddFragment(copy);
        return copy;
    }

    AutoPtr<FragmentGraph> mGraph;
    OutParameter* mRoot = nullptr;
};

template <int kDiamonds>
void CompileChain(benchmark::State& state) {
    const RunningSystem system(DeviceNames::GLCore());
    const DiamondChain chain(kDiamonds);
    if (chain.Compile(system.Device()) == 0) {
        state.SkipWithError("the chain does not compile");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(chain.Compile(system.Device()));
    }
}

// Twice the diamonds, twice the fragments: a walk along every path would double its time per diamond.
const Row kDiamonds("compile.diamonds", 2.5, CompileChain<30>, CompileChain<15>);

} // namespace
} // namespace Vyr::Bench
