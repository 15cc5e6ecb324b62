#include "DrillFixture.h"

namespace drill_test {

// The record starts once the first paint of the new window has passed.
void DrillFixture::SetUp() {
    DrillViewFixture::SetUp();
    kbgm_recorder::Reset();
}

void DrillFixture::TearDown() {
    DrillViewFixture::TearDown();
    kbgm_recorder::Reset();
}

} // namespace drill_test
