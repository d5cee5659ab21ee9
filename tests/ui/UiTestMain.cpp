// Window tests run inside the application object, on the offscreen platform.
#include <gtest/gtest.h>

#include "app/TApplication.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VORLIX_OFFSCREEN_CONFIG);
  vorlix::TApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
