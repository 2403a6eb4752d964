//**************************************************************************
//
// Effect generated from a shade fragment graph.
//
// Each stage below is written from the fragments that compute it; the
// technique at the end joins them into one pass.
//
// Changes to this text are lost when the effect is compiled again.
//
//**************************************************************************

//
// Compiled Fragment: xmlBlinn_________________xmlBlinn__________________0ambientShader_distantLight_ManyLight
//

////////////////////// 
// xmlBlinn_________________xmlBlinn__________________0ambientShader_distantLight_ManyLight_VS

struct vertexInS 
{ 
    float3 Pm : POSITION; 
    float3 Nm : NORMAL; 
}; 
 
//  Declarations 
struct vertOutS 
{ 
    float3 Nw : TEXCOORD0; 
    float3 Vw : TEXCOORD1; 
    float4 Pc : SV_Position; 
}; 
 

//  Globals 
extern float4x4 WorldIT : worldinversetranspose; 
extern float3 cameraPosition : worldcameraposition; 
extern float4x4 World : world; 
extern float DepthPriority : DepthPriority; 
extern float4x4 WorldViewProj : worldviewprojection; 

//  Fragments 
float3 iNw(float3 v, float4x4 m) { return mul(float4(v, 0.0), m).xyz; }

float3 iVw(float3 Pm, float3 cameraPosition, float4x4 world) {
    return cameraPosition - mul(float4(Pm, 1.0), world).xyz;
}

float4 iPcPriority(float3 pm, float depthPriority, float4x4 worldViewProjection) {
    float4 P = mul(float4(pm, 1.0), worldViewProjection);
    P.z = P.z - P.w * 1.0 * depthPriority;
    return P;
}



 // Vertex Shader 
 vertOutS xmlBlinn_________________xmlBlinn__________________0ambientShader_distantLight_ManyLight_VS( vertexInS inputs ) 
 { 

     // ShaderBody 
    vertOutS s_vertOutS1154; 
    s_vertOutS1154.Nw = iNw( inputs.Nm, WorldIT ); 
    s_vertOutS1154.Vw = iVw( inputs.Pm, cameraPosition, World ); 
    s_vertOutS1154.Pc = iPcPriority ( inputs.Pm, DepthPriority, WorldViewProj ); 

    return s_vertOutS1154; 
 } 

////////////////////// 
// xmlBlinn_________________xmlBlinn__________________0ambientShader_distantLight_ManyLight

struct fragInS 
{ 
    float3 Nw : TEXCOORD0; 
    float3 Vw : TEXCOORD1; 
}; 
 
//  Declarations 
struct irradiance {
    float3 diffuseI;
    float3 specularI;
    float3 L;
    float shadowFrac;
    float3 directDiffuseI;
    float3 directSpecularI;
};

//  Globals 
extern float ambientCoeff = 0.0; 
extern float diffuseCoeff = 1.0; 
extern float specularCoeff = 1.0; 
extern float extraOpacity = 1.0; 
extern float4 diffuseColor = float4(0.8, 0.6, 0.4, 1.0); 
extern float3 specularColor = float3(0.9, 0.7, 1.0); 
extern float3 emissionColor = float3(0.0, 0.0, 0.0); 
extern float3 ambientShader_0_fiu_ambientIn = float3(0.1, 0.1, 0.1); 
extern float3 IrradianceEnvGain = float3(1.0, 1.0, 1.0); 
extern float distantLight_0_fiu_intensity = 1.0; 
extern float3 distantLight_0_fiu_color = float3(0.02, 0.03, 0.025); 
extern float3 distantLight_0_fiu_specularColor = float3(0.02, 0.01, 0.015); 
extern float3 distantLight_0_fiu_direction = float3(0.51449573, 0.0, 0.8574929); 
extern bool physicallyBasedDiffuse = 0; 
extern float specularPower = 20.0; 
extern float3 GlossyEnvGain = float3(1.0, 1.0, 1.0); 
extern float3 RadianceEnvGain = float3(1.0, 1.0, 1.0); 

//  Fragments 
float3 ambientShader(float3 color) { return color; }

float3 Nw(float3 iNw) { return normalize(iNw); }

#ifndef LIT_IRRADIANCE
#define LIT_IRRADIANCE
irradiance litIrradiance(float3 diffuseI, float3 specularI, float3 L) {
    irradiance result;
    result.diffuseI = diffuseI;
    result.specularI = specularI;
    result.L = L;
    result.shadowFrac = 1.0;
    result.directDiffuseI = diffuseI;
    result.directSpecularI = specularI;
    return result;
}
#endif

