/*
 * These tests check how the state bound to a device is captured in a block, printed as text and
 * compared with another block. A snapshot is dumped from the fixture's device, single fields may
 * be overwritten by hand, and the block then writes to files in a scratch folder that are read
 * back line by line. A full print has one tabbed name and value per line, while a difference has
 * two lines per differing field, with the block's own value first. A difference can leave its file
 * open, so the order of the calls decides when a file may be read and where the next text lands.
 */
#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/states/StateBlock.h"
#include "vyr/states/StateSetter.h"

#include <fstream>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

class StateBlock : public DeviceTest {
protected:
    AStateBlock Snapshot() {
        AStateBlock block;
        mDevice->DumpVyrState(block);
        return block;
    }

    /// The lines of a UTF-16 file of ASCII characters.
    static std::vector<std::string> LinesOf(const std::string& path) {
        // Binary mode keeps the stream from translating bytes, so each read below takes exactly
        // one two-byte unit in the machine's own byte order.
        std::ifstream file(path, std::ios::binary);
        std::vector<std::string> lines;
        std::string line;
        // The loop stops at the first incomplete read, so a missing file gives no lines and an odd
        // last byte is dropped.
        for (char16_t unit; file.read(reinterpret_cast<char*>(&unit), sizeof unit);) {
            if (unit == u'\n') {
                lines.push_back(std::exchange(line, {}));
            } else {
                // A unit outside ASCII stays visible as a question mark, so unexpected characters
                // make a comparison fail instead of vanishing.
                line += unit < 0x80 ? static_cast<char>(unit) : '?';
            }
        }
        // Text after the last newline is left out, so an unfinished line shows up as a missing
        // one.
        return lines;
    }

    // Must stay ahead of the two paths, because members are initialised in the order of their
    // declaration and both paths read it.
    const Vyr::Test::ScratchFolder mFolder;
    const std::string mFirst = mFolder.Root() + "/first";
    const std::string mSecond = mFolder.Root() + "/second";
};

TEST_F(StateBlock, PrintsTheBoundStates) {
    // Four different values, so that swapped fields would show: they are printed as the fail,
    // depth fail, pass and compare entries of the CCW face, while the other face keeps its
    // defaults.
    const _SStencilOperation back{EStencilOperation::ZeroStencil, EStencilOperation::Replace,
                                  EStencilOperation::Invert, ECompare::NotEqual};
    StateSetter setter(mDevice);
    setter.DepthBias(0.5f);
    setter.SlopeScaledDepthBias(-1.0f);
    setter.BlendOperation(0, EBlendOperation::ReverseSubtract);
    setter.AlphaBlendOperation(0, EBlendOperation::Subtract);
    setter.SourceBlend(0, EBlend::InvBlendFactor);
    setter.DestinationBlend(0, EBlend::SourceAlpha);
    setter.SetBlendEnable(0, true);
    setter.SetWriteMask(0, EColorWriteEnable::Red | EColorWriteEnable::Alpha);
    // Each channel becomes a byte, with red first: 1, 0, 0.5 and 1 give ff, 00, 7f and ff. Half of
    // 255 is 127.5, so 7f shows that the fraction is cut off.
    setter.BlendFactor({1.0f, 0.0f, 0.5f, 1.0f});
    setter.StencilBackFaceOp(&back);
    setter.StencilWriteMask(0x0F);
    // Each of these differs from a zero, which a field that went unwritten would show.
    setter.MultisampleEnable(true);
    setter.AntialiasedLineEnable(true);
    setter.ScissorEnable(true);
    setter.StencilEnable(true);
    setter.ReferenceStencil(5);
    setter.AlphaDestinationBlend(0, EBlend::InvSourceAlpha);
    setter.CommitNewStates();
    // The winding is a static that the snapshot reads, not something the setter commits. It is put
    // back before the first assertion, since a failing ASSERT leaves the test at once and would
    // pass the changed value on to later tests.
    const bool frontIsCCW = std::exchange(ObjModel::mFrontIsCCW, true);
    AStateBlock snapshot = Snapshot();
    ObjModel::mFrontIsCCW = frontIsCCW;

    ASSERT_EQ(snapshot.Output(mFirst.c_str()), 0);
    // The list fixes the order and the exact text of all 36 lines, padding included: floats fill
    // eight columns and masks show eight hex digits.
    EXPECT_THAT(LinesOf(mFirst), testing::ElementsAreArray({"CullMode\tCullBack",
                                                            "FrontCounterClockWise\ttrue",
                                                            "FillMode\tFillSolid",
                                                            "ColorInterpolatable/ShadeMode\ttrue",
                                                            "DepthBias\t    0.50",
                                                            "DepthBiasClamp(DX10)\tundefined",
                                                            "SlopeScaleDepthBias\tUndefined",
                                                            "DepthClipEnable\ttrue",
                                                            "AntiAliasedLineEnable\ttrue",
                                                            "MultiSampleAntiAlias\ttrue",
                                                            "ScissorTestEnable\ttrue",
                                                            "PointSize\t    1.00",
                                                            "BlendOpAlpha\tSubstract",
                                                            "DestBlendAlpha\tInvSourceAlpha",
                                                            "SrcBlendAlpha\tOne",
                                                            "BlendEnable\ttrue",
                                                            "BlendOp\tReverseSubstract",
                                                            "DestBlend\tSourceAlpha",
                                                            "SrcBlend\tInvBlendFactor",
                                                            "ColorWriteEnable\tRedAlpha",
                                                            "BlendFactor(RGBA)\t0xff007fff",
                                                            "DepthEnable\ttrue",
                                                            "DepthFunction\tLess",
                                                            "DepthWriteEnable\ttrue",
                                                            "CCWStencilDepthFailOp\tReplace",
                                                            "CCWStencilFailOp\tZeroStencil",
                                                            "CCWStencilFunction\tNotEqual",
                                                            "CCWStencilPassOP\tInvert",
                                                            "StencilEnable\ttrue",
                                                            "StencilDepthFailOp\tKeep",
                                                            "StencilFailOp\tKeep",
                                                            "StencilFunction\tAlways",
                                                            "StencilPassOp\tKeep",
                                                            "StencilReadMask\t0x000000ff",
                                                            "StencilWriteMask\t0x0000000f",
                                                            "StencilReference\t0x00000005"}));
}

