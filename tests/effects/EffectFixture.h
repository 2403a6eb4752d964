#pragma once

#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/FXEffect.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <string>
#include <vector>

namespace Vyr::Devices {

using Texts = std::vector<std::string>;

/// An HLSL effect with those declarations and one pass.
inline std::string EffectWith(std::string_view declarations) {
    return std::string(declarations) + R"(
        float4 VS(float3 position : POSITION) : SV_Position { return float4(position, 1); }
        float4 PS() : SV_Target { return 1; }
        technique Main { pass P0 { VertexShader = compile vs_3_0 VS(); PixelShader = compile ps_3_0 PS(); } }
    )";
}

/// Runs the protocol of one draw, and answers the values that the context's diagnostic device was sent.
inline std::vector<DeviceCall> RunDraw(ADrawContext& context, const EffectInstance& instance) {
    IRenderEffect& effect = *instance.Effect(context.VirtualDevice());
    effect.Activate(context, false);
    instance.Apply(context);
    for (int pass = 0; pass < effect.GetPassCount(context); ++pass) {
        effect.ActivatePass(context, pass);
    }
    effect.PassesFinished(context);

    std::vector<DeviceCall> calls = Test::Diag(&context.VirtualDevice()).TakeCalls();
    std::erase_if(calls, [](const DeviceCall& call) { return !call.name.starts_with("Activate"); });
    return calls;
}

inline Texts TextsOf(const std::vector<DeviceCall>& calls) {
    Texts texts;
    for (const DeviceCall& call : calls) {
        texts.push_back(call.Text());
    }
    return texts;
}

/// Keeps the last single float and pair of floats sent; takes every other call and drops it.
class LastValueTarget : public IParameterActivationTarget {
public:
    using P = const AParameter&;
    void ActivateFloat(P, float value) override { lastFloat = value; }
    void ActivateFloat2(P, const vec2<float>& value) override { lastFloat2 = value; }
    void ActivateBool(P, bool) override {}
    void ActivateBoolArray(P, const bool*, int) override {}
    void ActivateInt(P, int) override {}
    void ActivateIntArray(P, const int*, int) override {}
    void ActivateFloatArray(P, const float*, int) override {}
    void ActivateFloat2Array(P, const vec2<float>*, int) override {}
    void ActivateFloat3(P, const vec3<float>&) override {}
    void ActivateFloat3Array(P, const vec3<float>*, int) override {}
    void ActivateFloat4(P, const vec4<float>&) override {}
    void ActivateFloat4Array(P, const vec4<float>*, int) override {}
    void ActivateMatrix(P, const mat4<float>&) override {}
    void ActivateMatrixArray(P, const mat4<float>*, int) override {}
    void ActivateTexture(P, IBaseRaster*, bool, bool) override {}
    void ActivateTextureArray(P, IBaseRaster* const*, const bool*, const bool*, int) override {}
    void ActivateSampler(P, ASamplerState*) override {}
    void ActivateStruct(P, const void*, int, int) override {}
    void ActivateStructArray(P, const void*, int) override {}

    float lastFloat = -1;
    vec2<float> lastFloat2{-1, -1};
};

/// A diagnostic device, and a draw context whose view and projection are the identity.
class EffectTest : public Test::DeviceTest {
protected:
    explicit EffectTest(const DiagnosticSetup& setup = {}) : DeviceTest(setup) {
        mContext->ViewMatrix(new SharedMatrix);
        mContext->ProjMatrix(new SharedMatrix);
    }

    EffectCache& Effects() const { return mDevice->Caches().Effects(); }

    /// Throws, which fails the test, when the text does not compile.
    AFXEffect& Compile(std::string_view text) const {
        IRenderEffect* effect = AcquireEffect(mDevice, text.data(), static_cast<int>(text.size()));
        return effect ? *InterfaceCast<AFXEffect>(effect) : throw std::runtime_error("no effect");
    }

    AutoPtr<EffectInstance> InstanceWith(std::string_view declarations) const {
        return Compile(EffectWith(declarations)).NewInstance();
    }

    /// What one draw sends, as texts such as "ActivateFloat(opacity, 0.5)".
    Texts Draw(const EffectInstance& instance) const { return TextsOf(RunDraw(*mContext, instance)); }

    /// The names of the parameters that one draw sends, separated by blanks.
    std::string DrawNames(const EffectInstance& instance) const {
        std::string names;
        for (const DeviceCall& call : RunDraw(*mContext, instance)) {
            names += (names.empty() ? "" : " ") + std::get<std::string>(call.arguments.at(0));
        }
        return names;
    }

    const AutoPtr<ADrawContext> mContext = new ADrawContext(mDevice);
};

inline const KStringA kCount("COUNT"), kThree("3");

/// Two techniques, the second of two passes, and an array whose size a macro gives.
inline constexpr std::string_view kTwoTechniques = R"(
    #ifdef COUNT
    float weights[COUNT];
    #endif
    cbuffer Frame { float4x4 wvp : WorldViewProjection; }
    float3 tint : Tint < string UIName = "Tint"; int Order = 2; > = {1, 0.5, 0};
    struct Textured { float3 position : POSITION; float2 uv : TEXCOORD1; float order : PSIZE; };
    float4 VSPlain(float3 position : POSITION) : SV_Position { return 0; }
    float4 VSTextured(Textured input) : SV_Position { return 0; }
    technique Plain { pass P0 { VertexShader = compile vs_3_0 VSPlain(); } }
    technique Twice < float Cost = 2; > {
        pass P0 { VertexShader = compile vs_3_0 VSPlain(); }
        pass P1 < string Script = "second"; > { VertexShader = compile vs_3_0 VSTextured(); }
    })";

/// Compiles texts in memory through the effect cache.
class EffectCacheTest : public EffectTest {
protected:
    static IRenderEffect* Acquire(AVirtualDevice* device, std::string_view text,
                                  const wchar_t* technique = nullptr, std::vector<ShaderMacro> macros = {}) {
        return device->Caches().Effects().Acquire(text.data(), static_cast<int>(text.size()),
                                                  Intern(technique), macros.data(),
                                                  static_cast<int>(macros.size()), device);
    }

    const Vyr::Test::ScratchFolder mFolder;
};

} // namespace Vyr::Devices
