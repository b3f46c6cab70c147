// Reads the owner and the access list of a security descriptor written in
// the descriptor string language ("O:BAD:PAI(A;OICI;FA;;;SY)…"), as Windows
// prints them, into the record the write-access judgement takes. Enough of
// the language for file and folder descriptors; anything else is a test
// error, reported by an exception.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/support/write_access.hpp"

namespace qw::test {

// Takes either a literal SID, returned as it is, or a two-letter account code. A code outside the
// table throws, so a typing error in a test cannot pass as some other account.
inline std::string sid_of(std::string_view token) {
  static const std::map<std::string_view, const char*> aliases = {
      {"WD", "S-1-1-0"},       {"CO", "S-1-3-0"},      {"CG", "S-1-3-1"},
      {"OW", "S-1-3-4"},       {"NU", "S-1-5-2"},      {"IU", "S-1-5-4"},
      {"SU", "S-1-5-6"},       {"AN", "S-1-5-7"},      {"PS", "S-1-5-10"},
      {"AU", "S-1-5-11"},      {"RC", "S-1-5-12"},     {"SY", "S-1-5-18"},
      {"LS", "S-1-5-19"},      {"NS", "S-1-5-20"},     {"BA", "S-1-5-32-544"},
      {"BU", "S-1-5-32-545"},  {"BG", "S-1-5-32-546"}, {"PU", "S-1-5-32-547"},
      {"AO", "S-1-5-32-548"},  {"SO", "S-1-5-32-549"}, {"BO", "S-1-5-32-551"},
      {"RD", "S-1-5-32-555"},  {"AC", "S-1-15-2-1"},
  };
  if (token.substr(0, 2) == "S-") return std::string(token);
  const auto it = aliases.find(token);
  if (it == aliases.end()) throw std::invalid_argument("unknown account " + std::string(token));
  return it->second;
}

// Reads either a hexadecimal mask or two-letter codes written without gaps. SDGXGWGR is cut into
// SD, GX, GW and GR, which combine to 0xE0010000. An empty field gives 0.
inline std::uint32_t rights_of(std::string_view token) {
  if (token.substr(0, 2) == "0x") return static_cast<std::uint32_t>(std::stoul(std::string(token), nullptr, 16));
  // WD and RC also occur among the accounts in sid_of() with another meaning, so the two tables
  // must stay separate.
  static const std::map<std::string_view, std::uint32_t> codes = {
      {"GA", 0x10000000}, {"GX", 0x20000000}, {"GW", 0x40000000}, {"GR", 0x80000000},
      {"SD", 0x10000},    {"RC", 0x20000},    {"WD", 0x40000},    {"WO", 0x80000},
      {"FA", 0x1F01FF},   {"FR", 0x120089},   {"FW", 0x120116},   {"FX", 0x1200A0},
      {"CC", 0x1},        {"DC", 0x2},        {"LC", 0x4},        {"SW", 0x8},
      {"RP", 0x10},       {"WP", 0x20},       {"DT", 0x40},       {"LO", 0x80},
      {"CR", 0x100},
  };
  std::uint32_t mask = 0;
  // An odd length leaves a single letter at the end, which matches no code and throws.
  for (std::size_t i = 0; i < token.size(); i += 2) {
    const auto it = codes.find(token.substr(i, 2));
    if (it == codes.end()) throw std::invalid_argument("unknown right " + std::string(token));
    mask |= it->second;
  }
  return mask;
}

// "(type;flags;rights;object;inherited object;account)"
inline AccessEntry entry_of(std::string_view ace) {
  std::string_view fields[6];
  for (int i = 0; i < 6; ++i) {
    const std::size_t semicolon = ace.find(';');
    // Fields 0 to 4 must be followed by a semicolon and field 5 must not, so five fields throw and
    // so do seven. A conditional entry therefore has to be written without its condition.
    if ((semicolon == std::string_view::npos) != (i == 5)) {
      throw std::invalid_argument("an entry needs six fields: " + std::string(ace));
    }
    fields[i] = ace.substr(0, semicolon);
    ace.remove_prefix(semicolon == std::string_view::npos ? ace.size() : semicolon + 1);
  }
  const std::string_view type = fields[0];
  if (type != "A" && type != "D" && type != "XA" && type != "XD") {
    throw std::invalid_argument("unknown entry type " + std::string(type));
  }
  // The flags and both object fields are dropped, so an inherit-only entry looks to the judge like
  // one for the folder itself. A conditional entry counts as if its condition held.
  return {type == "A" || type == "XA", rights_of(fields[2]), sid_of(fields[5])};
}

// Consumes the text from the front: owner, group, then access list, in that order. Owner and group
// may be absent, but the D: part may not.
inline SecurityRecord read_sddl(std::string_view sddl) {
  SecurityRecord record;
  if (sddl.substr(0, 2) == "O:") {
    // The colon found belongs to the next part, whose letter stands one place before it. In O:BAD:
    // it is at 5, so the owner stops at 4 and is BA.
    const std::size_t end = sddl.find_first_of(":", 2);
    // The owner runs up to the next part's "G:" or "D:".
    const std::size_t stop = end == std::string_view::npos ? sddl.size() : end - 1;
    record.owner = sid_of(sddl.substr(2, stop - 2));
    sddl.remove_prefix(stop);
  }
  if (sddl.substr(0, 2) == "G:") {
    // The group has no say in who may write, so it is skipped without being read.
    const std::size_t end = sddl.find(':', 2);
    sddl.remove_prefix(end == std::string_view::npos ? sddl.size() : end - 1);
  }
  if (sddl.substr(0, 2) != "D:") throw std::invalid_argument("no access list");
  sddl.remove_prefix(2);
  const std::size_t open = sddl.find('(');
  const std::string_view flags = sddl.substr(0, open);
  // A descriptor without an access list lets everyone in, whereas D:P has an empty one that lets
  // nobody in; has_dacl keeps the two apart. Other flags are not recorded.
  if (flags.find("NO_ACCESS_CONTROL") != std::string_view::npos) record.has_dacl = false;
  // open only tells whether there is any entry at all. Each pass removes the text up to and
  // including one closing bracket, so the entries keep their order.
  while (open != std::string_view::npos && !sddl.empty()) {
    const std::size_t start = sddl.find('(');
    if (start == std::string_view::npos) break;
    const std::size_t end = sddl.find(')', start);
    if (end == std::string_view::npos) throw std::invalid_argument("an entry without its )");
    record.dacl.push_back(entry_of(sddl.substr(start + 1, end - start - 1)));
    sddl.remove_prefix(end + 1);
  }
  return record;
}

}  // namespace qw::test
