add_compile_options(-Wall -Wextra)

if(VOCAMIX_ASAN AND VOCAMIX_TSAN)
  message(FATAL_ERROR "VOCAMIX_ASAN and VOCAMIX_TSAN cannot be combined")
endif()
if(VOCAMIX_ASAN)
  # -O1 and line tables only (-g1): what the sanitizers' reports need, and a quarter less
  # compile time than -O2 -g for the whole suite the memory pass builds.
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
    -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
endif()
if(VOCAMIX_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Internal classes that tests reach into are exported only in test builds,
# the way Qt's Q_AUTOTEST_EXPORT works.
if(VOCAMIX_BUILD_TESTS)
  add_compile_definitions(VOCAMIX_AUTOTEST_EXPORTS)
endif()

# Precompiled headers parse the Qt and GoogleTest headers once per target instead of once per
# source. Off where a compiler cache is in use: the cache does better on rebuilds, and it does
# not cache what is compiled with a precompiled header.
set(vocamix_pch_default ON)
if(CMAKE_CXX_COMPILER_LAUNCHER OR "$ENV{CMAKE_CXX_COMPILER_LAUNCHER}" MATCHES "ccache")
  set(vocamix_pch_default OFF)
endif()
option(VOCAMIX_PRECOMPILED_HEADERS "Precompile the headers most sources include"
  ${vocamix_pch_default})
