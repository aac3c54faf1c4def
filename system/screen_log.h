// The on-screen log.
#pragma once

int StartScreenLog();
// End-sequence step: deletes the on-screen log's font and marks the log inactive.
int ReleaseScreenLogFont();
