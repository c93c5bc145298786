// The About box on the terminal.
#pragma once

#include <string>

// The About box's texts, top to bottom.
std::string AboutText();
