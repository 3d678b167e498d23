# The browser build (Emscripten only; the top-level CMakeLists.txt includes this file and
# nothing else when EMSCRIPTEN is set). No tests, benchmarks or desktop program here: only
# the libraries the game needs and the page's program.
#
#   emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build/web
set(WEB_DIR ${CMAKE_SOURCE_DIR}/apps/web)

# Header-only libraries and OpenAL's extension header come from the machine, through a
# folder holding links to just their directories (never the whole system include folder).
set(WEB_INC ${CMAKE_BINARY_DIR}/web-include)
file(MAKE_DIRECTORY ${WEB_INC})
foreach(pair "stb=/usr/include/stb" "AL=/usr/include/AL")
  string(REPLACE "=" ";" kv ${pair})
  list(GET kv 0 name)
  list(GET kv 1 target)
  if(NOT EXISTS ${target})
    message(FATAL_ERROR "the web build needs ${target} (./dev deps installs it)")
  endif()
  file(CREATE_LINK ${target} ${WEB_INC}/${name} SYMBOLIC)
endforeach()
# The `coroutine` header first, then the linked folders; stb's headers are included bare.
include_directories(SYSTEM ${WEB_DIR}/include ${WEB_INC} ${WEB_INC}/stb)
# Coroutines hand control from one to the next with tail calls. Only theirs: the compiler's
# own tail calls pass by-value arguments in the caller's frame, which the call has already
# let go (a slider read a point of (1, 1) wherever it was pressed).
add_compile_options(-Wno-deprecated-experimental-coroutine -mtail-call -fno-optimize-sibling-calls -Oz -flto)
# Wasm features every browser with tail calls has had for years: float-to-int without the
# guards, sign extension, block copies and fills as single instructions (smaller and faster).
set(GLIMBO_WEB_FEATURES -mnontrapping-fptoint -msign-ext -mbulk-memory)
add_compile_options(${GLIMBO_WEB_FEATURES})
add_link_options(${GLIMBO_WEB_FEATURES})
# Optionally the sounds are made on worker threads, as on the desktop, instead of a slice per
# frame: shared memory, which the page only gets when it is served cross-origin isolated (our
# server sends the headers; the offline copy keeps them). Plain static hosting cannot run it.
option(GLIMBO_WEB_THREADS "Browser build with worker threads (needs cross-origin isolation)" OFF)
if(GLIMBO_WEB_THREADS)
  add_compile_options(-pthread)
  add_link_options(-pthread)
endif()
add_link_options(-mtail-call -flto)

# What the libraries link against, as the desktop build names it.
add_library(OpenAL::OpenAL INTERFACE IMPORTED)
set_target_properties(OpenAL::OpenAL PROPERTIES INTERFACE_LINK_LIBRARIES "-lopenal")
add_library(SDL2::SDL2 INTERFACE IMPORTED)  # only the desktop renderer uses it; never built here
find_package(Threads REQUIRED)

include_directories(${CMAKE_SOURCE_DIR})
# Only what the web program links is built.
add_subdirectory(engine EXCLUDE_FROM_ALL)
add_subdirectory(game EXCLUDE_FROM_ALL)
add_subdirectory(content EXCLUDE_FROM_ALL)
add_subdirectory(apps/shell EXCLUDE_FROM_ALL)
add_subdirectory(apps/web)
# Small code for the download (link-time optimised as one); the sound synthesis and mixing
# stay fast, since the page waits for them (optimised for speed on their own).
foreach(fast content_sounds engine_audio)
  if(TARGET ${fast})
    target_compile_options(${fast} PRIVATE -O3 -fno-lto)
  endif()
endforeach()
# What runs every frame (objects, drawing, the shell) small but not smallest: at -Oz block
# copies and fills of sample and vertex arrays stay loops of single elements.
foreach(warm engine_core engine_ui engine_anim engine_render_core engine_render_webgl glimbo_shell)
  if(TARGET ${warm})
    target_compile_options(${warm} PRIVATE -Os)
  endif()
endforeach()
