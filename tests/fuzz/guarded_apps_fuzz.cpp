// guarded-apps.txt, which the user writes by hand, and timed-off-until.txt,
// which the lab (or anyone) may rewrite: whatever the bytes, the list holds
// only plain .exe names that are not refused, it is never empty, its
// entries read back from their own lines unchanged, and a timed OFF never
// lasts longer than the longest one offered.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>

#include "core/support/case_fold.hpp"
#include "core/support/text.hpp"
#include "fuzz_support.hpp"
#include "tray/base/guarded_apps.hpp"
#include "tray/base/timed_off.hpp"

namespace {

bool plain_name(const std::string& image) {
  if (image.size() <= 4 || !qw::iequals_ascii(image.substr(image.size() - 4), ".exe")) return false;
  return std::all_of(image.begin(), image.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == ' ' || c == '.' || c == '-' || c == '_' || c == '+' || c == '(' || c == ')';
  });
}

void check_list(const std::string& text) {
  const qw::GuardedAppsFile apps = qw::parse_guarded_apps(text);
  QW_FUZZ_CHECK(!apps.apps.empty());
  std::string lines;
  for (const qw::GuardedApp& app : apps.apps) {
    QW_FUZZ_CHECK(plain_name(app.image));
    QW_FUZZ_CHECK(qw::trim(app.image) == app.image && qw::trim(app.marker) == app.marker);
    QW_FUZZ_CHECK(app.marker.size() <= qw::GUARDED_MARKER_MAX_BYTES);
    QW_FUZZ_CHECK(std::none_of(app.marker.begin(), app.marker.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    }));
    QW_FUZZ_CHECK(!qw::iequals_ascii(app.image, "vidiz-ovuv.exe") &&
                  !qw::iequals_ascii(app.image, "sing-box.exe"));
    lines += app.image + (app.marker.empty() ? "" : " | " + app.marker) + "\n";
  }
  unsigned last = 0;
  for (const qw::GuardedAppsProblem& problem : apps.problems) {
    QW_FUZZ_CHECK(problem.line > last);
    last = problem.line;
    QW_FUZZ_CHECK(!problem.reason.empty());
  }
  // The list's own lines read back to the same list, nothing skipped.
  const qw::GuardedAppsFile again = qw::parse_guarded_apps(lines);
  QW_FUZZ_CHECK(again.problems.empty());
  QW_FUZZ_CHECK(again.custom == apps.custom);
  if (apps.custom || again.custom) QW_FUZZ_CHECK(again.apps == apps.apps);
  // Every listed image is matched one way or the other.
  for (const qw::GuardedApp& app : apps.apps) {
    QW_FUZZ_CHECK(qw::classify_image(apps, std::string_view(app.image)) != qw::MatchedImage::Other);
  }
}

void check_timed_off(FuzzedDataProvider& in, const std::string& text) {
  const auto until = qw::parse_timed_off_until(text);
  if (until) {
    QW_FUZZ_CHECK(*until > 0);
    QW_FUZZ_CHECK(qw::parse_timed_off_until(qw::timed_off_file_text(*until)) == until);
  }
  const auto end = in.ConsumeIntegral<std::int64_t>();
  const auto wall_made = in.ConsumeIntegral<std::int64_t>();
  const auto mono_made = in.ConsumeIntegral<std::uint64_t>();
  const qw::TimedOffClock clock = qw::timed_off_from(end, wall_made, mono_made);
  const auto wall_now = in.ConsumeIntegral<std::int64_t>();
  const auto mono_now = in.ConsumeIntegral<std::uint64_t>();
  const std::int64_t left = qw::timed_off_left(clock, wall_now, mono_now);
  QW_FUZZ_CHECK(left >= 0 && left <= qw::TIMED_OFF_MAX_SECS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string timed = in.ConsumeRandomLengthString(32);
  check_timed_off(in, timed);
  check_list(in.ConsumeRemainingBytesAsString());
  return 0;
}
