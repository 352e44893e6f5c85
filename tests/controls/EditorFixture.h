// An editor in a fake window: 400 x 300 pixels, Courier New 12 (the fake's
// cells are 8 x 20 pixels, rows 22), so the text area shows 12 rows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/KyvEditor.h"
#include "tests/support/FakeControlHost.h"

namespace edtest {

class EditorTest : public testing::Test {
 protected:
  EditorTest() { ed.SetBounds(0, 0, 400, 300); }

  // Replaces the document with the given lines (history empty afterwards).
  void Load(const std::vector<std::string>& lines) {
    while (ed.FnLines > 1) ed.DelLine(ed.FnLines);
    ed.SetLineText(1, lines.empty() ? "" : lines[0]);
    for (size_t i = 1; i < lines.size(); ++i) ed.AddLine(lines[i], true);
    ed.UndoClear();
    ed.FView = ctl::TUndoViewRec{};
    ed.FCurr = 1;
    ed.UpdateView();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> r;
    for (int L = 1; L <= ed.FnLines; ++L) r.push_back(ed.GetLineText(L));
    return r;
  }
  void Shown() { host.Paint(); }
  // One command as the key dispatcher runs it.
  template <typename F>
  void Cmd(F f, k41::TShiftState shift = 0) {
    ed.KeyShift = shift;
    ed.BeginUndoGroup();
    f();
    ed.EndUndoGroup();
    ed.KeyShift = 0;
  }
  void Caret(int col, int line) { ed.MoveToXY(col, line); }
  int Col() const { return ed.FView.Column; }

  k41test::TFakePlatform platform;
  ctl::TKyvEditor ed;
  k41test::TFakeHost host{ed, platform};
};

}  // namespace edtest
