// The install sequence's platform on Windows, made of Win32 calls.
#pragma once

#include "../platform.hpp"

namespace installer {

class Win32Platform final : public Platform {
 public:
  std::string environment(const std::string& name) override;
  std::string shell_folder(ShellFolder folder) override;
  bool create_folders(const std::string& path, unsigned permissions) override;
  bool write_file(const std::string& path, std::string_view bytes, unsigned permissions) override;
  std::optional<std::string> read_embedded(const std::string& name) override;
  LaunchResult launch(const ProgramLaunch& program) override;
};

}  // namespace installer
