# Debian packages the engine and its stand-ins build against; scripts/setup.sh
# installs every one of them.
find_package(PkgConfig REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Threads REQUIRED)
find_package(Boost REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

pkg_check_modules(LUA52 REQUIRED IMPORTED_TARGET lua5.2)
# Whole-buffer deflate and inflate of pack archive entries.
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
find_library(LUABIND_LIBRARY NAMES luabind)
find_path(LUABIND_INCLUDE_DIR luabind/luabind.hpp)
if(LUABIND_LIBRARY AND LUABIND_INCLUDE_DIR)
  add_library(luabind::luabind UNKNOWN IMPORTED)
  set_target_properties(luabind::luabind PROPERTIES
    IMPORTED_LOCATION ${LUABIND_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES "${LUABIND_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "PkgConfig::LUA52;Boost::boost")
endif()

pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# Xlib, under SDL's X11 driver: a display that goes away must not end the game.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(OSMESA REQUIRED IMPORTED_TARGET osmesa)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(SNDFILE IMPORTED_TARGET sndfile)
pkg_check_modules(OPENMPT IMPORTED_TARGET libopenmpt)
# The tests' file system of short names (libfuse): without it, the rows of
# writers on such a system skip saying so.
pkg_check_modules(FUSE3 IMPORTED_TARGET fuse3)
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb)
find_library(SQUISH_LIBRARY NAMES squish)
find_package(benchmark QUIET)

# Debian's luabind is built with std::unique_ptr in its interface; its users
# must see the same declarations or scope::scope does not link. Its headers
# include <boost/bind.hpp>, which keeps the placeholders _1, _2... in the
# global namespace and, unless its includer says it wants them there, prints
# a long note of deprecation in every file that includes it.
if(TARGET luabind::luabind)
  set_property(TARGET luabind::luabind APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS
    LUABIND_USE_CXX11 BOOST_BIND_GLOBAL_PLACEHOLDERS)
endif()
# The SWF player tessellates shape outlines with the GLU tessellator.
pkg_check_modules(GLU REQUIRED IMPORTED_TARGET glu)

# luabind places its 16-byte-aligned object record in Lua 5.2 userdata, which
# Lua aligns to 8 bytes only; x86-64 does not mind, UBSan's alignment check
# does. Code that instantiates luabind's templates is built without that check.
if(TARGET luabind::luabind AND TARVIK_SANITIZE)
  set_property(TARGET luabind::luabind APPEND PROPERTY INTERFACE_COMPILE_OPTIONS -fno-sanitize=alignment)
endif()

# The stand-ins open SDL, OSMesa, the sound decoders, FreeType, fontconfig
# and GLU on first use (platform/loader), so they build against these
# libraries' headers and link none of them: a run that never needs one does
# not map it.
function(_tarvik_headers_of name imported)
  add_library(${name} INTERFACE)
  target_include_directories(${name} SYSTEM INTERFACE
    $<TARGET_PROPERTY:${imported},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${name} INTERFACE $<TARGET_PROPERTY:${imported},INTERFACE_COMPILE_OPTIONS>)
endfunction()
_tarvik_headers_of(tarvik_sdl2_headers PkgConfig::SDL2)
_tarvik_headers_of(tarvik_osmesa_headers PkgConfig::OSMESA)
_tarvik_headers_of(tarvik_x11_headers PkgConfig::X11)
_tarvik_headers_of(tarvik_sndfile_headers PkgConfig::SNDFILE)
_tarvik_headers_of(tarvik_openmpt_headers PkgConfig::OPENMPT)
_tarvik_headers_of(tarvik_glu_headers PkgConfig::GLU)
add_library(tarvik_font_headers INTERFACE)
target_link_libraries(tarvik_font_headers INTERFACE tarvik_freetype_headers_only tarvik_fontconfig_headers_only)
_tarvik_headers_of(tarvik_freetype_headers_only PkgConfig::FREETYPE)
_tarvik_headers_of(tarvik_fontconfig_headers_only PkgConfig::FONTCONFIG)
