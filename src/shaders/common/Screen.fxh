// Directions on the screen, in pixels and with y up.

#ifndef SCREEN_FXH
#define SCREEN_FXH

float2 LeftOf(float2 direction) {
    return float2(-direction.y, direction.x);
}

// The vector between two clip positions, times the product of their w. Unlike the vector itself it still
// points the way in which the line is seen to run when one of them lies behind the eye.
float2 ScreenHeading(float4 from, float4 to, float2 viewportSize) {
    return ((to.xy - from.xy) * from.w - from.xy * (to.w - from.w)) * 0.5 * viewportSize;
}

#endif
