// Random edit sequences against plain models: the line store against a
// vector of records, and the editor's lines, block edits, pastes, undo and
// redo against a vector of lines with a snapshot per undo group.
#include <cstring>
#include <random>
#include <tuple>

#include "EditorFixture.h"

namespace {

using namespace ctl;
using edtest::EditorTest;

// A line as the model keeps it: the text and two fields that travel with it.
struct TModelLine {
  std::string Text;
  int Mark = 0;
  std::string Error;
  friend bool operator==(const TModelLine&, const TModelLine&) = default;
  friend void PrintTo(const TModelLine& l, std::ostream* os) { *os << '"' << l.Text << "\" " << l.Mark << ' ' << l.Error; }
};
using TModel = std::vector<TModelLine>;

std::string TrimRight(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
  return s;
}

TEST(LineStore, RandomInsertsAndErasesMatchAVector) {
  std::mt19937 rng(7);
  auto R = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
  TLineStore store;
  std::vector<int32_t> model;  // one tag per held slot, kept in Stamp
  int32_t tag = 0;
  auto check = [&](int round) {
    ASSERT_EQ(store.Held(), model.size()) << round;
    for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(store[i].Stamp, model[i]) << round << " slot " << i;
  };
  for (int round = 0; round < 1500; ++round) {
    switch (R(6)) {
      case 0: case 1: {  // a run of slots; far from the last change, or next to it
        size_t at = R(model.size() + 1), n = 1 + R(R(4) ? 3 : 300);
        store.Insert(at, n);
        for (size_t k = 0; k < n; ++k) {
          EXPECT_EQ(store[at + k].Stamp, 0);
          EXPECT_TRUE(store[at + k].Text.empty());
          store[at + k].Stamp = ++tag;
          store[at + k].Text = "t" + std::to_string(tag);
        }
        std::vector<int32_t> ins(n);
        for (size_t k = 0; k < n; ++k) ins[k] = tag - int32_t(n - 1 - k);
        model.insert(model.begin() + long(at), ins.begin(), ins.end());
        break;
      }
      case 2: case 3: {
        if (model.empty()) break;
        size_t at = R(model.size()), n = 1 + R(R(4) ? 3 : 300);
        n = std::min(n, model.size() - at);
        store.Erase(at, n);
        model.erase(model.begin() + long(at), model.begin() + long(at + n));
        break;
      }
      case 4: {  // a slot past the held ones comes into being empty
        size_t i = model.size() + R(3);
        EXPECT_EQ(store[i].Stamp, 0);
        model.resize(i + 1, 0);
        break;
      }
      default:
        if (R(2)) store.Trim();
        else store.Reserve(model.size() + R(2000));
        break;
    }
    check(round);
    if (HasFatalFailure()) return;
  }
  // The texts travelled with their records.
  for (size_t i = 0; i < model.size(); ++i) {
    if (model[i]) {
      EXPECT_EQ(store[i].Text, "t" + std::to_string(model[i]));
    }
  }
}

// A shift of the chain's numbers is held by the store and applied when a
// record is reached; meanwhile records come and go around it and further
// shifts join it. Every record must read as if each shift had been applied
// at once to the records it was given for.
TEST(LineStore, ChainShiftsReadAsIfAppliedAtOnce) {
  std::mt19937 rng(11);
  auto R = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
  struct TRec {
    int32_t Tag, V, N, P;
    bool Visible;
  };
  TLineStore store;
  std::vector<TRec> model;
  int32_t tag = 0;
  auto read = [&](size_t i, int round) {
    const TLineStore& c = store;
    const TRec& m = model[i];
    ASSERT_EQ(c[i].Stamp, m.Tag) << round << " slot " << i;
    ASSERT_EQ(std::make_tuple(c[i].VLineNo, c[i].NextV, c[i].PrevV), std::make_tuple(m.V, m.N, m.P))
        << round << " slot " << i;
  };
  for (int round = 0; round < 4000; ++round) {
    switch (R(5)) {
      case 0: {
        size_t at = R(model.size() + 1), n = 1 + R(R(4) ? 2 : 40);
        store.Insert(at, n);
        std::vector<TRec> ins;
        for (size_t k = 0; k < n; ++k) {
          // Links far from 0 stay links under the shifts (a slot is never 0).
          TRec r{++tag, int32_t(R(50)), int32_t(R(3) ? 5000 + R(50) : 0), int32_t(R(3) ? 5000 + R(50) : 0),
                 R(3) != 0};
          TLine& l = store[at + k];
          l.Stamp = r.Tag, l.VLineNo = r.V, l.NextV = r.N, l.PrevV = r.P;
          l.Flags = r.Visible ? lfVisible : 0;
          ins.push_back(r);
        }
        model.insert(model.begin() + long(at), ins.begin(), ins.end());
        break;
      }
      case 1: {
        if (model.empty()) break;
        size_t at = R(model.size()), n = std::min(1 + R(R(4) ? 2 : 40), model.size() - at);
        store.Erase(at, n);
        model.erase(model.begin() + long(at), model.begin() + long(at + n));
        break;
      }
      case 2: case 3: {
        size_t from = R(model.size() + 1), end = from + R(model.size() + 2 - from);
        auto lines = ptrdiff_t(R(9)) - 4;
        auto numbers = int32_t(R(9)) - 4;
        store.ShiftChain(from, end, lines, numbers);
        for (size_t i = from; i < end && i < model.size(); ++i) {
          TRec& r = model[i];
          if (!r.Visible) continue;
          r.V += numbers;
          if (r.N) r.N += int32_t(lines);
          if (r.P) r.P += int32_t(lines);
        }
        break;
      }
      default:  // a few records reached, which settles the shift up to them
        for (int k = int(R(4)); k > 0 && !model.empty(); --k) read(R(model.size()), round);
        break;
    }
    if (HasFatalFailure()) return;
    if (R(8) == 0)
      for (size_t i = 0; i < model.size(); ++i) read(i, round);
    if (HasFatalFailure()) return;
  }
}

class EdModel : public EditorTest {
 protected:
  std::mt19937 rng{1};
  int R(int n) { return n > 0 ? int(rng() % unsigned(n)) : 0; }
  std::string RandText() {
    static const char* words[] = {"mov", "r1,", "{", "}", "/*", "*/", ";", "x", " ", "  "};
    std::string s;
    for (int n = R(5); n > 0; --n) s += words[R(10)];
    return s;
  }
  TModel Actual() const {
    TModel m;
    for (int L = 1; L <= ed.FnLines; ++L) {
      const TLine& r = ed.Line(L);
      m.push_back({r.Text, r.Mark, r.ErrorMsg});
    }
    return m;
  }
  // A fresh document of n lines; some lines carry a marker or an error.
  TModel Reload(int n) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < n; ++i) {
      std::string t = RandText();
      lines.emplace_back(t.begin(), t.end());
    }
    ed.LoadTextStrings(lines);
    TModel m;
    for (int L = 1; L <= ed.FnLines; ++L) {
      if (R(8) == 0) ed.Line(L).Mark = uint8_t(1 + R(15));
      if (R(8) == 0) ed.SetErrorStr(L, "e" + std::to_string(L));
      m.push_back({ed.GetLineText(L), ed.Line(L).Mark, ed.GetErrorStr(L)});
    }
    return m;
  }
  void At(int L) {
    ed.FCurr = ed.FView.Row = L;
    ed.FView.Column = 1;
  }
  // After a view rebuild every line's selection columns follow the corners,
  // however lines came and went since they were last set.
  void ExpectColumns() {
    ed.UpdateView();
    int32_t X1 = ed.FView.SelX1, Y1 = ed.FView.SelY1, X2 = ed.FView.SelX2, Y2 = ed.FView.SelY2;
    const bool any = X1 != X2 || Y1 != Y2;
    OrderCorners(ed.FSelectMode, X1, Y1, X2, Y2);
    for (int L = 1; L <= ed.FnLines; ++L) {
      int b = 0, e = 0;
      if (any && L >= Y1 && L <= Y2) {
        bool standard = ed.FSelectMode == stStandard, line = ed.FSelectMode == stLine;
        b = line || (standard && L != Y1) ? 1 : X1;
        e = line || (standard && L != Y2) ? SelToEnd : X2;
      }
      ASSERT_EQ(std::make_pair(int(ed.Line(L).bSel), int(ed.Line(L).eSel)), std::make_pair(b, e)) << "line " << L;
    }
  }
  std::string Log;  // the commands of the step, for a failure's message
  // One random command, done on the editor and on the model.
  void Edit(TModel& m) {
    const int n = int(m.size());
    const int what = R(7);
    Log += " edit" + std::to_string(what) + "/" + std::to_string(n);
    switch (what) {
      case 0: {  // a line created before or after another, with a text
        bool before = R(2);
        int L = before ? 1 + R(n + 1) : 1 + R(n);
        std::string t = RandText();
        int got = before ? ed.CreateNewLineBefore(L) : ed.CreateNewLineAfter(L);
        ASSERT_EQ(got, before ? L : L + 1);
        ed.SetLineText(got, t);
        m.insert(m.begin() + (got - 1), TModelLine{TrimRight(t)});
        break;
      }
      case 1: {
        int L = 1 + R(n);
        ed.DelLine(L);
        if (n > 1) m.erase(m.begin() + (L - 1));
        else m[0].Text.clear();
        break;
      }
      case 2: {
        int L = 1 + R(n);
        std::string t = RandText() + "  ";
        ed.SetLineText(L, t);
        m[size_t(L - 1)].Text = TrimRight(t);
        break;
      }
      case 3: {  // whole lines a .. b - 1 selected and deleted
        if (n < 2) break;
        int a = 1 + R(n - 1), b = a + 1 + R(R(3) ? 5 : n - a);
        b = std::min(b, n);
        ed.SetSelectMode(stStandard);
        ed.SetSelect(1, a, 1, b);
        ed.DeleteCmd();
        m.erase(m.begin() + (a - 1), m.begin() + (b - 1));
        break;
      }
      case 4: {  // lines a .. b selected in line mode and deleted
        int a = 1 + R(n), b = std::min(n, a + R(R(3) ? 4 : n));
        ed.SetSelectMode(stLine);
        ed.SetSelect(1, a, 2, b);
        ed.DeleteCmd();
        if (b - a + 1 == n) {
          m = {TModelLine{"", m.back().Mark, m.back().Error}};  // the last one is kept, emptied
        } else {
          m.erase(m.begin() + (a - 1), m.begin() + b);
        }
        ed.SetSelectMode(stStandard);
        break;
      }
      case 5: {  // a selection only: its lines get columns, that later edits carry along
        int a = 1 + R(n), b = 1 + R(n);
        ed.SetSelectMode(TSelectType(R(3)));
        ed.SetSelect(1 + R(4), a, 1 + R(4), b);
        ed.UpdateView();
        break;
      }
      default: {  // k lines pasted in line mode before line L
        int L = 1 + R(n), k = 1 + R(R(3) ? 4 : 150);
        std::string clip;
        TModel ins;
        for (int i = 0; i < k; ++i) {
          std::string t = RandText();
          clip += t + "\r\n";
          ins.push_back({TrimRight(t)});
        }
        platform.Clip.assign(clip.begin(), clip.end());
        ed.SetSelectMode(stLine);
        At(L);
        ed.SetSelect(1, L, 1, L);
        ed.CopyFromClip();
        ed.SetSelectMode(stStandard);
        m.insert(m.begin() + (L - 1), ins.begin(), ins.end());
        break;
      }
    }
  }
};

