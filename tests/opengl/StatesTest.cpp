/*
 * Draws simple shapes through the device under a chosen blend, depth, stencil or rasterizer state
 * and compares the pixels read back with values worked out by hand. Inside a Render or RenderInto
 * callback, a state governs the shapes drawn after it. mBackground is the colour that blending
 * finds in the target, and reading mDepthTarget gives depth in x and the stencil value, as a whole
 * number, in y. Pixel rows count from the top of a 32 by 32 picture.
 */
#include "opengl/OpenGLTest.h"
#include "vyr/objects/Scope.h"
#include "vyr/states/DeviceState.h"

#include <epoxy/gl.h>

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;
using OpenGLStates = OpenGLTest;

Color Saturate(const Color& color) {
    return Clamp(color, Color(0, 0, 0, 0), kWhite);
}

TEST_F(OpenGLStates, PredefinedBlendStatesFollowTheirEquations) {
    // These values tell the two over states apart: BlendOver gives red 0.4 + 0.2 * 0.6 = 0.52,
    // while BlendMultOver first scales the source by its alpha and gives 0.16 + 0.12 = 0.28.
    const Color s(0.4f, 0.2f, 0.6f, 0.4f);
    const Color d = mBackground = Color(0.2f, 0.8f, 0.6f, 0.6f);
    const std::pair<std::string_view, Color> cases[] = {
        {"BlendOff", s},
        {"ColorOff", d},
        {"ColorOn", s},
        {"BlendOver", s + d * (1 - s.w)},
        {"BlendMultOver", Color(s.xyz() * s.w, s.w) + d * (1 - s.w)},
        {"BlendAdd", s + d},
        {"BlendSubtract", s - d},
        {"BlendReverseSubtract", d - s},
    };
    for (const auto& [state, expected] : cases) {
        const Image picture = Render([&, state = state] {
            UseState(state);
            Cover(s);
        });
        EXPECT_THAT(picture, AllPixels(Saturate(expected))) << state;
    }
}

TEST_F(OpenGLStates, EachTargetCanBlendOnItsOwn) {
    const auto both = MakeInstance(R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute fragOutS { vec4 ColorOut[2]; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1); } }
        GLSLShader PS { void main() { ColorOut[0] = vec4(1, 1, 1, 1); ColorOut[1] = vec4(8, 4, 2, 1); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out none) = VS;
            PixelShader (in none, out fragOutS) = PS;
        } })");
    const AutoPtr<ABlendState> state = new ABlendState(mDevice);
    state->IndependentBlendEnable(true);
    // Blending stays off for the first target, so only the mask acts there: the shader's white
    // gets through in green and alpha, and red and blue keep the background's zeros.
    state->SetWriteMask(0, EColorWriteEnable::Green | EColorWriteEnable::Alpha);
    state->SetBlendEnable(1, true);
    // The blend factor scales colour alone, as alpha has a source factor of its own, left at one.
    // The second output (8, 4, 2, 1) becomes (8 * 0.5, 4 * 0.25, 2 * 0, 1) = (4, 1, 0, 1), which
    // needs a float target to hold the 4.
    state->SourceBlend(1, EBlend::BlendFactor);
    state->BlendFactor({0.5f, 0.25f, 0, 0});
    const auto second = MakeTarget(EFORMAT_R32G32B32A32_FLOAT);

    RenderInto({mColorTarget, second}, nullptr, [&] {
        mDevice->SetBlendState(state);
        Draw(MakeQuad(), both);
    });
    EXPECT_THAT(ReadBack(mColorTarget), AllPixels(kGreen));
    EXPECT_THAT(ReadBack(second), AllPixels({4, 1, 0, 1}));

    // Without independent blending, the first target's equation is every target's.
    const AutoPtr<ABlendState> shared = new ABlendState(mDevice);
    shared->SetBlendEnable(0, true);
    shared->SourceBlend(0, EBlend::BlendFactor);
    shared->BlendFactor({0.5f, 0.25f, 0, 0});
    RenderInto({mColorTarget, second}, nullptr, [&] {
        mDevice->SetBlendState(shared);
        Draw(MakeQuad(), both);
    });
    EXPECT_THAT(ReadBack(mColorTarget), AllPixels({0.5f, 0.25f, 0, 1}));
    EXPECT_THAT(ReadBack(second), AllPixels({4, 1, 0, 1}));
}

