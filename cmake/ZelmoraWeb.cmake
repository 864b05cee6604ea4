# The web client: the same libraries as the desktop client, compiled with
# emscripten, without the server, the tools and the tests. The libraries it
# links (SDL2 and its helpers, FreeType, libcrypto) are built for wasm by
# scripts/build-web-deps.sh into ZELMORA_WEB_DEPS; the header-only ones
# (nlohmann-json, fmt, spdlog, stb) are Debian's own headers.
set(ZELMORA_WEB_DEPS "" CACHE PATH "Prefix of the libraries built for wasm")
if(NOT EXISTS "${ZELMORA_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "ZELMORA_WEB_DEPS (${ZELMORA_WEB_DEPS}) has no libSDL2.a: run make web")
endif()

# Debian's header-only libraries, seen through a folder of their own so the
# host's other headers never reach the wasm compiler.
set(web_host_include ${CMAKE_BINARY_DIR}/host-include)
file(MAKE_DIRECTORY ${web_host_include})
foreach(lib IN ITEMS spdlog fmt nlohmann stb tweeny fast_float)
  if(NOT EXISTS ${web_host_include}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${web_host_include}/${lib} SYMBOLIC)
  endif()
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt INTERFACE ${web_host_include})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
add_library(spdlog::spdlog INTERFACE IMPORTED)
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL
                                                    SPDLOG_NO_THREAD_ID)
target_link_libraries(spdlog::spdlog INTERFACE fmt::fmt)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${web_host_include})
add_library(PkgConfig::STB INTERFACE IMPORTED)
target_include_directories(PkgConfig::STB INTERFACE ${web_host_include}/stb)
add_library(zelmora_web_stb STATIC ${PROJECT_SOURCE_DIR}/cmake/web-compat/stb_implementation.cc)
target_include_directories(zelmora_web_stb SYSTEM PRIVATE ${web_host_include}/stb)
target_link_libraries(PkgConfig::STB INTERFACE zelmora_web_stb)

set(OPENSSL_INCLUDE_DIR ${ZELMORA_WEB_DEPS}/include CACHE PATH "")
set(OPENSSL_CRYPTO_LIBRARY ${ZELMORA_WEB_DEPS}/lib/libcrypto.a CACHE FILEPATH "")
set(OPENSSL_USE_STATIC_LIBS ON)

add_library(PkgConfig::ZELMORA_SDL INTERFACE IMPORTED)
target_include_directories(PkgConfig::ZELMORA_SDL INTERFACE ${ZELMORA_WEB_DEPS}/include/SDL2)
target_link_libraries(PkgConfig::ZELMORA_SDL INTERFACE
  ${ZELMORA_WEB_DEPS}/lib/libSDL2_ttf.a ${ZELMORA_WEB_DEPS}/lib/libfreetype.a
  ${ZELMORA_WEB_DEPS}/lib/libSDL2_image.a ${ZELMORA_WEB_DEPS}/lib/libSDL2_mixer.a
  ${ZELMORA_WEB_DEPS}/lib/libSDL2.a)

# The web preset reports warnings without failing: the desktop presets hold
# the code to -Werror, and clang 14 warns of things GCC does not.

# Coroutines (the engine's routines) through cmake/web-compat/coroutine.
include_directories(SYSTEM ${PROJECT_SOURCE_DIR}/cmake/web-compat)
add_compile_options(-Wno-deprecated-experimental-coroutine)
# A routine hands over to the next by a tail call (symmetric transfer), which
# needs WebAssembly tail calls (Chrome 112, Firefox 121, Safari 18.2).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)

# clang reports overloads of a set that templates pick from as unused.
add_compile_options(-Wno-unused-function)

# C++ exceptions are caught (JSON parsing, file errors) as on the desktop.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# The desktop's order (CMakeLists.txt) without the server, its referee and
# the tools.
foreach(dir IN ITEMS platform rules engine services engine/sdl core/config
                     progress/catalog services/net core audio ads progress board screens
                     online progress/rewards match match/online app web)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/src/${dir}/CMakeLists.txt)
    add_subdirectory(src/${dir})
  endif()
endforeach()
