// Writes every shader text that the fragment library stores and that the fragment-built material families
// generate, so that a change which should not alter one byte can be checked with `diff -r` on two dumps:
//
//     VYR_DUMP_EFFECT_TEXTS=<folder> build/release/bin/library_tests --gtest_filter='EffectTextsDump.*'
//
// Without the variable the test is skipped. Compiles number fragments with process-wide counters, so a dump
// is only comparable with one made the same way: one process, this one test, in its fixed order.

#include "support/PictureTest.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/Implementation.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/compiler/ShaderStageCompiler.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneTileMaterial.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/materials/MaterialSources.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;
namespace fs = std::filesystem;

constexpr const char* kFolderVariable = "VYR_DUMP_EFFECT_TEXTS";

UString* N(std::string_view name) {
    return Intern(ToWide(name));
}

std::string TextOf(const UStringA* text) {
    return text ? std::string(text->View()) : std::string("(null)");
}

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

/// The registered classes under a base class, by name.
std::vector<std::string> ClassesOf(const char* base) {
    ListOfPUStrings names;
    ObjModel::Factory().ClassList(N(base), names);
    std::vector<std::string> texts;
    for (const UString* name : names) {
        texts.push_back(ToUtf8(name->View()));
    }
    std::ranges::sort(texts);
    return texts;
}

/// Every implementation of the fragment: its form, function, sources, alternate sources and declarations.
std::string ImplementationsOf(const ShadeFragment& fragment) {
    std::string text;
    for (int i = 0; i < fragment.ImplementationCount(); ++i) {
        const auto* form = dynamic_cast<const SourceImplementation*>(fragment.Implementation(i));
        if (!form) {
            text += "== implementation " + std::to_string(i) + " is not a text\n";
            continue;
        }
        text += "== " + ToUtf8(form->Renderer()->View()) + " " + ToUtf8(form->Language()->View()) + " " +
                std::to_string(form->LanguageVersion()) + " function " + TextOf(form->FunctionName()) + "\n";
        for (int s = 0; s < form->SourceCount(); ++s) {
            text += "-- source " + std::to_string(s) + "\n" + TextOf(form->Source(s)) + "\n";
        }
        for (int s = 0; s < form->AlternateSourceCount(); ++s) {
            text += "-- alternate " + std::to_string(s) + "\n" + TextOf(form->AlternateSource(s)) + "\n";
        }
        for (int d = 0; d < form->DeclarationCount(); ++d) {
            text += "-- declaration " + TextOf(form->DeclarationName(d)) + "\n" +
                    TextOf(form->DeclarationBody(d)) + "\n";
        }
    }
    return text;
}

/// A graph's members and their classes, as the graph lists them. Its connections are not written: those
/// of the library's graphs are kept by the fragment library's test of their wiring.
std::string MembersOf(const FragmentGraph& graph) {
    std::string text;
    for (AFragment* member : graph.Fragments()) {
        text += ToUtf8(member->Name()->View()) + " : " + ToUtf8(member->ClassName()->View()) + "\n";
    }
    return text;
}

/// The lights of one set-up, by the fragment that each light type joins a material with.
struct LightSetUp {
    const char* name;
    std::vector<const char*> lights;
};

const LightSetUp kSetUps[] = {
    {"unlit", {}},
    {"distant", {"distantLight"}},
    {"point-spot", {"pointLight", "simpleSpotLight"}},
    {"four", {"distantLight", "spotLight", "discAreaLight", "rectAreaLight"}},
};

