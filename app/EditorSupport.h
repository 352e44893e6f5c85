// What the editor mode needs beside the program: the built-in text of the
// support files ("keymap.dat", "k41.tok") and its writer, the token file
// reader that fills the identifier trie, and the two tokeniser callbacks that
// colour words and operators.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "assembler/HashTrie.h"

namespace app {

// The support text, line by line: a line "file NAME" starts file NAME, the
// lines up to the next "file" line are its lines.
const std::vector<std::u16string>& EditorSupportText();

// The key map written as "keymap.dat": the editor's built-in map with the
// insert keys handed to the main window.
std::vector<std::string> SupportKeyMapLines();

// Writes each file of the support text that does not exist yet; pathOf gives
// a file name's place (the program's folder). A file that cannot be created
// is skipped with its lines, without a word.
void WriteEditorSupportFiles(const std::vector<std::u16string>& lines,
                             const std::function<std::u16string(const std::u16string&)>& pathOf);

// Empties the trie and fills it from a token file: each word in upper and in
// lower case with its value. A missing or unreadable file leaves the trie
// empty; a line without its eight hex digits ends the reading.
void LoadTokenFile(asmb::TStringHashTrie& trie, const std::u16string& fileName);

// Operators and comment delimiters at SPosn (from 1) of S with Length
// characters left; Size stays 0 when nothing is recognised.
void OnSymbolSearch(const std::string& S, int SPosn, int Length, int& Size, int& Code);
// The Length characters at SPosn when the trie holds them.
void OnIdentSearch(const asmb::TStringHashTrie& trie, const std::string& S, int SPosn, int Length, int& Size,
                   int& Code);

// A calculator field's value read as an integer: nudged up before rounding so
// that a value shown as a whole number is that number.
int64_t CalcValueToInt(double Value);

}  // namespace app
