/*
 * Checks that the executable's folder comes back as an absolute path ending in a slash, ready for
 * appending a file name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ExeFolder.h"

using namespace platform;

TEST(ExeFolder, HoldsTheTestBinary)
{
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.front(), '/');
  EXPECT_EQ(folder.back(), '/');
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "platform_tests"));
  EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").parent_path().string() + "/", folder);
}
