/*
 * Connects the control layer to Qt in both directions. Qt events arrive at the host widget, are
 * turned into the control layer's keys, buttons and coordinates, and go to the control inside
 * Guarded; the control calls back to ask for repaints, caret changes and focus. A paint event
 * wraps its QPainter in a surface for the control and then lays the caret on top. Timers run the
 * same way: a TTimer reports its state, and a QTimer made for it calls Tick. The control can go
 * before its widget, so the handlers that use it first test the pointer for null.
 */
#include "platform/qt/QtControlHost.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QShowEvent>
#include <QStyleHints>
#include <QTimer>
#include <QWheelEvent>

#include <utility>

#include "platform/EventGuard.h"

namespace k41 {

namespace {

// The length is passed along because a view need not end in a null character.
QString QStr(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())); }
QRect QR(const TRect& r) { return QRect(r.Left, r.Top, r.Width(), r.Height()); }

// Text advances by whole pixels per character, as the program's cell grids
// expect (a fractional advance would drift across a long row).
int CharAdvance(const QFontMetrics& m, const QString& s, qsizetype& i) {
  // A surrogate pair is measured and drawn as one character. A high surrogate at the very end
  // counts as one unit, so i never runs past the string.
  qsizetype n = s.at(i).isHighSurrogate() && i + 1 < s.size() ? 2 : 1;
  int w = m.horizontalAdvance(s.mid(i, n));
  i += n;
  return w;
}

// Sums the same whole-pixel steps that Text draws with, so a measured width matches the drawn one;
// kerning between characters plays no part.
int Advance(const QFontMetrics& m, const QString& s) {
  int w = 0;
  for (qsizetype i = 0; i < s.size();) w += CharAdvance(m, s, i);
  return w;
}

// Starts at the first call, so ticks count from the first use and not from system start.
QElapsedTimer& Clock() {
  static QElapsedTimer t;
  if (!t.isValid()) t.start();
  return t;
}

}  // namespace

QColor ToQColor(TColor c) {
  TColor v = ColorToRGB(c);
  return QColor(GetRValue(v), GetGValue(v), GetBValue(v));
}

QFont ToQFont(const TFont& f) {
  QFont q(QStr(f.Name()));
  // Qt accepts only a positive pixel size; otherwise the font keeps Qt's default size.
  if (f.PixelHeight() > 0) q.setPixelSize(f.PixelHeight());
  q.setBold(f.Style() & fsBold);
  q.setItalic(f.Style() & fsItalic);
  q.setUnderline(f.Style() & fsUnderline);
  q.setStrikeOut(f.Style() & fsStrikeOut);
  // The controls' fonts are character-cell fonts: a missing face falls back
  // to a fixed-pitch one rather than the desktop's proportional default.
  if (!QFontInfo(q).exactMatch()) q.setStyleHint(QFont::TypeWriter);
  return q;
}

// ---- platform

TQtPlatform::TQtPlatform()
    : FBlinkTime(QGuiApplication::styleHints()->cursorFlashTime() / 2), FPrevious(SetPlatform(this)) {
  // Qt reports a full on-and-off cycle, so half of it is one phase: 1000 ms gives 500. A result of
  // zero or less is replaced by 500.
  if (FBlinkTime <= 0) FBlinkTime = 500;
}

TQtPlatform::~TQtPlatform() {
  // Only the QTimers belong to this object; the TTimer keys are not touched.
  for (auto& [t, q] : FTimers) delete q;
  // Puts back the platform found at construction, so nested platforms have to be destroyed in
  // reverse order.
  SetPlatform(FPrevious);
}

// The 32-bit count wraps to zero after about 49.7 days, so compare ticks by unsigned subtraction.
uint32_t TQtPlatform::TickCount() { return uint32_t(Clock().elapsed()); }

