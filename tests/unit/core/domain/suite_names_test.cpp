// The suite's version is the newest one that CHANGELOG.md describes, so that
// what the programs and their Apps & Features entry say they are is the
// version whose changes the changelog lists.
#include "core/domain/suite_names.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string changelog() {
  std::ifstream file(QW_CHANGELOG_PATH, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(SuiteNames, TheVersionIsTheChangelogsNewestRelease) {
  const std::string text = changelog();
  ASSERT_FALSE(text.empty()) << QW_CHANGELOG_PATH;
  // "## [1.2.0] - 2026-12-20": the first heading of a version, past
  // "## [Unreleased]".
  const std::regex release(R"(^## \[(\d+\.\d+\.\d+)\] - \d{4}-\d{2}-\d{2}$)");
  std::istringstream lines(text);
  std::string line;
  std::string newest;
  while (newest.empty() && std::getline(lines, line)) {
    std::smatch match;
    if (std::regex_match(line, match, release)) newest = match[1];
  }
  EXPECT_EQ(newest, qw::PRODUCT_VERSION);
}

}  // namespace
