# Sourced first by the scripts that run Windows programs under Wine (the
# tests, and the build, which packs the page with a Windows program): runs the
# script again, whole, with the address space laid out without
# randomization, for it and everything it starts.
#
# Debian's Wine has no preloader. Its loader is linked at 0x7d000000, and the
# kernel starts the loader's C heap anywhere in the gigabyte after it; about
# one start in two thousand that heap lies over 0x7ffe0000, where every
# Windows process must map its shared user data. That process then dies while
# it starts ("failed to map the shared user data: c0000018", a conflict of
# addresses), and the CreateProcess that started it fails with
# ERROR_INTERNAL_ERROR (1359). Without randomization the heap begins right
# after the loader, 48 MB below that page.
if (( (0x$(cat /proc/self/personality) & 0x0040000) == 0 )); then
  exec setarch "$(uname -m)" --addr-no-randomize bash "$(realpath "$0")" "$@"
fi
