# qw_sources(<folder> <logic var> <windows var>): the sources under a folder,
# recursively, split by the suite's one rule: a file whose stem ends in _win
# is Windows code and builds only for Windows; every other file is
# platform-free and builds everywhere (the host's unit tests, the fuzz
# harnesses). Paths are absolute.
function(qw_sources folder logic_var windows_var)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${folder}/*.cpp)
  set(logic ${all})
  list(FILTER logic EXCLUDE REGEX "_win\\.cpp$")
  set(windows ${all})
  list(FILTER windows INCLUDE REGEX "_win\\.cpp$")
  set(${logic_var} ${logic} PARENT_SCOPE)
  set(${windows_var} ${windows} PARENT_SCOPE)
endfunction()
