// The runtime's reports of a failed library precondition: a string or
// vector grown past its limit, a position out of range, an empty
// std::function called. The runtime keeps all of them in one object that
// also brings the old string ABI's exception classes and std::random_device
// (about 30 KB in every program). These throw what the programs tell apart:
// std::bad_alloc for memory, and for the rest an exception with the
// runtime's own text, caught as std::exception like the originals.
#include <exception>
#include <new>

namespace {

class LibraryError : public std::exception {
 public:
  explicit LibraryError(const char* what) noexcept : what_(what) {}
  const char* what() const noexcept override { return what_; }

 private:
  const char* what_;
};

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_function_call() { throw LibraryError("bad_function_call"); }
void __throw_length_error(const char* what) { throw LibraryError(what); }
void __throw_logic_error(const char* what) { throw LibraryError(what); }
// The format's arguments (positions and sizes) are left out.
void __throw_out_of_range_fmt(const char* format, ...) { throw LibraryError(format); }

}  // namespace std