TEST_F(StateBlock, ADifferenceLeavesItsFileOpenUntilTheNextIsOpened) {
    AStateBlock block = Snapshot(), other = block;
    // The fields are written in a different order from the one expected below, which shows that a
    // difference follows the block's own field order.
    other.Write(ESTATETYPE::DepthEnable, false);
    other.Write(ESTATETYPE::CullMode, 99);
    other.Write(ESTATETYPE::ColorWriteEnable, 0);

    EXPECT_FALSE(block.Diff(other, false, mFirst.c_str()));
    // Opening the second file closes the first, which is why the first can be read in full on the
    // next line.
    EXPECT_FALSE(block.Diff(other, false, mSecond.c_str()));
    EXPECT_THAT(LinesOf(mFirst), ElementsAre("CullMode\tCullBack", "CullMode\t0x00000063",
                                             "ColorWriteEnable\tRedGreenBlueAlpha", "ColorWriteEnable\tNone",
                                             "DepthEnable\ttrue", "DepthEnable\tfalse"));

    // With the second file still open, a null name sends the full print there and not to the debug
    // output.
    EXPECT_EQ(block.Output(nullptr), 0);
    // Three differing fields give 6 lines, and the full print adds its 36.
    EXPECT_EQ(LinesOf(mSecond).size(), 6u + 36u);

    // An empty name, like none, is the debug output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(block.Output(""), 0);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr("CullMode\tCullBack"));
}

// A value past the names of its field is shown as a number, and a field past the last is not written.
TEST_F(StateBlock, WhatHasNoNameIsANumberAndWhatHasNoFieldIsDropped) {
    AStateBlock block = Snapshot();
    AStateBlock before;
    before = block;
    // One index past the end and one before the start: both writes must leave the block as it was,
    // which the comparison with the earlier copy confirms.
    block.Write(ESTATETYPE::Count, 7);
    block.Write(static_cast<ESTATETYPE>(-1), 7);
    EXPECT_TRUE(block.Diff(before, false, nullptr));
    block.Write(ESTATETYPE::CullMode, 4);
    ASSERT_EQ(block.Output(mFirst.c_str()), 0);
    EXPECT_EQ(LinesOf(mFirst).front(), "CullMode\t0x00000004");
}

// A file is emptied as it is opened again, and keeps nothing of what was written before.
TEST_F(StateBlock, ADifferenceWrittenAgainReplacesTheFile) {
    AStateBlock block = Snapshot(), many = block, one = block;
    many.Write(ESTATETYPE::DepthEnable, false);
    many.Write(ESTATETYPE::CullMode, 99);
    many.Write(ESTATETYPE::ColorWriteEnable, 0);
    one.Write(ESTATETYPE::CullMode, 99);
    // The longer difference goes first, with 6 lines against the 2 that follow, so a file that was
    // not emptied would still show old lines.
    EXPECT_FALSE(block.Diff(many, false, mFirst.c_str()));
    EXPECT_FALSE(block.Diff(one, false, mFirst.c_str()));
    // A block equals itself, so the result is true. The call also opens another file and thereby
    // closes the first one for reading.
    EXPECT_TRUE(block.Diff(block, false, mSecond.c_str()));
    EXPECT_THAT(LinesOf(mFirst), ElementsAre("CullMode\tCullBack", "CullMode\t0x00000063"));
}

// Bits of a write mask past the four channels name nothing.
TEST_F(StateBlock, AMaskShowsOnlyItsChannels) {
    AStateBlock block = Snapshot();
    // 0xF5 is 1111 0101 in binary: the low four bits select red and blue, and the upper four must
    // add no text.
    block.Write(ESTATETYPE::ColorWriteEnable, 0xF5);
    ASSERT_EQ(block.Output(mFirst.c_str()), 0);
    EXPECT_THAT(LinesOf(mFirst), testing::Contains("ColorWriteEnable\tRedBlue"));
}

TEST_F(StateBlock, ReportsAFileThatCannotBeWritten) {
    AStateBlock block = Snapshot();
    // Nothing creates the first path in this test, so this one lies in a folder that does not
    // exist and cannot be opened.
    const std::string nowhere = mFirst + "/missing";
    EXPECT_EQ(block.Output(nowhere.c_str()), -1);
    // Comparing a block with itself would give true, so false can only come from the file that
    // failed to open.
    EXPECT_FALSE(block.Diff(block, false, nowhere.c_str()));
    // On Linux this device opens normally but refuses written data for lack of space, so the
    // failure arises while writing and not while opening.
    EXPECT_EQ(block.Output("/dev/full"), -1);
}

} // namespace
} // namespace Vyr::Test
