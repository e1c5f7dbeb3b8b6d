// Compiled ahead of every C++ file of the project (-include, see the top
// CMakeLists.txt), so that no file can make a std::filesystem::path out of
// narrow text: a std::string, a string_view, a const char* or a literal.
//
// Paths are UTF-8 text in the program. On Windows a path holds UTF-16, and
// libstdc++ widens narrow text byte by byte there, so a Korean folder name
// becomes the name of another folder, or of none, without any error. The
// one door between the two forms is io/path_text.h (path_from_utf8,
// utf8_of), which goes through std::u8string.
//
// Every narrow construction, assignment, append (/=, /) and concatenation
// of libstdc++'s path converts through one private member template, so
// deleting its specialisation for narrow text turns each of them into a
// compile error ("use of deleted function ... _S_convert") that names the
// line. On Windows that member is the only way from char to a path, so the
// ban is complete. On POSIX systems, where narrow text is the native form,
// the moving constructor and operator+= from std::string are no
// conversions and stay allowed; every template form (literals, string_view,
// a std::string that is not moved) is caught here as well, and the
// Windows build, which compiles everything that runs on Windows, catches
// the rest.
#pragma once

#if defined(__cplusplus) && __cplusplus >= 201703L
#include <filesystem>
#include <string_view>

#if defined(__GLIBCXX__)
#if defined(_WIN32)
template <>
auto std::filesystem::path::_S_convert<char>(const char*, const char*) = delete;
#else
template <>
auto std::filesystem::path::_S_convert<std::string_view>(std::string_view) noexcept = delete;
#endif
#endif
#endif
