#include "io/folder_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

const FolderEntry* find(const FolderListing& listing, const std::string& name) {
  auto it = std::find_if(listing.entries.begin(), listing.entries.end(),
                         [&](const FolderEntry& entry) { return entry.name == name; });
  return it == listing.entries.end() ? nullptr : &*it;
}

struct EntryCase {
  const char* name;
  FileKind kind;
  bool leads_to_folder;
};

TEST(ListFolder, GivesEachEntrysOwnKindAndWhereALinkLeads) {
  TempFolder folder;
  write_file(folder / u8"file.json", "{}");
  fs::create_directory(folder / u8"sub");
  fs::create_directory_symlink(u8"sub", folder / u8"to_sub");
  fs::create_symlink(u8"file.json", folder / u8"to_file");
  fs::create_symlink(u8"gone", folder / u8"dangling");
  ASSERT_EQ(::mkfifo((folder / u8"pipe").c_str(), 0600), 0);
  write_file(folder / u8"\xEB\xAA\xA8\xEB\x93\x9C.json", "");

  const EntryCase cases[] = {
      {"file.json", FileKind::Regular, false},
      {"sub", FileKind::Directory, false},
      {"to_sub", FileKind::Link, true},
      {"to_file", FileKind::Link, false},
      {"dangling", FileKind::Link, false},
      {"pipe", FileKind::Other, false},
      {"\xEB\xAA\xA8\xEB\x93\x9C.json", FileKind::Regular, false},
  };
  FolderListing listing = list_folder(folder.path());
  ASSERT_TRUE(listing.ok()) << listing.error.message();
  EXPECT_EQ(listing.entries.size(), std::size(cases));  // no "." or ".."
  for (const EntryCase& c : cases) {
    const FolderEntry* entry = find(listing, c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->kind, c.kind) << c.name;
    EXPECT_EQ(entry->leads_to_folder, c.leads_to_folder) << c.name;
  }
}

TEST(ListFolder, WhatCannotBeListedIsAnError) {
  TempFolder folder;
  write_file(folder / u8"plain", "x");
  EXPECT_FALSE(list_folder(folder / u8"absent").ok());
  EXPECT_FALSE(list_folder(folder / u8"plain").ok());
  EXPECT_FALSE(folder_content(folder / u8"absent").ok());
}

TEST(FolderContent, TellsAnEmptyFolderFromOneWithAnything) {
  TempFolder folder;
  fs::create_directory(folder / u8"empty");
  fs::create_directory(folder / u8"one");
  fs::create_symlink(u8"gone", folder / u8"one" / u8"dangling");
  FolderContent empty = folder_content(folder / u8"empty");
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty.has_entries);
  FolderContent one = folder_content(folder / u8"one");
  ASSERT_TRUE(one.ok());
  EXPECT_TRUE(one.has_entries);
}

}  // namespace
}  // namespace zavrin::test
