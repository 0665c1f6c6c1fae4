// The token layer's and the rules' small functions are written to be inlined at every call:
// an optimised build then decides a token with a few comparisons in the caller. Without
// optimisation (Cargo's dev profile, -O0) forcing it saves about 1 % of an expansion's work
// and copies each function into every caller: three times the code and nearly twice the
// compile time of the engine. There they are plain inline functions, compiled once.
#pragma once

#ifdef __OPTIMIZE__
#define QUARVEX_ALWAYS_INLINE [[gnu::always_inline]]
#else
#define QUARVEX_ALWAYS_INLINE
#endif
