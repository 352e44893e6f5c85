/*
 * Shows received scan data as a plot, with a scroll bar, two scale bars and cursor readouts. A
 * parsed message, a scroll, a left click or a change of the Faraday scale invalidates the plot,
 * and the paint handler then draws from the bars' current values and refreshes the readouts.
 * Cursor positions live in the shared ScanResults() object, not in the widget, so the mouse
 * handlers write them there and ShowIonCurPos reads them back. Control handlers run inside Guard,
 * which passes exceptions to the host.
 */
#include "link/qt/ScanResultsPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

#include "link/IonResults.h"
#include "link/VanTrel.h"
#include "platform/qt/QtControlHost.h"
#include "platform/qt/SlotGuard.h"

namespace lnk {

TScanResultsPage::TScanResultsPage(ScanResultsPageHost& host, QWidget* parent) : QWidget(parent), FHost(host) {
  nbpResults.SetBounds(0, 0, kPlotWidth, kPlotHeight);
  nbpResults.SetDoubleBuffered(true);
  nbpResults.OnPaint = [this](k41::TObject*) { Guard([this] { nbpResultsPaint(); }); };
  nbpResults.OnMouseMove = [this](k41::TObject*, k41::TShiftState, int x, int y) {
    Guard([=, this] { nbpResultsMouseMove(x, y); });
  };
  nbpResults.OnMouseDown = [this](k41::TObject*, k41::TMouseButton b, k41::TShiftState s, int x, int y) {
    Guard([=, this] { nbpResultsMouseDown(b, s, x, y); });
  };
  FPlot = new k41::TQtControlHost(nbpResults, this);
  FPlot->setFixedSize(kPlotWidth, kPlotHeight);
  // Without tracking, Qt reports moves only while a button is held, and the readout would not
  // follow a hovering pointer.
  FPlot->setMouseTracking(true);
  lCursor = new QLabel(FPlot);
  // The label lies on top of the plot near the pointer; it must let mouse events through or it
  // would take moves and clicks meant for the plot.
  lCursor->setAttribute(Qt::WA_TransparentForMouseEvents);

  kyvSB_ResultsPosn.SetKind(ctl::sbHorz);
  kyvSB_ResultsPosn.SetBounds(0, 0, kPlotWidth, 17);
  kyvSB_ResultsPosn.SetScroll(0, 20000, kPlotWidth, 0);
  kyvSB_ResultsPosn.SetSmallChange(1);
  kyvSB_ResultsPosn.SetLargeChange(10);
  kyvSB_ResultsPosn.OnChange = [this](k41::TObject*) { Guard([this] { kyvSB_ResultsPosnChange(); }); };
  auto* bar = new k41::TQtControlHost(kyvSB_ResultsPosn, this);
  bar->setFixedSize(kPlotWidth, 17);

  lResultsPosn = new QLabel(this);
  sbReportScale = new QScrollBar(Qt::Horizontal, this);
  sbReportScale->setRange(1, 256);
  sbReportScale->setValue(32);
  lIonRangeScale = new QLabel(QStringLiteral("Full scale = 32"), this);
  sbFaradayReportScale = new QScrollBar(Qt::Horizontal, this);
  sbFaradayReportScale->setRange(1, 16000000);
  sbFaradayReportScale->setValue(4000000);
  sbFaradayReportScale->setPageStep(10000);
  eCursor1 = new QLineEdit(this);
  eCursor2 = new QLineEdit(this);
  eCursorMaths = new QLineEdit(this);
  cbShowADC = new QCheckBox(QStringLiteral("Show ADC"), this);
  cbShowADC->setChecked(true);
  // Connected after the initial setValue calls, so those do not run the handlers during
  // construction.
  connect(sbReportScale, &QScrollBar::valueChanged, this, [this] { Guard([this] { sbReportScaleChange(); }); });
  connect(sbFaradayReportScale, &QScrollBar::valueChanged, this,
          [this] { Guard([this] { sbFaradayReportScaleChange(); }); });

  auto* controls = new QGridLayout;
  controls->addWidget(lResultsPosn, 0, 0, 1, 3);
  controls->addWidget(sbReportScale, 1, 0);
  controls->addWidget(lIonRangeScale, 1, 1);
  controls->addWidget(sbFaradayReportScale, 2, 0);
  controls->addWidget(new QLabel(QStringLiteral("Full scale = 32"), this), 2, 1);
  controls->addWidget(eCursor1, 3, 0);
  controls->addWidget(new QLabel(QStringLiteral("(Left click on graph)"), this), 3, 1);
  controls->addWidget(eCursor2, 4, 0);
  controls->addWidget(new QLabel(QStringLiteral("(Left click + shift key on graph)"), this), 4, 1);
  controls->addWidget(eCursorMaths, 5, 0);
  controls->addWidget(cbShowADC, 5, 1);
  auto* v = new QVBoxLayout(this);
  v->addWidget(FPlot);
  v->addWidget(bar);
  v->addLayout(controls);
  v->addStretch(1);

  // Comes last because it writes to lResultsPosn, which must exist by then.
  RedrawResults(0);
}

TScanResultsPage::~TScanResultsPage() = default;

void TScanResultsPage::Guard(const std::function<void()>& f) {
  k41::GuardSlot([this](const std::exception& e) { FHost.HandleException(e); }, f);
}

void TScanResultsPage::ParseScanResults() {
  // The qualifier is needed: inside the class the plain name finds this method, not the namespace
  // function.
  lnk::ParseScanResults(PayloadArea(), ReceivedCount(), FHost.ShowScanData());
  HandleAResultMessage();
}

void TScanResultsPage::HandleAResultMessage() { nbpResults.Invalidate(); }

// One pixel column stands for one sample, so the right-hand sample is position + width - 1: at
// position 100, a plot 600 wide would show 100 to 699.
void TScanResultsPage::RedrawResults(int position) {
  const int w = nbpResults.Width();
  kyvSB_ResultsPosn.SetPageSize(w);
  lResultsPosn->setText(QStringLiteral("LHS = Sample %1 RHS = Sample %2").arg(position).arg(position + w - 1));
  nbpResults.Invalidate();
}

void TScanResultsPage::ShowIonCurPos() {
  const TCursorTexts t = CursorTexts(cbShowADC->isChecked());
  eCursor1->setText(QString::fromStdU16String(t.Cursor1));
  eCursor2->setText(QString::fromStdU16String(t.Cursor2));
  eCursorMaths->setText(QString::fromStdU16String(t.Maths));
  lCursor->setText(QString::fromStdU16String(t.Label));
  // Resized before its width and height are read below; otherwise the label would be placed by the
  // size of its previous text.
  lCursor->adjustSize();
  const TScanResults& s = ScanResults();
  const k41::TPoint at = CursorLabelPosition(s.IonCurX, s.IonCurY, lCursor->width(), lCursor->height(),
                                             nbpResults.Width(), nbpResults.Height());
  lCursor->move(at.X, at.Y);
}

void TScanResultsPage::tsScanResultsEnter() {
  ScanResults().IonCurX = kParkedX;
  ShowIonCurPos();
}

void TScanResultsPage::tsScanResultsExit() { tsScanResultsEnter(); }

void TScanResultsPage::nbpResultsPaint() {
  PaintScanResults(nbpResults.Canvas(), nbpResults.Width(), nbpResults.Height(), kyvSB_ResultsPosn.Position(),
                   sbReportScale->value(), sbFaradayReportScale->value());
  // Repeated on each paint because new data or a moved click cursor changes the readouts without
  // any mouse move.
  ShowIonCurPos();
}

void TScanResultsPage::nbpResultsMouseMove(int x, int y) {
  TScanResults& s = ScanResults();
  // Scroll position plus pixel gives the sample: scrolled to 500, x = 20 is sample 520.
  s.IonCurPos = kyvSB_ResultsPosn.Position() + x;
  s.IonCurX = x;
  s.IonCurY = y;
  ShowIonCurPos();
}

void TScanResultsPage::nbpResultsMouseDown(k41::TMouseButton button, k41::TShiftState shift, int x, int) {
  if (button != k41::TMouseButton::mbLeft) return;
  // Shift picks the second cursor, a plain left click the first; the repaint then updates both
  // texts.
  TScanResults& s = ScanResults();
  (shift & k41::ssShift ? s.IonCurPos2 : s.IonCurPos1) = kyvSB_ResultsPosn.Position() + x;
  nbpResults.Invalidate();
}

void TScanResultsPage::kyvSB_ResultsPosnChange() {
  RedrawResults(kyvSB_ResultsPosn.Position());
  // After a scroll the stored sample no longer matches the pointer's pixel, so the cursor is
  // parked until the next mouse move sets both again.
  ScanResults().IonCurX = kParkedX;
  ShowIonCurPos();
}

void TScanResultsPage::sbReportScaleChange() {
  lIonRangeScale->setText(QStringLiteral("Full scale = %1").arg(sbReportScale->value()));
}

// The position is unchanged; the call serves to repaint with the new scale.
void TScanResultsPage::sbFaradayReportScaleChange() { RedrawResults(kyvSB_ResultsPosn.Position()); }

}  // namespace lnk
