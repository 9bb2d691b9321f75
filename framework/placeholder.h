#pragma once
// Marks a routine that stands in for code not written yet: it has its final name and signature,
// returns 0 or nothing and does nothing visible. `grep -rn ZARVIK_PLACEHOLDER` lists what is left.
#define ZARVIK_PLACEHOLDER
