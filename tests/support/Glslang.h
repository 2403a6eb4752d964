#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vyr::Test {

/// A shader text after its preprocessing.
using Tokens = std::vector<std::string>;

bool HasTechnique(const Tokens& hlsl);

/// Compiles each entry point of an HLSL text with `glslangValidator` and has `spirv-val` check the result.
/// Techniques and state objects, which glslang does not know, are left out. A text without entry points
/// fails.
testing::AssertionResult GlslangAccepts(const Tokens& hlsl, bool isDirect3D9);

} // namespace Vyr::Test
