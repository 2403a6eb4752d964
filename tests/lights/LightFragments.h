#pragma once

// Stand-ins for the library's light and shadow fragments, with the inputs by which lights find them.

#include "fragments/Builders.h"
#include "vyr/objects/ObjModel.h"

#include <string>
#include <vector>

namespace Vyr::Devices {

/// A light fragment with the inputs that light values link to, and a float3 output.
inline AutoPtr<ShadeFragment> MakeLightFragment(std::string_view name) {
    AutoPtr<ShadeFragment> fragment = MakeFragment(name, {}, {});
    AddInput(*fragment, "color", EType::Float3);
    AddInput(*fragment, "specularColor", EType::Float3);
    AddInput(*fragment, "position", EType::Float3);
    AddInput(*fragment, "direction", EType::Float3);
    AddInput(*fragment, "coneCosIO", EType::Float2);
    // No falloff, as the library's lights have it: attenuation of all zeros leaves a light out.
    AddInput(*fragment, "attenuation", EType::Float3)->Value(vec3<float>(1, 0, 0));
    AddInput(*fragment, "cutoffRange", EType::Float);
    AddOutput(*fragment, "out", EType::Float3);
    return fragment;
}

/// A material whose surface takes these float3 inputs.
struct Material {
    explicit Material(std::initializer_list<std::string_view> inputs)
        : surface(MakeFragment("surface", {}, {})) {
        for (const std::string_view input : inputs) {
            AddInput(*surface, input, EType::Float3);
        }
        AddOutput(*surface, "out", EType::Float4);
        instance = new MaterialInstance(surface);
    }

    AutoPtr<ShadeFragment> surface;
    AutoPtr<MaterialInstance> instance;
};

/// Files prototypes in the class factory for the life of the object, in place of the library's own of the
/// same names, which come back afterwards.
class Prototypes {
public:
    Prototypes() = default;
    Prototypes(const Prototypes&) = delete;
    Prototypes& operator=(const Prototypes&) = delete;
    ~Prototypes() {
        ClassFactory& factory = ObjModel::Factory();
        for (UString* name : mNames) {
            factory.RemoveObject(name);
        }
        for (auto& [name, prototype] : mReplaced) {
            factory.AddObject(name, prototype);
        }
    }

    void Add(std::string_view name, AFragment* prototype) {
        ClassFactory& factory = ObjModel::Factory();
        if (factory.Contains(N(name))) {
            mReplaced.emplace_back(N(name), factory.Create(N(name)));
            factory.RemoveObject(N(name));
        }
        prototype->Name(N(name));
        if (factory.AddObject(N(name), prototype)) {
            mNames.push_back(N(name));
        }
    }

    /// The standard light fragments of the point, spot and directional lights.
    void AddStandardLights() {
        for (const char* name : {"pointLight", "simpleSpotLight", "distantLight"}) {
            Add(name, MakeLightFragment(name));
        }
    }

private:
    std::vector<UString*> mNames;
    std::vector<std::pair<UString*, IClone*>> mReplaced;
};

} // namespace Vyr::Devices
