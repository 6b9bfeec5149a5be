# The version text is "1.2.0-0-g" and the abbreviated revision of the source,
# refreshed on every build so that a new commit never ships a stale revision.
add_custom_target(lanscry_version_source
  COMMAND ${CMAKE_COMMAND}
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DOUTPUT=${PROJECT_BINARY_DIR}/generated/version.cpp
          -DRELEASE=${PROJECT_VERSION}
          -P ${PROJECT_SOURCE_DIR}/cmake/WriteVersion.cmake
  BYPRODUCTS ${PROJECT_BINARY_DIR}/generated/version.cpp
  COMMENT "Stamping the source revision")
