// Watch-expression evaluator: a recursive-descent parser that computes while
// it parses, reading and writing target memory as the expression asks.
#pragma once

#include <string_view>

namespace cw_expr {

// Evaluates a watch (an expression with an optional ",format" suffix) in the
// current function scope against the current memory source, and writes the
// value or the error line into the open output buffer.
void EvaluateWatch(std::string_view text);

}  // namespace cw_expr
