/*
 * Checks list_folder, which gives the name and own kind of each entry and whether a link leads to
 * a folder, and folder_content, which tells only whether a folder holds anything. The main test
 * creates links and pipes under the same conditions that select its table rows, so the number of
 * entries can be compared exactly. A folder that cannot be listed must give a result that is not
 * ok, never an empty listing.
 */
#include "io/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

namespace zavrin::test {
using namespace zavrin::io;
namespace {

namespace fs = std::filesystem;

// Looks an entry up by name, so the tests do not depend on the order of the listing. The pointer
// leads into listing.entries and is good only while that vector lives unchanged; it is null when
// the name is not there.
const FolderEntry* find(const FolderListing& listing, const std::string& name) {
  auto it = std::find_if(listing.entries.begin(), listing.entries.end(),
                         [&](const FolderEntry& entry) { return entry.name == name; });
  return it == listing.entries.end() ? nullptr : &*it;
}

struct EntryCase {
  const char* name;
  FileKind kind;
  // True only for a link whose target is a folder. A real folder has false here, since its kind
  // already says what it is.
  bool leads_to_folder;
  bool (*possible)() = nullptr;  // whether this system can make the case; always when null
};

TEST(ListFolder, GivesEachEntrysOwnKindAndWhereALinkLeads) {
  TempFolder folder;
  write_file(folder / u8"file.json", "{}");
  fs::create_directory(folder / u8"sub");
  if (can_make_links()) {
    fs::create_directory_symlink(u8"sub", folder / u8"to_sub");
    fs::create_symlink(u8"file.json", folder / u8"to_file");
    fs::create_symlink(u8"gone", folder / u8"dangling");
  }
  if (have_fifos()) {
    ASSERT_TRUE(make_fifo(folder / u8"pipe"));
  }
  // A name outside ASCII, given by its UTF-8 bytes; the table expects the same bytes back.
  write_file(folder / u8"\xEB\xAA\xA8\xEB\x93\x9C.json", "");

  const EntryCase all[] = {
      {"file.json", FileKind::Regular, false},
      {"sub", FileKind::Directory, false},
      {"to_sub", FileKind::Link, true, can_make_links},
      {"to_file", FileKind::Link, false, can_make_links},
      {"dangling", FileKind::Link, false, can_make_links},
      {"pipe", FileKind::Other, false, have_fifos},
      {"\xEB\xAA\xA8\xEB\x93\x9C.json", FileKind::Regular, false},
  };
  // Rows for things that were not created above are dropped, so cases holds exactly what the
  // folder should contain.
  std::vector<EntryCase> cases;
  for (const EntryCase& c : all) {
    if (c.possible == nullptr || c.possible()) cases.push_back(c);
  }
  FolderListing listing = list_folder(folder.path());
  ASSERT_TRUE(listing.ok()) << listing.error.message();
  // The count catches surplus entries, which the lookups by name below would not notice.
  EXPECT_EQ(listing.entries.size(), cases.size());  // no "." or ".."
  for (const EntryCase& c : cases) {
    const FolderEntry* entry = find(listing, c.name);
    // This must stop the test, as entry is dereferenced next.
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(entry->kind, c.kind) << c.name;
    EXPECT_EQ(entry->leads_to_folder, c.leads_to_folder) << c.name;
  }
}

TEST(ListFolder, WhatCannotBeListedIsAnError) {
  TempFolder folder;
  write_file(folder / u8"plain", "x");
  EXPECT_FALSE(list_folder(folder / u8"absent").ok());
  // plain exists but is not a folder, which is an error too.
  EXPECT_FALSE(list_folder(folder / u8"plain").ok());
  EXPECT_FALSE(folder_content(folder / u8"absent").ok());
}

TEST(FolderContent, TellsAnEmptyFolderFromOneWithAnything) {
  TempFolder folder;
  fs::create_directory(folder / u8"empty");
  fs::create_directory(folder / u8"one");
  // A dangling link is something too; where there are no links, a file.
  if (can_make_links()) {
    // A check that followed links would find nothing behind this one and take the folder for
    // empty.
    fs::create_symlink(u8"gone", folder / u8"one" / u8"dangling");
  } else {
    write_file(folder / u8"one" / u8"file", "");
  }
  FolderContent empty = folder_content(folder / u8"empty");
  // has_entries is looked at only after ok, since false could otherwise come from a folder that
  // was not read.
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty.has_entries);
  FolderContent one = folder_content(folder / u8"one");
  ASSERT_TRUE(one.ok());
  EXPECT_TRUE(one.has_entries);
}

}  // namespace
}  // namespace zavrin::test
