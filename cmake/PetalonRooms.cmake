# The engine's rooms and the front ends each declare what they may use, once, here:
#
#   petalon_room(NAME [FOLDER dir] [USES room...] [EXTERNAL library...] [LINKS target...]
#                [EXCLUDE file...])
#
# makes the static library petalon_NAME from the sources in FOLDER (engine/NAME by default, less
# the EXCLUDE files),
# links it to the rooms it USES and to LINKS, and records the rule for the include-rule test
# (tests/structure): a file of the room may include its own room's headers, those of the rooms
# it USES, and the third-party headers of the EXTERNAL libraries, and nothing else of ours or
# theirs. petalon_rule() records the rule of a folder that is built elsewhere.
set_property(GLOBAL PROPERTY PETALON_ROOM_RULES "")

# The library target behind each room name a USES list may give.
set(PETALON_ROOM_TARGET_properties petalon_properties)
set(PETALON_ROOM_TARGET_host velmora)
set(PETALON_ROOM_TARGET_plugin petalon_plugin_names)

function(petalon_rule room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "USES;EXTERNAL")
  if(NOT arg_FOLDER)
    set(arg_FOLDER engine/${room})
  endif()
  string(JOIN " " uses ${arg_USES})
  string(JOIN " " external ${arg_EXTERNAL})
  set_property(GLOBAL APPEND PROPERTY PETALON_ROOM_RULES "${room}\t${arg_FOLDER}\t${uses}\t${external}")
endfunction()

function(petalon_room room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "USES;EXTERNAL;LINKS;EXCLUDE")
  if(NOT arg_FOLDER)
    set(arg_FOLDER engine/${room})
  endif()
  petalon_rule(${room} FOLDER ${arg_FOLDER} USES ${arg_USES} EXTERNAL ${arg_EXTERNAL})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${arg_FOLDER}/*.cpp)
  list(TRANSFORM arg_EXCLUDE PREPEND ${PROJECT_SOURCE_DIR}/${arg_FOLDER}/)
  if(arg_EXCLUDE)
    list(REMOVE_ITEM sources ${arg_EXCLUDE})
  endif()
  add_library(petalon_${room} STATIC ${sources})
  target_include_directories(petalon_${room} PUBLIC ${PROJECT_SOURCE_DIR})
  set(used "")
  foreach(other IN LISTS arg_USES)
    if(DEFINED PETALON_ROOM_TARGET_${other})
      list(APPEND used ${PETALON_ROOM_TARGET_${other}})
    else()
      list(APPEND used petalon_${other})
    endif()
  endforeach()
  target_link_libraries(petalon_${room} PUBLIC ${used} ${arg_LINKS})
endfunction()

# Called once every rule is declared: the file the include-rule test reads.
function(petalon_write_room_rules)
  get_property(rules GLOBAL PROPERTY PETALON_ROOM_RULES)
  string(JOIN "\n" text ${rules})
  file(WRITE ${PROJECT_BINARY_DIR}/room-rules.tsv "${text}\n")
endfunction()
