// The system information written to the log at start-up.
#pragma once

int LogSystemInfo();
