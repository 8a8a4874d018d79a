// varnelo-purge's command line read in-process, as both systems read it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/old_items_scan.h"
#include "tests/ui/cli/purge_cases.h"
#include "ui/cli/purge.h"

namespace varnelo {
namespace {

using namespace std::chrono;

const Day kToday = Day{year{2026} / December / 13};
const Moment kNow = kToday + hours{15};

TEST(PurgeArgumentsTest, GivesTheWindowsCutoff) {
    struct Case {
        std::vector<std::string> args;
        PurgeRequest::Action action;
        Moment cutoff;
        CutoffControls sameAsWindow;
    };
    const Case cases[] = {
        {{"--days", "30"},
         PurgeRequest::Action::Clear,
         Moment{Day{year{2026} / November / 13}},
         {.byDate = false, .daysText = "30"}},
        {{"--days=0", "--dry-run"},
         PurgeRequest::Action::DryRun,
         Moment{kToday},
         {.byDate = false, .daysText = "0"}},
        {{"--days", "007"},
         PurgeRequest::Action::Clear,
         Moment{Day{year{2026} / December / 6}},
         {.byDate = false, .daysText = "007"}},
        {{"--dry-run", "--before", "2024-03-01"},
         PurgeRequest::Action::DryRun,
         Moment{Day{year{2024} / March / 1}},
         {.byDate = true, .pickerValue = Moment{Day{year{2024} / March / 1}}}},
        {{"--before=2026-12-13"},
         PurgeRequest::Action::Clear,
         Moment{kToday},
         {.byDate = true, .pickerValue = Moment{kToday}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const PurgeRequest request = ParsePurgeArguments(c.args, kNow);
        EXPECT_EQ(request.action, c.action);
        ASSERT_TRUE(request.age);
        EXPECT_EQ(request.rules.cutoff, c.cutoff);
        EXPECT_EQ(request.rules.cutoff, CalcCutoff(c.sameAsWindow, kToday));
        EXPECT_EQ(request.age->byDate, c.sameAsWindow.byDate);
        EXPECT_FALSE(request.rules.maxTrashBytes);
        EXPECT_FALSE(request.rules.minFree);
        EXPECT_EQ(request.now, kNow);
    }
}

TEST(PurgeArgumentsTest, TakesSizeRulesAloneOrBesideTheAgeRule) {
    const PurgeRequest sizeOnly = ParsePurgeArguments({"--max-size", "1.5T"}, kNow);
    EXPECT_FALSE(sizeOnly.age);
    EXPECT_FALSE(sizeOnly.rules.cutoff);
    EXPECT_EQ(sizeOnly.rules.maxTrashBytes, (std::uint64_t{3} << 40) / 2);
    EXPECT_EQ(sizeOnly.maxSizeText, "1.5T");

    const PurgeRequest all = ParsePurgeArguments(
        {"--min-free=10%", "--days", "30", "--dry-run", "--max-size=10GiB"}, kNow);
    EXPECT_EQ(all.action, PurgeRequest::Action::DryRun);
    EXPECT_EQ(all.rules.cutoff, Moment{Day{year{2026} / November / 13}});
    EXPECT_EQ(all.rules.maxTrashBytes, std::uint64_t{10} << 30);
    EXPECT_EQ(all.rules.minFree, (FreeSpaceTarget{.percent = 10}));
    EXPECT_EQ(all.minFreeText, "10%");
}

TEST(PurgeArgumentsTest, HelpAndVersionEndTheReadingWhereTheyStand) {
    EXPECT_EQ(ParsePurgeArguments({"--days", "30", "--help", "--bad"}, kNow).action,
              PurgeRequest::Action::Help);
    EXPECT_EQ(ParsePurgeArguments({"--version"}, kNow).action, PurgeRequest::Action::Version);
    EXPECT_THROW(ParsePurgeArguments({"--bad", "--help"}, kNow), UsageError);
}

TEST(PurgeArgumentsTest, RefusesWhatCannotBeRun) {
    for (const test::UsageCase& c : test::UsageCases(kToday)) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        try {
            ParsePurgeArguments(c.args, kNow);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace varnelo