TEST_F(OpenGLStates, WriteMasksAndAlphaFactorsKeepToTheirChannels) {
    using enum EColorWriteEnable;
    const Color s(0.25f, 0.5f, 0.75f, 0.5f);
    const Color d = mBackground = Color(0.5f, 0.25f, 1, 0.75f);
    const std::pair<std::function<void(ABlendState&)>, Color> cases[] = {
        {[](ABlendState& state) { state.SetWriteMask(0, Red | Alpha); }, Color(s.x, d.y, d.z, s.w)},
        {[](ABlendState& state) { state.SetWriteMask(0, Blue); }, Color(d.x, d.y, s.z, d.w)},
        {[](ABlendState& state) {
             state.SetBlendEnable(0, true);
             state.AlphaSourceBlend(0, EBlend::Zero);
             state.AlphaDestinationBlend(0, EBlend::One);
         },
         Color(s.xyz(), d.w)},
        {[](ABlendState& state) {
             state.SetBlendEnable(0, true);
             state.SourceBlend(0, EBlend::Zero);
             state.DestinationBlend(0, EBlend::One);
             state.AlphaDestinationBlend(0, EBlend::One);
             // Only alpha subtracts: 0.5 - 0.75 is negative and is stored as 0. Colour still adds,
             // 0 * s + 1 * d, and stays as it was.
             state.AlphaBlendOperation(0, EBlendOperation::Subtract);
         },
         Color(d.xyz(), 0)},
        {[](ABlendState& state) {
             state.SetBlendEnable(0, true);
             // Colour is scaled by one minus the factor, (0.5, 0.75, 1), and alpha by the factor's
             // own alpha of 0.5, so the result is (0.125, 0.375, 0.75, 0.25).
             state.SourceBlend(0, EBlend::InvBlendFactor);
             state.AlphaSourceBlend(0, EBlend::BlendFactor);
             state.BlendFactor({0.5f, 0.25f, 0, 0.5f});
         },
         Color(s.x * 0.5f, s.y * 0.75f, s.z, s.w * 0.5f)},
    };
    for (int i = 0; const auto& [configure, expected] : cases) {
        const AutoPtr<ABlendState> state = new ABlendState(mDevice);
        configure(*state);
        const Image picture = Render([&] {
            mDevice->SetBlendState(state);
            Cover(s);
        });
        EXPECT_THAT(picture, AllPixels(expected)) << i++;
    }
}

TEST_F(OpenGLStates, PredefinedDepthStatesTestAndWrite) {
    struct Case {
        std::string_view state;
        std::array<bool, 3> passes; // nearer, equal, farther
        bool writes;
    };
    constexpr Case kCases[] = {{"ZOff", {1, 1, 1}, false},          {"ZLess", {1, 0, 0}, true},
                               {"ZLessEqual", {1, 1, 0}, true},     {"ZGreater", {0, 0, 1}, true},
                               {"ZGreaterEqual", {0, 1, 1}, true},  {"ZLessNoW", {1, 0, 0}, false},
                               {"ZLessEqualNoW", {1, 1, 0}, false}, {"ZGreaterNoW", {0, 0, 1}, false},
                               {"ZAlways", {1, 1, 1}, true}};
    constexpr float kDepths[] = {0.25f, 0.5f, 0.75f};
    for (const Case& test : kCases) {
        const Image picture = Render([&] {
            Cover(kRed, 0.5f);
            UseState(test.state);
            for (int i = 0; i < 3; ++i) {
                // Each strip is half a unit of clip space, 8 of the 32 pixels, so the samples at x
                // = 4, 12 and 20 fall in the middle of strips nearer than, equal to and farther
                // than the red at 0.5.
                DrawFlat(MakeQuad(-1 + 0.5f * i, -1, -0.5f + 0.5f * i, 1, kDepths[i]), kGreen);
            }
        });
        const Image depth = ReadBack(mDepthTarget);
        for (int i = 0; i < 3; ++i) {
            EXPECT_THAT(picture.At(4 + 8 * i, 9), IsColor(test.passes[i] ? kGreen : kRed)) << test.state << i;
            // A passing strip changes the stored depth only if the state writes: under ZLess the
            // near strip leaves 0.25, under ZLessNoW it turns green yet leaves 0.5.
            EXPECT_NEAR(depth.At(4 + 8 * i, 9).x, test.passes[i] && test.writes ? kDepths[i] : 0.5f, 1e-6f)
                << test.state << i;
        }
    }
}

