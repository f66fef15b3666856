#include <gtest/gtest.h>
#include "data/LuaTableText.h"
TEST(LuaTableText, Smoke) { auto r = Common::Utils::LuaTableText::ParseFromString("a=1,"); ASSERT_TRUE(r.ok()); }
