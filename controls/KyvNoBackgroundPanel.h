// A panel whose owner paints everything through OnPaint, with no background
// erase before each paint (so no flicker). Options say which parts the panel
// paints itself.
#pragma once

#include "platform/Controls.h"
#include "platform/Sets.h"

namespace ctl {

enum class TPanelOption { Background, Borders, Erase };
using TPanelOptions = k41::TSet<TPanelOption>;

class TKyvNoBackgroundPanel : public k41::TCustomPanel {
 public:
  TKyvNoBackgroundPanel();

  TPanelOptions Options() const { return FOptions; }
  void SetOptions(TPanelOptions o);

  k41::TNotifyEvent OnPaint;  // drawn last in every paint

 protected:
  void Paint() override;
  bool EraseBackground(k41::TCanvas& canvas) override;

 private:
  TPanelOptions FOptions;
};

}  // namespace ctl