irradiance distantLight(float intensity, float3 color, float3 specular, float3 spotDirection) {
    return litIrradiance(color * intensity, specular * intensity, normalize(-spotDirection));
}

float3 Vw(float3 iVw) { return normalize(iVw); }

float3 HVector(float3 L, float3 V) { return normalize(L + V); }

float4 shaderGeom(float3 N, float3 L, float3 V, float3 H) {
    return saturate(float4(dot(N, L), dot(N, V), dot(N, H), dot(V, H)));
}

float3 lambertianDiffuse(float4 NL_NV_NH_VH, float3 diffuseI, bool physicallyBased) {
    float k = physicallyBased ? 1.0 / 3.141592654 : 1.0;
    return NL_NV_NH_VH.x * diffuseI * k;
}

float blinnLobe(float4 NL_NV_NH_VH, float m) {
    float s = (m + 4.0) * pow(NL_NV_NH_VH.z, m) / 50.0;
    return saturate(s * NL_NV_NH_VH.x);
}

float3 DGF_DOnly(float d, float3 specularI) { return specularI * d; }

float4 add_ADSR(float ka, float kd, float ks, float extraOpacity, float4 Cd, float3 Cs, float3 Cemission,
                float3 ambientIn, float3 envIrradianceIn, float3 envIrradianceGain, float3 diffuseIn,
                float3 specularIn, float fresnelIn, float3 reflectionIn, float3 envGlossyIn,
                float3 envGlossyGain, float3 envRadianceIn, float3 envRadianceGain, float3 refractionIn) {
    float3 I = Cemission + (ambientIn + envIrradianceIn * envIrradianceGain) * ka * Cd.rgb;
    I += kd * diffuseIn * Cd.rgb;
    I += ks * specularIn * Cs;
    I += fresnelIn * (reflectionIn + envGlossyIn * envGlossyGain + envRadianceIn * envRadianceGain);
    I += (1.0 - fresnelIn) * refractionIn;
    return float4(I, Cd.a * extraOpacity);
}


 // Pixel Shader 
 float4 xmlBlinn_________________xmlBlinn__________________0ambientShader_distantLight_ManyLight( fragInS inputs ) : SV_Target
{ 
    //  Constants 
    float3 IrradianceEnv = float3(0.0, 0.0, 0.0); 
    float fresnelIn = 0.5; 
    float3 reflectionIn = float3(0.0, 0.0, 0.0); 
    float3 GlossyEnv = float3(0.0, 0.0, 0.0); 
    float3 RadianceEnv = float3(0.0, 0.0, 0.0); 
    float3 refractionIn = float3(0.0, 0.0, 0.0); 

     // ShaderBody 
    float3 v_ambientShader1144 = ambientShader( ambientShader_0_fiu_ambientIn ); 
    float3 v_Nw1147 = Nw( inputs.Nw ); 
    irradiance s_light1139; 
    s_light1139 = distantLight( distantLight_0_fiu_intensity, distantLight_0_fiu_color, distantLight_0_fiu_specularColor, distantLight_0_fiu_direction ); 
    float3 v_Vw1148 = Vw( inputs.Vw ); 
    float3 v_HVector1141 = HVector( s_light1139.L, v_Vw1148 ); 
    float4 v_shaderGeom1138 = shaderGeom( v_Nw1147, s_light1139.L, v_Vw1148, v_HVector1141 ); 
    float3 v_lambertianDiffuse1137 = lambertianDiffuse( v_shaderGeom1138, s_light1139.diffuseI, physicallyBasedDiffuse ); 
    float v_blinnLobe1143 = blinnLobe( v_shaderGeom1138, specularPower ); 
    float3 v_DGF_DOnly1142 = DGF_DOnly( v_blinnLobe1143, s_light1139.specularI ); 
 
    float4 v_addADSR1135 = add_ADSR( ambientCoeff, diffuseCoeff, specularCoeff, extraOpacity, diffuseColor, specularColor, emissionColor, v_ambientShader1144, IrradianceEnv, IrradianceEnvGain, v_lambertianDiffuse1137, v_DGF_DOnly1142, fresnelIn, reflectionIn, GlossyEnv, GlossyEnvGain, RadianceEnv, RadianceEnvGain, refractionIn ); 

    return v_addADSR1135; 
 } 



/////////////////////// Techniques /////// 
technique10 main
{ 
    pass P0 
    { 
        SetVertexShader( CompileShader( vs_5_0, xmlBlinn_________________xmlBlinn__________________0ambientShader_distantLight_ManyLight_VS() )); 
        SetGeometryShader( NULL ); 
        SetPixelShader( CompileShader( ps_5_0, xmlBlinn_________________xmlBlinn__________________0ambientShader_distantLight_ManyLight() )); 
    } 
 } 
