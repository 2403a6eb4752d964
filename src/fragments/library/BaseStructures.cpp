// The records that connect lights to surfaces, describe a photometric light, or gather a pixel's colours for
// several targets.

#include "fragments/library/BaseFamilies.h"

namespace Vyr::Devices::FragmentLibrary {
namespace {

// Defines fragments that only contribute struct declarations; each passes an empty function name,
// so there is no shader function to call. Member lists drive the generated text, and DeclareEach
// renders one list for every requested form. DefineStructures runs the three groups, each with its
// own Library because keywords and defaults differ. This vector is filled during static
// initialisation, so DefineStructures must not run from another file's static initialiser.
const std::vector<Member> kLightDescMembers = {
    {"int4", "LightType"},         {"float4", "LightParam1"},  {"float4", "LightParam2"},
    {"float4", "LightParam3"},     {"float4", "LightParam4"},  {"float4", "SpotProps"},
    {"float4", "SpotAttenuation"}, {"float4x4", "LightIWMat"}, {"float4", "ShapeProps"},
};

/// A record's declaration under each form.
template <class Forms>
void DeclareEach(Definition& definition, const char* name, const std::vector<Member>& members,
                 const Forms& forms) {
    // The fields are listed once and rendered per form, so the declarations can't drift apart in
    // content or order.
    for (const EForm form : forms) {
        definition.Declare(form, name, StructDeclaration(name, members, form));
    }
}

void DefineIrradiance() {
    Library lib({.keyword = "light", .type = EFragmentType::Structure});
    Definition irradiance = lib.Fragment("irradiance", L"irradiance expansion, connects lights and surfaces");
    irradiance.InWithAlias(In("irradiance", EType::Struct).Struct("irradiance")).Function("");
    // Publishes each field as a separate output. Any type other than "float" is declared as
    // Float3, so a float4 member added to the list would need its own case here.
    for (const Member& member : kIrradianceMembers) {
        irradiance.Out(
            In(member.name, std::string_view(member.type) == "float" ? EType::Float : EType::Float3));
    }
    DeclareEach(irradiance, "irradiance", kIrradianceMembers, kAllForms);
}

void DefineLightDesc() {
    Library lib(
        {.level = EFeatureLevel::Level3_0, .keyword = "photoLight", .type = EFragmentType::Structure});
    Definition light = lib.Fragment("LightDesc", L"photometric light declarations");
    light.Out(In("PhotoLight", EType::Struct).Struct("LightDesc")).Out(In("dummy", EType::Undefined));
    light.Function("");
    DeclareEach(light, "LightDesc", kLightDescMembers, kAllForms);
}

struct MultiOutRow {
    // At most 6, because the loop in DefineMultiOuts uses it to index the name and semantic arrays
    // unchecked.
    int count;
    const char* name;
    const char* structName;
    const wchar_t* description;
};

// multiOut6 is described as a four-target record; hosts show the text as it is.
constexpr MultiOutRow kMultiOuts[] = {
    {6, "multiOut6", "MultiOut6", L"pixel 4 output struct, for output to multiple targets"},
    {4, "multiOut4", "MultiOut4", L"pixel 4 output struct, for output to multiple targets"},
    {3, "multiOut3", "MultiOut3", L"pixel 3 output struct, for output to multiple targets"},
    {2, "multiOut2", "MultiOut2", L"pixel 2 output struct, for output to multiple targets"},
};

constexpr const char* kOutNames[] = {"out0", "out1", "out2", "out3", "out4", "out5"};
constexpr const char* kColorSemantics[] = {"COLOR0", "COLOR1", "COLOR2", "COLOR3", "COLOR4", "COLOR5"};
// Direct3D 10 and later name pixel outputs SV_Target, where Direct3D 9 uses COLOR, so each member
// carries both.
constexpr const char* kTargetSemantics[] = {"SV_Target0", "SV_Target1", "SV_Target2",
                                            "SV_Target3", "SV_Target4", "SV_Target5"};

void DefineMultiOuts() {
    Library lib({.keyword = "plumbing",
                 .type = EFragmentType::Structure,
                 .forms = {EForm::H9, EForm::H10, EForm::H11, EForm::G3}});
    for (const MultiOutRow& row : kMultiOuts) {
        Definition multiOut = lib.Fragment(row.name, row.description);
        // Declared inside the loop so that each record starts empty; otherwise multiOut4 would
        // inherit the six fields of multiOut6.
        std::vector<Member> members;
        for (int k = 0; k < row.count; ++k) {
            // Input k and field k share a name and an index, which keeps the inputs in the order
            // of the struct's fields.
            multiOut.In(In(kOutNames[k], EType::Float4).Sem(kColorSemantics[k]));
            members.push_back({"float4", kOutNames[k], kColorSemantics[k], kTargetSemantics[k]});
        }
        multiOut.Out(In(nullptr, EType::Struct).Struct(row.structName)).Function("");
        // Declares the struct for the library's own forms, not kAllForms, so the two lists can't
        // disagree.
        DeclareEach(multiOut, row.structName, members, lib.Defaults().forms);
    }
}

} // namespace

void DefineStructures() {
    DefineIrradiance();
    DefineLightDesc();
    DefineMultiOuts();
}

} // namespace Vyr::Devices::FragmentLibrary
