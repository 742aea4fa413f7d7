# Copies the shipped data into the resources directory: cmake -DSRC=... -DDST=... -P CopyAssets.cmake
# Plain sources of enciphered files and the folders' notes stay behind.
file(COPY "${SRC}/" DESTINATION "${DST}"
  PATTERN "Config.plain.json" EXCLUDE
  PATTERN "README.md" EXCLUDE
  PATTERN ".keep" EXCLUDE)