// Brings the QTimer in line with the timer's state. FTimers holds an entry only while the timer is
// enabled: enabling creates it, disabling removes it.
void TQtPlatform::TimerChanged(TTimer& timer) {
  auto it = FTimers.find(&timer);
  if (!timer.Enabled()) {
    if (it != FTimers.end()) {
      it->second->stop();
      // A tick that stops its own timer is still running inside the QTimer.
      if (it->second == FFiring)
        it->second->deleteLater();
      else
        delete it->second;
      // The entry goes at once even when deletion is deferred, so a tick that disables and then
      // enables its timer gets a new QTimer.
      FTimers.erase(it);
    }
    return;
  }
  QTimer* q;
  if (it == FTimers.end()) {
    q = new QTimer;
    // The connection keeps this bare pointer, so a timer must be reported as disabled before it is
    // destroyed.
    TTimer* t = &timer;
    QObject::connect(q, &QTimer::timeout, [this, t, q] {
      // A tick may run an event loop in which another timer fires. The previous value is kept here
      // and put back afterwards, so FFiring names the innermost running tick.
      QTimer* outer = std::exchange(FFiring, q);
      Guarded([t] { t->Tick(); });
      FFiring = outer;
    });
    FTimers[&timer] = q;
  } else {
    q = it->second;
  }
  // Starting a running QTimer restarts it, so a changed interval counts in full from now.
  q->start(int(timer.Interval()));
}

// Measures without a painter, using Qt's default metrics for the font. Empty text has width 0 but
// still the font's height.
TSize TQtPlatform::TextExtent(const TFont& font, std::u16string_view text) {
  QFontMetrics m(ToQFont(font));
  return {Advance(m, QStr(text)), m.height()};
}

std::u16string TQtPlatform::ClipboardText() { return QGuiApplication::clipboard()->text().toStdU16String(); }

void TQtPlatform::SetClipboardText(std::u16string_view text) { QGuiApplication::clipboard()->setText(QStr(text)); }

// Text that is present but empty counts as no text.
bool TQtPlatform::ClipboardHasText() { return !QGuiApplication::clipboard()->text().isEmpty(); }

// ---- surface

void TQtSurface::Use(const TPen& pen, const TBrush& brush) {
  // Both pen and brush are set on each call, so nothing carries over from the shape drawn before.
  if (pen.Style == TPenStyle::psClear) {
    FP.setPen(Qt::NoPen);
  } else {
    QPen p(ToQColor(pen.Color));
    p.setWidth(pen.Width > 1 ? pen.Width : 0);  // 0: the one-pixel cosmetic pen
    p.setStyle(pen.Style == TPenStyle::psDash ? Qt::DashLine : pen.Style == TPenStyle::psDot ? Qt::DotLine : Qt::SolidLine);
    FP.setPen(p);
  }
  if (brush.Style == TBrushStyle::bsClear)
    FP.setBrush(Qt::NoBrush);
  else
    FP.setBrush(ToQColor(brush.Color));
}

void TQtSurface::FillRect(const TRect& r, TColor c) { FP.fillRect(QR(r), ToQColor(c)); }

// Draws four filled strips inside the rectangle, whose right and bottom edges are exclusive: one
// 10 wide and 5 high at the origin fills columns 0 and 9 and rows 0 and 4.
void TQtSurface::FrameRect(const TRect& r, TColor c) {
  QColor q = ToQColor(c);
  FP.fillRect(QRect(r.Left, r.Top, r.Width(), 1), q);
  FP.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), q);
  FP.fillRect(QRect(r.Left, r.Top, 1, r.Height()), q);
  FP.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), q);
}

void TQtSurface::Line(TPoint a, TPoint b, const TPen& pen) {
  // Equal points would leave nothing once the end is dropped. Returning here also ensures that the
  // longer axis, the divisor below, is not zero.
  if (pen.Style == TPenStyle::psClear || a == b) return;
  // The end point is not drawn: pull it back one pixel along the line.
  int dx = b.X - a.X, dy = b.Y - a.Y;
  // The longer axis loses exactly one pixel and the other its share of the slope: from (0,0) to
  // (10,5) the end becomes (9,4.5).
  int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  QPointF end(b.X, b.Y);
  if (ax >= ay)
    end -= QPointF(dx > 0 ? 1 : -1, double(dy) / ax);
  else
    end -= QPointF(double(dx) / ay, dy > 0 ? 1 : -1);
  Use(pen, TBrush{});
  FP.drawLine(QPointF(a.X, a.Y), end);
}

