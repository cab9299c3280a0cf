// The load test binary doubles as the child program: started as
// `<binary> --load-child <mode> [arguments]` it does the mode's work and
// exits before any test runs.
//   lines <count> <width> <done file>  prints <count> lines of <width> bytes,
//                                      then creates <done file>
//   blob <bytes>                       writes <bytes> bytes "x" and no line break
//   sleep                              sleeps for ten minutes
#pragma once

#include <string>
#include <vector>

namespace tarnwick::testing {

// The path of the running test binary.
std::string loadTestBinary();

// The arguments that start the test binary in a child mode.
std::vector<std::string> loadChildArguments(std::vector<std::string> modeAndArguments);

// Line `index` of the `lines` mode.
std::string loadChildLine(int index, int width);

}  // namespace tarnwick::testing
