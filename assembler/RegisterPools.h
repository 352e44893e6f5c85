// The link and free register pools and the register-naming directives. The
// K4180 has no return stack: every procedure gets one link register from the
// link pool, never one that a procedure it calls uses.
#pragma once

#include <cstdint>

namespace asmb {

// Link register for a procedure's link index (below 0 counts as 0); raises
// the pool's highest used index and reports 237 beyond the pool's end (the
// number is still returned).
int32_t LinkRegisterFor(int32_t index);
// CALL of a procedure with this link index from inside the current one: the
// caller's index must lie above it.
void NoteLinkUse(int32_t calleeIndex);

// SETLINKPOOL first, last / SETFREEPOOL first, last.
void SetLinkPool();
void SetFreePool();
// label REG operand (alias false) / label ALIASREG operand (alias true).
void DoReg(bool alias);
// label FREEREG.
void DoFreeReg();

void InstallRegisterPoolHandlers();

}  // namespace asmb
