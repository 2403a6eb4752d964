// A snippet that the light sources share.
//
// An irradiance record of two colours and a direction, lit and with the direct terms equal to the others.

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