TEST_F(OpenGLStates, StencilOperationsChangeTheValue) {
    using enum EStencilOperation;
    struct Case {
        _SStencilOperation face;
        int before, after;
        ECompare depthFunction = ECompare::Always;
        std::uint8_t readMask = 0xFF, writeMask = 0xFF;
    };
    // The reference is 42, or 0x2A, throughout. Inverting 7 gives 255 - 7 = 248. With write mask
    // 0x0F, replacing 0xF0 changes only the low half and gives 0xFA. With read mask 0x0F, 0x1A
    // matches the reference, A against A, and is replaced whole, whereas 0x1B fails and is kept.
    const Case kCases[] = {
        {{.StencilPassOp = Keep}, 7, 7},
        {{.StencilPassOp = ZeroStencil}, 7, 0},
        {{.StencilPassOp = Replace}, 7, 42},
        {{.StencilPassOp = Invert}, 7, 248},
        {{.StencilPassOp = Increment}, 255, 0},
        {{.StencilPassOp = Decrement}, 0, 255},
        {{.StencilPassOp = Increment}, 7, 8},
        {{.StencilPassOp = IncrementSaturation}, 255, 255},
        {{.StencilPassOp = DecrementSaturation}, 0, 0},
        // Each outcome has its own operation.
        {{.StencilFailOp = Replace, .StencilDepthFailOp = Invert, .StencilFunction = ECompare::Never}, 7, 42},
        {{.StencilFailOp = Invert, .StencilDepthFailOp = Replace, .StencilPassOp = ZeroStencil},
         7,
         42,
         ECompare::Never},
        // The masks: only the low bits are compared and written.
        {{.StencilPassOp = Replace}, 0xF0, 0xFA, ECompare::Always, 0xFF, 0x0F},
        {{.StencilPassOp = Replace, .StencilFunction = ECompare::Equal}, 0x1A, 42, ECompare::Always, 0x0F},
        {{.StencilPassOp = Replace, .StencilFunction = ECompare::Equal}, 0x1B, 0x1B, ECompare::Always, 0x0F},
    };
    for (const Case& test : kCases) {
        const AutoPtr<ADepthStencilState> state = new ADepthStencilState(mDevice);
        state->StencilEnable(true);
        state->ReferenceStencil(42);
        state->StencilFrontFaceOp(&test.face);
        state->DepthFunction(test.depthFunction);
        state->StencilReadMask(test.readMask);
        state->StencilWriteMask(test.writeMask);
        Render([&] {
            mDevice->ClearTargets(EClearFlags::Stencil, kClear, 1, test.before);
            mDevice->SetDepthStencilState(state);
            Cover(kRed);
        });
        EXPECT_EQ(ReadBack(mDepthTarget).At(3, 3).y, test.after)
            << ToBits(test.face.StencilPassOp) << " from " << test.before;
    }
}

