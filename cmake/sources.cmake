# qw_sources(<folder> <logic var> <windows var>): the sources under a folder,
# recursively, split by the suite's one rule: a file whose stem ends in _win
# is Windows code and builds only for Windows; one whose stem ends in _posix
# is its twin for the host and builds everywhere else; every other file is
# platform-free and builds everywhere (the host's unit tests, the fuzz
# harnesses). The host's twins go with the logic. Paths are absolute.
function(qw_sources folder logic_var windows_var)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${folder}/*.cpp)
  set(logic ${all})
  list(FILTER logic EXCLUDE REGEX "_win\\.cpp$")
  if(WIN32)
    list(FILTER logic EXCLUDE REGEX "_posix\\.cpp$")
  endif()
  set(windows ${all})
  list(FILTER windows INCLUDE REGEX "_win\\.cpp$")
  set(${logic_var} ${logic} PARENT_SCOPE)
  set(${windows_var} ${windows} PARENT_SCOPE)
endfunction()
