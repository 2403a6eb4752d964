#pragma once

// The words of fragment documents, which their writers and readers share.

#include "vyr/fragments/Fragment.h"

namespace Vyr::Devices {

struct FlagName {
    const char* name;
    std::uint32_t bit;
};

/// The parameter flags that a document carries by name, in the order in which they are written.
inline constexpr FlagName kFlagNames[] = {
    {"isSelector", AParameter::FlagSelector},
    {"isRequirementOnly", AParameter::FlagRequirementOnly},
    {"varyingInputParam", AParameter::FlagVaryingInput},
    {"constantParam", AParameter::FlagConstant},
    {"isNotSharableParam", AParameter::FlagNotSharable},
};

/// Empty for a kind that has no name.
const char* FragmentTypeName(EFragmentType type);

/// The name of the element for a parameter of this type.
const char* ElementName(EParameterType type);

} // namespace Vyr::Devices
