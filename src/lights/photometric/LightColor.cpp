/*
 * Converts a light's candela value to and from lux, lumens and watts, and keeps one colour as RGB
 * with HSV, YIQ and XYZ forms worked out on demand. RGB is the master form: every colour setter
 * writes it and marks the forms it did not set as stale. A getter converts only while its own bit
 * in mStale is set, then clears that bit.
 */
#include "vyr/lights/LightUtil.h"
#include "vyr/lights/LightingMode.h"

namespace Vyr::Devices {

// 100 candelas seen from a distance of 2 give 100 / (2 * 2) = 25 lux.
double LightIntensity::LuxValue(double distance) const {
    return LightUtil::CandelasToLuxs(mCandela, distance);
}

void LightIntensity::LuxValue(double lux, double distance) {
    mCandela = LightUtil::LuxsToCandelas(lux, distance);
}

double LightIntensity::LumensValue(const ALightingMode* mode) const {
    return mode ? mode->CandelasToLumens(mCandela) : 0;
}

// Without a mode the stored candelas stay as they are, though the getter then answers 0.
void LightIntensity::LumensValue(double lumens, const ALightingMode* mode) {
    if (mode) {
        mCandela = mode->LumensToCandelas(lumens);
    }
}

double LightIntensity::WattsValue(const ALightingMode* mode, double efficacy) const {
    return mode ? mode->CandelasToWatts(mCandela, efficacy) : 0;
}

void LightIntensity::WattsValue(double watts, const ALightingMode* mode, double efficacy) {
    if (mode) {
        mCandela = mode->WattsToCandelas(watts, efficacy);
    }
}

// Takes over RGB alone; the other forms are worked out again when asked for.
LightColorSet& LightColorSet::operator=(const LightColorSet& other) {
    RGBColor(other.mRGB);
    return *this;
}

void LightColorSet::RGBColor(const vec3<float>& rgb) {
    mRGB = rgb;
    mStale = StaleAll;
}

const vec3<float>& LightColorSet::HSVColor() {
    if (mStale & StaleHSV) {
        LightUtil::RGBtoHSV(mRGB, mHSV);
        mStale &= ~StaleHSV;
    }
    return mHSV;
}

// Keeps the HSV as given, because a trip through RGB loses the hue of a grey: (200, 0, 0.5) reads
// back with hue 200, where a fresh conversion would answer 0.
void LightColorSet::HSVColor(const vec3<float>& hsv) {
    mHSV = hsv;
    LightUtil::HSVtoRGB(hsv, mRGB);
    mStale = StaleYIQ | StaleXYZ;
}

const vec3<float>& LightColorSet::YIQColor() {
    if (mStale & StaleYIQ) {
        LightUtil::RGBtoYIQ(mRGB, mYIQ);
        mStale &= ~StaleYIQ;
    }
    return mYIQ;
}

void LightColorSet::YIQColor(const vec3<float>& yiq) {
    mYIQ = yiq;
    LightUtil::YIQtoRGB(yiq, mRGB);
    mStale = StaleHSV | StaleXYZ;
}

const vec3<float>& LightColorSet::XYZColor() {
    if (mStale & StaleXYZ) {
        mXYZ = LightUtil::mRGB2XYZ * mRGB;
        mStale &= ~StaleXYZ;
    }
    return mXYZ;
}

void LightColorSet::XYZColor(const vec3<float>& xyz) {
    mXYZ = xyz;
    mRGB = LightUtil::mXYZ2RGB * xyz;
    mStale = StaleHSV | StaleYIQ;
}

void LightColorSet::ColorTemperature(double kelvin, double luminance) {
    vec3<double> rgb;
    LightUtil::ConvertKelvinToRGB(kelvin, luminance, rgb);
    RGBColor(vec3<float>(rgb));
}

void LightColorSet::Preset(LampColorPreset preset) {
    vec3<double> rgb;
    LightUtil::ConvertPresetToRGB(preset, rgb);
    RGBColor(vec3<float>(rgb));
}

} // namespace Vyr::Devices
