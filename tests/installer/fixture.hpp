// Reads a file of tests/installer/fixtures byte for byte.
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace installer_test {

inline std::string fixture(const std::string& name) {
  std::ifstream file(std::string(INSTALLER_FIXTURES) + "/" + name, std::ios::binary);
  if (!file) throw std::runtime_error("missing fixture " + name);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace installer_test
