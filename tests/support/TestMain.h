#pragma once

// Runs the cases of a test program, each from the program's start state:
// the global state is reset before every case, and freed at the end while
// the application object still exists.
namespace testutil {
int runAllTests();
} // namespace testutil
