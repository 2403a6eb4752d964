// The draw context's alpha test.

#ifndef ALPHA_TEST_FXH
#define ALPHA_TEST_FXH

// The values of ECompare.
#define COMPARE_NEVER 1
#define COMPARE_LESS 2
#define COMPARE_EQUAL 3
#define COMPARE_LESS_EQUAL 4
#define COMPARE_GREATER 5
#define COMPARE_NOT_EQUAL 6
#define COMPARE_GREATER_EQUAL 7
#define COMPARE_ALWAYS 8

BEGIN_CONSTANTS(VYR_GroupAlphaTest_GlobalParams, b2)
    UNIFORM int gAlphaTestFunction : AlphaTestFunction = COMPARE_ALWAYS;
    UNIFORM float gAlphaTestReference : AlphaTestReference = 1.0;
END_CONSTANTS

bool PassesAlphaTest(float alpha) {
    const float tolerance = 1e-5;
    bool less = alpha < gAlphaTestReference - tolerance;
    bool greater = alpha > gAlphaTestReference + tolerance;

    if (gAlphaTestFunction == COMPARE_NEVER) return false;
    if (gAlphaTestFunction == COMPARE_LESS) return less;
    if (gAlphaTestFunction == COMPARE_EQUAL) return !less && !greater;
    if (gAlphaTestFunction == COMPARE_LESS_EQUAL) return !greater;
    if (gAlphaTestFunction == COMPARE_GREATER) return greater;
    if (gAlphaTestFunction == COMPARE_NOT_EQUAL) return less || greater;
    if (gAlphaTestFunction == COMPARE_GREATER_EQUAL) return !less;
    return true;
}

#endif
