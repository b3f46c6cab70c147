/*
 * Dispatches the calling thread's messages until WM_QUIT or a GetMessageW error.
 */
#include <windows.h>

#include "core/win/message_loop.hpp"

namespace qw::win {

int run_message_loop() {
  MSG msg;
  while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return 0;
}

}  // namespace qw::win
