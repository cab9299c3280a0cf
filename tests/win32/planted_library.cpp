// A library of the tests' own, put beside the test binary under a name that
// System32 does not hold: what a Downloads folder might offer a program.
extern "C" __declspec(dllexport) int planted() { return 1; }
