# Writes <FILE>.sha256 beside FILE, in the format that `sha256sum -c` reads:
# the hexadecimal SHA-256 sum, two blanks and the file's name.
#   cmake -DFILE=<file> -P WriteSha256Sum.cmake
file(SHA256 "${FILE}" sum)
get_filename_component(name "${FILE}" NAME)
file(WRITE "${FILE}.sha256" "${sum}  ${name}\n")
