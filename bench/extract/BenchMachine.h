// What the extraction benchmarks share: a machine of their own, and the other tools they run.
#pragma once

#include <string>
#include <vector>

// Makes a machine root in a new folder below the folder given (/tmp when null) and makes it the
// layer's machine; the new folder's host path, empty when it cannot be made.
std::string MakeBenchMachine(const char* folder);

// Runs a program found on PATH and waits for it; false when it could not be started or did not
// succeed.
bool RunProgram(const std::vector<std::string>& arguments);