TEST_F(EdModel, RandomEditsUndoAndRedoMatchAVectorOfLines) {
  Shown();
  for (unsigned seed = 1; seed <= 12; ++seed) {
    rng.seed(seed);
    // history[0] is the state after the load; history[top] the current one.
    std::vector<TModel> history{Reload(seed % 3 == 0 ? 600 : 1 + R(40))};
    size_t top = 0;
    for (int step = 0; step < 250; ++step) {
      const int what = R(10);
      Log = "cmd" + std::to_string(what);
      if (what < 6) {
        TModel m = history[top];
        for (int i = 0; i < 20; ++i) ed.UndoTick();  // never joins the previous group
        ed.BeginUndoGroup();
        for (int k = 1 + R(3); k > 0; --k) {
          Edit(m);
          if (HasFatalFailure()) return;
        }
        const bool recorded = !ed.Undo_pChanges.empty();  // then the command is a new group
        ed.EndUndoGroup();
        if (recorded) {  // what could have been redone is gone
          history.resize(top + 1);
          history.push_back(m), ++top;
        }
      } else if (what < 8) {
        Cmd([&] { ed.Undo(); });
        if (top > 0) --top;
      } else if (what < 9) {
        Cmd([&] { ed.Redo(); });
        if (top + 1 < history.size()) ++top;
      } else if (R(4) == 0) {
        history = {Reload(1 + R(R(2) ? 30 : 800))};
        top = 0;
        EXPECT_TRUE(ed.Undo_pChanges.empty() && ed.UndopAll == nullptr);
      }
      {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + Log);
        ExpectColumns();
      }
      if (HasFatalFailure()) return;
      ASSERT_EQ(Actual(), history[top]) << "seed " << seed << " step " << step << ": " << Log;
    }
  }
}

