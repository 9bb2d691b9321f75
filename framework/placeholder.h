#pragma once
// The stand-in marker (this is its definition). A routine or callback that stands in for code not
// written yet carries the marker at the start of its definition, has its final name and signature,
// does the least its callers need (most return 0 or nothing) and stands in the folder of the code
// that will replace it; a search for the marker finds every stand-in that is left, one line each.
// The code that replaces a stand-in deletes its line: no stand-in is weak, so a name defined twice
// fails the link.
#define ZARVIK_PLACEHOLDER
