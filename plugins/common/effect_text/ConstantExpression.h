#pragma once

#include "common/effect_text/EffectDescription.h"
#include "common/effect_text/Token.h"

#include <map>

namespace Vyr::Devices::EffectText {

/// A scalar, or the components of a vector, matrix or list.
struct Constant {
    std::vector<double> numbers;
    bool isInteger = true;
};

using NamedConstants = std::map<std::string, Constant, std::less<>>;

/// Evaluates C's operators over literals, named constants, constructors such as `vec3(...)`, casts and lists
/// in braces or parentheses. Operators work component by component. Anything else is a `SyntaxError` at its
/// own line, or at `where` if there are no tokens.
Constant Evaluate(TokenSpan expression, Location where, const NamedConstants& constants = {});

/// The value as `count` components; a scalar fills them all.
std::vector<double> Spread(const Constant& value, std::size_t count, Location where);

} // namespace Vyr::Devices::EffectText
