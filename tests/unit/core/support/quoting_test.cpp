#include "core/support/quoting.hpp"

#include <gtest/gtest.h>

namespace qw {
namespace {

TEST(Quoting, CrtQuotingDoublesOnlyBackslashesBeforeAQuote) {
  struct Row {
    const char* in;
    const char* out;
  } rows[] = {
      {"plain", "plain"},
      {"a b", "\"a b\""},
      {"a\\b c", "\"a\\b c\""},
      {"a b\\", "\"a b\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"", "\"\""},
  };
  for (const Row& row : rows) EXPECT_EQ(quote_crt_argument(row.in), row.out) << row.in;
}

}  // namespace
}  // namespace qw
