# Copies the shipped data into the resources directory: cmake -DSRC=... -DDST=... -P CopyAssets.cmake
# Plain sources of enciphered files, the folders' notes and the screen sources (installed per language
# by the ui_templates target) stay behind.
file(COPY "${SRC}/" DESTINATION "${DST}"
  PATTERN "Config.plain.json" EXCLUDE
  PATTERN "README.md" EXCLUDE
  PATTERN ".keep" EXCLUDE
  REGEX "/ui$" EXCLUDE)
