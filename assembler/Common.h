// Small routines of the assembler that other parts of the program share:
// Roman numerals, the sum and exclusive-or folds of an image range, a file
// beside the program, creating a file's folders, and the rotating backups
// made before the sources are saved.
//
// File names may be written with "\"; it is read as a separator, and the
// names these routines give back use "/".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace asmb {

// Roman numeral text -> value, read from the last letter to the first; a
// letter smaller than the one after it is subtracted (so IIX is 10). Letters
// a to z count in upper case. Any other character raises k41::Exception
// "Invalid character: <c>". The empty text is 0; totals wrap at 32 bits.
int32_t RomanToInt(std::u16string_view s);

// Value -> Roman numeral; below 1, and above 100000, fixed texts.
std::u16string IntToRoman(int32_t n);

// Sum and exclusive-or of the Values of image cells Start to Start + Count - 1;
// 0 when Count < 1. Cells of the range that lie outside the image count as
// 0xFFFFFFFF, like unplanted ones.
uint32_t SumFlash(int32_t Start, int32_t Count);
uint32_t XorFlash(int32_t Start, int32_t Count);

// The running program's folder, "/" and name; empty when the program's own
// path cannot be found.
std::u16string PathInAppFolder(std::u16string_view name);

// Creates every missing folder of the folder part of name (before its last
// separator). Failures are ignored.
void ForceFileDirectories(std::u16string_view name);

// True when every character is a decimal digit (true for the empty text).
bool IsAllDigits(std::u16string_view s);

// The name of backup generation i of a file for a rotation of count
// generations, in folder "OrvoBak" beside the file: with separateDirs
// "OrvoBak/b<i>/<name>", otherwise "OrvoBak/b<i>_<name>" after removing a
// backup prefix "b<1 to 4 digits>_" from the name. i is zero-padded to the
// width of count when count is 10 to 999.
std::u16string BackupFileName(std::u16string_view name, int32_t i, int32_t count, bool separateDirs);

// Rotates the backups of an existing file: generation count is dropped, each
// older generation moves up one, and generation 1 becomes a copy of the file
// as it is now. Nothing when count < 1 or the file does not exist. Never
// raises, never reports; a failing single step is skipped.
void MakeBackups(std::u16string_view name, int32_t count, bool separateDirs);

}  // namespace asmb
