// Which file a path names, independent of how it is spelled: two paths name
// the same file or folder exactly when their identities are equal (links,
// "..", other spellings and hard links included).
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "io/file_status.h"

namespace zavrin::io {

// The device and the file's number on it (on Windows: the volume serial
// number and the file index).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;

  friend bool operator==(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.file == b.file;
  }
  friend bool operator!=(const FileIdentity& a, const FileIdentity& b) { return !(a == b); }
  // Any fixed order, so that identities can be sorted and kept in maps.
  friend bool operator<(const FileIdentity& a, const FileIdentity& b) {
    return a.device != b.device ? a.device < b.device : a.file < b.file;
  }
};

struct IdentityResult {
  FileIdentity identity;
  std::error_code error;  // nothing there, or it could not be examined

  bool ok() const { return !error; }
};

// The identity of what is at `path`: with Links::Follow the end of its chain
// of links, with Links::NoFollow a link itself.
IdentityResult identity_of(const std::filesystem::path& path, Links links);

}  // namespace zavrin::io
