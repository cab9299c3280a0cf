# Brotli, as two interface targets: brotli_decoder (the asset store) and
# brotli_encoder (pack_assets, which packs the page at build time).
#
# On Linux: Debian's libbrotli-dev, through pkg-config. For Windows: the
# static libraries that scripts/brotli-for-windows.sh builds from Debian's
# source package into TARNWICK_WINDOWS_PREFIX (found through the
# toolchain's search roots).
add_library(brotli_decoder INTERFACE)
add_library(brotli_encoder INTERFACE)
if(WIN32)
  find_path(TARNWICK_BROTLI_INCLUDE_DIR brotli/decode.h REQUIRED)
  foreach(part common dec enc)
    find_library(TARNWICK_BROTLI_${part}_LIBRARY brotli${part}-static REQUIRED)
  endforeach()
  target_include_directories(brotli_decoder SYSTEM INTERFACE ${TARNWICK_BROTLI_INCLUDE_DIR})
  target_include_directories(brotli_encoder SYSTEM INTERFACE ${TARNWICK_BROTLI_INCLUDE_DIR})
  # Each part after the common one that it uses.
  target_link_libraries(brotli_decoder INTERFACE ${TARNWICK_BROTLI_dec_LIBRARY} ${TARNWICK_BROTLI_common_LIBRARY})
  target_link_libraries(brotli_encoder INTERFACE ${TARNWICK_BROTLI_enc_LIBRARY} ${TARNWICK_BROTLI_common_LIBRARY})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(BROTLI_DECODER REQUIRED IMPORTED_TARGET libbrotlidec)
  pkg_check_modules(BROTLI_ENCODER REQUIRED IMPORTED_TARGET libbrotlienc)
  target_link_libraries(brotli_decoder INTERFACE PkgConfig::BROTLI_DECODER)
  target_link_libraries(brotli_encoder INTERFACE PkgConfig::BROTLI_ENCODER)
endif()
