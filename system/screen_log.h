// The on-screen log.
#pragma once

// -1 before graphics start-up or without the main window.
int StartScreenLog();
// Makes the log's font when it does not exist (first use, or deleted since).
int PrepareScreenLogFont();
// Draws the lines that fit the screen height at (0, 16 i), white with a black edge.
int DrawScreenLog();
int IsScreenLogOn();
// End-sequence step: deletes the on-screen log's font and marks the log inactive.
int ReleaseScreenLogFont();
