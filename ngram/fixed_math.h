// The two transcendental functions of the n-gram method, made only of
// additions, multiplications and divisions in the working precision
// (long double), so that a model and a score come out bit for bit the same
// on every machine: the C library's log and exp may pick another code path
// (with fused multiply-add, say) on another processor.
//
// Errors: none; the arguments are in the ranges stated.
#pragma once

#include <cstdint>

namespace mirovant::ngram {

// log2(numerator / denominator), for positive integers.
long double Log2Ratio(std::uint64_t numerator, std::uint64_t denominator);

// 2^(-numerator / denominator), for a numerator of 0 or more and a positive
// denominator; 0 once the power is below 2^-200.
long double Exp2Negative(std::uint64_t numerator, std::uint64_t denominator);

}  // namespace mirovant::ngram