// Qt joins the last point to the first and fills by the odd-even rule, so areas that the outline
// covers twice stay unfilled.
void TQtSurface::Polygon(const std::vector<TPoint>& points, const TPen& pen, const TBrush& brush) {
  QPolygon poly;
  for (const TPoint& p : points) poly << QPoint(p.X, p.Y);
  Use(pen, brush);
  FP.drawPolygon(poly);
}

void TQtSurface::Rectangle(const TRect& r, const TPen& pen, const TBrush& brush) {
  if (r.IsEmpty()) return;
  Use(pen, brush);
  // Qt draws the right and bottom outline one pixel beyond the given size. A width of 10 is
  // therefore passed as 9, and a one-pixel pen covers columns 0 to 9.
  FP.drawRect(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TQtSurface::Ellipse(const TRect& r, const TPen& pen, const TBrush& brush) {
  if (r.IsEmpty()) return;
  Use(pen, brush);
  // Reduced by one for the same reason as in Rectangle.
  FP.drawEllipse(QRect(r.Left, r.Top, r.Width() - 1, r.Height() - 1));
}

void TQtSurface::Text(int x, int y, std::u16string_view text, const TFont& font, const TBrush& back,
                      const TRect* clip) {
  // Clip, font and pen change below; the save and restore pair keeps them from leaking into later
  // drawing.
  FP.save();
  // A clip already in force is narrowed, not replaced, so text cannot spill outside it. With a
  // null clip the current one stays.
  if (clip) FP.setClipRect(QR(*clip), FP.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  QFont f = ToQFont(font);
  FP.setFont(f);
  QFontMetrics m(f, FP.device());
  QString s = QStr(text);
  // The background is as wide as the summed advances, so neighbouring runs on a cell grid meet
  // without gaps. Any style but solid leaves the pixels behind the text alone.
  if (back.Style == TBrushStyle::bsSolid) FP.fillRect(QRect(x, y, Advance(m, s), m.height()), ToQColor(back.Color));
  FP.setPen(ToQColor(font.Color()));
  for (qsizetype i = 0; i < s.size();) {
    qsizetype from = i;
    int w = CharAdvance(m, s, i);
    // Qt places text by its baseline while y is the top of the line, hence the added ascent.
    // Drawing one character at a time keeps each on its whole-pixel column.
    FP.drawText(QPoint(x, y + m.ascent()), s.mid(from, i - from));
    x += w;
  }
  FP.restore();
}

void TQtSurface::Draw(int x, int y, const TBitmap& bmp, const TRect& src) {
  if (bmp.Empty()) return;
  // The image borrows the bitmap's memory without copying, so it must not outlive this call. It
  // needs rows that follow one another from ScanLine(0), at exactly four bytes a pixel; the format
  // ignores the top byte.
  QImage img(reinterpret_cast<const uchar*>(bmp.ScanLine(0)), bmp.Width(), bmp.Height(), bmp.Width() * 4,
             QImage::Format_RGB32);
  FP.drawImage(QPoint(x, y), img, QR(src));
}

TSize TQtSurface::TextExtent(const TFont& font, std::u16string_view text) {
  // Uses the painter's device, as Text does, so both agree when its resolution differs from the
  // screen's.
  QFontMetrics m(ToQFont(font), FP.device());
  return {Advance(m, QStr(text)), m.height()};
}

// ---- keys

TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (mods & Qt::ShiftModifier) s |= ssShift;
  if (mods & Qt::ControlModifier) s |= ssCtrl;
  if (mods & Qt::AltModifier) s |= ssAlt;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

namespace {

// One row of the tables below. Lookup returns the first match, so order matters if a Qt key is
// listed twice.
struct TKeyPair {
  int qt;
  uint16_t vk;
};

// Keys of the main block by evdev code: digits and punctuation.
uint16_t FromScanCode(quint32 x11) {
  // The index is the evdev code. A zero means that position decides nothing and the Qt key is used
  // instead: letters thus follow the keyboard layout, digits and punctuation the physical key.
  static const uint16_t kByEvdev[] = {
      0, 0, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', VK_OEM_MINUS, VK_OEM_PLUS,  // 0-13
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, VK_OEM_4, VK_OEM_6,                            // 14-27
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, VK_OEM_1, VK_OEM_7, VK_OEM_3,                     // 28-41
      0, VK_OEM_5, 0, 0, 0, 0, 0, 0, 0, VK_OEM_COMMA, VK_OEM_PERIOD, VK_OEM_2,            // 42-53
  };
  // X keycodes start at 8, so 10 becomes evdev 2, the '1' key. The test also stops the unsigned
  // subtraction from wrapping and turns a scan code of 0 into no key.
  if (x11 < 8) return 0;
  quint32 ev = x11 - 8;
  if (ev < sizeof kByEvdev / sizeof kByEvdev[0]) return kByEvdev[ev];
  // Evdev code 86 lies far beyond the table, so it is handled on its own.
  return ev == 86 ? VK_OEM_102 : 0;
}

// Searched before kKeys for keypad events, because the same Qt key means something else there: an
// asterisk is VK_MULTIPLY here but the '8' key in the main block. Period and comma both give
// VK_DECIMAL, as keypads differ by layout.
const TKeyPair kKeypad[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},   {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
    {Qt::Key_Enter, VK_RETURN},      {Qt::Key_Clear, VK_CLEAR},
};

const TKeyPair kKeys[] = {
    {Qt::Key_Escape, VK_ESCAPE},   {Qt::Key_Tab, VK_TAB},         {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Backspace, VK_BACK},  {Qt::Key_Return, VK_RETURN},   {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Insert, VK_INSERT},   {Qt::Key_Delete, VK_DELETE},   {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Print, VK_SNAPSHOT},  {Qt::Key_Clear, VK_CLEAR},     {Qt::Key_Home, VK_HOME},
    {Qt::Key_End, VK_END},         {Qt::Key_Left, VK_LEFT},       {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},     {Qt::Key_Down, VK_DOWN},       {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},   {Qt::Key_Shift, VK_SHIFT},     {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},        {Qt::Key_AltGr, VK_MENU},      {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_NumLock, VK_NUMLOCK}, {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Space, VK_SPACE},     {Qt::Key_Menu, VK_APPS},       {Qt::Key_Help, VK_HELP},
    // Shifted symbols back to their keys (the US layout, when no scan code says better).
    {Qt::Key_Exclam, '1'},         {Qt::Key_At, '2'},             {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},         {Qt::Key_Percent, '5'},        {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},      {Qt::Key_Asterisk, '8'},       {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},     {Qt::Key_Minus, VK_OEM_MINUS}, {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Equal, VK_OEM_PLUS},  {Qt::Key_Plus, VK_OEM_PLUS},   {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4}, {Qt::Key_BracketRight, VK_OEM_6}, {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Semicolon, VK_OEM_1}, {Qt::Key_Colon, VK_OEM_1},     {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},  {Qt::Key_QuoteLeft, VK_OEM_3}, {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_Backslash, VK_OEM_5}, {Qt::Key_Bar, VK_OEM_5},       {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},  {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},     {Qt::Key_Question, VK_OEM_2},
};

uint16_t Lookup(const TKeyPair* table, size_t n, int key) {
  for (size_t i = 0; i < n; ++i)
    if (table[i].qt == key) return table[i].vk;
  return 0;
}

// Tries the most specific source first: keypad keys, then the physical position, then the Qt key
// by range and by table. The result is 0 when none of them knows the key.
uint16_t VirtualKey(int key, Qt::KeyboardModifiers mods, quint32 scan) {
  if (mods & Qt::KeypadModifier) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return uint16_t(VK_NUMPAD0 + (key - Qt::Key_0));
    if (uint16_t vk = Lookup(kKeypad, std::size(kKeypad), key)) return vk;
    // Without Num Lock the keypad gives the cursor keys, as the main ones.
  } else if (uint16_t vk = FromScanCode(scan)) {
    return vk;
  }
  // Qt gives the same key code for a letter with or without Shift. A letter outside A to Z gets no
  // virtual key here, yet its character can still be typed.
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return uint16_t('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return uint16_t('0' + (key - Qt::Key_0));
  // Both sides number F1 to F24 without gaps, so the offset carries over.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return uint16_t(VK_F1 + (key - Qt::Key_F1));
  return Lookup(kKeys, std::size(kKeys), key);
}

}  // namespace

TTranslatedKey TranslateKey(const QKeyEvent& e, bool scanCodes) {
  TTranslatedKey k;
  const int key = e.key();
  k.Key = VirtualKey(key, e.modifiers(), scanCodes ? e.nativeScanCode() : 0);
  k.Shift = ShiftFromQt(e.modifiers(), Qt::NoButton);
  // Qt reports Shift+Tab as a key of its own, and the control needs to see the Shift in order to
  // tell it from Tab.
  if (key == Qt::Key_Backtab) k.Shift |= ssShift;
  if (k.Shift & ssAlt) return k;  // Alt combinations type nothing
  QString text = e.text();
  // These keys are settled before the Ctrl test, so Ctrl+Enter still types \r and Ctrl+Backspace
  // \b.
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: k.Chars = u"\r"; return k;
    case Qt::Key_Backspace: k.Chars = u"\b"; return k;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: k.Chars = u"\t"; return k;
    case Qt::Key_Escape: k.Chars = u"\x1b"; return k;
    case Qt::Key_Delete: return k;  // no character, whatever the toolkit's text says
    default: break;
  }
  if ((k.Shift & ssCtrl) && key >= Qt::Key_A && key <= Qt::Key_Z) {
    // Taken from the key and not from the event's text: Ctrl+A gives 1 and Ctrl+Z gives 26.
    k.Chars = std::u16string(1, char16_t(1 + (key - Qt::Key_A)));
    return k;
  }
  // With Ctrl only the control characters are typed (Ctrl+[ is ESC, Ctrl+1 nothing).
  const char16_t lowest = (k.Shift & ssCtrl) ? 1 : 32, highest = (k.Shift & ssCtrl) ? 31 : 0xFFFF;
  // Works on UTF-16 units, so a character outside the basic plane passes as its two surrogates.
  // Code 127 is dropped in either case.
  for (QChar c : text)
    if (c.unicode() >= lowest && c.unicode() <= highest && c.unicode() != 127) k.Chars += char16_t(c.unicode());
  return k;
}

// ---- host widget

namespace {
// On other platforms the native scan code has a different meaning, so TranslateKey is told to
// ignore it. The prefix test also accepts names such as wayland-egl.
bool ScanCodesAreX11() {
  QString p = QGuiApplication::platformName();
  return p == QLatin1String("xcb") || p.startsWith(QLatin1String("wayland"));
}

TMouseButton ButtonOf(Qt::MouseButton b) {
  return b == Qt::RightButton ? TMouseButton::mbRight
         : b == Qt::MiddleButton ? TMouseButton::mbMiddle
                                 : TMouseButton::mbLeft;
}
}  // namespace

TQtControlHost::TQtControlHost(TCustomControl& control, QWidget* parent)
    : QWidget(parent), FControl(&control), FBlink(new QTimer(this)) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // erasing is the control's own business
  setMouseTracking(true);
  setFocusPolicy(Qt::TabFocus);  // clicks focus a control only when the control asks
  QObject::connect(FBlink, &QTimer::timeout, this, [this] {
    FCaretOn = !FCaretOn;
    update(CaretRect());
  });
  setGeometry(control.Left(), control.Top(), control.Width(), control.Height());
  if (parent) setVisible(control.Visible());  // a window of its own waits for its owner's show()
  // Done last, so the control receives a host whose geometry, timer and visibility are already
  // set.
  FControl->SetHost(this);
}

TQtControlHost::~TQtControlHost() {
  // The control may have been given another host meanwhile, and that link must not be cleared.
  if (FControl && FControl->Host() == this) FControl->SetHost(nullptr);
}

// The new widget is not lost: Qt's parent link owns it, and its constructor registers it as the
// child's host, where ReleaseChild finds it.
void TQtControlHost::AdoptChild(TCustomControl& child) { new TQtControlHost(child, this); }

void TQtControlHost::ReleaseChild(TCustomControl& child) {
  auto* h = dynamic_cast<TQtControlHost*>(child.Host());
  // Deletes only a host that sits directly in this widget; the cast yields null for no host or
  // another kind. The destructor then clears the child's link.
  if (h && h->parentWidget() == this) delete h;
}

// Only disconnects and hides: the widget may be in the middle of one of its own events, so it does
// not delete itself here.
void TQtControlHost::ControlDestroyed() {
  FControl = nullptr;
  FBlink->stop();
  hide();
}

void TQtControlHost::Invalidate(const TRect& r, bool erase) {
  // Qt merges several updates into one paint, so a request to erase has to survive later ones
  // without it until paintEvent takes it.
  FErase = FErase || erase;
  update(QR(r));
}

// Paints before returning, whereas update() waits for the event loop.
void TQtControlHost::Update() { repaint(); }

void TQtControlHost::BoundsChanged() {
  if (!FControl) return;
  setGeometry(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
}

void TQtControlHost::SetFocus() { setFocus(Qt::OtherFocusReason); }

QRect TQtControlHost::CaretRect() const { return QRect(FCaretX, FCaretY, FCaretW, FCaretH); }

// Each caret change begins with the lit phase, so the caret stays visible while it moves. A blink
// time of zero or less gives a steady caret.
void TQtControlHost::RestartBlink() {
  FCaretOn = FCaretShown;
  if (FCaretShown && Platform().CaretBlinkTime() > 0)
    FBlink->start(Platform().CaretBlinkTime());
  else
    FBlink->stop();
  update(CaretRect());
}

void TQtControlHost::CreateCaret(int width, int height) {
  // The old area is repainted before the size changes, or remains of the old caret could stay on
  // screen; RestartBlink then covers the new area.
  update(CaretRect());
  FCaretCreated = true;
  FCaretShown = false;  // a new caret starts hidden
  FCaretW = width;
  FCaretH = height;
  RestartBlink();
}

void TQtControlHost::DestroyCaret() {
  FCaretCreated = FCaretShown = false;
  RestartBlink();
}

void TQtControlHost::ShowCaret() {
  // Has no effect before CreateCaret. Calls are not counted as on Windows: one ShowCaret undoes
  // any number of HideCaret calls.
  FCaretShown = FCaretCreated;
  RestartBlink();
}

void TQtControlHost::HideCaret() {
  FCaretShown = false;
  RestartBlink();
}

void TQtControlHost::SetCaretPos(int x, int y) {
  // Repaints the old place while the fields still describe it.
  update(CaretRect());
  FCaretX = x;
  FCaretY = y;
  RestartBlink();
}



void TQtControlHost::VisibleChanged() {
  if (FControl) setVisible(FControl->Visible());
}

bool TQtControlHost::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::ShortcutOverride:  // no shortcut takes a key from the control
      e->accept();
      return true;
    case QEvent::KeyPress:  // before the widget's own Tab handling moves the focus
      keyPressEvent(static_cast<QKeyEvent*>(e));
      return true;
    default: return QWidget::event(e);
  }
}