FragmentGraph* Holder(FragmentGraph& graph, UString* name) {
    if (graph.Contains(name)) {
        return &graph;
    }
    for (AFragment* member : graph.Fragments()) {
        if (auto* inner = dynamic_cast<FragmentGraph*>(member)) {
            if (FragmentGraph* found = Holder(*inner, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

/// A copy of the graph with the set-up's lights in the first inputs of its light selector.
AutoPtr<FragmentGraph> Lit(const FragmentGraph& graph, const LightSetUp& setUp) {
    AutoPtr<FragmentGraph> copy = graph.Clone();
    UString* selector = N("lightSelector8");
    FragmentGraph* holder = Holder(*copy, selector);
    if (!holder) {
        return copy;
    }
    for (std::size_t i = 0; i < setUp.lights.size(); ++i) {
        const AutoPtr<AFragment> light = ObjModel::Factory().CreateAs<AFragment>(N(setUp.lights[i]));
        if (!light) {
            ADD_FAILURE() << "no light fragment " << setUp.lights[i];
            continue;
        }
        holder->AddFragment(light);
        FragmentGraph::Connect(light->Output(0),
                               holder->Fragment(selector)->Input(N("light" + std::to_string(i))));
    }
    copy->RescanInputs(false, true);
    return copy;
}

/// The pixel fragment of the material that a family's instance is drawn with.
AutoPtr<FragmentGraph> MainGraph(EffectInstance* instance) {
    const AutoPtr<EffectInstance> held(instance);
    auto* effect = held ? dynamic_cast<AFragmentEffect*>(held->Effect()) : nullptr;
    auto* graph = effect ? dynamic_cast<FragmentGraph*>(effect->PixelShader()) : nullptr;
    return graph ? AutoPtr<FragmentGraph>(graph) : AutoPtr<FragmentGraph>();
}

struct Family {
    const char* name;
    std::function<EffectInstance*(AVirtualDevice&)> make;
};

const std::vector<Family>& Families() {
    static const std::vector<Family> families = {
        {"advanced", [](AVirtualDevice& device) { return AdvancedMaterial().ToEffectInstance(device); }},
        {"advanced-glossy",
         [](AVirtualDevice& device) {
             AdvancedMaterial material;
             material.DiffuseColor(ColorSource(vec3<float>(0.2f, 0.5f, 0.85f)));
             material.SpecularLevel(FloatSource(0.4f));
             material.SpecularGlossiness(FloatSource(0.6f));
             return material.ToEffectInstance(device);
         }},
        {"marvane", [](AVirtualDevice& device) { return MarvaneMaterial().ToEffectInstance(device); }},
        {"marvane-metal",
         [](AVirtualDevice& device) {
             MarvaneMaterial material;
             material.MaterialType(MarvaneMaterial::Metal);
             material.SurfaceRoughness(FloatSource(0.7f));
             return material.ToEffectInstance(device);
         }},
        {"marvane-tile",
         [](AVirtualDevice& device) { return MarvaneTileMaterial().ToEffectInstance(device); }},
        {"wood", [](AVirtualDevice& device) { return MarvaneWoodMaterial().ToEffectInstance(device); }},
        {"wood-figured",
         [](AVirtualDevice& device) {
             MarvaneWoodMaterial material;
             material.RingThickness(0.05f);
             material.CurlyDistortionEnabled(true);
             material.PoreMode(MarvaneWoodMaterial::PoreModeLatewood);
             material.LatewoodBumpEnabled(true);
             return material.ToEffectInstance(device);
         }},
    };
    return families;
}

/// The device classes: the OpenGL device of the fixture, then the diagnostic one as each Direct3D class.
struct DeviceClass {
    const char* name;
    const wchar_t* className; ///< Null for the fixture's own device.
};

constexpr DeviceClass kDevices[] = {
    {"opengl", nullptr},
    {"dx9", L"VirtualDeviceDiag"},
    {"dx10", L"VirtualDeviceDx10"},
    {"dx11", L"VirtualDeviceDx11"},
    {"dx12", L"VirtualDeviceDx12"},
};

class EffectTextsDump : public PictureTest {
protected:
    void DumpFamilies(AVirtualDevice& device, const fs::path& folder) {
        for (const Family& family : Families()) {
            const AutoPtr<FragmentGraph> graph = MainGraph(family.make(device));
            if (!graph) {
                Write(folder / (std::string(family.name) + ".txt"), "no fragment graph\n");
                continue;
            }
            for (const LightSetUp& setUp : kSetUps) {
                const AutoPtr<FragmentGraph> lit = Lit(*graph, setUp);
                ShaderStageCompiler compiler(device);
                const bool compiled =
                    compiler.SetupShaderStages(lit->Output(0), nullptr, InternA("marvane")) &&
                    compiler.Compile();
                Write(folder / (std::string(family.name) + "-" + setUp.name + ".txt"),
                      std::string(compiled ? "compiled\n" : "not compiled\n") +
                          std::string(compiler.Errors().View()) + "\n" +
                          std::string(compiler.FxFullSource().View()));
            }
        }
    }
};

TEST_F(EffectTextsDump, WritesTheLibraryAndTheFamilies) {
    const char* const variable = std::getenv(kFolderVariable);
    if (!variable || !*variable) {
        GTEST_SKIP() << "set " << kFolderVariable << " to a folder to dump into";
    }
    const fs::path folder(variable);
    for (const DeviceClass& device : kDevices) {
        SCOPED_TRACE(device.name);
        AVirtualDevice* target = mDevice;
        if (device.className) {
            DiagnosticSetup setup;
            setup.className = device.className == std::wstring_view(L"VirtualDeviceDiag")
                                  ? nullptr
                                  : Intern(device.className);
            target = CreateDiagDevice(setup);
        }
        DumpFamilies(*target, folder / device.name);
    }
    // After the families, whose own fragments are registered on first use.
    for (const std::string& name : ClassesOf("ShadeFragment")) {
        const AutoPtr<ShadeFragment> fragment = ObjModel::Factory().CreateAs<ShadeFragment>(N(name));
        Write(folder / "library" / (name + ".txt"), fragment ? ImplementationsOf(*fragment) : "(none)\n");
    }
    for (const std::string& name : ClassesOf("FragmentGraph")) {
        const AutoPtr<FragmentGraph> graph = ObjModel::Factory().CreateAs<FragmentGraph>(N(name));
        Write(folder / "graphs" / (name + ".txt"), graph ? MembersOf(*graph) : "(none)\n");
    }
    Messages(); // what the compiles warn of is in the dump
}

} // namespace
} // namespace Vyr::Test
