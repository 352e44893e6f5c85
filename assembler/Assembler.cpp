#include "assembler/Assembler.h"

#include <new>

namespace asmb {

namespace {
// The process's own assembler: current until another is selected.
TAssembler ProcessAssembler;
}  // namespace

TAssembler* CurrentAssembler = &ProcessAssembler;

TAssembler::TAssembler() = default;

TAssembler::~TAssembler() {
  // The routines that free the tables work on the current assembler. The
  // tables go with the object, so their records are freed, not unlinked.
  TAssembler* const previous = SelectAssembler(this);
  ResetMacroTables();
  FreeSymbolRecords();
  FreeTokenEntries();
  SelectAssembler(previous == this ? nullptr : previous);
}

TAssembler* SelectAssembler(TAssembler* a) {
  TAssembler* const previous = CurrentAssembler;
  CurrentAssembler = a ? a : &ProcessAssembler;
  return previous;
}

void ResetAssembler() {
  TAssembler* const a = CurrentAssembler;
  a->~TAssembler();
  new (a) TAssembler();
  SelectAssembler(a);
  InitAssembler();
}

}  // namespace asmb
