// The editor's documents: plain text files and string lists, Van-Trel block
// files (read only) and the formatted, checksummed files. A file is read and
// checked whole before the old document is unloaded, so a file that cannot
// be read or is refused leaves the document as it was.
#include <filesystem>
#include <system_error>

#include "controls/KyvEditor.h"

#include <cerrno>

#include "controls/KyvEditorDocs.h"
#include "controls/KyvEditorVanTrel.h"
#include "platform/Exception.h"
#include "platform/Files.h"

namespace ctl {

namespace {

std::string ReadDocumentFile(const std::u16string& Filename) {
  std::string bytes;
  if (!k41::ReadWholeFile(k41::NativePath(Filename), bytes))
    throw k41::Exception(u"Cannot read file \"" + Filename + u"\": " + k41::FromUtf8(k41::FileErrorText(errno)));
  return bytes;
}

// Throws on failure, so the save methods clear FDocChanged only after a successful write.
void WriteDocumentFile(const std::u16string& Filename, std::string_view Bytes) {
  if (!k41::WriteFileAtomic(k41::NativePath(Filename), Bytes))
    throw k41::Exception(u"Cannot write file \"" + Filename + u"\"");
}

// Equal native paths match even when the file does not exist. Otherwise the file system decides,
// which also catches two spellings or links of one file; the error code form gives false for a
// missing file instead of throwing.
bool SameFile(const std::u16string& A, const std::u16string& B) {
  const std::string a = k41::NativePath(A), b = k41::NativePath(B);
  std::error_code ec;
  return a == b || std::filesystem::equivalent(a, b, ec);
}

}  // namespace

// A load records no undo fragments and leaves the store without spare room.
struct TLoadScope {
  TKyvEditor& e;
  // Declared after e because it is initialised from it, and it takes the old value before the
  // constructor body sets the flag.
  bool was = e.FLoading;
  explicit TLoadScope(TKyvEditor& E) : e(E) { e.FLoading = true; }
  ~TLoadScope() {
    e.FLoading = was;
    // Scopes nest when LoadDocument falls back to LoadTextDocument: the inner one puts back true
    // and skips the trim, and the outermost one trims once at the end.
    if (!was) e.FLines.Trim();
  }
};

// Keeps a partly loaded document from overwriting the file that still holds the remaining lines.
// FLoadStoppedAt is 0 when no load was cut short, and any other target file is allowed.
void TKyvEditor::RefuseDamagedTarget(const std::u16string& Filename) const {
  if (!FLoadStoppedAt || !SameFile(Filename, FDamagedFile)) return;
  const std::string n = std::to_string(FLoadStoppedAt);
  throw k41::Exception(u"\"" + Filename + u"\" was not saved: the editor holds only the lines before its damaged line " +
                       std::u16string(n.begin(), n.end()) + u"; save the document under another name");
}

void TKyvEditor::OpenDocument(const std::u16string& Name, const std::string&) {
  FFileName = Name;
  FAlias = Name;
  FUser = nullptr;
  FStamp = TimeDate;
  FSession = static_cast<uint32_t>(FSessionNo);
  FReadOnly = FEditOptions.Contains(eoReadOnly);
}

// FDocChanged also serves as the host's answer: a RequestSaveFile handler that leaves it set stops
// the unload, and the lines stay. With no handler the changes are dropped. Callers must test
// FDocChanged afterwards to learn which happened.
void TKyvEditor::UnLoadDocument() {
  const bool wasRecording = UndoEnabled;
  UndoEnabled = false;
  EditChangedF = true;
  if (FDocChanged) {
    if (RequestSaveFile) RequestSaveFile(this);
    else FDocChanged = false;
  }
  if (FDocChanged) {
    // the host kept its changes: so is their undo history
    UndoEnabled = wasRecording;
    return;
  }
  for (int32_t L = 1; L <= FnLines; ++L) FreeLine(L);
  FnLines = 0;
  FUser = nullptr;
  FPage = 0;
  FCurr = 0;
  UndoClear();
}

// Returns false when the host kept its changes; a loader must then return before it touches any
// document field. Loaders call this only once the new content is read, because the old lines are
// gone when it returns true.
bool TKyvEditor::UnLoadForLoad() {
  UnLoadDocument();
  if (FDocChanged) return false;
  // Set after the unload and its UndoClear, so the lines a loader adds next are not recorded.
  UndoEnabled = false;
  if (FLoadStoppedAt) {
    // the read-only of a damaged load goes with it
    FEditOptions.Exclude(eoReadOnly);
    FLoadStoppedAt = 0;
    FLoadDamage.clear();
    FDamagedFile.clear();
  }
  return true;
}

void TKyvEditor::ClearChanges() {
  FDocChanged = false;
  EditChangedF = true;
}

// Gives the host a chance to save; unlike UnLoadDocument, it does not look at FDocChanged
// afterwards, and the answer is true either way.
bool TKyvEditor::CanTerminate() {
  if (FDocChanged && RequestSaveFile) RequestSaveFile(this);
  return true;
}

// Adds one line below Prev, or at the top when Prev is 0, and returns its number for use as the
// next Prev. Returns 0 when no line could be created.
int32_t TKyvEditor::AddLoadedLine(int32_t Prev, std::string_view Text) {
  const int32_t L = Prev ? CreateNewLineAfter(Prev) : CreateNewLineBefore(1);
  if (!L) return 0;
  SetLineText(L, Text);
  TLine& r = Line(L);
  r.Flags = 0;
  // ComLi and Nesti continue from ComLo and Nesto of the line above, or start at 0. They are
  // copied once, here, so lines have to be added from top to bottom.
  r.ComLi = IsValidLine(Prev) ? Line(Prev).ComLo : 0;
  r.Nesti = IsValidLine(Prev) ? Line(Prev).Nesto : 0;
  Compress(L, true);
  return L;
}

// Inserts ahead of the current line and chains each new line to the one before it, which keeps the
// given order. After an unload FCurr is 0, so the loaders use the same path to fill an empty
// document.
void TKyvEditor::InsertTextStrings(const std::vector<std::u16string>& Lines) {
  int32_t prev = GetPrevLine(FCurr);
  FLines.Reserve(static_cast<size_t>(FnLines) + 1 + Lines.size());
  // Text goes to the code page first, so tabs are expanded on the same characters that the line
  // stores.
  for (const std::u16string& s : Lines) prev = AddLoadedLine(prev, ExpandTabs(k41::ToCodePage(s), TabWidth()));
  UpdateView();
}

// Only the decoded text is used: the document keeps its own name, encoding and line ending, and a
// later save applies those to the inserted lines too.
void TKyvEditor::InsertTextDocument(const std::u16string& Filename) {
  InsertTextStrings(k41::SplitLines(k41::DecodeText(ReadDocumentFile(Filename)).text));
}

void TKyvEditor::LoadTextDocument(const std::u16string& Filename) {
  TLoadScope loading(*this);
  const k41::DecodedText text = k41::DecodeText(ReadDocumentFile(Filename));
  if (!UnLoadForLoad()) return;
  FFileName = Filename;
  // Remembered so that SaveTextDocument writes the file back in the encoding and with the line
  // ends it came with.
  FTextEncoding = text.encoding;
  FLineEnding = text.lineEnding;
  InsertTextStrings(k41::SplitLines(text.text));
  FView.Row = 1;
  FView.Column = 1;
  // Cleared after the insertion, so that adding the lines does not count as an edit.
  FDocChanged = false;
  EditChangedF = true;
  UpdateView();
  Repaint();
  UndoClear();
}

void TKyvEditor::LoadTextStrings(const std::vector<std::u16string>& Lines) {
  TLoadScope loading(*this);
  if (!UnLoadForLoad()) return;
  // Strings have no file behind them, so the name is emptied and a later text save uses UTF-8 with
  // LF.
  FFileName.clear();
  FTextEncoding = k41::TextEncoding::Utf8;
  FLineEnding = k41::LineEnding::LF;
  InsertTextStrings(Lines);
  FDocChanged = false;
  EditChangedF = true;
  Repaint();
  UndoClear();
}

namespace {

// Works like InsertTextStrings but also carries over marks and errors, and stops at the first line
// that cannot be created, keeping those already added.
void InsertVanTrelLines(TKyvEditor& e, const std::vector<TVanTrelLine>& Lines) {
  int32_t prev = e.GetPrevLine(e.FCurr);
  e.FLines.Reserve(static_cast<size_t>(e.FnLines) + 1 + Lines.size());
  for (const TVanTrelLine& v : Lines) {
    const int32_t L = prev ? e.CreateNewLineAfter(prev) : e.CreateNewLineBefore(1);
    if (!L) break;
    e.SetLineText(L, v.Text);
    TLine& r = e.Line(L);
    r.Flags = 0;
    // Error 0 means none and leaves ErrorMsg alone; error 12 becomes "EError 12".
    if (v.Error) r.ErrorMsg = "EError " + std::to_string(v.Error);
    r.Mark = v.Mark;
    e.Compress(L, true);
    prev = L;
  }
  e.UpdateView();
}

}  // namespace

void TKyvEditor::InsertVanTrelDocument(const std::u16string& Filename, const std::string& TokenName) {
  InsertVanTrelLines(*this, ReadVanTrelLines(ReadDocumentFile(Filename), TokenName));
}

void TKyvEditor::LoadVanTrelDocument(const std::u16string& Filename, const std::string& Tokens) {
  TLoadScope loading(*this);
  const std::vector<TVanTrelLine> lines = ReadVanTrelLines(ReadDocumentFile(Filename), Tokens);
  if (!UnLoadForLoad()) return;
  FFileName = Filename;
  InsertVanTrelLines(*this, lines);
  FDocChanged = false;
  EditChangedF = true;
  Repaint();
  UndoClear();
}

// Asks again after each rename, since the new name may exist too, and ends when the name is free
// or the answer is not a rename. Filename then holds the final choice. Without a handler, or with
// ForceOverwrite, an existing file is overwritten unasked.
bool TKyvEditor::AskOverwrite(std::u16string& Filename, bool ForceOverwrite) {
  TSaveAction action = TSaveAction::SaveOverwrite;
  if (!ForceOverwrite) {
    while (RequestOverwrite && k41::FileExists(k41::NativePath(Filename))) {
      RequestOverwrite(this, Filename, action);
      if (action != TSaveAction::SaveRename) break;
    }
  }
  return action != TSaveAction::SaveAbort;
}

void TKyvEditor::SaveTextDocument(std::u16string Filename, bool ForceOverwrite) {
  if (Filename.empty()) return;
  const std::string native = k41::NativePath(Filename);
  const std::string folder(k41::FolderOf(native));
  if (!folder.empty() && !k41::ForceDirectories(folder))
    throw k41::Exception(u"Cannot create the folder of \"" + Filename + u"\"");
  if (!AskOverwrite(Filename, ForceOverwrite)) return;
  // Checked after the question because a rename there can move the target onto or away from the
  // damaged file.
  RefuseDamagedTarget(Filename);
  const std::u16string eol(k41::LineEndText(FLineEnding));
  std::u16string text;
  // Every line gets a line end, the last one included, so three lines give three line ends.
  for (int32_t L = 1; L <= FnLines; ++L) text += k41::FromCodePage(TextLineForSave(ReadLine(L).Text)) + eol;
  WriteDocumentFile(Filename, k41::EncodeText(text, FTextEncoding));
  FFileName = Filename;
  FDocChanged = false;
}

void TKyvEditor::SaveDocument(std::u16string Filename, bool ForceOverwrite) {
  if (!AskOverwrite(Filename, ForceOverwrite)) return;
  RefuseDamagedTarget(Filename);
  // Pairs each save option with its bit in the file, so the stored flags do not depend on the
  // order of the TSaveOption values.
  const std::pair<TSaveOption, uint16_t> bits[] = {
      {DocumentStatus, KvxFlag::DocumentStatus}, {DocumentSelection, KvxFlag::DocumentSelection},
      {DocumentTabs, KvxFlag::DocumentTabs},     {DocumentUser, KvxFlag::DocumentUser},
      {LineTimeDate, KvxFlag::LineTimeDate},     {LineFlags, KvxFlag::LineFlags},
      {LineMarks, KvxFlag::LineMarks},           {LineUser, KvxFlag::LineUser},
      {LineErrors, KvxFlag::LineErrors},         {LineSession, KvxFlag::LineSession},
      {LineAuthor, KvxFlag::LineAuthor}};
  TKvxDocRecord d;
  for (const auto& [option, bit] : bits)
    if (FSaveOptions.Contains(option)) d.Flags |= bit;
  d.Stamp = static_cast<int32_t>(FStamp);
  d.Session = static_cast<int32_t>(FSession);
  d.Comment = FComment;
  // the caret and the selection as the reader accepts them, inside the lines
  const int32_t rows = IMax(FnLines, 1);
  // With 10 lines, row 14 becomes 10. The caret's lowest row is 1, while a selection row may be 0.
  // An empty document counts as one row, so the upper limit never falls below the caret's lower
  // one.
  const auto row = [rows](int32_t y, int32_t low) { return IMin(IMax(y, low), rows); };
  d.Row = row(FView.Row, 1), d.Column = IMax(FView.Column, 1), d.NestLvl = FNestLvl;
  d.UserFlags = static_cast<int32_t>(FUserFlags), d.ReadOnly = FReadOnly;
  d.SelX1 = IMax(FView.SelX1, 0), d.SelY1 = row(FView.SelY1, 0);
  d.SelX2 = IMax(FView.SelX2, 0), d.SelY2 = row(FView.SelY2, 0);
  d.TabMode = static_cast<uint8_t>(FTabMode), d.TabWidth = TabWidth(), d.TabLine = FTabLine;

  // FKvx is a member and would otherwise hold the whole file image after the save; the destructor
  // releases it on every way out, exceptions included.
  struct TFreeBuffer {
    TKvxBuffer& b;
    ~TFreeBuffer() { b.BeginSave(), b.Buffer.shrink_to_fit(); }
  } freeBuffer{FKvx};
  FKvx.BeginSave();
  SaveKvxHeader(FKvx);
  SaveKvxDocRecord(FKvx, d, [this] {
    if (OnSaveDoc) OnSaveDoc(this);
  });
  for (int32_t L = 1; L <= FnLines; ++L) {
    const TLine& r = ReadLine(L);
    // A fresh record for each line, so nothing carries over from the line before. All fields are
    // filled in, and d.Flags goes along to the writer.
    TKvxLineRecord l;
    l.Text = r.Text, l.Flags = r.Flags, l.Stamp = r.Stamp, l.Session = r.Session, l.UserFlags = r.UserFlags;
    l.ErrorMsg = r.ErrorMsg, l.ErrorMsgIgnore = r.ErrorMsgIgnore, l.Mark = r.Mark, l.Author = r.Author;
    SaveKvxLineRecord(FKvx, d.Flags, l, [this, L] {
      if (OnSaveLine) OnSaveLine(this, L);
    });
  }
  // Must come before Buffer is handed to the write.
  FKvx.SaveFlush();
  WriteDocumentFile(Filename, FKvx.Buffer);
  FDocChanged = false;
}

// Parses the whole file into f, then unloads the old document, then copies f into the editor. User
// blocks are kept in f only as positions, so FKvx has to hold the file until the last handler has
// run; freeBuffer releases it on leaving.
void TKyvEditor::LoadDocument(const std::u16string& Filename) {
  TLoadScope loading(*this);
  struct TFreeBuffer {
    TKvxBuffer& b;
    ~TFreeBuffer() { b.BeginLoad(std::string()), b.Buffer.shrink_to_fit(); }
  } freeBuffer{FKvx};
  FKvx.BeginLoad(ReadDocumentFile(Filename));
  TKvxFile f;
  try {
    // False means the file is not in this format, and it is then loaded as plain text.
    if (!ReadKvxFile(FKvx, f)) {
      LoadTextDocument(Filename);
      return;
    }
  } catch (const k41::Exception& e) {
    throw k41::Exception(u"\"" + Filename + u"\": " + e.Message());
  }
  if (!UnLoadForLoad()) return;
  FFileName = Filename;
  const TKvxDocRecord& d = f.Doc;
  const uint16_t F = d.Flags;
  FStamp = static_cast<uint32_t>(d.Stamp);
  FSession = static_cast<uint32_t>(d.Session);
  FComment = d.Comment;
  // The flags tell which parts the file holds; for a missing part the editor's current values
  // stay.
  if (F & KvxFlag::DocumentStatus) {
    FView.Row = d.Row, FView.Column = d.Column, FNestLvl = d.NestLvl;
    FUserFlags = static_cast<uint32_t>(d.UserFlags), FReadOnly = d.ReadOnly;
  }
  if (F & KvxFlag::DocumentSelection)
    FView.SelX1 = d.SelX1, FView.SelY1 = d.SelY1, FView.SelX2 = d.SelX2, FView.SelY2 = d.SelY2;
  if (F & KvxFlag::DocumentTabs) {
    FTabMode = static_cast<TTabMode>(d.TabMode);
    SetTabWidth(d.TabWidth);
    FTabLine = d.TabLine;
  }
  // a user block's handler reads through the primitives, up to the block's end
  const auto userBlock = [this](uint32_t Pos, uint32_t End, const std::function<void()>& handler) {
    FKvx.BufPtr = Pos;
    FKvx.BufEnd = End;
    if (handler) handler();
    FKvx.BufEnd = kKvxNoLimit;
  };
  // Runs before any line is created, so the handler sees an empty document.
  if ((F & KvxFlag::DocumentUser) && OnLoadDoc)
    userBlock(d.UserPos, d.UserEnd, [&] { OnLoadDoc(this, static_cast<int>(d.UserLen)); });
  int32_t prev = 0;
  FLines.Reserve(1 + f.Lines.size());
  for (const TKvxLineRecord& l : f.Lines) {
    const int32_t L = CreateNewLineAfter(prev);
    if (!L) break;
    SetLineText(L, l.Text);
    TLine& r = Line(L);
    r.Flags = l.Flags, r.Stamp = l.Stamp, r.Session = l.Session;
    if (F & KvxFlag::LineFlags) r.UserFlags = l.UserFlags;
    if (F & KvxFlag::LineErrors) r.ErrorMsg = l.ErrorMsg, r.ErrorMsgIgnore = l.ErrorMsgIgnore;
    if (F & KvxFlag::LineMarks) r.Mark = l.Mark;
    if ((F & KvxFlag::LineUser) && OnLoadLine)
      userBlock(l.UserPos, l.UserEnd, [&] { OnLoadLine(this, L, static_cast<int>(l.UserLen)); });
    // The line is looked up again instead of through r, since a handler that adds or removes lines
    // may leave that reference dangling.
    Line(L).Author = l.Author;
    Line(L).ComLi = prev ? Line(prev).ComLo : 0;
    Line(L).Nesti = prev ? Line(prev).Nesto : 0;
    Compress(L, true);
    prev = L;
  }
  if (f.DamagedLine) {
    FLoadStoppedAt = f.DamagedLine;
    FDamagedFile = Filename;
    FLoadDamage = u"\"" + Filename + u"\" is damaged: " + f.Damage +
                  u"; only the lines before it were loaded, and the document is read-only";
    FEditOptions.Include(eoReadOnly);
    Report(k41::ToCodePage(FLoadDamage));
  }
  UpdateView();
  // Creating lines and the load handlers may have marked the document as changed; it now matches
  // what was read.
  FDocChanged = false;
  EditChangedF = true;
  Repaint();
  UndoClear();
}

}  // namespace ctl
