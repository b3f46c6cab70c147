#include "installer/base/setup_texts.hpp"

#include <gtest/gtest.h>

#include "core/domain/suite_names.hpp"
#include "installer/registration/registration.hpp"

namespace {

// The dash is written as its three UTF-8 bytes. A hex escape takes every hex digit that follows
// it, so the space after \x94 is what ends it; a letter from a to f directly behind would be read
// as part of the number.
TEST(SetupTexts, InstallPromptNamesFolderAndLabel) {
  EXPECT_EQ(qw::install_prompt_text("C:\\Users\\me\\quillon-watch", "default folder"),
            "Install quillon-watch " + std::string(qw::PRODUCT_VERSION) +
                " to:\n\n    C:\\Users\\me\\quillon-watch\n    (default "
            "folder)\n\nYes \xE2\x80\x94 install here\nNo \xE2\x80\x94 choose another "
            "folder\nCancel \xE2\x80\x94 quit");
}

// The address stands both in the statement and in the Yes answer, so the user sees exactly what
// would be pinned. The sample comes from a range reserved for documentation.
TEST(SetupTexts, PinPromptNamesTheAddressTwice) {
  EXPECT_EQ(qw::pin_prompt_text("203.0.113.50"),
            "No pinned exit IP yet \xE2\x80\x94 the apps compare against it to tell ON from "
            "OFF.\n\nYour public IP right now is 203.0.113.50.\n\nIs the proxy ON at the moment, "
            "so this is your tunnel's exit IP?\n\nYes \xE2\x80\x94 pin 203.0.113.50\nNo "
            "\xE2\x80\x94 skip (create expected-exit-ip.txt yourself later)");
}

TEST(SetupTexts, PinPromptWithAnIpv6ExitPinsBoth) {
  EXPECT_EQ(qw::pin_prompt_text("203.0.113.50", "2001:db8::5"),
            "No pinned exit IP yet \xE2\x80\x94 the apps compare against it to tell ON from "
            "OFF.\n\nYour public IP right now is 203.0.113.50, and over IPv6 2001:db8::5.\n\nIs the "
            "proxy ON at the moment, and does your tunnel carry IPv6 too, so these are your "
            "tunnel's exits? (If it carries only IPv4, IPv6 traffic leaves past it: answer No.)"
            "\n\nYes \xE2\x80\x94 pin 203.0.113.50 and 2001:db8::5\nNo \xE2\x80\x94 skip "
            "(create expected-exit-ip.txt yourself later)");
  EXPECT_EQ(qw::pin_set_line("203.0.113.50", "2001:db8::5"),
            "pinned exit IP: 203.0.113.50 and IPv6 2001:db8::5");
}

// The rows carry neither bullet nor line end; summary_text() adds both and keeps the order of the
// list. The flag given to a row function picks between the good wording and FAILED, and a failed
// keep-alive task also names the script to run by hand.
TEST(SetupTexts, SummaryBulletsEveryLine) {
  const std::vector<std::string> lines = {
      qw::installed_line("C:\\q"),
      qw::autostart_line("vidiz-ovuv.exe", true),
      qw::autostart_line("quillon-watch.exe", false),
      qw::keepalive_line(false),
      qw::entry_line(true),
      qw::pin_not_set_line("C:\\q\\expected-exit-ip.txt"),
      qw::started_line(),
  };
  EXPECT_EQ(qw::summary_text(lines),
            "quillon-watch " + std::string(qw::PRODUCT_VERSION) +
                " is installed.\n\n"
            "\xE2\x80\xA2  installed to C:\\q\n"
            "\xE2\x80\xA2  autostart vidiz-ovuv.exe: on\n"
            "\xE2\x80\xA2  autostart quillon-watch.exe: FAILED\n"
            "\xE2\x80\xA2  keep-alive task: FAILED (run install-keepalive.cmd)\n"
            "\xE2\x80\xA2  Apps & Features entry: added\n"
            "\xE2\x80\xA2  pinned exit IP: NOT SET \xE2\x80\x94 put your tunnel's exit IP in "
            "C:\\q\\expected-exit-ip.txt\n"
            "\xE2\x80\xA2  both apps started\n\n"
            "The tray icon may land in the hidden-icons overflow (^ on the taskbar) \xE2\x80\x94 "
            "drag it onto the taskbar to keep it visible. Right-click it for the menu.");
  // These are the outcomes that the list above does not contain, so both wordings of the
  // keep-alive and entry rows are covered.
  EXPECT_EQ(qw::keepalive_line(true), "keep-alive task: every minute");
  EXPECT_EQ(qw::entry_line(false), "Apps & Features entry: FAILED");
  EXPECT_EQ(qw::pin_set_line("198.51.100.7"), "pinned exit IP: 198.51.100.7");
  EXPECT_EQ(qw::pin_already_set_line(), "pinned exit IP: already set");
}

// The reason goes in unchanged, without a full stop of its own, and the advice follows as a
// separate paragraph.
TEST(SetupTexts, InstallFailedAndUninstallTexts) {
  EXPECT_EQ(qw::install_failed_text("can't create X: denied (os error 5)"),
            "Install failed \xE2\x80\x94 can't create X: denied (os error 5)\n\nIf the folder is "
            "under Program Files, run setup as administrator or pick another folder.");
  EXPECT_EQ(qw::uninstall_prompt_text("C:\\q"),
            "Remove quillon-watch from C:\\q?\n\nYour own files there (config.json, "
            "expected-exit-ip.txt, logs) are kept.");
  EXPECT_EQ(qw::removed_text(), "quillon-watch was removed.");
}

// Unlike the summary rows, these end in a line feed themselves, so they can be written out one
// after another. The size is a plain number without digit grouping.
TEST(SetupTexts, ExtractListing) {
  EXPECT_EQ(qw::extract_listing_line("hidden.vbs", 342), "hidden.vbs  (342 bytes)\n");
  EXPECT_EQ(qw::extract_listing_line("vidiz-ovuv.exe", 1134592),
            "vidiz-ovuv.exe  (1134592 bytes)\n");
  // An empty folder is not replaced by anything: the blank before the line end stays.
  EXPECT_EQ(qw::extracted_line(""), "extracted to \n");
  EXPECT_EQ(qw::extracted_line("D:\\out dir"), "extracted to D:\\out dir\n");
}

// System messages end in CR LF, which would break the line before the code. Blanks in front of the
// line end go as well: two spaces and CR LF after "file." leave just "file.". An empty message
// becomes "unknown error", and the code is still shown.
TEST(SetupTexts, ErrorTextDropsTheMessagesLineEnd) {
  EXPECT_EQ(qw::os_error_text("Access is denied.\r\n", 5), "Access is denied. (os error 5)");
  EXPECT_EQ(qw::os_error_text("The process cannot access the file.  \r\n", 32),
            "The process cannot access the file. (os error 32)");
  EXPECT_EQ(qw::os_error_text("", 12345), "unknown error (os error 12345)");
  EXPECT_EQ(qw::cant_write_text("C:\\q\\hidden.vbs", "Access is denied. (os error 5)"),
            "can't write C:\\q\\hidden.vbs: Access is denied. (os error 5)");
  EXPECT_EQ(qw::cant_create_text("C:\\q", "x (os error 183)"), "can't create C:\\q: x (os error 183)");
}

TEST(SetupTexts, RefusalNamesWhoCanChangeTheFolderAndTheWayOut) {
  EXPECT_EQ(qw::install_refused_text("C:\\sing-box", "NT AUTHORITY\\Authenticated Users",
                                     "C:\\Users\\ann\\quillon-watch"),
            "Install refused \u2014 NT AUTHORITY\\Authenticated Users can change files in "
            "C:\\sing-box, so another user could change what this suite runs as you.\n\n"
            "Pick a folder that only you, SYSTEM and Administrators can change, for example "
            "C:\\Users\\ann\\quillon-watch.");
  // An empty account name stands for rights that could not be read. The install is still refused,
  // but the first sentence changes and names nobody.
  EXPECT_EQ(qw::install_refused_text("D:\\x", "", "C:\\Users\\ann\\quillon-watch"),
            "Install refused \u2014 who may change files in D:\\x cannot be read.\n\n"
            "Pick a folder that only you, SYSTEM and Administrators can change, for example "
            "C:\\Users\\ann\\quillon-watch.");
}

}  // namespace
