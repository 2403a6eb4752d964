/*
 * Keeps the registry of system parameters by semantic and gives a parameter the activation
 * function and group registered for its semantic. The constructor fills it from the row families.
 * Add and UpdateParameter both make their keys with KeyOf, so lookups ignore case.
 */
#include "vyr/effects/parameters/SystemShaderParameters.h"

#include "effects/parameters/SystemParameterRows.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/objects/Text.h"

namespace Vyr::Devices {
namespace {

UString* KeyOf(const UString* semantic) {
    // L"WorldViewProjection" and L"worldviewprojection" give the same key.
    return semantic ? Intern(ToLower(semantic->View())) : nullptr;
}

} // namespace

SystemShaderParameters::SystemShaderParameters() {
    CreateDefaultParameters();
}

void SystemShaderParameters::CreateDefaultParameters() {
    for (const auto family :
         {TransformParameterRows(), DrawStateParameterRows(), MultiDrawMatrixRows(), LightParameterRows(),
          ConeTracingParameterRows(), EnvironmentParameterRows(), MultiDrawMaterialParameterRows()}) {
        for (const SystemParameterRow& row : family) {
            Add({Intern(row.semantic), row.function, row.group});
        }
    }
}

bool SystemShaderParameters::Add(const SystemShaderParameter& entry) {
    UString* const key = KeyOf(entry.Name);
    // The first entry for a semantic stays: a later duplicate is refused, as is an entry without a
    // name.
    return key && !Contains(key) && _HashMap::Add(key, entry);
}

bool SystemShaderParameters::UpdateParameter(AParameter& parameter) const {
    const SystemShaderParameter* entry = Find(KeyOf(parameter.Semantic()));
    // A parameter with no registered semantic keeps its activation function and group.
    if (!entry) {
        return false;
    }
    parameter.ActivationFunction(entry->Function);
    parameter.ActivationGroup(entry->Group);
    return true;
}

} // namespace Vyr::Devices
