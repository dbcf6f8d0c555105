// Qt's AVX2 drawing code can leave the upper halves of the vector registers marked in use, and
// a thread started then inherits that. Until something clears it, every call from our SSE code
// into the C library's AVX maths (log10, pow) pays two state transitions: measured here, log10
// went from 10 ns to 170 ns a call. Loops of such calls start by clearing it.
#pragma once

// True when the processor (and the system) offer AVX, checked once.
bool ProcessorHasAvx();
// vzeroupper where the processor has AVX; nothing elsewhere.
void ClearUpperVectorState();
