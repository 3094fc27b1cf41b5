// The values of the uninstall entry and the reg runs that write them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace installer {

struct RegistryValue {
  std::string name;
  std::string data;
};

// The six REG_SZ values, in the order they are written.
std::vector<RegistryValue> uninstall_entry_values(std::string_view install_folder, std::string_view executable_path,
                                                  std::string_view uninstaller_path);

// Arguments of one reg run that writes one value into the uninstall entry.
std::vector<std::string> reg_add_arguments(const RegistryValue& value);

}  // namespace installer
