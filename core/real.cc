/*
 * Division and square root that hand back an error number instead of an infinity, and the x87
 * control word they run under. The scope object saves the thread's settings, switches to the
 * working precision and puts them back on destruction.
 */
#include "core/real.h"

#include <fenv.h>
#include <fpu_control.h>

#include <cmath>

namespace mirovant {

int TryDivide(long double dividend, long double divisor, long double& quotient) {
  // Tested before dividing, so that a zero divisor is told apart from overflow: 1/0 gives 200, 0/0
  // gives 207.
  if (divisor == 0) return dividend == 0 || std::isnan(dividend) ? kInvalidOperation : kDivisionByZero;
  long double q = dividend / divisor;
  if (std::isinf(q)) return kFloatOverflow;
  quotient = q;
  return 0;
}

int TrySquareRoot(long double value, long double& root) {
  if (value < 0 || std::isnan(value)) return kInvalidOperation;
  root = std::sqrt(value);
  return 0;
}

void SetWorkingPrecision() {
  fpu_control_t control;
  _FPU_GETCW(control);
  control = static_cast<fpu_control_t>((control & ~(_FPU_EXTENDED | _FPU_DOUBLE | _FPU_SINGLE)) | _FPU_EXTENDED);
  control = static_cast<fpu_control_t>(control & ~(_FPU_RC_DOWN | _FPU_RC_UP | _FPU_RC_ZERO));
  _FPU_SETCW(control);
  // Also sets the SSE rounding mode, which the x87 control word does not hold.
  std::fesetround(FE_TONEAREST);
}

WorkingPrecisionScope::WorkingPrecisionScope() : rounding_(std::fegetround()) {
  fpu_control_t control;
  _FPU_GETCW(control);
  control_ = static_cast<unsigned short>(control);
  SetWorkingPrecision();
}

WorkingPrecisionScope::~WorkingPrecisionScope() {
  fpu_control_t control = control_;
  _FPU_SETCW(control);
  std::fesetround(rounding_);
}

}  // namespace mirovant
