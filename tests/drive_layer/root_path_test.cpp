#include "root_path.h"

#include <gtest/gtest.h>

namespace {

struct RootCase {
  const char *root;
  int index;
};

void PrintTo(const RootCase &c, std::ostream *os) {
  *os << '"' << (c.root != nullptr ? c.root : "(null)") << '"';
}

class DriveLetterIndexTest : public testing::TestWithParam<RootCase> {};

TEST_P(DriveLetterIndexTest, NamesTheLetterOrNone) {
  EXPECT_EQ(DriveLetterIndex(GetParam().root), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(
    Roots, DriveLetterIndexTest,
    testing::Values(RootCase{"A:", 0}, RootCase{"C:", 2}, RootCase{"Z:", 25}, RootCase{"c:", 2},
                    RootCase{"z:", 25}, RootCase{"C:\\", 2}, RootCase{"C:/", 2},
                    RootCase{"d:\\", 3}, RootCase{nullptr, -1}, RootCase{"", -1}, RootCase{"C", -1},
                    RootCase{":", -1}, RootCase{"CC:", -1}, RootCase{"C:\\\\", -1},
                    RootCase{"C:\\x", -1}, RootCase{"C:x", -1}, RootCase{"1:", -1},
                    RootCase{"@:", -1}, RootCase{"[:", -1}, RootCase{"`:", -1}, RootCase{"{:", -1},
                    RootCase{"\xC4:", -1}, RootCase{"C;", -1}));

}  // namespace