void TQtControlHost::paintEvent(QPaintEvent* e) {
  if (!FControl) return;
  QPainter p(this);
  TQtSurface s(p);
  const QRect r = e->rect();
  const bool erase = FErase;
  // Cleared before the control paints, so an erase requested during painting is kept for the next
  // paint.
  FErase = false;
  // QRect::right() is left plus width minus one, while the control expects an exclusive edge: a
  // width of 10 from 0 must give 10, not 9.
  Guarded([&] { FControl->HostPaint(s, Rect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()), erase); });
  if (FCaretShown && FCaretOn) {
    // The difference with white inverts what the control has just painted, 0x20 becoming 0xDF, so
    // the caret shows on light and dark alike.
    p.setCompositionMode(QPainter::CompositionMode_Difference);
    p.fillRect(CaretRect(), Qt::white);
  }
}

void TQtControlHost::mousePressEvent(QMouseEvent* e) {
  if (!FControl) return;
  QPoint pt = e->position().toPoint();
  Guarded([&] { FControl->HostMouseDown(ButtonOf(e->button()), ShiftFromQt(e->modifiers(), e->buttons()), pt.x(), pt.y()); });
}

// Qt sends this in place of the second press, so the mouse-down has to be passed on from here too,
// marked with ssDouble. The left button first reports the double click itself.
void TQtControlHost::mouseDoubleClickEvent(QMouseEvent* e) {
  if (!FControl) return;
  QPoint pt = e->position().toPoint();
  Guarded([&] {
    if (e->button() == Qt::LeftButton) FControl->HostDblClick();
    FControl->HostMouseDown(ButtonOf(e->button()), ShiftFromQt(e->modifiers(), e->buttons()) | ssDouble, pt.x(), pt.y());
  });
}