TEST_F(OpenGLStates, StencilMasksWhatBackFacesMarked) {
    const auto stencil = [&](const _SStencilOperation& front, const _SStencilOperation& back) {
        const AutoPtr<ADepthStencilState> state = new ADepthStencilState(mDevice);
        state->DepthEnable(false);
        state->StencilEnable(true);
        state->ReferenceStencil(1);
        state->StencilFrontFaceOp(&front);
        state->StencilBackFaceOp(&back);
        mDevice->SetDepthStencilState(state);
    };
    const Image picture = Render([&] {
        // Culling has to be off, or the mirrored quad would be dropped before it could mark the
        // stencil.
        UseState("FillNoCull");
        // Front faces keep the stencil and back faces write 1, so of the two quads just the left
        // one leaves a mark for the green cover to find.
        stencil({}, {.StencilPassOp = EStencilOperation::Replace});
        DrawFlat(MakeQuad(0, 0, -1, 1), kRed); // mirrored: a back face
        DrawFlat(MakeQuad(0, 0, 1, 1), kRed);
        stencil({.StencilFunction = ECompare::Equal}, {});
        Cover(kGreen);
    });
    EXPECT_THAT(picture, SamePixels(Blank().Fill(0, 0, 16, 16, kGreen).Fill(16, 0, 32, 16, kRed)));
}

TEST_F(OpenGLStates, CullingFollowsTheSystemsFrontFace) {
    // Bottom left, up, then right is clockwise with y pointing up. The corners reach 3, so this
    // one triangle covers the whole target and is either drawn on every pixel or culled.
    const std::vector<float> corners = {-1, -1, 0.5f, -1, 3, 0.5f, 3, -1, 0.5f};
    const auto clockwise = MakeMesh(EPrimitiveType::TriangleList, EVertexFormat::Position, corners);
    const auto isDrawn = [&](std::string_view state) {
        return Render([&] {
                   UseState(state);
                   DrawFlat(clockwise, kRed);
               }).Count(kRed) == mWidth * mHeight;
    };
    EXPECT_TRUE(isDrawn("FillCullCCW"));
    EXPECT_FALSE(isDrawn("FillCullCW"));
    for (const bool frontIsCounterClockwise : {false, true}) {
        const ScopedValue front(ObjModel::mFrontIsCCW, frontIsCounterClockwise);
        EXPECT_TRUE(isDrawn("FillNoCull"));
        // The triangle is clockwise, hence a back face exactly when front faces are
        // counter-clockwise: FillCullBack then drops it and FillCullFront keeps it.
        EXPECT_NE(isDrawn("FillCullBack"), frontIsCounterClockwise);
        EXPECT_EQ(isDrawn("FillCullFront"), frontIsCounterClockwise);
    }
}

TEST_F(OpenGLStates, PointsTakeTheRasterizersSize) {
    const AutoPtr<ARasterizerState> large = new ARasterizerState(mDevice);
    large->PointSize(4);
    // Also after a program that sets its own size.
    const auto sized = MakeInstance(R"(
        attribute vertexInS { vec3 position : POSITION; }
        attribute fragOutS { vec4 ColorOut; }
        GLSLShader VS { void main() { gl_Position = vec4(position, 1); gl_PointSize = 2; } }
        GLSLShader PS { void main() { ColorOut = vec4(0, 1, 0, 1); } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out none) = VS;
            PixelShader (in none, out fragOutS) = PS;
        } })");
    const auto point = [&](float x, float y) {
        return MakeMesh(EPrimitiveType::PointList, EVertexFormat::Position, {x, y, 0.5f});
    };
    const Image picture = Render([&] {
        mDevice->SetRasterizerState(large);
        // This point is centred on pixel corner (8, 8), so the program's size 2 fills 7 to 9. The
        // next, at (16, 16), must take the state's size 4 and fill 14 to 18, even though a program
        // with its own size ran just before.
        Draw(point(-0.5f, 0.5f), sized);
        DrawFlat(point(0, 0), kRed);
    });
    EXPECT_THAT(picture, SamePixels(Blank().Fill(7, 7, 9, 9, kGreen).Fill(14, 14, 18, 18, kRed)));
    // A driver may take the rasterizer's size where the program writes none: ask the context itself.
    EXPECT_FALSE(glIsEnabled(GL_PROGRAM_POINT_SIZE));
}

