// The line tokeniser: splits a line into spaces, identifiers, literals,
// comment text, plain characters and the host's symbols, and carries the
// comment and fold levels from line to line.
#include <charconv>
#include <cstring>
#include <functional>

#include "controls/KyvEditor.h"

namespace ctl {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// The -1 also comes back for the '\0' that the scanners' accessors give past the end, so digit
// loops stop there by themselves.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The escape after a backslash at position p (the backslash) of a literal
// that ends before stop: the byte, or -1 for a malformed escape; p moves to
// the escape's last character.
int DecodeEscape(const std::function<char(int)>& at, int& p, int stop, const TCharSet& hexPfx) {
  // With nothing left after the backslash e becomes '\0', which matches no case and ends as
  // malformed.
  char e = p + 1 < stop ? at(p + 1) : '\0';
  switch (e) {
    case '\\': ++p; return 92;
    case 'R': case 'r': ++p; return 13;
    case 'N': case 'n': ++p; return 10;
    case 'T': case 't': ++p; return 9;
    case 'B': case 'b': ++p; return 8;
    case 'F': case 'f': ++p; return 12;
    default: break;
  }
  // Numeric escapes need three characters after the backslash: a hex prefix and two hex digits, or
  // three decimal digits. The hex form is tried first.
  if (p + 3 >= stop) return -1;
  if (hexPfx.Has(e) && HexValue(at(p + 2)) >= 0 && HexValue(at(p + 3)) >= 0) {
    int b = HexValue(at(p + 2)) * 16 + HexValue(at(p + 3));
    p += 3;
    return b;
  }
  if (IsDigit(e) && IsDigit(at(p + 2)) && IsDigit(at(p + 3))) {
    int b = (e - '0') * 100 + (at(p + 2) - '0') * 10 + (at(p + 3) - '0');
    p += 3;
    // \065 gives 65, while \300 does not fit in a byte and is malformed.
    return b > 255 ? -1 : b;
  }
  return -1;
}

// Values of bits 20 to 23 of the code word a host returns for a symbol; the symbol lambda in
// Compress acts on them. Other values mean a symbol without effect on the levels.
constexpr uint32_t kClassLineComment = 1, kClassCommentOpen = 2, kClassCommentClose = 3, kClassNestIn = 4,
                   kClassNestOut = 5, kClassSourceMarker = 6;
constexpr uint32_t kShowAsComment = 1u << 18;

// Builds the token stream; in quick mode it writes nothing.
class TStreamWriter {
 public:
  explicit TStreamWriter(bool quick) : FQuick(quick) {}
  // Only counts, so neighbouring pieces of comment become one run. Every other kind of item
  // flushes the count first to keep the order, and Compress flushes it at the end of the line.
  void Comment(size_t n) { FComment += n; }
  void FlushComment() {
    // The length field has 16 bits, so a run of 70000 goes out as 65535 and 4465.
    for (; FComment > 0; FComment -= Chunk16(FComment)) Run16(tkComment, Chunk16(FComment));
  }
  void Spaces(size_t n) {
    FlushComment();
    for (; n > 0; n -= Chunk16(n)) Run16(tkSpaces, Chunk16(n));
  }
  void Malformed(size_t n) {
    FlushComment();
    for (; n > 0; n -= Chunk16(n)) Run16(tkMalformed, Chunk16(n));
  }
  // Identifiers longer than a length byte go out in pieces.
  void Ident(std::string_view s) {
    FlushComment();
    while (!s.empty()) {
      size_t k = s.size() < 255 ? s.size() : 255;
      Byte(tkIdent);
      Byte(static_cast<uint8_t>(k));
      if (!FQuick) FOut.append(s.substr(0, k));
      s.remove_prefix(k);
    }
  }
  void Symbol(size_t n, uint32_t code) {
    FlushComment();
    while (n > 0) {
      // The code is repeated in each piece, so a long symbol is coloured alike throughout.
      size_t k = n < 255 ? n : 255;
      Byte(tkSymbol);
      Byte(static_cast<uint8_t>(k));
      Word32(code);
      n -= k;
    }
  }
  // n must fit in one byte, which Compress checks. Only the low 32 bits of v are stored;
  // StringToInt reports larger values as errors.
  void Integer(size_t n, uint64_t v) {
    FlushComment();
    Byte(tkInteger);
    Byte(static_cast<uint8_t>(n));
    Word32(static_cast<uint32_t>(v));
  }
  void Float(size_t n, double v) {
    FlushComment();
    Byte(tkFloat);
    Byte(static_cast<uint8_t>(n));
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // Shifting the bits out lowest first makes the stream independent of the machine's byte order.
    for (int i = 0; i < 8; ++i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void String(size_t n, const std::string& v) {
    FlushComment();
    Byte(tkString);
    Byte(static_cast<uint8_t>(n));
    // Fits in one byte because StringToStr stops with an error beyond 255 characters.
    Byte(static_cast<uint8_t>(v.size()));
    if (!FQuick) FOut += v;
  }
  // Codes 1..8 would read as tags: such a character is kept as a one-character
  // malformed item.
  void Plain(char c) {
    FlushComment();
    auto u = static_cast<unsigned char>(c);
    if (u >= 1 && u <= 8)
      Run16(tkMalformed, 1);
    else
      Byte(u);
  }
  std::string& Out() { return FOut; }

 private:
  static size_t Chunk16(size_t n) { return n < 65535 ? n : 65535; }
  void Byte(uint8_t b) {
    if (!FQuick) FOut.push_back(static_cast<char>(b));
  }
  void Word32(uint32_t v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Low byte first, as n16 in EditTextRect reads it.
  void Run16(uint8_t tag, size_t n) {
    Byte(tag);
    Byte(static_cast<uint8_t>(n));
    Byte(static_cast<uint8_t>(n >> 8));
  }
  bool FQuick;
  size_t FComment = 0;
  std::string FOut;
};

}  // namespace

// Scans one line, starting from the incoming levels ComLi and Nesti, and stores the outgoing ones
// in ComLo and Nesto. Quick updates only the levels and SMark and leaves r.Data as it was; the
// full mode replaces the stream. The host's handlers decide which identifiers and symbols are
// special.
void TKyvEditor::Compress(int32_t L, bool Quick) {
  if (!IsValidLine(L)) return;
  TLine& r = Line(L);
  r.SMark = 0;
  int c = r.ComLi, k = r.Nesti;
  const std::string text = r.Text;  // the callbacks see a stable copy
  const int n = static_cast<int>(text.size());
  // Columns count from 1, and anything outside the line reads as '\0', so looking ahead needs no
  // range test.
  auto T = [&](int i) -> char { return i >= 1 && i <= n ? text[static_cast<size_t>(i - 1)] : '\0'; };
  TStreamWriter w(Quick);
  size_t spaces = 0;
  uint8_t smark = 0;

  // A literal, identifier or malformed run inside a comment is comment text.
  auto literal = [&](int start, int stop, int kind) {
    size_t len = static_cast<size_t>(stop - start);
    if (c > 0) return w.Comment(len);
    // Values matter only for the stream, and a literal never changes a level, so quick mode skips
    // the conversion.
    if (Quick) return;
    bool err = false;
    if (kind == tkInteger) {
      int64_t v = 0;
      StringToInt(text, start, stop, v, err);
      // The length goes out in one byte, so a literal over 255 columns falls through to a
      // malformed run.
      if (!err && len <= 255) return w.Integer(len, static_cast<uint64_t>(v));
    } else if (kind == tkFloat) {
      double v = 0;
      StringToFloat(text, start, stop, v, err);
      if (!err && len <= 255) return w.Float(len, v);
    } else if (kind == tkString) {
      std::string v;
      StringToStr(text, start, stop, v, err);
      if (!err && len <= 255) return w.String(len, v);
    }
    w.Malformed(len);
  };
  auto malformed = [&](int start, int stop) {
    if (c > 0)
      w.Comment(static_cast<size_t>(stop - start));
    else
      w.Malformed(static_cast<size_t>(stop - start));
  };
  auto written = [&](size_t len, uint32_t W) {
    if (W & kShowAsComment)
      w.Comment(len);
    else
      w.Symbol(len, W);
  };
  // Returns false when the rest of the line is a comment.
  auto symbol = [&](int start, int& i, uint32_t W) -> bool {
    size_t len = static_cast<size_t>(i - start);
    // For example 0x00300000 gives 3, a comment close.
    uint32_t cls = (W >> 20) & 15;
    switch (cls) {
      case kClassLineComment:
        // Inside an open comment this symbol is ordinary text and does not swallow the rest, so a
        // later close on the line still works.
        if (c > 0) {
          w.Comment(len);
          return true;
        }
        written(len, W);
        // With n = 20 and i = 8 this covers the 13 characters 8 to 20. The comment level stays as
        // it was, so the next line is not affected.
        w.Comment(static_cast<size_t>(n - i + 1));
        i = n + 1;
        return false;
      case kClassCommentOpen:
        if (c > 0)
          w.Comment(len);
        else
          written(len, W);
        // Comments nest: each open adds a level, but only the outermost one is shown as a symbol.
        ++c;
        return true;
      case kClassCommentClose:
        if (c > 0) {
          // Lowered before the test, so only the close that ends the whole comment is written as a
          // symbol. At level 2 it is still comment text.
          --c;
          if (c > 0)
            w.Comment(len);
          else
            written(len, W);
        } else {
          // A close with nothing open: shown as an error, the levels stay.
          w.Malformed(len);
        }
        return true;
      case kClassNestIn:
        // Nesting symbols inside a comment leave k alone.
        if (c > 0) return w.Comment(len), true;
        ++k;
        written(len, W);
        return true;
      case kClassNestOut:
        if (c > 0) return w.Comment(len), true;
        if (k > 0) --k;
        written(len, W);
        return true;
      case kClassSourceMarker:
        if (c > 0) return w.Comment(len), true;
        // Stored as 1 to 16 so that 0 can mean no marker. The last marker on the line wins.
        smark = static_cast<uint8_t>((W & 15) + 1);
        written(len, W);
        return true;
      default:
        if (c > 0)
          w.Comment(len);
        else
          written(len, W);
        return true;
    }
  };
  auto ask = [&](const TSymbolSearch& ev, int pos, int len, int& size, int& code) {
    // Cleared first, so no handler, or one that leaves them untouched, means no match.
    size = 0, code = 0;
    if (ev) ev(text, pos, len, size, code);
  };

  int i = 1;
  while (i <= n) {
    char ch = T(i);
    if (ch == ' ') {
      ++spaces, ++i;
      continue;
    }
    // Spaces are held back until the next item and must go out before it, or the stream would lose
    // its order.
    if (spaces) {
      if (c > 0)
        w.Comment(spaces);
      else
        w.Spaces(spaces);
      spaces = 0;
    }
    int start = i;
    if (FIdent1.Has(ch)) {
      while (i <= n && FIdentN.Has(T(i))) ++i;
      int size, code;
      ask(OnIdentSearch, start, i - start, size, code);
      if (size >= 1) {
        // The host may claim more or less than the scanned word, but not past the line: start 5
        // and size 10 with n = 8 end at 9.
        i = start + size > n + 1 ? n + 1 : start + size;
        if (!symbol(start, i, static_cast<uint32_t>(code))) break;
      } else if (c > 0) {
        w.Comment(static_cast<size_t>(i - start));
      } else {
        w.Ident(std::string_view(text).substr(static_cast<size_t>(start - 1), static_cast<size_t>(i - start)));
      }
    } else if (IsDigit(ch)) {
      while (IsDigit(T(i))) ++i;
      int d = i - 1;
      if (T(i) == 'X' || T(i) == 'x') {
        // Only a single 0 before the x starts a hex number. In 10x the digits become a malformed
        // run, and the x is scanned as the next item.
        if (i == start + 1 && ch == '0') {
          i = start + 2;
          int h = i;
          while (HexValue(T(i)) >= 0) ++i;
          if (i == h)
            malformed(start, i);
          else
            literal(start, i, tkInteger);
        } else {
          malformed(start, i);
        }
        continue;
      }
      bool isFloat = false;
      if (T(i) == '.') {
        i = d + 2;
        int f = i;
        while (IsDigit(T(i))) ++i;
        // A point needs at least one digit after it, so "1." is malformed.
        if (i == f) {
          malformed(start, i);
          continue;
        }
        isFloat = true;
      }
      if (T(i) == 'E' || T(i) == 'e') {
        ++i;
        if (T(i) == '+' || T(i) == '-') ++i;
        int e = i;
        while (IsDigit(T(i))) ++i;
        // Likewise an exponent needs digits: "1e+" is malformed, "1e5" a float.
        if (i == e) {
          malformed(start, i);
          continue;
        }
        isFloat = true;
      }
      literal(start, i, isFloat ? tkFloat : tkInteger);
    } else if (ch == FBinPfx && [&] {
                 // Looks past spaces and dots for a binary digit or x. Without one the character
                 // is no binary prefix here and the branches below get their turn.
                 int j = i + 1;
                 while (j <= n && (T(j) == ' ' || T(j) == '.')) ++j;
                 char x = T(j);
                 return j <= n && (x == '0' || x == '1' || x == 'X' || x == 'x');
               }()) {
      ++i;
      while (i <= n && (T(i) == ' ' || T(i) == '.' || T(i) == '0' || T(i) == '1' || T(i) == 'X' || T(i) == 'x'))
        ++i;
      literal(start, i, tkInteger);
    } else if (FHexPfx.Has(ch) && HexValue(T(i + 1)) >= 0) {
      ++i;
      while (HexValue(T(i)) >= 0) ++i;
      literal(start, i, tkInteger);
    } else if (ch == FChrPfx || FStrPfx.Has(ch)) {
      bool isChar = ch == FChrPfx;
      int j = i + 1;
      bool found = false;
      while (j <= n) {
        if (T(j) == ch) {
          // A doubled delimiter stands for one inside the literal, so both are skipped and the
          // search goes on.
          if (j < n && T(j + 1) == ch) {
            j += 2;
            continue;
          }
          found = true;
          break;
        }
        ++j;
      }
      if (found) {
        i = j + 1;
        literal(start, i, isChar ? tkInteger : tkString);
      } else {
        // Without a closing delimiter the rest of the line is malformed.
        i = n + 1;
        malformed(start, i);
      }
    } else {
      int size, code;
      // The host sees everything from here to the end of the line and answers with the length it
      // recognises.
      ask(OnSymbolSearch, i, n - i + 1, size, code);
      if (size >= 1) {
        i = start + size > n + 1 ? n + 1 : start + size;
        if (!symbol(start, i, static_cast<uint32_t>(code))) break;
      } else {
        if (c > 0)
          w.Comment(1);
        else
          w.Plain(ch);
        ++i;
      }
    }
  }
  // Spaces at the end of the line have no next item to send them out.
  if (spaces) {
    if (c > 0)
      w.Comment(spaces);
    else
      w.Spaces(spaces);
  }
  w.FlushComment();
  r.SMark = smark;
  r.ComLo = static_cast<int8_t>(c);
  // A line can move the fold level by one step at most: from 2, a count of 5 is stored as 3.
  int lo = r.Nesti - 1, hi = r.Nesti + 1;
  r.Nesto = static_cast<int8_t>(k < lo ? lo : k > hi ? hi : k);
  if (!Quick) r.Data = std::move(w.Out());
}

// Converts the characters from Start up to, but not including, Stop; the first one selects the
// notation. Value may hold a partial result when Error is set, so check Error first.
void TKyvEditor::StringToInt(std::string_view S, int Start, int Stop, int64_t& Value, bool& Error) const {
  Value = 0;
  Error = false;
  auto at = [&](int p) -> char { return p >= 1 && p <= static_cast<int>(S.size()) ? S[static_cast<size_t>(p - 1)] : '\0'; };
  if (Start >= Stop || Start < 1 || Stop - 1 > static_cast<int>(S.size())) {
    Error = true;
    return;
  }
  enum { sDec, sBin, sHex, sChr } state;
  uint64_t v = 0;
  char first = at(Start);
  if (IsDigit(first)) {
    state = sDec;
    v = static_cast<uint64_t>(first - '0');
  } else if (first == FBinPfx) {
    state = sBin;
  } else if (FHexPfx.Has(first)) {
    state = sHex;
  } else if (first == FChrPfx) {
    state = sChr;
  } else {
    Error = true;
    return;
  }
  bool closed = false;
  for (int p = Start + 1; p < Stop && !Error; ++p) {
    char ch = at(p);
    switch (state) {
      case sBin:
        // x counts as 0, and spaces and dots are skipped: 1.0x1 after the prefix gives 9.
        if (ch == '1')
          v = 2 * v + 1;
        else if (ch == '0' || ch == 'X' || ch == 'x')
          v = 2 * v;
        else if (ch != ' ' && ch != '.')
          Error = true;
        break;
      case sDec:
        if (IsDigit(ch))
          v = 10 * v + static_cast<uint64_t>(ch - '0');
        else if ((ch == 'X' || ch == 'x') && p == Start + 1 && first == '0')
          state = sHex;
        else
          Error = true;
        break;
      case sHex:
        if (HexValue(ch) >= 0)
          v = 16 * v + static_cast<uint64_t>(HexValue(ch));
        else
          Error = true;
        break;
      case sChr:
        if (closed) {
          Error = true;
        } else if (ch == FChrPfx) {
          // A lone delimiter is accepted only as the very last character; anywhere else it must be
          // doubled.
          if (p == Stop - 1) {
            closed = true;
          } else if (p + 1 < Stop && at(p + 1) == FChrPfx) {
            v = 256 * v + static_cast<unsigned char>(ch);
            ++p;
          } else {
            Error = true;
          }
        } else if (ch == '\\') {
          int b = DecodeEscape(at, p, Stop, FHexPfx);
          if (b < 0) Error = true;
          if (!Error) v = 256 * v + static_cast<unsigned>(b);
        } else {
          // Characters are packed in base 256: AB gives 65 * 256 + 66 = 16706.
          v = 256 * v + static_cast<unsigned char>(ch);
        }
        break;
    }
    // Tested after every step, so v is below 2^32 before the next multiplication and cannot wrap
    // in 64 bits.
    if (v > 0xFFFFFFFFu) Error = true;
  }
  if (state == sChr && !closed) Error = true;
  Value = static_cast<int64_t>(v);
}

void TKyvEditor::StringToFloat(std::string_view S, int Start, int Stop, double& Value, bool& Error) const {
  Value = 0;
  // Stays true until the whole range has been converted.
  Error = true;
  if (Start < 1 || Start >= Stop || Stop - 1 > static_cast<int>(S.size())) return;
  const char* b = S.data() + (Start - 1);
  const char* e = S.data() + (Stop - 1);
  double v = 0;
  // The scanner admits only '.', so the conversion does not follow the locale.
  auto [p, ec] = std::from_chars(b, e, v, std::chars_format::general);
  // Unread characters at the end or a value out of range leave Value at 0 with the error set.
  if (ec != std::errc() || p != e) return;
  Value = v;
  Error = false;
}

void TKyvEditor::StringToStr(std::string_view S, int Start, int Stop, std::string& Value, bool& Error) const {
  Value.clear();
  Error = false;
  auto at = [&](int p) -> char { return p >= 1 && p <= static_cast<int>(S.size()) ? S[static_cast<size_t>(p - 1)] : '\0'; };
  char q = at(Start);
  // At least two characters are needed, so that one delimiter can't serve as both opening and
  // closing.
  if (Start < 1 || Stop - 1 > static_cast<int>(S.size()) || Stop - 1 <= Start || !FStrPfx.Has(q) ||
      at(Stop - 1) != q) {
    Error = true;
    return;
  }
  auto append = [&](char ch) {
    if (Value.size() >= 255)
      Error = true;
    else
      Value.push_back(ch);
  };
  for (int i = Start + 1; i <= Stop - 2 && !Error; ++i) {
    char ch = at(i);
    if (ch == q) {
      // Both characters of the pair must lie before the closing delimiter.
      if (i + 1 <= Stop - 2 && at(i + 1) == q) {
        append(q);
        ++i;
      } else {
        Error = true;
      }
    } else if (ch == '\\' && FbFormattedStrings) {
      // The escape must end inside the literal, before its closing delimiter.
      int b = DecodeEscape(at, i, Stop - 1, FHexPfx);
      if (b < 0) Error = true;
      if (!Error) append(static_cast<char>(b));
    } else {
      append(ch);
    }
  }
}

}  // namespace ctl
