// Text templates with named holes: "{name}" stands for a value filled in at run time.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace installer {

struct Hole {
  std::string_view name;   // without the braces
  std::string_view value;  // inserted as it is
};

// The template with each "{name}" of a listed hole replaced by its value. A value is never
// searched for holes itself, so a path holding braces stays as it is; braces that name no
// listed hole stay in the text unchanged.
std::string filled(std::string_view text, std::initializer_list<Hole> holes);

}  // namespace installer