void TQtControlHost::mouseMoveEvent(QMouseEvent* e) {
  if (!FControl) return;
  QPoint pt = e->position().toPoint();
  // Moves arrive with no button held as well, because mouse tracking is on.
  Guarded([&] { FControl->HostMouseMove(ShiftFromQt(e->modifiers(), e->buttons()), pt.x(), pt.y()); });
}

void TQtControlHost::mouseReleaseEvent(QMouseEvent* e) {
  if (!FControl) return;
  QPoint pt = e->position().toPoint();
  // Qt has already removed the released button from buttons(), so only the first argument names
  // it.
  Guarded([&] { FControl->HostMouseUp(ButtonOf(e->button()), ShiftFromQt(e->modifiers(), e->buttons()), pt.x(), pt.y()); });
}

void TQtControlHost::wheelEvent(QWheelEvent* e) {
  if (!FControl) return;
  QPoint pt = e->position().toPoint();
  bool handled = false;
  Guarded([&] { handled = FControl->HostMouseWheel(ShiftFromQt(e->modifiers(), e->buttons()), e->angleDelta().y(), {pt.x(), pt.y()}); });
  // A wheel event that the control does not handle is left unaccepted, and Qt offers it to the
  // parent widget.
  e->setAccepted(handled);
}

void TQtControlHost::keyPressEvent(QKeyEvent* e) {
  if (!FControl) return;
  TTranslatedKey k = TranslateKey(*e, ScanCodesAreX11());
  // The key goes first and its characters after it, in the order Windows sends them. A key without
  // a virtual code can still type.
  Guarded([&] {
    if (k.Key) FControl->HostKeyDown(k.Key, k.Shift);
    for (char16_t c : k.Chars) FControl->HostKeyPress(c);
  });
  e->accept();
}

void TQtControlHost::keyReleaseEvent(QKeyEvent* e) {
  if (!FControl) return;
  TTranslatedKey k = TranslateKey(*e, ScanCodesAreX11());
  if (k.Key) Guarded([&] { FControl->HostKeyUp(k.Key, k.Shift); });
  e->accept();
}

void TQtControlHost::focusInEvent(QFocusEvent*) {
  if (FControl) Guarded([&] { FControl->HostFocusIn(); });
}

void TQtControlHost::focusOutEvent(QFocusEvent*) {
  if (FControl) Guarded([&] { FControl->HostFocusOut(); });
}

void TQtControlHost::resizeEvent(QResizeEvent*) {
  // Content may depend on the size, so the next paint erases.
  FErase = true;
  if (FControl) Guarded([&] { FControl->HostResized(width(), height()); });
}

void TQtControlHost::showEvent(QShowEvent*) { FErase = true; }

void TQtControlHost::changeEvent(QEvent* e) {
  // Qt announces changed desktop colours as a palette change.
  if (FControl && e->type() == QEvent::PaletteChange) Guarded([&] { FControl->HostSysColorChange(); });
  QWidget::changeEvent(e);
}

}  // namespace k41