TEST_F(OpenGLStates, WireframeLeavesTheInsideEmpty) {
    const float edge = 1 - 2 * 4.5f / mWidth; // through the centres of the fifth pixels from the sides
    const Image picture = Render([&] {
        UseState("WireNoCull");
        DrawFlat(MakeQuad(-edge, -edge, edge, edge), kRed);
    });
    EXPECT_THAT(picture.At(16, 4), IsColor(kRed));
    // This pixel lies inside the outline and off both diagonals, either of which may be the edge
    // shared by the quad's two triangles. Its centre (20.5, 8.5) sums to 29, where the rising
    // diagonal has 32.
    EXPECT_THAT(picture.At(20, 8), IsColor(kClear));
}

TEST_F(OpenGLStates, ViewportAndScissorCountFromTheTopLeft) {
    const _Box2 viewport(4, 2, 20, 10);
    // Boxes are left, top, right, bottom. The scissor reaches to 40, past the viewport, so the
    // green must end at 20. OpenGL's usual origin is the bottom left, from which rows 2 to 10
    // would be 22 to 30; boxes away from the middle reveal a missed flip.
    const _Box2 scissor(10, 6, 40, 9);
    const Image picture = Render([&] {
        mDevice->SetViewport(&viewport);
        mDevice->SetScissorRect(&scissor);
        Cover(kRed);
        UseState("FillNoCullScissor");
        Cover(kGreen, 0.25f);
    });
    EXPECT_THAT(picture, SamePixels(Blank().Fill(4, 2, 20, 10, kRed).Fill(10, 6, 20, 9, kGreen)));
}

TEST_F(OpenGLStates, ClearingIgnoresTheStatesAndLeavesThemInForce) {
    const _Box2 scissor(0, 0, 8, 8);
    const Image picture = Render([&] {
        // Each of these would narrow a plain OpenGL clear: the scissor to 8 by 8 pixels, ColorOff
        // by masking colour and ZLessNoW by masking depth.
        mDevice->SetScissorRect(&scissor);
        UseState("FillNoCullScissor");
        UseState("ColorOff");
        UseState("ZLessNoW");
        // Drawing here applies the states even if the device puts them off until a draw, so the
        // clear meets them in force.
        Cover(kRed);
        mDevice->ClearTargets(EClearFlags::All, kBlue, 0.75f);
        // No red may appear: had the clear left colour writes switched on, this cover would show.
        Cover(kRed);
    });
    EXPECT_THAT(picture, AllPixels(kBlue));
    EXPECT_THAT(ReadBack(mDepthTarget), AllPixels({0.75f, 0, 0, 1}, 1e-6f));
}

TEST_F(OpenGLStates, DepthRangeAndBiasMoveTheStoredDepth) {
    const AutoPtr<ARasterizerState> biased = new ARasterizerState(mDevice);
    biased->DepthBias(0.01f);
    Render([&] {
        // Depth 0.5 in the range 0.5 to 1 is stored as 0.5 + 0.5 * 0.5 = 0.75. The bias is added
        // after that mapping, so the right half ends at about 0.76 or 0.77.
        mDevice->SetDepthRange({0.5f, 1});
        DrawFlat(MakeQuad(-1, -1, 0, 1, 0.5f), kRed);
        mDevice->SetRasterizerState(biased);
        DrawFlat(MakeQuad(0, -1, 1, 1, 0.5f), kRed);
    });
    const Image depth = ReadBack(mDepthTarget);
    EXPECT_NEAR(depth.At(4, 4).x, 0.75f, 1e-6f);
    // The driver's unit of bias is one or two steps of the depth buffer.
    EXPECT_THAT(depth.At(20, 4).x, testing::AllOf(testing::Gt(0.7599f), testing::Lt(0.7701f)));
}

