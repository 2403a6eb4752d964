/*
 * Times the building of the shader fragment library against the bare interning of the names and
 * texts that the library holds. Both sides begin with a RunningSystem and then ask the object
 * factory for the prototypes of two classes. The building side removes those prototypes with the
 * clock stopped and has them built again with it running. The reference gathers the strings from a
 * fresh instance of each prototype before its loop, so that its measured part is nothing but
 * interning.
 */
#include "Row.h"
#include "RunningSystem.h"
#include "vyr/fragments/BuiltInFragments.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <string>
#include <vector>

namespace Vyr::Bench {
namespace {

using namespace Devices;

std::vector<UString*> Prototypes() {
    ListOfPUStrings names;
    ObjModel::Factory().ClassList(VYR_NAME(L"ShadeFragment"), names);
    ObjModel::Factory().ClassList(VYR_NAME(L"FragmentGraph"), names);
    return {names.begin(), names.end()};
}

/// Every wide name and 8-bit text that the library holds.
struct LibraryTexts {
    std::vector<std::wstring> names;
    std::vector<std::string> texts;

    // A null name or text is skipped here and in the next overload, so callers can pass optional
    // strings unchecked.
    void Add(const UString* name) {
        if (name) {
            names.emplace_back(name->View());
        }
    }
    void Add(const UStringA* text) {
        if (text) {
            texts.emplace_back(text->View());
        }
    }
    void Add(const AParameterSet& parameters) {
        for (int i = 0; i < parameters.Count(); ++i) {
            const auto* parameter = dynamic_cast<const AFragmentParameter*>(parameters[i]);
            Add(parameter->Name());
            Add(parameter->Semantic());
            Add(parameter->Description());
            Add(parameter->StructName());
        }
    }
};

// Walks an instance of each prototype rather than the prototype itself. The vectors drop no
// duplicates: a name that ten fragments use is recorded ten times, and the reference interns it
// ten times.
LibraryTexts TextsOfTheLibrary() {
    LibraryTexts texts;
    for (UString* name : Prototypes()) {
        const AutoPtr<AFragment> fragment = ObjModel::Factory().CreateAs<AFragment>(name);
        texts.Add(fragment->Name());
        texts.Add(fragment->Description());
        for (int i = 0; i < fragment->KeywordCount(); ++i) {
            texts.Add(fragment->Keyword(i));
        }
        texts.Add(fragment->Inputs());
        texts.Add(fragment->Outputs());
        const auto* shade = dynamic_cast<const ShadeFragment*>(fragment.Get());
        // For a fragment that is not a ShadeFragment, such as a graph, the cast gives null and the
        // test of shade ends the loop before its first turn.
        for (int i = 0; shade && i < shade->ImplementationCount(); ++i) {
            const auto* implementation = dynamic_cast<const SourceImplementation*>(shade->Implementation(i));
            texts.Add(implementation->Renderer());
            texts.Add(implementation->Language());
            texts.Add(implementation->FunctionName());
            texts.Add(implementation->Source(0));
            texts.Add(implementation->AlternateSource(0));
            for (int d = 0; d < implementation->DeclarationCount(); ++d) {
                texts.Add(implementation->DeclarationName(d));
                texts.Add(implementation->DeclarationBody(d));
            }
        }
    }
    return texts;
}

void BuildTheLibrary(benchmark::State& state) {
    const RunningSystem system;
    // Listed once, before the first removal, so that each round removes the same names.
    const std::vector<UString*> prototypes = Prototypes();
    for (auto _ : state) {
        state.PauseTiming();
        for (UString* name : prototypes) {
            ObjModel::Factory().RemoveObject(name);
        }
        state.ResumeTiming();
        CreateBaseShaderFragments();
    }
}

void InternItsTexts(benchmark::State& state) {
    // Declared first and so destroyed last, after the collected strings.
    const RunningSystem system;
    const LibraryTexts texts = TextsOfTheLibrary();
    for (auto _ : state) {
        for (const std::wstring& name : texts.names) {
            // The result is otherwise unused; without this the compiler might drop work that it
            // can prove to have no effect.
            benchmark::DoNotOptimize(Intern(name));
        }
        for (const std::string& text : texts.texts) {
            benchmark::DoNotOptimize(InternA(text));
        }
    }
}

const Row kLibrary("fragments.library", 3.0, BuildTheLibrary, InternItsTexts);

} // namespace
} // namespace Vyr::Bench
