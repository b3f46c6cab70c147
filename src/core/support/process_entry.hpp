// One process as the system's process list shows it, and the name rule every
// lookup by image uses: the whole file name, ASCII letters compared without
// case, every other unit exactly.
#pragma once

#include <cstdint>
#include <string_view>

namespace qw {

struct ProcessEntry {
  std::uint32_t pid = 0;
  std::uint32_t session = 0;
  // Creation time in the system's 100 ns units: with the id, it names one
  // process, since an id is handed out again only after its process ended.
  // Wine lists a process it is still creating with a time not yet set (seen
  // as 0x5555555555555555) and the real one a moment later; an id is never
  // handed out again while a handle to its process is open, so what holds a
  // handle knows its process by the id alone.
  std::uint64_t created = 0;
  std::u16string_view image;  // the file name, valid while the list is
  // The id of the process that started it, as it was then: the id may name
  // another process now (a child outlives its parent, and ids are reused).
  std::uint32_t parent = 0;
};

// image (UTF-16, as listed) against a name; without converting the image
// when the name is ASCII, as every name the programs look for is.
bool image_is(std::u16string_view image, std::string_view ascii_name);

}  // namespace qw
