#include "installer/payload/payload_table_win.hpp"

// Each file's name (NUL-terminated) and the begin and end of its bytes, from
// the payload_blobs.S that the build generates in table order.
extern "C" {
#define QW_PAYLOAD_SYMBOLS(n)                  \
  extern const char qw_payload_##n##_name[];  \
  extern const char qw_payload_##n##_begin[]; \
  extern const char qw_payload_##n##_end[];
QW_PAYLOAD_SYMBOLS(0)
QW_PAYLOAD_SYMBOLS(1)
QW_PAYLOAD_SYMBOLS(2)
QW_PAYLOAD_SYMBOLS(3)
QW_PAYLOAD_SYMBOLS(4)
QW_PAYLOAD_SYMBOLS(5)
#undef QW_PAYLOAD_SYMBOLS
}

namespace qw {
namespace {

Payload entry(const char* name, const char* begin, const char* end) {
  return {name, std::string_view(begin, static_cast<std::size_t>(end - begin))};
}

}  // namespace

const std::array<Payload, PAYLOAD_COUNT>& payload_table() {
#define QW_PAYLOAD(n) entry(qw_payload_##n##_name, qw_payload_##n##_begin, qw_payload_##n##_end)
  static const std::array<Payload, PAYLOAD_COUNT> table = {
      QW_PAYLOAD(0), QW_PAYLOAD(1), QW_PAYLOAD(2), QW_PAYLOAD(3), QW_PAYLOAD(4), QW_PAYLOAD(5),
  };
#undef QW_PAYLOAD
  return table;
}

}  // namespace qw
