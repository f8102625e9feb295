#include "drive_type_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct NameCase {
  std::uint32_t code;
  const char *name;
};

void PrintTo(const NameCase &c, std::ostream *os) {
  *os << c.code;
}

class DriveTypeNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(DriveTypeNameTest, SpellsThePlatformName) {
  const char *name = DriveTypeName(GetParam().code);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, DriveTypeNameTest,
    testing::Values(NameCase{0, "DRIVE_UNKNOWN"}, NameCase{1, "DRIVE_NO_ROOT_DIR"},
                    NameCase{2, "DRIVE_REMOVABLE"}, NameCase{3, "DRIVE_FIXED"},
                    NameCase{4, "DRIVE_REMOTE"}, NameCase{5, "DRIVE_CDROM"},
                    NameCase{6, "DRIVE_RAMDISK"}, NameCase{7, "(Invalid)"},
                    NameCase{8, "(Invalid)"}, NameCase{0x7FFFFFFF, "(Invalid)"},
                    NameCase{0x80000000, "(Invalid)"}, NameCase{0xFFFFFFFF, "(Invalid)"}),
    [](const testing::TestParamInfo<NameCase> &info) {
      return "Code" + std::to_string(info.param.code);
    });

}  // namespace
