// Typing (inserting and overwriting), Enter, Backspace, Delete, standard and
// column cut and paste, deleting and doubling lines, against a plain list of
// lines, with undo and redo through every command and folds closed and opened
// between them; the fold levels after each step are the ones a load of the
// same text gives, the shown lines stay chained with the caret on one of
// them, and the text comes back from a save and a load, plain and formatted.
#include <random>

#include "EditorFixture.h"
#include "controls/KyvEditorDocs.h"
#include "tests/support/TempDir.h"

namespace {

using namespace ctl;
using edtest::EditorTest;
using TText = std::vector<std::string>;

std::string TrimRight(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
  return s;
}

class EdTyping : public EditorTest {
 protected:
  // "{" opens a fold and "}" closes one, in both editors.
  void SetUp() override {
    fresh.SetBounds(0, 0, 400, 300);
    freshHost.Paint();
    for (TKyvEditor* e : {&ed, &fresh})
      e->OnSymbolSearch = [](const std::string& s, int pos, int, int& size, int& code) {
        const char c = s[size_t(pos - 1)];
        if (c == '{' || c == '}') size = 1, code = (c == '{' ? 4 : 5) << 20;
      };
  }
  // Fold levels of every line: what the text alone decides.
  static std::vector<std::string> Levels(const TKyvEditor& e) {
    std::vector<std::string> r;
    for (int L = 1; L <= e.FnLines; ++L)
      r.push_back(std::to_string(e.Line(L).Nesti) + ">" + std::to_string(e.Line(L).Nesto));
    return r;
  }
  // What loading the editor's text into a fresh editor gives.
  std::vector<std::string> LevelsOfALoad() {
    std::vector<std::u16string> w;
    for (const std::string& l : Texts()) w.emplace_back(l.begin(), l.end());
    fresh.LoadTextStrings(w);
    return Levels(fresh);
  }
  // The text after a save and a load into the fresh editor, plain or formatted.
  TText SavedAndLoaded(bool formatted) {
    const std::u16string name = k41::FromUtf8(dir / (formatted ? "d.Kvx" : "d.asm"));
    if (formatted) {
      ed.SaveDocument(name, true);
      fresh.LoadDocument(name);
    } else {
      ed.SaveTextDocument(name, true);
      fresh.LoadTextDocument(name);
    }
    TText t;
    for (int L = 1; L <= fresh.FnLines; ++L) t.push_back(fresh.GetLineText(L));
    return t;
  }
  // The visible lines, in order through their links, are the lines marked
  // visible, numbered from 1, and the caret is on one of them.
  bool VisibleChainHolds() const {
    std::vector<int> chain, marked;
    for (int L = ed.FDataV, prev = 0; L; prev = L, L = ed.Line(L).NextV) {
      if (ed.Line(L).PrevV != prev || ed.Line(L).VLineNo != int(chain.size()) + 1 || chain.size() > size_t(ed.FnLines))
        return false;
      chain.push_back(L);
    }
    for (int L = 1; L <= ed.FnLines; ++L)
      if (ed.Line(L).Flags & lfVisible) marked.push_back(L);
    return chain == marked && int(chain.size()) == ed.FnVisible &&
           (ed.FnLines == 0 || (ed.Line(ed.FCurr).Flags & lfVisible));
  }
  TKyvEditor fresh;
  k41test::TFakeHost freshHost{fresh, platform};
  k41test::TempDir dir;
  std::mt19937 rng{1};
  int R(int n) { return n > 0 ? int(rng() % unsigned(n)) : 0; }
  std::string Log;
  // history[0] is the loaded text, history[top] the current one: one entry
  // per undo group the editor recorded.
  std::vector<TText> history;
  size_t top = 0;
  // One command as the key dispatcher runs it; the model's text after it
  // becomes a step of the history when the command recorded a group.
  template <typename F>
  void Do(F f, const TText& after) {
    for (int i = 0; i < 20; ++i) ed.UndoTick();  // never joined to the one before
    ed.BeginUndoGroup();
    f();
    const bool recorded = !ed.Undo_pChanges.empty();
    ed.EndUndoGroup();
    if (recorded) {
      history.resize(top + 1);
      history.push_back(after), ++top;
    }
  }

  // The text as one stream with the caret at (L, C): the offset of that
  // position, the column clamped to the line's end.
  static size_t Offset(const TText& t, int L, int C) {
    size_t o = 0;
    for (int i = 1; i < L; ++i) o += t[size_t(i - 1)].size() + 1;
    return o + std::min<size_t>(size_t(C - 1), t[size_t(L - 1)].size());
  }
  static std::string Join(const TText& t) {
    std::string s;
    for (size_t i = 0; i < t.size(); ++i) {
      if (i) s += '\n';
      s += t[i];
    }
    return s;
  }
  static TText Split(const std::string& s) {
    TText t{""};
    for (char c : s) {
      if (c == '\n') t.emplace_back();
      else t.back() += c;
    }
    for (auto& l : t) l = TrimRight(l);
    return t;
  }
  std::string Word() {
    std::string s;
    for (int n = 1 + R(4); n > 0; --n) s += R(8) ? char('a' + R(26)) : "{}\xE9"[R(3)];
    return s;
  }

