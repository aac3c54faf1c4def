// Every test program runs each selected test in a process of its own (see the .cpp for why).
// QV_TEST_ONE_PROCESS=1 runs them all in this process instead, for a debugger.
#pragma once

namespace qvtest {

bool OneProcessAsked();
int RunEachTestInItsOwnProcess();

}  // namespace qvtest
