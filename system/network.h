// Network handles.
#pragma once

int EndNetworkSystem();
