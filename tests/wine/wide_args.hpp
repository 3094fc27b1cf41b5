// The program's own arguments as CommandLineToArgvW reads them, in UTF-8.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> wide_arguments();
