// Network handles.
#pragma once

int EndNetworkSystem();
// The pump's per-frame network step.
int PumpNetworkWindow(int processAll);
// A socket notification delivered through the window's messages.
int HandleSocketMessage(int socket, int eventWord);
