/*
 * The case-sensitive form: a name serves unchanged as its own key.
 */
#include "io/file_name_case.h"

namespace zavrin::io {

bool names_ignore_case() { return false; }

std::string name_key(std::string_view name) { return std::string(name); }

}  // namespace zavrin::io
