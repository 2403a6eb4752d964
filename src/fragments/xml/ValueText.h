#pragma once

#include "vyr/effects/parameters/Parameter.h"

#include <optional>
#include <string>
#include <string_view>

namespace Vyr::Devices {

/// A parameter's value as documents write it: components separated by commas, and the elements of an array
/// each in brackets. It reads back bit for bit. Nothing for a type without a text form.
std::optional<std::string> ValueText(const AParameter& parameter);

/// The number of elements in a parameter's value text; 0 when that is a single value.
int WrittenArraySize(const AParameter& parameter);

/// Removes the next word from a list that blanks, tabs or commas separate; empty at the end.
std::string_view ConsumeWord(std::string_view& list);

} // namespace Vyr::Devices
