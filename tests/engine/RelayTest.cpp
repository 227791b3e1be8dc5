/*
 * Before any start call, the window must offer Start but not Stop.
 */
#include "RelayFixture.h"

using engine::Control;
using engine::Timer;

TEST_F(RelayFixture, StartsIdle)
{
    EXPECT_TRUE(panel.isEnabled(Control::cmdStart));
    EXPECT_FALSE(panel.isEnabled(Control::cmdStop));
}
