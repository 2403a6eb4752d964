/*
 * Times the generation of shader text against appending the same text from ready-made pieces.
 * Stage builds the shader description once and Emit can then be run on it again and again.
 * Generate times Emit itself, while AppendWords calls it once, untimed, to obtain the text that it
 * cuts into words. The ratio thus shows the cost of deciding what to write over that of writing
 * it.
 */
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
    // Fills the input and output sets in step, with types cycling through four kinds: for i = 5
    // the input is member5 and the output member5Out, both Float3. The root is a struct parameter
    // whose struct name must match the name under which Emit writes the output structure.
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
        // The structures are written before the entry function, because shader text has to declare
        // a type ahead of its use. The head must come before the tail, as both append to the same
        // builder.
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
    // The same object that is added to the structure's outputs and set as the description's root,
    // kept here so that Emit can pass it on.
    OutParameter* mRoot = nullptr;
};

void Generate(benchmark::State& state) {
    Stage stage;
    for (auto _ : state) {
        // Begins with the same size argument as in AppendWords, so growing the text weighs on both
        // sides alike.
        StringBuilderA out(256);
        stage.Emit(out);
        benchmark::DoNotOptimize(out.Text());
    }
}

/// The same text, appended word by word with the blanks that follow each word, as a writer that already knew
/// every piece would append it.
void AppendWords(benchmark::State& state) {
    Stage stage;
    StringBuilderA text;
    stage.Emit(text);
    std::vector<std::string> words;
    for (std::string_view rest = text.View(); !rest.empty();) {
        // A piece is a word plus all the blanks after it: "float4 x;\r\n}" splits into "float4 ",
        // "x;\r\n" and "}". Joined again, the pieces give the exact text. Each piece holds at
        // least one character, even if the text starts with a blank, so the loop ends.
        std::size_t end = rest.find_first_of(" \r\n");
        end = end == std::string_view::npos ? rest.size() : rest.find_first_not_of(" \r\n", end);
        end = end == std::string_view::npos ? rest.size() : end;
        words.emplace_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    for (auto _ : state) {
        StringBuilderA out(256);
        for (const std::string& word : words) {
            out += word;
        }
        benchmark::DoNotOptimize(out.Text());
    }
}

const Row kEmit("fragments.emit", 2.0, Generate, AppendWords);

} // namespace
} // namespace Vyr::Bench
