# The DSP layer's sources: the one list that the library, the tests, the fuzz
# targets and the kernel benchmark read (included by the top-level
# CMakeLists.txt).
#
# Each family F in BRENVO_DSP_FAMILIES is dsp/F.h (its entries' contracts and
# table), dsp/F.cpp (its fast portable versions and its init) and its
# instruction-set files dsp/x86/F_<isa>.cpp and dsp/arm/F_neon.cpp; its
# tests are tests/dsp/test_F.cpp. The instruction-set files are found by
# name: a new one needs no list, only its line in the family's init.
set(BRENVO_DSP_FAMILIES filters excitation lpc lsp pitch acelp gain postfilter)

set(BRENVO_DSP_SOURCES dsp/level.cpp dsp/dsp.cpp)
foreach(family IN LISTS BRENVO_DSP_FAMILIES)
  list(APPEND BRENVO_DSP_SOURCES dsp/${family}.cpp)
endforeach()
if(BRENVO_DSP_CHECK)
  list(APPEND BRENVO_DSP_SOURCES dsp/check.cpp)
endif()

# The instruction-set files of the architecture built for, each compiled with
# the flags its name's suffix names and BRENVO_ISA_FILE (which keeps the
# operators, whose inline functions have external linkage, out of them).
# BRENVO_DSP_ARCH tells the portable files which levels exist.
set(BRENVO_DSP_ARCH "")
set(BRENVO_DSP_ISA_SOURCES "")
if(BRENVO_SIMD AND EMSCRIPTEN)
  # WebAssembly's 128-bit SIMD: the portable versions, vectorised by the
  # compiler (integer code, so the same bits either way). Engines without it
  # refuse the module, so the npm package ships a build without it too.
  add_compile_options(-msimd128)
elseif(BRENVO_SIMD AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(BRENVO_DSP_ARCH X86)
  file(GLOB BRENVO_DSP_ISA_SOURCES CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} dsp/x86/*.cpp)
elseif(BRENVO_SIMD AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(BRENVO_DSP_ARCH ARM)
  file(GLOB BRENVO_DSP_ISA_SOURCES CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} dsp/arm/*.cpp)
endif()
set(BRENVO_DSP_ISA_FLAGS_sse2 -msse2)
set(BRENVO_DSP_ISA_FLAGS_avx2 -mavx2)
set(BRENVO_DSP_ISA_FLAGS_neon "")
foreach(src IN LISTS BRENVO_DSP_ISA_SOURCES)
  if(NOT src MATCHES "_(sse2|avx2|neon)\\.cpp$")
    message(FATAL_ERROR "${src}: an instruction-set file is named FAMILY_<isa>.cpp, isa one of sse2 avx2 neon")
  endif()
  set_source_files_properties(${src} PROPERTIES COMPILE_OPTIONS "${BRENVO_DSP_ISA_FLAGS_${CMAKE_MATCH_1}}"
    COMPILE_DEFINITIONS BRENVO_ISA_FILE)
endforeach()
list(APPEND BRENVO_DSP_SOURCES ${BRENVO_DSP_ISA_SOURCES})