  // One command on the editor and on the model.
  void Step(TText& m) {
    const int n = int(m.size());
    int L = 1 + R(n), C = 1 + R(int(m[size_t(L - 1)].size()) + (R(6) ? 1 : 4));
    ed.SetSelectMode(stStandard);
    Caret(C, L);
    ed.ClearSelect();
    const int what = R(12);
    Log.append(" ").append(std::to_string(what)).append("@").append(std::to_string(L)).append(":").append(std::to_string(C));
    switch (what) {
      case 0: {  // a word typed
        std::string w = Word();
        std::string& s = m[size_t(L - 1)];
        if (size_t(C - 1) > s.size()) s.resize(size_t(C - 1), ' ');
        s.insert(s.begin() + (C - 1), w.begin(), w.end());
        Do([&] {
          for (char c : w) ed.InsertChar(c);
        }, m);
        EXPECT_EQ(std::make_pair(ed.FCurr, Col()), std::make_pair(L, C + int(w.size()))) << Log;
        break;
      }
      case 6: {  // a word typed over the text, then Enter, in overwrite mode
        std::string w = Word();
        std::string& s = m[size_t(L - 1)];
        if (size_t(C - 1) > s.size()) s.resize(size_t(C - 1), ' ');
        s.replace(size_t(C - 1), std::min(w.size(), s.size() - size_t(C - 1)), w);
        s = TrimRight(s);
        TEditOptions o = ed.Options();
        o.Exclude(eoInsertMode);
        ed.SetEditOptions(o);
        Do([&] {
          for (char c : w) ed.InsertChar(c);
        }, m);
        if (L == n) m.emplace_back();  // Enter on the last line makes one
        Do([&] { ed.Carret(); }, m);  // on to the next shown line, past a folded block
        o.Include(eoInsertMode);
        ed.SetEditOptions(o);
        break;
      }
      case 7: {  // the line deleted, or doubled
        const bool dup = R(2);
        if (dup) m.insert(m.begin() + L, m[size_t(L - 1)]);
        else if (n > 1) m.erase(m.begin() + (L - 1));
        else m[0].clear();
        Do([&] { dup ? ed.DupLine() : ed.DeleteLine(); }, m);
        EXPECT_EQ(ed.FCurr, std::min(L, int(m.size()))) << Log;
        break;
      }
      case 1: {  // Enter
        std::string s = Join(m);
        s.insert(s.begin() + long(Offset(m, L, C)), '\n');
        m = Split(s);
        Do([&] { ed.Carret(); }, m);
        EXPECT_EQ(std::make_pair(ed.FCurr, Col()), std::make_pair(L + 1, 1)) << Log;
        break;
      }
      case 2: {  // Backspace
        if (C > 1) {
          std::string& s = m[size_t(L - 1)];
          if (size_t(C - 1) <= s.size()) s.erase(size_t(C - 2), 1);
          s = TrimRight(s);
        } else if (L > 1) {
          std::string s = Join(m);
          s.erase(Offset(m, L, 1) - 1, 1);
          m = Split(s);
        }
        Do([&] { ed.Backspace(); }, m);
        break;
      }
      case 3: {  // Delete
        std::string& s = m[size_t(L - 1)];
        if (size_t(C - 1) < s.size()) {
          s.erase(size_t(C - 1), 1);
          s = TrimRight(s);
        } else if (L < n) {
          s.resize(size_t(C - 1), ' ');
          s = TrimRight(s + m[size_t(L)]);
          m.erase(m.begin() + L);
        }
        Do([&] { ed.DeleteCmd(); }, m);
        break;
      }
      case 4:
      case 5: {  // a column block cut, or copied, then pasted somewhere in column mode
        const int L2 = 1 + R(n), C2 = C + 1 + R(6);
        const int y1 = std::min(L, L2), y2 = std::max(L, L2);
        std::string clip;
        std::vector<std::string> pieces;
        const bool cut = R(2);
        for (int y = y1; y <= y2; ++y) {
          std::string& l = m[size_t(y - 1)];
          const size_t b = std::min(l.size(), size_t(C - 1)), e = std::min(l.size(), size_t(C2 - 1));
          pieces.push_back(l.substr(b, e - b));
          clip += pieces.back() + "\r\n";
          if (cut) l = TrimRight(l.erase(b, e - b));
        }
        ed.SetSelectMode(stColumn);
        ed.SetSelect(C, L, C2, L2);
        Do([&] {
          if (cut) ed.CutToClip();
          else ed.CopyToClip();
        }, m);
        ASSERT_EQ(Texts(), m) << Log << " column cut";
        EXPECT_EQ(std::string(platform.Clip.begin(), platform.Clip.end()), clip) << Log;
        const int P = 1 + R(int(m.size())), PC = 1 + R(8);
        Caret(PC, P);
        ed.ClearSelect();
        Log.append(" column paste@").append(std::to_string(P)).append(":").append(std::to_string(PC));
        for (size_t k = 0; k < pieces.size(); ++k) {
          if (size_t(P - 1) + k == m.size()) m.emplace_back();
          std::string& l = m[size_t(P - 1) + k];
          if (l.size() < size_t(PC - 1)) l.resize(size_t(PC - 1), ' ');
          l = TrimRight(l.insert(size_t(PC - 1), pieces[k]));
        }
        Do([&] { ed.CopyFromClip(); }, m);
        ed.SetSelectMode(stStandard);
        break;
      }
      default: {  // a block cut, or copied, then pasted somewhere
        int L2 = 1 + R(n), C2 = 1 + R(int(m[size_t(L2 - 1)].size()) + 2);
        size_t a = Offset(m, L, C), b = Offset(m, L2, C2);
        if (a == b) break;
        std::string s = Join(m);
        if (a > b) std::swap(a, b);
        const std::string piece = s.substr(a, b - a);
        ed.SetSelect(C, L, C2, L2);
        const bool cut = R(2);
        if (cut) {
          s.erase(a, b - a);
          m = Split(s);
        }
        Do([&] {
          if (cut) ed.CutToClip();
          else ed.CopyToClip();
        }, m);
        ASSERT_EQ(Texts(), m) << Log << " cut";
        EXPECT_EQ(std::string(platform.Clip.begin(), platform.Clip.end()), [&] {
          std::string crlf;
          for (char c : piece) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
          return crlf;
        }()) << Log;
        // pasted at a random place
        const int P = 1 + R(int(m.size())), PC = 1 + R(int(m[size_t(P - 1)].size()) + 3);
        Caret(PC, P);
        ed.ClearSelect();
        Log += " paste@" + std::to_string(P) + ":" + std::to_string(PC);
        std::string& line = m[size_t(P - 1)];
        if (size_t(PC - 1) > line.size()) line.resize(size_t(PC - 1), ' ');
        std::string t = Join(m);
        t.insert(t.begin() + long(Offset(m, P, PC)), piece.begin(), piece.end());
        m = Split(t);
        Do([&] { ed.CopyFromClip(); }, m);
        break;
      }
    }
  }
};

TEST_F(EdTyping, KeysAndBlocksAgreeWithAPlainTextAndUndoBackToEachStep) {
  Shown();
  for (unsigned seed = 1; seed <= 40; ++seed) {
    rng.seed(seed);
    TText start;
    for (int i = 1 + R(12); i > 0; --i) start.push_back(R(4) ? Word() + " " + Word() : "");
    Load(start);
    start = Texts();
    history = {start};
    top = 0;
    Log = "seed " + std::to_string(seed) + ":";
    for (int step = 0; step < 120; ++step) {
      const int what = R(12);
      if (what < 7) {
        TText m = history[top];
        Step(m);
        if (HasFatalFailure()) return;
        ASSERT_EQ(Texts(), m) << Log;
      } else if (what == 7 && R(3) == 0) {  // a fold closed or opened: the text stays
        Log += R(2) ? " collapse" : " expand";
        Caret(1, 1 + R(ed.FnLines));
        if (Log.ends_with("collapse")) ed.Collapse();
        else R(2) ? ed.Expand() : ed.ExpandAll();
      } else if (what < 9) {
        Log += " U";
        Cmd([&] { ed.Undo(); });
        if (top > 0) --top;
      } else {
        Log += " R";
        Cmd([&] { ed.Redo(); });
        if (top + 1 < history.size()) ++top;
      }
      ASSERT_EQ(Texts(), history[top]) << Log;
      ASSERT_EQ(Levels(ed), LevelsOfALoad()) << Log;
      ASSERT_TRUE(VisibleChainHolds()) << Log;
    }
    // A plain text drops the fold marks that begin a line.
    TText plain = history[top];
    for (std::string& l : plain) l = TextLineForSave(l);
    ASSERT_EQ(SavedAndLoaded(false), plain) << Log;
    ASSERT_EQ(SavedAndLoaded(true), history[top]) << Log;
  }
}

}  // namespace
