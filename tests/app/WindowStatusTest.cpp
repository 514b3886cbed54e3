// The commands each state of the window allows, over a list of three rows with one selected.

#include "app/window/WindowStatus.h"

#include <gtest/gtest.h>

namespace lumavid {
namespace {

// Compares the commands that AvailableCommands allows with a full expected set for each state,
// then looks at single commands for short lists. The result depends only on the window's state and
// the list's selection, passed as plain values, so no window is needed. Comparing whole sets also
// catches a command that is allowed by mistake.
TEST(WindowStatus, EachStateAllowsItsCommands) {
    const TListSelection oneOfThree{3, 1, false};
    const auto state = [](TActivity activity, bool paused, bool mergeMode) {
        return TWindowState{activity, paused, mergeMode, true};
    };
    // A command not named here is expected to be off, as in the sets below.
    TAvailableCommands idle;
    idle.Add = idle.Edit = idle.Start = idle.UpDown = idle.Remove = idle.Rename = idle.Clear =
        idle.Merge = true;
    TAvailableCommands converting;
    converting.Stop = converting.StopSelected = converting.Pause = true;
    TAvailableCommands convertingPaused = converting;
    // Pausing swaps Pause for Resume and leaves both ways of stopping as they were.
    convertingPaused.Pause = false;
    convertingPaused.Resume = true;
    TAvailableCommands merging; // one task: stopped only as a whole
    merging.Stop = merging.Pause = true;
    TAvailableCommands mergingPaused;
    mergingPaused.Stop = mergingPaused.Resume = true;

    const struct {
        TWindowState State;
        TAvailableCommands Expected;
    } cases[] = {
        {state(TActivity::Idle, false, false), idle},
        {state(TActivity::Adding, false, false), {}},
        {state(TActivity::Converting, false, false), converting},
        {state(TActivity::Converting, true, false), convertingPaused},
        {state(TActivity::Merging, false, true), merging},
        {state(TActivity::Merging, true, true), mergingPaused},
        {state(TActivity::Finishing, false, false), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AvailableCommands(c.State, oneOfThree), c.Expected)
            << "activity " << int(c.State.Activity) << ", paused " << c.State.Paused;
}

TEST(WindowStatus, AnEmptyListOrOneJobOffersLittle) {
    // Clear depends on more than the number of rows: with none it is offered at the start, but no
    // longer once RowsListed is set.
    TWindowState idle;
    const TAvailableCommands atStart = AvailableCommands(idle, {0, 0, false});
    EXPECT_TRUE(atStart.Add);
    EXPECT_TRUE(atStart.Clear);
    EXPECT_FALSE(atStart.Start);
    EXPECT_FALSE(atStart.Merge);
    idle.RowsListed = true;
    EXPECT_FALSE(AvailableCommands(idle, {0, 0, false}).Clear) << "the list has been emptied";
    // Merge mode with one job and its merged row: nothing to join or to move.
    const TAvailableCommands oneJob =
        AvailableCommands({TActivity::Idle, false, true, true}, {2, 1, false});
    EXPECT_TRUE(oneJob.Start);
    EXPECT_FALSE(oneJob.Merge);
    EXPECT_FALSE(oneJob.UpDown);
}

} // namespace
} // namespace lumavid