// The visible chain as a recount from the lines' levels and fold bits after
// every step, with folds opened, closed and set about: the numbers, links and
// visible bits the view keeps (and hands out late) must be what a walk over
// all lines gives.
TEST_F(EdModel, VisibleChainMatchesARecountOfTheLines) {
  ed.OnSymbolSearch = [](const std::string& s, int pos, int, int& size, int& code) {
    static const struct {
      const char* sym;
      int code;
    } syms[] = {{"/*", 2 << 20}, {"*/", 3 << 20}, {"{", 4 << 20}, {"}", 5 << 20}};
    for (auto& y : syms)
      if (s.compare(size_t(pos - 1), std::strlen(y.sym), y.sym) == 0) size = int(std::strlen(y.sym)), code = y.code;
  };
  Shown();
  auto check = [&] {
    const TKyvEditor& c = ed;
    int8_t com = 0, nest = 0;
    int32_t count = 0, prev = 0;
    for (int32_t L = 1; L <= c.FnLines; ++L) {
      const TLine& r = c.Line(L);
      ASSERT_EQ(std::make_pair(r.ComLi, r.Nesti), std::make_pair(com, nest)) << "levels into line " << L;
      com = r.ComLo, nest = r.Nesto;
      const bool shown = !(r.Nesto > c.FNestLvl && r.Nesti > c.FNestLvl && !(r.Flags & lfExpanded));
      ASSERT_EQ((r.Flags & lfVisible) != 0, shown) << "line " << L;
      if (!shown) {
        ASSERT_EQ(std::make_pair(r.NextV, r.PrevV), std::make_pair(0, 0)) << "hidden line " << L;
        continue;
      }
      ASSERT_EQ(r.VLineNo, ++count) << "line " << L;
      ASSERT_EQ(r.PrevV, prev) << "line " << L;
      if (prev) {
        ASSERT_EQ(c.Line(prev).NextV, L) << "line " << prev;
      } else {
        ASSERT_EQ(c.FDataV, L);
      }
      prev = L;
    }
    if (prev) ASSERT_EQ(c.Line(prev).NextV, 0);
    ASSERT_EQ(c.FnVisible, count);
    if (count) {
      ASSERT_NE(c.Line(c.FCurr).Flags & lfVisible, 0);
      ASSERT_EQ(c.FView.VRow, c.Line(c.FCurr).VLineNo);
      ASSERT_EQ(c.FView.VTop, c.Line(c.FPage).VLineNo);
    }
  };
  for (unsigned seed = 1; seed <= 10; ++seed) {
    rng.seed(seed);
    TModel m = Reload(seed % 2 ? 400 : 1 + R(60));
    for (int step = 0; step < 300; ++step) {
      const int n = ed.FnLines;
      const int what = R(8);
      Log = "step" + std::to_string(what);
      switch (what) {
        case 0: case 1: case 2:
          m = Actual();
          ed.BeginUndoGroup();
          Edit(m);
          if (HasFatalFailure()) return;
          ed.EndUndoGroup();
          ed.UpdateView();
          break;
        case 3: {  // a fold: the level, closed or opened round the caret, bits set by hand
          At(1 + R(n));
          switch (R(5)) {
            case 0: ed.SetNestLevel(R(3)); break;
            case 1: ed.Collapse(); break;
            case 2: ed.Expand(); break;
            case 3: ed.GuaranteeLineIsVisible(1 + R(n)); break;
            default:
              for (int k = 1 + R(20), L = 1 + R(n); k > 0 && L <= n; --k, ++L) ed.Line(L).Flags ^= lfExpanded;
              break;
          }
          ed.UpdateView();  // also where nothing was folded, so the caret is back in the chain
          break;
        }
        case 4: Cmd([&] { ed.Undo(); }); break;
        case 5: Cmd([&] { ed.Redo(); }); break;
        default: {  // a level opened or closed by typing
          Caret(1 + R(8), 1 + R(n));
          static const char16_t* typed[] = {u"{", u"}", u"/*", u"*/", u"x", u"\r"};
          host.Type(typed[R(6)]);
          break;
        }
      }
      // Read now and then only, so that numbers left to be applied pile up
      // over several commands first.
      if (R(3) == 0 || step == 299) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + Log);
        check();
      }
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
