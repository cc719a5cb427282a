# The folders' order, kept by a test: a folder includes only its own headers
# and those of the folders below it. All of them share src/ as the include
# root, so the compiler alone would let `#include "tlac/..."` into lib/.
#   cmake -DZDROJE=<src> -P vrstvy.cmake
# Tests (*_test.cpp) may include what they exercise.

# Each folder with the folders it must not include.
set(ZAKAZANE_lib tlac aktualizacia platforma program)
set(ZAKAZANE_tlac aktualizacia platforma program)
set(ZAKAZANE_aktualizacia tlac platforma program)
set(ZAKAZANE_platforma program)

# Every include of a forbidden folder under `koren`, as "path:line: text" items of `vysledok`.
function(porusenia koren vysledok)
  set(najdene "")
  foreach(priecinok lib tlac aktualizacia platforma)
    file(GLOB subory "${koren}/${priecinok}/*.h" "${koren}/${priecinok}/*.cpp")
    list(FILTER subory EXCLUDE REGEX "_test\\.cpp$")
    string(JOIN "|" zakazane ${ZAKAZANE_${priecinok}})
    foreach(subor ${subory})
      file(STRINGS "${subor}" riadky REGEX "^[ \t]*#[ \t]*include")
      foreach(riadok ${riadky})
        if(riadok MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"](${zakazane})/")
          file(RELATIVE_PATH meno "${koren}" "${subor}")
          list(APPEND najdene "${meno}: ${riadok} (${priecinok}/ may not include ${CMAKE_MATCH_1}/)")
        endif()
      endforeach()
    endforeach()
  endforeach()
  set(${vysledok} "${najdene}" PARENT_SCOPE)
endfunction()

# First on a tree of its own with one include of each kind that must be found
# and one that is allowed, so a check that finds nothing proves something.
string(RANDOM LENGTH 12 nahodne)
set(skuska "$ENV{TMPDIR}")
if(NOT skuska)
  set(skuska "/tmp")
endif()
set(skuska "${skuska}/drumvesta-vrstvy-${nahodne}")
file(WRITE "${skuska}/lib/a.h" "#include \"lib/b.h\"\n#include \"tlac/tlac.h\"\n")
file(WRITE "${skuska}/lib/a_test.cpp" "#include \"program/obsluha_prikazov.h\"\n")
file(WRITE "${skuska}/tlac/c.cpp" "  #  include <aktualizacia/verzia.h>\n#include \"lib/a.h\"\n")
file(WRITE "${skuska}/aktualizacia/d.cpp" "#include \"platforma/https.h\"\n")
file(WRITE "${skuska}/platforma/e.h" "#include \"program/obsluha_procesu.h\"\n#include \"tlac/tlac.h\"\n")
porusenia("${skuska}" najdene_v_skuske)
file(REMOVE_RECURSE "${skuska}")
list(LENGTH najdene_v_skuske pocet)
if(NOT pocet EQUAL 4)
  message(FATAL_ERROR "the check found ${pocet} of the 4 forbidden includes of its sample:\n${najdene_v_skuske}")
endif()

porusenia("${ZDROJE}" najdene)
if(najdene)
  list(JOIN najdene "\n" text)
  message(FATAL_ERROR "A folder includes one above it:\n${text}")
endif()
