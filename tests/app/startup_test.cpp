#include "main_window_fixture.hpp"

using namespace apptest;

TEST_F(MainWindowTest, StartsInTheStartState) {
    start();
    EXPECT_EQ(title(), app::kProgramName);
}
