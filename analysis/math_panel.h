#pragma once
// Formula signals in the panel: compiling a slot's formula, building its samples after an
// acquisition, the generator text of the waveform shapes, and the two calculator panels.

#include <string>

struct SessionRecord;

// Compiles the formula field of the slot of view 0 into its signal's formula record. 0, or -1
// with the compiler's message in error.
int CompileFormula(SessionRecord *record, int view, int slot, std::string &error);
// Computes the slot's formula signal when its formula field is not empty.
void BuildMathSignal(SessionRecord *record, int view, int slot);
// Shapes 0 to 2 write the generator text into the formula field; shape 3 compiles the field and
// shows a compile error.
void ApplyGeneratorShape(SessionRecord *record, int view, int slot, int shape);
// Computes and stores the samples.
void ComputeMathSignal(SessionRecord *record, int view, int slot, int shape);
// The text shown for a generated shape: "%.2f*sin(2*Pi*%s*t+%s)" and its square and triangle.
std::string GeneratorText(int shape, double amplitude, double frequency, double phase);
// Inserts text into a formula field at its cursor: false (and the field unchanged) when the
// result would be longer than 255 characters.
bool InsertIntoFormula(std::string &field, int &cursor, const std::string &text);
