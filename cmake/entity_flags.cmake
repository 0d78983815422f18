# The country flags of the customer lists (assets/entity_flags/<code>.png, 22 x 16, with a 44 x 32
# variant), made at build time from Debian's iso-flags-svg by src/tools/vl_flag_pictures and
# compiled into App. The package has every listed code but two that no longer exist (AN, CS),
# whose drawings assets/pictures/entity_flags/ adds. A missing package stops the build here.
find_path(VELMORA_ISO_FLAGS_DIR br.svg PATHS /usr/share/iso-flags-svg/country-4x3 NO_DEFAULT_PATH)
if(NOT VELMORA_ISO_FLAGS_DIR)
  message(FATAL_ERROR "The flags of iso-flags-svg were not found: install iso-flags-svg (scripts/bootstrap does)")
endif()
find_program(VELMORA_RSVG_CONVERT rsvg-convert)
if(NOT VELMORA_RSVG_CONVERT)
  message(FATAL_ERROR "rsvg-convert not found: install librsvg2-bin (scripts/bootstrap does)")
endif()

add_executable(vl_flag_pictures ${PROJECT_SOURCE_DIR}/src/tools/vl_flag_pictures.cpp)
target_compile_options(vl_flag_pictures PRIVATE ${VELMORA_WARNINGS})
target_include_directories(vl_flag_pictures PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(vl_flag_pictures PRIVATE Qt6::Gui)
set_target_properties(vl_flag_pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)

set(_flags_out ${CMAKE_CURRENT_BINARY_DIR}/entity_flags)
file(GLOB _own_flags CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/pictures/entity_flags/*.svg)
# rcc runs here rather than through AUTORCC, which reads a resource file's list when CMake
# configures, before this one exists.
add_custom_command(OUTPUT ${_flags_out}/qrc_entity_flags.cpp
  COMMAND vl_flag_pictures ${VELMORA_RSVG_CONVERT} ${VELMORA_ISO_FLAGS_DIR}
          ${PROJECT_SOURCE_DIR}/assets/pictures/entity_flags ${_flags_out}
  COMMAND Qt6::rcc --name entity_flags --no-compress -o ${_flags_out}/qrc_entity_flags.cpp
          ${_flags_out}/entity_flags.qrc
  DEPENDS vl_flag_pictures ${_own_flags}
  COMMENT "Making the country flags")
set_source_files_properties(${_flags_out}/qrc_entity_flags.cpp PROPERTIES SKIP_AUTOGEN ON GENERATED ON)
set(_entity_flags_resource ${_flags_out}/qrc_entity_flags.cpp)
