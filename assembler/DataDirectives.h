// Directives that put data into the image, reserve and align space, pull
// other files in, request output files and print or raise messages.
#pragma once

#include <cstdint>
#include <string>

#include "assembler/OutputFiles.h"

namespace asmb {

void DoDefw();
void DoDefFloat();
void DoDefs(bool isDv);
void DoAlign();
void DoNoFlow();
void DoSpace();
void DoWatchArea();
void DoInclude();
void DoIncludeBin();
void DoOutput(TFileKind kind);
void DoExportSym();
void DoExportRegs();
enum class TPrintForm : uint8_t { Decimal, Hexadecimal, Roman };
void DoPrint(TPrintForm form);
void DoUserError(bool hex);
void DoFlashFile();
void DoHighlight();

void InstallDataDirectiveHandlers();

}  // namespace asmb
