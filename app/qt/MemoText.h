// A source slot's plain multi-line text box as the slot table sees it.
#pragma once

#include <QPlainTextEdit>

#include "app/SourceSlots.h"

namespace app {

class TMemoText : public TSourceText {
 public:
  explicit TMemoText(QPlainTextEdit* memo) : FMemo(memo) {}
  QPlainTextEdit* Memo() const { return FMemo; }

  std::vector<std::u16string> GetLines() const override { return k41::SplitLines(Text(FMemo)); }
  // The box's text as it holds it: toPlainText would give a no-break space
  // as a blank and a line separator as a line end, changing what is saved
  // and assembled.
  static std::u16string Text(const QPlainTextEdit* memo) {
    std::u16string text = memo->document()->toRawText().toStdU16String();
    for (char16_t& c : text)
      if (c == u'\u2029') c = u'\n';  // between the blocks
    return text;
  }
  void SetLines(const std::vector<std::u16string>& lines) override {
    FMemo->setPlainText(QString::fromStdU16String(Text(lines)));
  }
  // The box's text that GetLines reads back as these lines.
  static std::u16string Text(const std::vector<std::u16string>& lines) {
    std::u16string text;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i) text += u'\n';
      text += lines[i];
    }
    // GetLines takes a line end at the very end as the last line's own: an
    // empty last line needs one more to come back (else every save of a
    // file that ends in a blank line drops one).
    if (!lines.empty() && lines.back().empty()) text += u'\n';
    return text;
  }
  bool Modified() const override { return FMemo->document()->isModified(); }
  void SetModified(bool modified) override { FMemo->document()->setModified(modified); }

 private:
  QPlainTextEdit* FMemo;
};

}  // namespace app
