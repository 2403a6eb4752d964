#include "Row.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/compiler/SourceGenerator.h"

#include <string>
#include <vector>

namespace Vyr::Bench {
namespace {

using namespace Devices;

constexpr int kMembers = 64;

/// A vertex stage whose input and output structures have 64 members each, and whose result is the output
/// structure.
class Stage {
public:
    Stage() {
        mDesc.name = InternA("VS_Bench");
        mDesc.inputStructName = InternA("vertInS");
        static constexpr EParameterType kTypes[] = {EParameterType::Float2, EParameterType::Float3,
                                                    EParameterType::Float4, EParameterType::Float};
        for (int i = 0; i < kMembers; ++i) {
            const std::wstring name = L"member" + std::to_wstring(i);
            auto* input = new AParameter(Intern(name), VYR_NAME(L"TEXTURE"), kTypes[i % 4], false);
            input->IsVaryingInput(true);
            mDesc.inputs.Add(input);
            mOutputs.Add(new AParameter(Intern(name + L"Out"), VYR_NAME(L"TEXCOORD"), kTypes[i % 4], false));
        }
        mStructure->Name(VYR_NAME(L"vertOutS"));
        mStructure->FragmentType(EFragmentType::Structure);
        mRoot = new OutParameter(mStructure, VYR_NAME(L"vertOutS"), EParameterType::Struct);
        mRoot->StructName("vertOutS");
        mStructure->Outputs().Add(mRoot);
        mDesc.SetRoot(mRoot);
    }

    /// Both structures and the entry function, through the generator.
    void Emit(StringBuilderA& out) {
        mGenerator.EmitStructure(mDesc, mDesc.inputStructName, mDesc.inputs, true, false, false, true, false,
                                 out, mDesc.errors);
        mGenerator.EmitStructure(mDesc, VYR_NAME_A("vertOutS"), mOutputs, true, false, false, false, false,
                                 out, mDesc.errors);
        mGenerator.EmitEntryHead(mDesc, EShaderType::Vertex, mRoot, nullptr, out);
        mGenerator.EmitEntryTail(EShaderType::Vertex, mRoot, out, mDesc.errors);
    }

private:
    BaseSourceGenerator mGenerator;
    SShaderDesc mDesc{EShaderType::Vertex};
    AParameterSet mOutputs;
    AutoPtr<ShadeFragment> mStructure = new ShadeFragment;
    OutParameter* mRoot = nullptr;
};

void Generate(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        StringBuilderA out(256);
        stage.Emit(out);
        benchmark::DoNotOptimize(out.Text());
    }
}

/// The same text, line by line, as a writer that knows it would append it.
void AppendLines(benchmark::State& state) {
    Stage stage;
    StringBuilderA text;
    stage.Emit(text);
    std::vector<std::string> lines;
    for (std::string_view rest = text.View(); !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size() - 1) + 1;
        lines.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    for (auto _ : state) {
        StringBuilderA out(256);
        for (const std::string& line : lines) {
            out += line;
        }
        benchmark::DoNotOptimize(out.Text());
    }
}

const Row kEmit("fragments.emit", 2.0, Generate, AppendLines);

} // namespace
} // namespace Vyr::Bench
