// The one current instance of a core's state. The routines of a core reach
// their state through Current(); the program's own instance is current until
// a scope makes another one current (a test's fresh one, a second core beside
// the first), and the previous one is current again when the scope ends.
#pragma once

namespace k41 {

template <class TState>
class TCurrentInstance {
 public:
  static TState& Current() { return *FCurrent; }

  explicit TCurrentInstance(TState& state) : FPrevious(FCurrent) { FCurrent = &state; }
  ~TCurrentInstance() { FCurrent = FPrevious; }
  TCurrentInstance(const TCurrentInstance&) = delete;
  TCurrentInstance& operator=(const TCurrentInstance&) = delete;

 private:
  static inline TState FProgram{};
  // Constant-initialised, so the routines need no first-use check.
  static inline TState* FCurrent = &FProgram;
  TState* FPrevious;
};

}  // namespace k41
