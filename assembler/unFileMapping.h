// Read-only access to a binary file as one block of memory, for the binary
// include, the emulator's FLASH loader and the link's data sends: create the
// object, read Content() and Size(), free it.
//
// The bytes are read into memory rather than mapped, so another program
// truncating the file under us cannot fault the process; a file that shrinks
// while we read simply gives fewer bytes. Size() is 64-bit: callers clamp it
// to what they can take.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace asmb {

// True when the name has at least 2 characters and names something that is
// not a folder. "\" in the name is read as a separator.
bool MappedFileExists(const std::u16string& AFileName);

class TMappedFile {
 public:
  static constexpr uint64_t kWholeFile = UINT64_MAX;

  // Raises k41::Exception `File "<name>" does not exists.` when
  // MappedFileExists is false. At most AMaxBytes bytes from the start of the
  // file are read (a caller that needs only a part says so).
  explicit TMappedFile(const std::u16string& AFileName, uint64_t AMaxBytes = kWholeFile);

  // Reads the file for the constructor. A file that cannot be opened gives
  // Size() 0 and no error.
  void MapFile(const std::u16string& AFileName, uint64_t AMaxBytes = kWholeFile);

  // The bytes read; nullptr when Size() is 0.
  const uint8_t* Content() const { return FContent.empty() ? nullptr : FContent.data(); }
  // The number of bytes read: the file's size, or AMaxBytes when that is less,
  // or fewer when the file shrank while it was read.
  uint64_t Size() const { return FContent.size(); }

 private:
  std::vector<uint8_t> FContent;
};

}  // namespace asmb
