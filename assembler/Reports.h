// Diagnostics and the small bridges to the window: numbered errors with fixed
// texts, warnings, notes, log and detail lines, the counters, the status bar
// and the hex dump of the image into the code page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace asmb {


std::u16string GetErrorMessage(int32_t code);
std::u16string FormatSourcePosition(int32_t source, int32_t line);

void ReportError(int32_t code);
void ReportErrorText(int32_t code, const std::u16string& text);
void ReportFatalError(int32_t code);
void ReportWarning(int32_t line, std::u16string_view text);
void ReportNote(int32_t line, std::u16string_view text);
// Warnings and notes reach the log only in the final pass: a caller that
// builds its text asks first.
bool WarningsShown();
void DebugLine(const std::u16string& text);
void DetailLine(const std::u16string& text);
void ShowAssemblyCounts(const std::u16string& e, const std::u16string& u, const std::u16string& r);
void SetStatusText(const std::u16string& text);
void SetStatusText2(const std::u16string& text);

// Caret position of a memo as "row:column" from its text and selection start.
std::u16string GetMemoCaretText(const std::u16string& memoText, int32_t selStart);
char16_t HexDumpChar(uint32_t word);
// The code page's lines for the image as it stands; ShowOrvoCode hands them to
// the host.
std::vector<std::u16string> OrvoCodeLines();
void ShowOrvoCode();

int32_t AddSourceFile(const std::u16string& fileName, std::u16string& tabName);
int32_t FindSourceTab(const std::u16string& tabName);

}  // namespace asmb
