/*
 * Tests how Statistics gathers named values and prints them to the message log, and which kinds of
 * change a value accepts once it exists.
 */
#include "support/Messages.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/system/Statistics.h"

#include <gmock/gmock.h>

namespace Vyr::Devices {
namespace {

TEST(Statistics, ReportsEachStatisticInTheOrderOfItsMaking) {
    Vyr::Test::MessageLog log;
    Statistics statistics;
    const KString input = L"scene.obj";
    statistics.InputFilename(&input);
    statistics.AddToParameter(L"Draws", 2, true);
    statistics.AddToParameter(L"Draws", 3, true);
    // A quarter of the clock's frequency is a quarter of a second in ticks, which is printed as
    // 250 milliseconds. The plain count of draws is printed as it is, 2 + 3 = 5.
    statistics.SetParameter(L"Frame", Statistics::ClockFrequency() / 4, true);
    statistics.Dump();

    EXPECT_THAT(log.Take(),
                testing::ElementsAre(
                    "<Statistics>", "  <StatisticsRun>", "    <InputFilename>scene.obj</InputFilename>",
                    "    <OutputFilename></OutputFilename>", "    <TimeStamp></TimeStamp>",
                    "    <StatsTimingExists>false</StatsTimingExists>",
                    "    <StatsCountingExists>false</StatsCountingExists>",
                    "    <StatsReleaseCompile>true</StatsReleaseCompile>", "    <Draws>5</Draws>",
                    "    <Frame>250</Frame>", "  </StatisticsRun>", "</Statistics>"));
}

// The first call for a name fixes both its type and whether it is public. Count takes a 64-bit 2
// and becomes 3 but ignores text, Note ignores a number, and Ticks stays non-public although a
// later call passes true.
TEST(Statistics, AStatisticKeepsItsKind) {
    Statistics statistics;
    const auto find = [&](const wchar_t* name) { return statistics.Parameters()[Intern(name)]; };
    statistics.SetParameter(L"Count", 1, true);
    // Too large for 32 bits, so a sum cut down to int would show.
    statistics.SetParameter(L"Ticks", std::int64_t{1} << 40, false);
    statistics.AddToParameter(L"Note", KString(L"text"), true);

    statistics.AddToParameter(L"Count", std::int64_t{2}, true);
    statistics.AddToParameter(L"Count", KString(L"text"), true);
    statistics.AddToParameter(L"Ticks", -1, true);
    statistics.SetParameter(L"Note", 5, true);
    EXPECT_EQ(find(L"Count")->AsInt(), 3);

    for (const wchar_t* name : {L"InputFilename", L"OutputFilename", L"TimeStamp", L"StatsTimingExists",
                                L"StatsCountingExists", L"StatsReleaseCompile", L"Count", L"Note"}) {
        EXPECT_TRUE(find(name)->IsPublic()) << ToUtf8(name);
    }
    EXPECT_FALSE(find(L"Ticks")->IsPublic());

    // Only the count goes back to zero; the 64-bit ticks and the text survive a Reset.
    statistics.Reset();
    EXPECT_EQ(find(L"Count")->AsInt(), 0);
    EXPECT_EQ(find(L"Ticks")->AsLongLong(), (std::int64_t{1} << 40) - 1);
    EXPECT_STREQ(find(L"Note")->AsString()->Text(), L"text");

    // A host may take any statistic away, the output file's too.
    statistics.Parameters().Clear();
    // The getter has to cope with its parameter being gone and answer null.
    EXPECT_EQ(statistics.OutputFilename(), nullptr);
}

} // namespace
} // namespace Vyr::Devices
