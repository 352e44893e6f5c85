// The "Scan Results" page: the plot of the last results frame with its
// position bar, the two scale bars, the cursors set by clicks and their
// read-outs. The main window embeds it as a tab, forwards the link's results
// frames to ParseScanResults and its page changes to tsScanResultsEnter and
// tsScanResultsExit. The plot needs the Qt platform of the control layer
// (k41::TQtPlatform) installed first.
#pragma once

#include <QWidget>

#include <exception>
#include <functional>

#include "controls/KyvNoBackgroundPanel.h"
#include "controls/KyvScrollBar.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollBar;

namespace lnk {

class ScanResultsPageHost {
 public:
  virtual ~ScanResultsPageHost() = default;
  // The link page's "Show Scan Data" box.
  virtual bool ShowScanData() = 0;
  virtual void HandleException(const std::exception& e) = 0;
};

class TScanResultsPage : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPlotWidth = 1070, kPlotHeight = 543;

  explicit TScanResultsPage(ScanResultsPageHost& host, QWidget* parent = nullptr);
  ~TScanResultsPage() override;

  // A results frame waits in the link's receiver.
  void ParseScanResults();
  void HandleAResultMessage();
  void RedrawResults(int position);
  void ShowIonCurPos();
  void tsScanResultsEnter();
  void tsScanResultsExit();

  void nbpResultsPaint();
  void nbpResultsMouseMove(int x, int y);
  void nbpResultsMouseDown(k41::TMouseButton button, k41::TShiftState shift, int x, int y);
  void kyvSB_ResultsPosnChange();
  void sbReportScaleChange();
  void sbFaradayReportScaleChange();

  ctl::TKyvNoBackgroundPanel nbpResults;
  ctl::TKyvScrollBar kyvSB_ResultsPosn;
  QLabel *lResultsPosn, *lIonRangeScale, *lCursor;
  QScrollBar *sbReportScale, *sbFaradayReportScale;
  QLineEdit *eCursor1, *eCursor2, *eCursorMaths;
  QCheckBox* cbShowADC;

 private:
  void Guard(const std::function<void()>& f);

  ScanResultsPageHost& FHost;
  QWidget* FPlot;  // the plot's host widget, the parent of lCursor
};

}  // namespace lnk
