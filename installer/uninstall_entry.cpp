/*
 * Describes the uninstall entry as name and data pairs and turns each pair into the arguments of a
 * reg run.
 */
#include "uninstall_entry.hpp"

#include "names.hpp"

namespace installer {

std::vector<RegistryValue> uninstall_entry_values(std::string_view install_folder, std::string_view executable_path,
                                                  std::string_view uninstaller_path) {
  return {
      {"DisplayName", std::string(product_name)},
      {"DisplayVersion", std::string(display_version)},
      {"Publisher", std::string(publisher)},
      {"InstallLocation", std::string(install_folder)},
      {"DisplayIcon", std::string(executable_path)},
      {"UninstallString", std::string(uninstaller_path)},
  };
}

std::vector<std::string> reg_add_arguments(const RegistryValue& value) {
  // "/f" overwrites an existing value without asking, so installing again does not stop at a
  // prompt.
  return {"add", std::string(uninstall_key), "/v", value.name, "/t", "REG_SZ", "/d", value.data, "/f"};
}

}  // namespace installer
