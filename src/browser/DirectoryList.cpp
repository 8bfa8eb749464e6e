#include "browser/DirectoryList.h"

#include <cstddef>
#include <set>
#include <string>
#include <utility>

#include "browser/Masks.h"
#include "platform/Platform.h"
#include "screen/Sauce.h"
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

// The index's nodes come from the program's heap like the entries they point to.
template <class T>
struct ProgramHeapAllocator {
  using value_type = T;
  ProgramHeapAllocator() = default;
  template <class U>
  ProgramHeapAllocator(const ProgramHeapAllocator<U>&) {}  // NOLINT: rebinding, as allocators do
  T* allocate(std::size_t n) { return static_cast<T*>(HeapAlloc(n * sizeof(T))); }
  void deallocate(T* block, std::size_t n) { HeapFree(block, n * sizeof(T)); }
  friend bool operator==(ProgramHeapAllocator, ProgramHeapAllocator) { return true; }
};

struct ByName {
  using is_transparent = void;
  bool operator()(const FileEntry* a, const FileEntry* b) const { return Compare(a->Name, b->Name.View()) < 0; }
  bool operator()(const FileEntry* a, std::string_view b) const { return Compare(a->Name, b) < 0; }
  bool operator()(std::string_view a, const FileEntry* b) const { return Compare(b->Name, a) > 0; }
};

// Beside the list, for each name in it, the first entry of that name: the
// walk of the insert position becomes a search. The list is always in order,
// so the first entry not below a name is the indexed one not below it.
using NameIndex = std::set<FileEntry*, ByName, ProgramHeapAllocator<FileEntry*>>;
NameIndex* Index = nullptr;
FileEntry* Tail = nullptr;

// The index holds real entries only. So the head is never a place to insert
// before: a name below its twelve blanks (a control character, an empty text)
// goes first after it. Past every entry is the tail.
FileEntry* PositionAt(NameIndex::iterator it) { return it == Index->end() ? Tail : *it; }

}  // namespace

FileEntry* FindInsertPosition(std::string_view name) {
  const ShortText<12> key(name);
  return PositionAt(Index->lower_bound(key.View()));
}

void InsertEntry(std::string_view name) {
  const ShortText<12> key(name);
  const NameIndex::iterator at = Index->lower_bound(key.View());
  FileEntry* position = PositionAt(at);
  FileEntry* entry = HeapNew<FileEntry>();
  entry->Name = key;
  entry->Prev = position->Prev;
  entry->Next = position;
  position->Prev->Next = entry;
  position->Prev = entry;
  if (at != Index->end() && (*at)->Name == key.View()) {
    // The new entry is now the first of its name; the node is reused.
    NameIndex::node_type node = Index->extract(at);
    node.value() = entry;
    Index->insert(std::move(node));
  } else {
    Index->insert(at, entry);
  }
}

namespace {

constexpr std::size_t ExtendedWidth = 35;

// The long name of an aliased entry, from a DOS that knows long names; empty
// when the DOS does not, or when the name is no alias.
std::string LongNameOf(const std::string& dosName) {
  LongSearchRec found;
  std::string longName;
  if (DosFindFirstLong(dosName, AttrAnyFile, found) != DosOk) return longName;
  // The mask also matches long names: take the entry of this short name.
  do {
    if (found.ShortName == dosName) {
      longName = found.LongName;
      break;
    }
  } while (DosFindNextLong(found) == DosOk);
  DosFindCloseLong(found);
  std::string upper = longName;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  if (upper == dosName) longName.clear();  // its own name, only spelled in lower case
  return longName;
}

}  // namespace

void ReadDescriptions(FileEntry* entry) {
  if (entry->DescriptionsRead) return;
  entry->DescriptionsRead = true;
  const std::string_view shown = entry->Name.View();
  if (shown.empty() || shown[0] == '[' || entry->Name == HeadName || entry->Name == TailName) return;
  // A folder's entry names it whole only while "<" and ">" both fit.
  const bool folder = shown[0] == '<';
  if (folder && (shown.size() < 3 || shown.back() != '>')) return;
  const std::string dosName(folder ? shown.substr(1, shown.size() - 2) : shown);
  if (dosName == "..") return;

  SauceRecord record;
  if (!folder && ReadSauce(dosName, record)) {
    const ShortText<20>& who = record.Author.Empty() ? record.Group : record.Author;
    if (!who.Empty() && entry->Description == nullptr) {
      entry->Description = HeapNew<ShortText<20>>();
      *entry->Description = who.View();
    }
    if (!record.Title.Empty() && entry->ExtendedDescription == nullptr) {
      entry->ExtendedDescription = HeapNew<ShortText<35>>();
      *entry->ExtendedDescription = record.Title.View();
    }
  }
  // Only an alias has a "~"; a name DOS shows as it is needs no long form.
  if (entry->ExtendedDescription != nullptr || dosName.find('~') == std::string::npos) return;
  std::string longName = LongNameOf(dosName);
  if (longName.empty()) return;
  if (longName.size() > ExtendedWidth) longName = longName.substr(0, ExtendedWidth - 1) + "~";
  entry->ExtendedDescription = HeapNew<ShortText<35>>();
  *entry->ExtendedDescription = longName;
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
  HeapDelete(Index);
  Index = nullptr;
  Tail = nullptr;
  DirectoryList = nullptr;
  ListWindow = {};
}

void ResetDirectoryList() {
  Index = nullptr;
  Tail = nullptr;
  DirectoryList = nullptr;
  ListWindow = {};
}

void BuildDirectoryList() {
  FileEntry* head = NewSentinel(HeadName);
  FileEntry* tail = NewSentinel(TailName);
  head->Next = tail;
  tail->Prev = head;
  DirectoryList = head;
  Tail = tail;
  Index = HeapNew<NameIndex>();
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
  // With every drive gone the list is empty and the window rests on the tail.
  const bool empty = head->Next->Name == TailName;
  for (int i = 1; i < WindowRows && !empty; ++i) {
    if (!(ListWindow.Bottom->Next->Name == TailName)) ListWindow.Bottom = ListWindow.Bottom->Next;
  }
}
