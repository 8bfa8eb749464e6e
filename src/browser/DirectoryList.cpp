#include "browser/DirectoryList.h"

#include <string>

#include "browser/Masks.h"
#include "platform/Platform.h"
#include "screen/Settings.h"

FileEntry* DirectoryList = nullptr;
ListWindowRecord ListWindow;

namespace {

constexpr int WindowRows = 19;

FileEntry* NewSentinel(std::string_view name) {
  FileEntry* entry = HeapNew<FileEntry>();
  entry->Name = name;
  return entry;
}

}  // namespace

FileEntry* FindInsertPosition(std::string_view name) {
  const ShortText<12> key(name);
  // The head is never a place to insert before: a name below its twelve
  // blanks (a control character, an empty text) goes first after it instead.
  FileEntry* entry = DirectoryList->Next;
  while (entry->Next != nullptr && Compare(entry->Name, key.View()) < 0) entry = entry->Next;
  return entry;
}

void InsertEntry(std::string_view name) {
  const ShortText<12> key(name);
  FileEntry* position = FindInsertPosition(key.View());
  FileEntry* entry = HeapNew<FileEntry>();
  entry->Name = key;
  entry->Prev = position->Prev;
  entry->Next = position;
  position->Prev->Next = entry;
  position->Prev = entry;
}

void FreeDirectoryList() {
  FileEntry* entry = DirectoryList;
  while (entry != nullptr) {
    FileEntry* next = entry->Next;
    HeapDelete(entry->Description);
    HeapDelete(entry->ExtendedDescription);
    HeapDelete(entry);
    entry = next;
  }
  DirectoryList = nullptr;
  ListWindow = {};
}

void BuildDirectoryList() {
  FileEntry* head = NewSentinel(HeadName);
  FileEntry* tail = NewSentinel(TailName);
  head->Next = tail;
  tail->Prev = head;
  DirectoryList = head;
  ListWindow = {};

  // A drive without a medium cannot say where it is: list the start directory.
  std::string listed;
  if (DosGetCurrentDirectory(0, listed) != DosOk) {
    DosChangeDirectory(StartDirectory);
    listed = StartDirectory;
  }

  // Selecting a drive succeeds only for drives DOS accepts; it leaves the last
  // good one current, hence the way back below.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const char drive[2] = {letter, ':'};
    if (DosChangeDirectory(std::string_view(drive, 2)) == DosOk) {
      const char entry[4] = {'[', letter, ':', ']'};
      InsertEntry(std::string_view(entry, 4));
    }
  }
  DosChangeDirectory(listed);

  // A directory search also returns plain files; only bare directories count.
  SearchRec found;
  for (uint8_t error = DosFindFirst("*.*", AttrDirectory, found); error == DosOk;
       error = DosFindNext(found)) {
    if (found.Attr == AttrDirectory && found.Name != ".") InsertEntry("<" + found.Name + ">");
  }

  for (const MaskEntry* mask = MaskList; mask != nullptr; mask = mask->Next) {
    for (uint8_t error = DosFindFirst(mask->Mask.View(), AttrAnyFile, found); error == DosOk;
         error = DosFindNext(found)) {
      InsertEntry(found.Name);
    }
  }

  ListWindow.Top = head->Next;
  ListWindow.Selected = head->Next;
  ListWindow.Bottom = head->Next;
  for (int i = 1; i < WindowRows; ++i) {
    if (!(ListWindow.Bottom->Next->Name == TailName)) ListWindow.Bottom = ListWindow.Bottom->Next;
  }
}
