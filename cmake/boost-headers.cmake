# Boost is used header-only (Beast and Asio). For the cross build the compiler
# must see the boost headers and nothing else from the Linux include folder,
# so a folder holding only a link to them is made in the build tree.
find_path(LUMO_BOOST_ROOT boost/version.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(LUMO_BOOST_INCLUDE "${CMAKE_BINARY_DIR}/boost-only-include")
if(NOT EXISTS "${LUMO_BOOST_INCLUDE}/boost")
  file(MAKE_DIRECTORY "${LUMO_BOOST_INCLUDE}")
  file(CREATE_LINK "${LUMO_BOOST_ROOT}/boost" "${LUMO_BOOST_INCLUDE}/boost" SYMBOLIC)
endif()
add_library(lumo_boost INTERFACE)
target_include_directories(lumo_boost SYSTEM INTERFACE "${LUMO_BOOST_INCLUDE}")
target_compile_definitions(lumo_boost INTERFACE BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_USE_STD_STRING_VIEW)
