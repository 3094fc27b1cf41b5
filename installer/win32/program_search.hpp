// Finds a program given by bare name in the folders of PATH.
#pragma once

#include <optional>
#include <string>

namespace installer {

// A name with a folder part is returned as it is. A bare name is looked up in each PATH
// folder in turn, as given when it has an extension, otherwise with each PATHEXT
// extension. Nothing found gives no value.
std::optional<std::wstring> find_program(const std::wstring& name);

}  // namespace installer