TEST_F(OpenGLStates, ASlopedFaceIsBiasedByItsSlope) {
    const AutoPtr<ARasterizerState> biased = new ARasterizerState(mDevice);
    biased->CullMode(ECull::None);
    biased->SlopeScaledDepthBias(2);
    // The depth rises by 0.5 across the 32 pixels.
    const std::vector<float> corners = {-1, -1, 0.25f, 1, -1, 0.75f, 1,  1, 0.75f,
                                        -1, -1, 0.25f, 1, 1,  0.75f, -1, 1, 0.25f};
    const auto sloped = MakeMesh(EPrimitiveType::TriangleList, EVertexFormat::Position, corners);
    Render([&] {
        mDevice->SetRasterizerState(biased);
        DrawFlat(sloped, kRed);
    });
    // One pixel in x adds 0.5 / 32 = 0.015625. At the centre of pixel 8 the face has 0.25 + 0.1328
    // = 0.3828, and twice the slope adds 0.03125, giving 0.4141. The tolerance of 0.002 is far
    // below that bias.
    const float slope = 0.5f / mWidth;
    EXPECT_NEAR(ReadBack(mDepthTarget).At(8, 16).x, 0.25f + 8.5f * slope + 2 * slope, 2e-3f);
}

TEST_F(OpenGLStates, TheWholeDepthRangeIsSentAgainAfterAChange) {
    // A context starts with the whole range, so returning to it is a change that has to reach the driver.
    const Image picture = Render([&] {
        mDevice->SetDepthRange({0.5f, 1});
        // Drawing here makes the driver use the narrow range, storing 0.625. If the whole range
        // were not sent again, the second cover would store 0.75 instead of 0.5.
        Cover(kRed, 0.25f);
        mDevice->SetDepthRange({0, 1});
        UseState("ZAlways");
        Cover(kGreen, 0.5f);
    });
    EXPECT_THAT(picture, AllPixels(kGreen));
    EXPECT_THAT(ReadBack(mDepthTarget), AllPixels({0.5f, 0, 0, 1}, 1e-6f));
}

TEST_F(OpenGLStates, DepthBiasFollowsTheDepthTargetsPrecision) {
    const AutoPtr<ARasterizerState> biased = new ARasterizerState(mDevice);
    biased->DepthBias(0.01f);
    // The number of depth steps that makes 0.01 depends on the format: at 16 bits it is about 655.
    // A number worked out for another precision would give a wrong depth here.
    const auto shallow = MakeTarget(EFORMAT_D16);
    ATarget* const color = mColorTarget;
    const Image picture = Render([&] {
        mDevice->SetRasterizerState(biased);
        Cover(kRed, 0.5f);
        // The same state in a target of other precision.
        mDevice->SetTargets(1, &color, shallow);
        mDevice->ClearTargets(EClearFlags::All, mBackground);
        Cover(kRed, 0.5f);
        // Neither probe reaches the biased depth, which is one or two hundredths further.
        UseState("FillNoCull");
        UseState("ZGreater");
        // Green lands here only if the red lies nearer than 0.505, that is with too little bias,
        // and in the next probe only if it lies beyond 0.53, with too much.
        Cover(kGreen, 0.505f);
        UseState("ZLess");
        Cover(kGreen, 0.53f);
    });
    EXPECT_THAT(picture, AllPixels(kRed));
}

TEST_F(OpenGLStates, WithoutDepthClippingTheFarSideIsClamped) {
    const AutoPtr<ARasterizerState> clamped = new ARasterizerState(mDevice);
    clamped->DepthClipEnable(false);
    for (const bool clips : {true, false}) {
        const Image picture = Render([&] {
            // A depth clamped to 1 would not pass a less-than test against a buffer cleared to 1,
            // so the depth test is taken out of play.
            UseState("ZAlways");
            if (!clips) {
                mDevice->SetRasterizerState(clamped);
            }
            // 1.5 lies beyond the far plane: with clipping nothing is drawn and the background
            // stays, without it the cover appears.
            Cover(kRed, 1.5f);
        });
        EXPECT_THAT(picture, AllPixels(clips ? kClear : kRed)) << clips;
    }
}

} // namespace
} // namespace Vyr::Test
