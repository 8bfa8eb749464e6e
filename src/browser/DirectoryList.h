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
