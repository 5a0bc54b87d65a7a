#pragma once

#include <string>

// A batch of six servo commands that all carry the same value, in the
// protocol's form: "(m0100)(m1100)...(m5100)".
std::string UniformBatch(int value);
