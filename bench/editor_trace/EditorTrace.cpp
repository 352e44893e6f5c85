// Random command sequences on a shown editor, printing after each step a hash
// of what can be seen: every field of the lines (often all of them, else the
// view's own and those round the caret, so that numbers left pending across
// several commands are read late), the view, every undo group and fragment,
// the invalidations, the caret, progress and find events and the clipboard.
// bench/editor_identity.sh builds it against two trees and compares.
//
//   EditorTrace SEEDS STEPS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "controls/KyvEditor.h"
#include "tests/support/FakeControlHost.h"

namespace {

using namespace ctl;

// With a third argument the hashed values are printed too, to find the first
// difference.
bool gPrint = false;

struct THash {
  uint64_t H = 1469598103934665603ull;
  void Mix(const void* p, size_t n) {
    auto b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) H = (H ^ b[i]) * 1099511628211ull;
  }
  template <typename T>
  void Int(T v) {
    auto x = static_cast<int64_t>(v);
    if (gPrint) std::printf("%lld ", static_cast<long long>(x));
    Mix(&x, sizeof x);
  }
  void Str(std::string_view s) {
    if (gPrint) std::printf("'%.*s' ", int(s.size()), s.data());
    Int(s.size());
    Mix(s.data(), s.size());
  }
  void Str(std::u16string_view s) {
    Int(s.size());
    for (char16_t c : s) Int(c);
  }
};

void HashLine(THash& h, const TLine& r) {
  h.Str(r.Text), h.Str(r.Data), h.Str(r.ErrorMsg), h.Str(r.ErrorMsgIgnore), h.Str(r.UserMsg), h.Str(r.UserMsg2);
  h.Int(reinterpret_cast<intptr_t>(r.User));
  for (int32_t v : {r.VLineNo, r.Stamp, r.Session, r.NextV, r.PrevV}) h.Int(v);
  for (int v : {int(r.bSel), int(r.eSel), int(r.UserFlags), int(r.ComLi), int(r.ComLo), int(r.Nesti),
                int(r.Nesto), int(r.Flags), int(r.Mark), int(r.SMark), int(r.Changed)})
    h.Int(v);
  h.Str(r.Author);
}

void HashView(THash& h, const TUndoViewRec& v) {
  for (int32_t x : {v.Top, v.Row, v.VTop, v.VRow, v.Left, v.Column, v.SelX1, v.SelY1, v.SelX2, v.SelY2}) h.Int(x);
}

void HashFrags(THash& h, const TUndoFragList& l) {
  h.Int(l.size());
  for (const TUndoFragRec& f : l) {
    h.Int(int(f.UndoFragType)), h.Int(f.LineNo), h.Str(f.Text), h.Int(f.Flags), h.Int(f.Mark), h.Int(f.SMark);
    h.Int(f.Stamp), h.Int(f.Session), h.Str(f.ErrorMsg), h.Str(f.ErrorMsgIgnore), h.Str(f.UserMsg);
    h.Str(f.UserMsg2), h.Int(f.Changed), h.Str(f.Author);
  }
}

