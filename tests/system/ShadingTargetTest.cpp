/*
 * Pins down which shader dialect, language name and language version ShadingTarget::Of picks for
 * the device class names in one table, and that a null or unrecognised name gets the same answer
 * as Direct3D 9.
 */
#include "support/SystemFixture.h"
#include "vyr/system/DeviceNames.h"
#include "vyr/system/ShadingTarget.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

TEST(ShadingTarget, EachBackEndCompilesItsOwnLanguageAndVersion) {
    using enum EShaderDialect;
    // A name has to match in full: the one with a trailing blank falls through to Direct3D 9 with
    // HLSL 9.0, just as null does.
    const struct {
        UString* deviceClass;
        EShaderDialect dialect;
        const wchar_t* language;
        float version;
    } kCases[] = {
        {DeviceNames::GLCore(), GLSL, L"GLSL", 3.0f},
        {DeviceNames::Dx10(), Direct3D10, L"HLSL", 10.0f},
        {DeviceNames::Dx11(), Direct3D11, L"HLSL", 10.0f},
        {DeviceNames::Dx12(), Direct3D12, L"HLSL", 9.0f},
        {DeviceNames::Dx9(), Direct3D9, L"HLSL", 9.0f},
        {DeviceNames::Dx9SW(), Direct3D9, L"HLSL", 9.0f},
        {DeviceNames::GLES20(), Direct3D9, L"HLSL", 9.0f},
        {DeviceNames::Null(), Direct3D9, L"HLSL", 9.0f},
        {Intern(L"VirtualDeviceDx10 "), Direct3D9, L"HLSL", 9.0f},
        {nullptr, Direct3D9, L"HLSL", 9.0f},
    };
    for (const auto& expected : kCases) {
        // The null row has no string to read, so its trace label is spelled out.
        SCOPED_TRACE(expected.deviceClass ? ToUtf8(expected.deviceClass->View()) : "null");
        const ShadingTarget target = ShadingTarget::Of(expected.deviceClass);
        EXPECT_EQ(target.dialect, expected.dialect);
        // Interned, so that an implementation's language compares by identity.
        EXPECT_EQ(target.language, Intern(expected.language));
        EXPECT_EQ(target.languageVersion, expected.version);
    }
}

} // namespace
} // namespace Vyr::Test
