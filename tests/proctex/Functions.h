/*
 * Helpers that the texture function tests share: they build a function, take its key, and compare
 * and print colours.
 */
#pragma once

#include "vyr/objects/KString.h"
#include "vyr/proctex/TextureFunction.h"

#include <gmock/gmock.h>

#include <ostream>

namespace Vyr {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of vec4.
inline void PrintTo(const vec4<float>& v, std::ostream* out) {
    *out << Objects::KStringA().Add(v).View();
}

} // namespace Vyr

namespace Vyr::Test {

MATCHER_P2(IsNear, expected, tolerance, "") {
    return Length(arg - expected) <= tolerance;
}

/// A new texture function, after `setUp` has had it.
template <class Texture, class SetUp = void (*)(Texture&)>
Objects::AutoPtr<Texture> Make(SetUp setUp = [](Texture&) {}) {
    Objects::AutoPtr<Texture> texture = new Texture;
    setUp(*texture);
    return texture;
}

// Nobody owns the result yet: hand it straight to a slot or an AutoPtr.
inline Devices::ConstantTexture* Grey(float level) {
    return new Devices::ConstantTexture({level, level, level, 1});
}

inline std::string KeyOf(const Devices::ATextureFunction& function) {
    Objects::StringBuilder key;
    EXPECT_TRUE(function.CreateKey(key));
    return Objects::ToUtf8(key.View());
}

} // namespace Vyr::Test