struct TRun {
  std::mt19937 rng;
  k41test::TFakePlatform platform;
  TKyvEditor ed;
  k41test::TFakeHost host{ed, platform};
  std::string events;
  std::u16string dir;  // for the files the run writes
  TRun(unsigned seed, const std::u16string& Dir) : rng(seed), dir(Dir) {
    ed.SetBounds(0, 0, 400, 300);
    ed.OnSymbolSearch = [](const std::string& s, int pos, int, int& size, int& code) {
      static const struct {
        const char* sym;
        int code;
      } syms[] = {{";", 1 << 20}, {"/*", 2 << 20}, {"*/", 3 << 20}, {"{", 4 << 20}, {"}", 5 << 20}};
      for (auto& y : syms)
        if (s.compare(size_t(pos - 1), std::strlen(y.sym), y.sym) == 0) size = int(std::strlen(y.sym)), code = y.code;
    };
    ed.OnShowProgress = [this](int p) { events += "p" + std::to_string(p); };
    ed.OnFindFound = [this](TKyvEditor*) { events += 'f'; };
    ed.OnReportEvent = [this](const std::string& s) { events += "r" + s; };
  }
  int R(int n) { return n > 0 ? int(rng() % unsigned(n)) : 0; }
  std::string Text() {
    static const char* words[] = {"mov", " r1,", "{", "}", "/*", "*/", ";", "x", " ", "\t", "ab"};
    std::string s;
    for (int n = R(6); n > 0; --n) s += words[R(11)];
    return s;
  }
  void Load() {
    std::vector<std::u16string> lines;
    for (int n = R(4) ? 1 + R(60) : 200 + R(1500); n > 0; --n) {
      std::string t = Text();
      lines.emplace_back(t.begin(), t.end());
    }
    ed.TimeDate = clock;
    ed.LoadTextStrings(lines);
    ed.TimeDate = clock;
  }
  // Left by the primitives without a rebuild: the links may then run in a
  // circle, which the chain's walkers do not expect.
  bool stale = false;
  // The line stamps come from the clock: each step has its own time instead.
  uint32_t clock = 0x5a000000;
  void Step() {
    ed.TimeDate = ++clock;
    if (stale) ed.UpdateView(), stale = false;
    const int32_t n = ed.FnLines;
    auto line = [&] { return 1 + R(n + 1); };
    switch (R(18)) {
      case 0: case 1: {  // a key through the key map
        static const uint16_t keys[] = {0x26, 0x28, 0x25, 0x27, 0x21, 0x22, 0x24, 0x23, 0x0D,
                                        0x08, 0x2E, 0x09, 0x2D, 'X',  'C',  'V',  'Z',  'Y'};
        host.Key(keys[R(18)], k41::TShiftState(R(3) == 0 ? k41::ssShift : 0) | (R(4) == 0 ? k41::ssCtrl : 0));
        break;
      }
      case 2: case 3: {
        static const char16_t chars[] = u"ab {}/*;\t x";
        host.Type(std::u16string(1, chars[R(11)]));
        break;
      }
      case 4: case 5: {  // any key action as the dispatcher runs it
        const auto& acts = EditorActions();
        ed.KeyShift = R(3) == 0 ? k41::ssShift : 0;
        ed.BeginUndoGroup();
        ed.RunAction(acts[size_t(R(int(acts.size())))].Name);
        ed.EndUndoGroup();
        ed.KeyShift = 0;
        break;
      }
      case 6: {
        ed.SetSelect(1 + R(8), line(), 1 + R(8), line());
        if (R(2)) ed.UpdateView();
        break;
      }
      case 7: {  // a paste of up to 350 lines
        std::string clip;
        for (int k = R(3) ? 1 + R(4) : 1 + R(350); k > 0; --k) clip += Text() + (R(5) ? "\r\n" : "");
        platform.Clip.assign(clip.begin(), clip.end());
        ed.BeginUndoGroup();
        ed.CopyFromClip();
        ed.EndUndoGroup();
        break;
      }
      case 8: {  // folds
        switch (R(5)) {
          case 0: ed.SetNestLevel(R(3)); break;
          case 1: ed.GuaranteeLineIsVisible(line()); break;
          case 2: ed.RunAction("Collapse"); break;
          case 3: ed.RunAction("Expand"); break;
          default: ed.Line(1 + R(n)).Flags ^= lfExpanded, ed.UpdateView(); break;
        }
        break;
      }
      case 9: {  // the primitives, read before and after a rebuild
        const int32_t L = line();
        if (R(2)) {
          ed.SetLineText(ed.CreateNewLineBefore(L), Text());
        } else {
          ed.DelLine(L);
        }
        if (R(2))
          ed.UpdateView();
        else
          stale = true;
        break;
      }
      case 10: ed.MoveToXY(1 + R(40), line()); break;
      case 11: host.Press(R(400), R(300), k41::TMouseButton::mbLeft, R(3) == 0 ? k41::ssShift : 0);
        host.Release(R(400), R(300));
        break;
      case 12: {
        int p = 1 + R(ed.FnVisible + 2);
        ed.VScrollEvent(nullptr, scPosition, p);
        break;
      }
      case 13:
        host.Paint();
        platform.Advance(uint32_t(R(700)));
        ed.TimeDate = clock;
        break;
      case 14: ed.SetSelectMode(TSelectType(R(3))); break;
      case 15: {  // find and replace through the document
        ed.FindStg = R(2) ? "mov" : "{";
        ed.ReplaceStg = R(2) ? "}" : "ab";
        TFindOptions& o = ed.FindOptions();
        o.VisibleOnly = R(2);
        o.FindDirection = R(3) ? TFindDirection::FindForward : TFindDirection::FindReverse;
        o.FindScope = TFindScope(R(3));
        o.PromptOnReplace = false;
        ed.BeginUndoGroup();
        switch (R(4)) {
          case 0: ed.FindFirst(); break;
          case 1: ed.FindNext(); break;
          case 2: ed.ReplFirst(); break;
          default: ed.ReplNext(); break;
        }
        ed.EndUndoGroup();
        break;
      }
      case 16: {  // a formatted or text file written and read back
        const std::u16string f = dir + (R(2) ? u"/doc.kvx" : u"/doc.txt");
        if (f.back() == 'x') {
          ed.SaveDocument(f, true);
          ed.LoadDocument(f);
        } else {
          ed.SaveTextDocument(f, true);
          ed.LoadTextDocument(f);
        }
        ed.TimeDate = clock;
        break;
      }
      default:
        if (R(6) == 0) Load();
        else ed.UpdateView();
        break;
    }
  }
  uint64_t Hash(bool all) {
    THash h;
    const TKyvEditor& c = ed;
    for (int32_t v : {c.FnLines, c.FnVisible, c.FDataV, c.FPage, c.FCurr, c.LMarg, c.CountX, c.CountY}) h.Int(v);
    HashView(h, c.FView);
    h.Int(c.FDocChanged), h.Int(c.UpdateFlag), h.Int(int(c.FSelectMode)), h.Int(c.FNestLvl);
    auto line = [&](int32_t L) {
      h.Int(L);
      HashLine(h, c.Line(L));
    };
    if (all) {
      for (int32_t L = 0; L <= c.FnLines + 2; ++L) line(L);
    } else {
      for (int32_t L : {c.FCurr, c.FPage, c.FDataV, c.FnLines})
        for (int32_t d = -2; d <= 2; ++d) line(L + d);
    }
    for (const TUndoRec* g = c.UndopAll.get(); g; g = g->Next.get()) {
      h.Int(g == c.UndopTop), h.Int(g->HasRedo);
      HashFrags(h, g->UndoFragList), HashFrags(h, g->RedoFragList);
      HashView(h, g->UndoView), HashView(h, g->RedoView);
    }
    HashFrags(h, c.Undo_pChanges);
    h.Int(host.Invalidations.size());
    for (const auto& i : host.Invalidations) h.Int(i.R.Left), h.Int(i.R.Top), h.Int(i.R.Right), h.Int(i.R.Bottom);
    host.ClearLog();
    h.Int(host.Caret.X), h.Int(host.Caret.Y), h.Int(host.Caret.Shown);
    h.Str(events);
    events.clear();
    h.Str(platform.Clip);
    return h.H;
  }
};

}  // namespace

int main(int argc, char** argv) {
  gPrint = argc > 3;
  char tmpl[] = "/tmp/editor-trace-XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const std::string d = tmpl;
  const std::u16string dir(d.begin(), d.end());
  const int seeds = argc > 1 ? std::atoi(argv[1]) : 100, steps = argc > 2 ? std::atoi(argv[2]) : 500;
  for (int s = 1; s <= seeds; ++s) {
    TRun run{unsigned(s), dir};
    run.host.Paint();
    run.Load();
    for (int i = 0; i < steps; ++i) {
      run.Step();
      const bool all = run.R(4) == 0;
      std::printf("\n%d %d %016llx\n", s, i, static_cast<unsigned long long>(run.Hash(all)));
    }
  }
  std::system(("rm -rf " + d).c_str());
  return 0;
}
