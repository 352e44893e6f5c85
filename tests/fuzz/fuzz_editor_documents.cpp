// Formatted documents and Van-Trel block files come from outside: any bytes
// are either read (a formatted file up to a damaged line record) or refused
// with the program's exception. What a formatted file reads writes back to
// records that read the same, whole.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "controls/KyvEditorFormat.h"
#include "controls/KyvEditorVanTrel.h"
#include "platform/Exception.h"

namespace {

bool SameLines(const ctl::TKvxFile& a, const ctl::TKvxFile& b) {
  if (a.Lines.size() != b.Lines.size()) return false;
  for (size_t i = 0; i < a.Lines.size(); ++i) {
    const ctl::TKvxLineRecord &x = a.Lines[i], &y = b.Lines[i];
    if (x.Text != y.Text || x.Flags != y.Flags || x.Stamp != y.Stamp || x.Session != y.Session ||
        x.UserFlags != y.UserFlags || x.ErrorMsg != y.ErrorMsg || x.ErrorMsgIgnore != y.ErrorMsgIgnore ||
        x.Mark != y.Mark || x.Author != y.Author || x.UserLen != y.UserLen)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    ctl::ReadVanTrelLines(bytes, "K41");
  } catch (const k41::Exception&) {
  }
  ctl::TKvxBuffer in;
  in.BeginLoad(std::string(bytes));
  ctl::TKvxFile f;
  try {
    if (!ctl::ReadKvxFile(in, f)) return 0;
  } catch (const k41::Exception&) {
    return 0;
  }
  ctl::TKvxBuffer out;
  out.BeginSave();
  ctl::SaveKvxHeader(out);
  // A user block is copied as a handler reads it: zeros past its record.
  const auto copyBlock = [&](uint32_t pos, uint32_t len, uint32_t end) {
    return [&out, &in, pos, len, end] {
      in.BufPtr = pos;
      in.BufEnd = end;
      for (uint32_t i = 0; i < len; ++i) out.SaveByte(static_cast<uint8_t>(in.ReadByte()));
    };
  };
  try {
    ctl::SaveKvxDocRecord(out, f.Doc, copyBlock(f.Doc.UserPos, f.Doc.UserLen, f.Doc.UserEnd));
    for (const ctl::TKvxLineRecord& l : f.Lines)
      ctl::SaveKvxLineRecord(out, f.Doc.Flags, l, copyBlock(l.UserPos, l.UserLen, l.UserEnd));
  } catch (const k41::Exception&) {
    return 0;  // zeros read past a record made it too long to write
  }
  ctl::TKvxBuffer again;
  again.BeginLoad(out.Buffer);
  ctl::TKvxFile g;
  if (!ctl::ReadKvxFile(again, g) || g.DamagedLine || !SameLines(f, g) || g.Doc.Comment != f.Doc.Comment)
    __builtin_trap();
  return 0;
}
