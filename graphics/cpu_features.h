// Processor features the pixel code splits on. The MMX flag is a start-up value: 1 on x86-64,
// where every processor has MMX; the loops that the flag selects are portable C++ either way.
#pragma once

int IsMmxAvailable();
// Sets the flag (the system-information step at start-up; tests choose either loop family).
void SetMmxAvailable(int available);
