// Where a direction from an IES light reads its profile, a snippet of the photometric lights.

#ifndef PHOTO_IES_COORDINATES
#define PHOTO_IES_COORDINATES
float2 photoIESCoordinates(float3 s) {
    const float PI = 3.14159265358979;
    float latitude = acos(s.z) / PI;
    float longitude = atan2(s.y, -s.x) / (2.0 * PI);
    longitude += longitude < 0.0 ? 1.0 : 0.0;
    return float2(latitude, 1.0 - longitude);
}
#endif
