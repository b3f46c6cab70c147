#include "installer/modes/extract_mode_win.hpp"

#include "core/support/console_win.hpp"
#include "installer/base/setup_texts.hpp"
#include "installer/dialogs/user_dialogs_win.hpp"
#include "installer/payload/payload_table_win.hpp"
#include "installer/payload/payload_writer_win.hpp"

namespace qw {

int run_extract(const std::string& dir) {
  if (const auto error = write_payloads(dir, RunningCopies::Leave)) fail_and_exit(*error);
  for (const Payload& payload : payload_table()) {
    console_print(extract_listing_line(payload.name, payload.bytes().size()));
  }
  console_print(extracted_line(dir));
  return 0;
}

}  // namespace qw
