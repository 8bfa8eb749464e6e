// The sorted list of drives, subdirectories and matching files.
#pragma once

#include <string_view>

#include "platform/Platform.h"

struct FileEntry {
  ShortText<12> Name;
  FileEntry* Next = nullptr;
  FileEntry* Prev = nullptr;
  ShortText<20>* Description = nullptr;
  ShortText<35>* ExtendedDescription = nullptr;
  bool DescriptionsRead = false;  // looked for once, when the window first shows the entry
};

struct ListWindowRecord {
  FileEntry* Top = nullptr;
  FileEntry* Selected = nullptr;
  FileEntry* Bottom = nullptr;
};

extern FileEntry* DirectoryList;  // the head sentinel
extern ListWindowRecord ListWindow;

constexpr std::string_view HeadName = "            ";  // 12 blanks
constexpr std::string_view TailName = "~~~~~~~~~~~~";

void BuildDirectoryList();
void FreeDirectoryList();
// No list and no window, as at program start; nothing is freed (the heap of
// an earlier run is gone).
void ResetDirectoryList();
void InsertEntry(std::string_view name);
FileEntry* FindInsertPosition(std::string_view name);
// Gives an entry its descriptions, the first time the window shows it: the
// author (or group) and title of a file's SAUCE record, else for a name that
// is an alias the long name DOS knows it by. A folder is never read whole
// for them.
void ReadDescriptions(FileEntry* entry);
